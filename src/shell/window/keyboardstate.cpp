#include "shell/window/keyboardstate.h"

#ifdef TARNWICK_HAVE_XKB
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

// Xlib's macros (Status, None, Bool) clash with Qt and with our own names:
// keep them in this file, after every other header.
#include <X11/XKBlib.h>
#endif

KeyboardLocks readKeyboardLocks()
{
#ifdef TARNWICK_HAVE_XKB
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *display = x11 ? x11->display() : nullptr;
    if (!display)
        return {};

    auto indicator = [display](const char *name) -> std::optional<bool> {
        const Atom atom = XInternAtom(display, name, True);
        if (atom == None)
            return std::nullopt;
        int index = -1;
        Bool on = False;
        if (!XkbGetNamedIndicator(display, atom, &index, &on, nullptr, nullptr))
            return std::nullopt;
        return on != False;
    };
    return KeyboardLocks{indicator("Num Lock"), indicator("Caps Lock")};
#else
    return {};
#endif
}
