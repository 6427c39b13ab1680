#include "shell/layout.h"

std::array<LayoutStep, 7> resizeSteps(float outerWidth, float outerHeight)
{
    const float paneWidth = outerWidth - 100.0f;
    const float paneHeight = outerHeight - 2290.0f;
    return {{
        {LayoutControl::Web, LayoutDimension::Width, paneWidth},
        {LayoutControl::Web, LayoutDimension::Height, paneHeight},
        {LayoutControl::Web2, LayoutDimension::Width, paneWidth},
        {LayoutControl::Web2, LayoutDimension::Height, paneHeight},
        {LayoutControl::TabStrip1, LayoutDimension::Width, paneWidth},
        {LayoutControl::TabStrip1, LayoutDimension::Height, paneHeight},
        {LayoutControl::Urlbox, LayoutDimension::Width, outerWidth - 3000.0f},
    }};
}
