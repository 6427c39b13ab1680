#pragma once

#include <QString>

#include <span>

// Page zoom in the steps that desktop browsers use, in per cent.
inline constexpr int kDefaultZoom = 100;

std::span<const int> zoomSteps();

// The next step above (direction > 0) or below (direction < 0) the zoom;
// a zoom between steps goes to the nearest step that way, and the ends stay.
int nextZoomStep(int percent, int direction);

// What the status bar shows: "Zoom: 125 %".
QString zoomText(int percent);
