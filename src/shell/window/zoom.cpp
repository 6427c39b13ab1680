/*
 * Holds the zoom steps in a sorted array and finds the neighbouring step with binary search.
 */
#include "shell/window/zoom.h"

#include <QCoreApplication>
#include <algorithm>
#include <array>

namespace {

// Chromium's and Firefox's common ladder; the engine accepts 25 % to 500 %.
constexpr std::array kSteps{25, 33, 50, 67, 75, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300, 400, 500};

} // namespace

std::span<const int> zoomSteps()
{
    return kSteps;
}

int nextZoomStep(int percent, int direction)
{
    if (direction > 0) {
        // upper_bound finds the first step strictly above: 125 gives 150, 120 gives 125, and 500
        // or more gives 500.
        const auto above = std::upper_bound(kSteps.begin(), kSteps.end(), percent);
        return above == kSteps.end() ? kSteps.back() : *above;
    }
    if (direction < 0) {
        // The step before the first one at or above: 120 gives 110, 125 gives 110, and 25 or less
        // gives 25.
        const auto atOrAbove = std::lower_bound(kSteps.begin(), kSteps.end(), percent);
        return atOrAbove == kSteps.begin() ? kSteps.front() : *(atOrAbove - 1);
    }
    return percent;
}

QString zoomText(int percent)
{
    return QCoreApplication::translate("Zoom", "Zoom: %1 %").arg(percent);
}
