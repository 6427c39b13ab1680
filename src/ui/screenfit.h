#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// The client geometry of a window on a screen's available area: the wanted
// client size where the area has room, never larger than the area with the
// frame around it, and frame and all inside the area, centred on `centre` as
// far as the area allows. Logical pixels throughout.
QRect fitToArea(QSize client, QMargins frame, QRect area, QPoint centre);

// Sizes and places a top-level window before it is first shown: on the
// screen of `over` and centred over it, or centred on the primary screen.
// The window manager's frame is known only once it has framed the window, so
// the window is fitted once more then, with its real frame.
void placeOnScreen(QWidget *window, QSize client, const QWidget *over = nullptr);
