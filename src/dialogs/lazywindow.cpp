#include "dialogs/lazywindow.h"

#include <QWidget>

LazyWindow::~LazyWindow()
{
    delete m_window.data();
}

void LazyWindow::show()
{
    if (!m_window) {
        m_window = buildWindow();
        // Deleted later, never inside one of its own handlers.
        m_window->setAttribute(Qt::WA_DeleteOnClose);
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
