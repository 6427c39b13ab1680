#pragma once

#include <QByteArray>

class QWidget;

// Brings the window to the front for the user who asked for it by starting
// the program again: shown if minimised, raised and made the active window.
//
// An application's own request to be activated is one that window managers
// with focus-stealing prevention may refuse, and then only mark the window
// as wanting attention. A later start is the user's own request, so on X11
// it is passed on as one (as a task bar or pager does), and the launcher
// whose startup id came with it is told that the start is over. On Wayland the launcher's token is what lets the
// compositor activate the window; without one, Qt asks as it can.
void bringToFront(QWidget *window, const QByteArray &activationToken = {});

// The startup id that an X11 launcher gave this start (DESKTOP_STARTUP_ID,
// which Qt's X11 support takes out of the environment as it starts); empty
// elsewhere.
QByteArray startupIdOfThisStart();
