#include "ui/failuremessage.h"

#include <QCoreApplication>
#include <QMessageBox>

// Opens a warning box that deletes itself when closed. It is window-modal over the given window,
// or application-modal when there is no window; open() returns at once.
QMessageBox *showFailure(QWidget *window, const QString &message)
{
    auto *box = new QMessageBox(QMessageBox::Warning, QCoreApplication::translate("FailureMessage", "Tarnwick Auction Sniper"), message,
                                QMessageBox::Ok, window);
    box->setObjectName(QLatin1String(kFailureMessageName));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    box->open();
    return box;
}
