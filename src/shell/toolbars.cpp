#include "shell/toolbars.h"

namespace {

constexpr ToolbarButton kSeparator{nullptr, nullptr, nullptr, 0, ToolbarCommand::None};

constexpr ToolbarButton kAuctionButtons[] = {
    {"back", "&Back", "Back", 1, ToolbarCommand::Back},
    {"forward", "&Forward", "&Forward", 2, ToolbarCommand::Forward},
    {"stop", "&Stop", "&Stop", 11, ToolbarCommand::Stop},
    {"refresh", "&Refresh", "&Refresh", 8, ToolbarCommand::Refresh},
    {"home", "&Ebay", "&Ebay", 5, ToolbarCommand::Home},
    {"snipe", "&Snipe", "Add to Snipe list", 10, ToolbarCommand::Snipe},
    kSeparator,
    {"print", "&Print", "&Print", 7, ToolbarCommand::Print},
    {"help", "&Help", "&Help", 6, ToolbarCommand::Help},
};

constexpr ToolbarButton kServiceButtons[] = {
    {"back", "&Back", "Back", 1, ToolbarCommand::Back},
    {"forward", "&Forward", "&Forward", 2, ToolbarCommand::Forward},
    {"stop", "&Stop", "&Stop", 11, ToolbarCommand::Stop},
    {"refresh", "&Refresh", "&Refresh", 8, ToolbarCommand::Refresh},
    {"home", "&Ebay", "&Ebay", 5, ToolbarCommand::Home},
    kSeparator,
    {"print", "&Print", "&Print", 7, ToolbarCommand::Print},
    {"help", "&Help", "&Help", 6, ToolbarCommand::Help},
};

} // namespace

std::span<const ToolbarButton> toolbarButtons(ToolbarId toolbar)
{
    if (toolbar == ToolbarId::Toolbar1)
        return kAuctionButtons;
    return kServiceButtons;
}

ToolbarCommand toolbarCommand(ToolbarId toolbar, const QString &key)
{
    for (const ToolbarButton &button : toolbarButtons(toolbar)) {
        if (button.key && key == QLatin1String(button.key))
            return button.command;
    }
    return ToolbarCommand::None;
}
