#pragma once

#include <QList>
#include <QSize>

class QLabel;

// A label and the room its text must fit in: a one-line label its width, a
// word-wrapped one its width and height.
struct LabelRoom
{
    QLabel *label;
    QSize room;
};

// Gives the labels of one window one font size: the largest, not above their
// present one, at which each label fits its room. A design's fixed label
// sizes may be too small for this desktop's font; shrinking each label on its
// own would leave one label looking different from the rest.
void fitLabelFonts(const QList<LabelRoom> &labels);
