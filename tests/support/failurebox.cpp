/*
 * Finds the failure box among the window's children by its object name, reads it, then deletes it.
 */
#include "support/failurebox.h"

#include "ui/failuremessage.h"

#include <QMessageBox>

QString takeFailureMessage(QWidget *window)
{
    auto *box = window ? window->findChild<QMessageBox *>(QLatin1String(kFailureMessageName)) : nullptr;
    if (!box)
        return {};
    const QString text = box->text();
    delete box;
    return text;
}
