#pragma once

#include <QList>
#include <QSize>

class QLabel;
class QString;
class QWidget;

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

// The same, done when the first of the labels is about to be shown: a label
// hidden at start then costs the start nothing (a smaller size is a font of
// its own to load).
void fitLabelFontsWhenShown(const QList<LabelRoom> &labels);

// The caption as a screen reader or a tooltip should show it: without the
// mnemonic's "&", a doubled "&&" read as one ("&Forward" gives "Forward").
QString withoutMnemonic(const QString &caption);

// The name a screen reader gives an input after its label's caption: the
// caption's first sentence, without its mnemonic and its closing colon or
// full stop ("User Name:" gives "User Name").
QString nameFromCaption(const QString &caption);

// Names the input after its label, for screen readers, and makes the label
// its buddy. A label that says more than its first sentence describes the
// input too.
void nameAfterLabel(QWidget *input, QLabel *label);
