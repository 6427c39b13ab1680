/*
 * Shrinks a label's font in half-point steps until its text fits, stopping at 6 points.
 */
#include "shell/labels.h"

#include <QFontMetrics>
#include <QLabel>

void fitFontToWidth(QLabel *label, int width)
{
    QFont font = label->font();
    // Example: from 9 pt the loop steps down to at most 6 pt, six steps, even if the text still
    // overflows.
    while (QFontMetrics(font).horizontalAdvance(label->text()) > width && font.pointSizeF() > 6.0)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    label->setFont(font);
}
