#pragma once

#include <array>

// The sizes that follow the window's outer size, in twips. Positions are
// fixed at start-up and never change.
enum class LayoutControl { Web, Web2, TabStrip1, Urlbox };
enum class LayoutDimension { Width, Height };

struct LayoutStep
{
    LayoutControl control;
    LayoutDimension dimension;
    float twips; // a negative size is refused by the control: the step is skipped
};

// The resize steps, in the order they are applied, for a window of the given
// outer width and height (frame, title bar and menu bar included).
std::array<LayoutStep, 7> resizeSteps(float outerWidth, float outerHeight);
