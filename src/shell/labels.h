#pragma once

class QLabel;

// Shrinks the label's font, if need be, until its one-line text fits the
// width: a design's fixed label sizes may be narrower than this desktop's font.
void fitFontToWidth(QLabel *label, int width);
