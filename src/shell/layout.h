#pragma once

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
