#include "shell/toolbars.h"

namespace {

struct Entry
{
    ToolbarButton button;
    bool auctionOnly; // the service's toolbar has no Snipe
};

constexpr Entry kEntries[] = {
    {{"back", "&Back", "Back", 1, ToolbarCommand::Back}, false},
    {{"forward", "&Forward", "&Forward", 2, ToolbarCommand::Forward}, false},
    {{"stop", "&Stop", "&Stop", 11, ToolbarCommand::Stop}, false},
    {{"refresh", "&Refresh", "&Refresh", 8, ToolbarCommand::Refresh}, false},
    {{"home", "&Ebay", "&Ebay", 5, ToolbarCommand::Home}, false},
    {{"snipe", "&Snipe", "Add to Snipe list", 10, ToolbarCommand::Snipe}, true},
    {{nullptr, nullptr, nullptr, 0, ToolbarCommand::None}, false},
    {{"print", "&Print", "&Print", 7, ToolbarCommand::Print}, false},
    {{"help", "&Help", "&Help", 6, ToolbarCommand::Help}, false},
};

} // namespace

QList<ToolbarButton> toolbarButtons(ToolbarId toolbar)
{
    QList<ToolbarButton> buttons;
    for (const Entry &entry : kEntries) {
        if (toolbar == ToolbarId::Toolbar1 || !entry.auctionOnly)
            buttons << entry.button;
    }
    return buttons;
}

ToolbarCommand toolbarCommand(ToolbarId toolbar, const QString &key)
{
    for (const ToolbarButton &button : toolbarButtons(toolbar)) {
        if (button.key && key == QLatin1String(button.key))
            return button.command;
    }
    return ToolbarCommand::None;
}
