#include "shell/window/layout.h"

#include "ui/twips.h"

namespace {

// The rules' pane width, W - 100, is the client width when the frame adds 100.
constexpr double kFrameWidth = 100;
// The panes start at 1400 and are H - 2290 high: they end 890 above the outer
// lower edge. The frame makes up what the menu bar and the status bar do not.
constexpr double kPaneBottomToOuterEdge = 2290 - 1400;

} // namespace

WindowLayout windowLayout(float outerWidth, float outerHeight)
{
    return {outerWidth - 100.0f, outerHeight - 2290.0f, outerWidth - 3000.0f};
}

QSizeF layoutOuterSize(QSize client, int menuBarHeight, int statusBarHeight)
{
    const double frameHeight = kPaneBottomToOuterEdge - pixelsToTwips(menuBarHeight + statusBarHeight);
    return {pixelsToTwips(client.width()) + kFrameWidth, pixelsToTwips(client.height()) + frameHeight};
}
