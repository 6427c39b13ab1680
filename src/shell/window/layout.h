#pragma once

#include <QSize>
#include <QSizeF>

// The sizes that follow the window's outer size, in twips. Positions are
// fixed at start-up and never change. A negative size is refused by the
// control, which keeps its own.
struct WindowLayout
{
    float paneWidth;    // both panes and the tab strip
    float paneHeight;
    float addressWidth; // the address box; its height is its own
};

// The sizes for a window of the given outer width and height (frame, title
// bar and menu bar included).
WindowLayout windowLayout(float outerWidth, float outerHeight);

// The outer size, in twips, that the rules above read for a window whose
// client area (menu bar and status bar included) has this size in pixels.
// Frames differ from one window manager to the next, and there may be none:
// the rules read fixed frame metrics of our own instead, chosen so that the
// panes span the client width and end where the status bar begins.
QSizeF layoutOuterSize(QSize client, int menuBarHeight, int statusBarHeight);
