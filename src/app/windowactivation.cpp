#include "app/windowactivation.h"

#include <QGuiApplication>
#include <QWidget>

#ifdef TARNWICK_HAVE_X11
#include <QtGui/qguiapplication_platform.h>

// Xlib's macros (Status, None, Bool) clash with Qt and with our own names:
// keep them in this file, after every other header.
#include <X11/Xlib.h>
#endif

namespace {

#ifdef TARNWICK_HAVE_X11
void activateAsUsersRequest(QWidget *window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display *display = x11 ? x11->display() : nullptr;
    if (!display)
        return;
    // _NET_ACTIVE_WINDOW, as Extended Window Manager Hints define it: source
    // 2 is a pager's (the user's) request, with no time of its own.
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(window->winId());
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = CurrentTime;
    event.xclient.data.l[2] = 0;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XFlush(display);
}
#endif

} // namespace

void bringToFront(QWidget *window)
{
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
#ifdef TARNWICK_HAVE_X11
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        activateAsUsersRequest(window);
#endif
}
