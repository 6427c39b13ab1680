/*
 * Holds the dialog window, which is built only when needed: show builds, places, loads and focuses
 * it only when none is open, and Qt deletes it on close. The guarded pointer then reads as null,
 * so isOpen and the next show both start fresh.
 */
#include "dialogs/lazywindow.h"

#include "ui/screenfit.h"

#include <QAccessibleWidget>

namespace {

QAccessibleInterface *dialogAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("DialogWindow") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Dialog);
    return nullptr;
}

} // namespace

DialogWindow::DialogWindow() : QWidget(nullptr, Qt::Window)
{
    // Runs once per process however many windows are made, so the factory is installed only once.
    static const bool installed = [] {
        QAccessible::installFactory(dialogAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

LazyWindow::~LazyWindow()
{
    delete m_window.data();
}

void LazyWindow::show(const QWidget *over)
{
    if (!m_window) {
        m_window = buildWindow();
        // Deleted later, never inside one of its own handlers.
        m_window->setAttribute(Qt::WA_DeleteOnClose);
        placeOnScreen(m_window, m_window->size(), over);
        Form_Load();
        m_window->show();
        if (QWidget *focus = firstFocus())
            focus->setFocus();
    }
    m_window->raise();
    m_window->activateWindow();
}

void LazyWindow::close()
{
    if (m_window)
        m_window->close();
}
