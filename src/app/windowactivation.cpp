#include "app/windowactivation.h"

#ifdef TARNWICK_HAVE_WAYLAND
#include "app/waylandactivation.h"
#endif

#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <cstring>

#ifdef TARNWICK_HAVE_QPA
#include <qpa/qplatformnativeinterface.h>
#endif

#ifdef TARNWICK_HAVE_X11
#include <QtGui/qguiapplication_platform.h>

// Xlib's macros (Status, None, Bool) clash with Qt and with our own names:
// keep them in this file, after every other header.
#include <X11/Xlib.h>
#endif

namespace {

bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

#ifdef TARNWICK_HAVE_X11
Display *x11Display()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

void activateAsUsersRequest(Display *display, QWidget *window)
{
    // _NET_ACTIVE_WINDOW, as Extended Window Manager Hints define it: source
    // 2 is a pager's (the user's) request, with no time of its own. Not the
    // time in a startup id: a terminal may pass on a stale one, and focus
    // given with a time older than the last change is refused.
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
}

// Tells the launcher (its busy pointer, its task bar entry) that the start
// with this id is over, as the startup-notification protocol has it: a
// "remove" message, 20 bytes to a client message, to the root window.
void endStartup(Display *display, const QByteArray &startupId)
{
    QByteArray quoted = startupId;
    quoted.replace('\\', "\\\\").replace('"', "\\\"");
    const QByteArray message = "remove: ID=\"" + quoted + '"';
    const Window sender = XCreateSimpleWindow(display, DefaultRootWindow(display), -100, -100, 1, 1, 0, 0, 0);
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = sender;
    event.xclient.format = 8;
    const Atom begin = XInternAtom(display, "_NET_STARTUP_INFO_BEGIN", False);
    const Atom more = XInternAtom(display, "_NET_STARTUP_INFO", False);
    // The terminating NUL goes too: it marks the message's end.
    const qsizetype size = message.size() + 1;
    for (qsizetype at = 0; at < size; at += 20) {
        event.xclient.message_type = at == 0 ? begin : more;
        std::memset(event.xclient.data.b, 0, sizeof event.xclient.data.b);
        std::memcpy(event.xclient.data.b, message.constData() + at, size_t(std::min<qsizetype>(20, size - at)));
        XSendEvent(display, DefaultRootWindow(display), False, PropertyChangeMask, &event);
    }
    XDestroyWindow(display, sender);
}
#endif

} // namespace

void bringToFront(QWidget *window, const QByteArray &activationToken)
{
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
#ifdef TARNWICK_HAVE_WAYLAND
    if (activateOnWayland(window->windowHandle(), activationToken))
        return;
#endif
    window->activateWindow();
#ifdef TARNWICK_HAVE_X11
    if (!onX11())
        return;
    Display *display = x11Display();
    if (!display)
        return;
    activateAsUsersRequest(display, window);
    if (!activationToken.isEmpty())
        endStartup(display, activationToken);
    XFlush(display);
#else
    Q_UNUSED(activationToken)
#endif
}

QByteArray startupIdOfThisStart()
{
#ifdef TARNWICK_HAVE_QPA
    if (onX11()) {
        if (QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface())
            return QByteArray(static_cast<const char *>(native->nativeResourceForIntegration("startupid")));
    }
#endif
    return qgetenv("DESKTOP_STARTUP_ID");
}
