#pragma once

class QWidget;

// Brings the window to the front for the user who asked for it by starting
// the program again: shown if minimised, raised and made the active window.
//
// An application's own request to be activated is one that window managers
// with focus-stealing prevention may refuse, and then only mark the window
// as wanting attention. A later start is the user's own request, so on X11
// it is passed on as one (as a task bar or pager does).
void bringToFront(QWidget *window);
