/*
 * Keeps the buttons of both toolbars in one table, in the order they are shown, and filters that
 * table for each toolbar. Toolbar1 gets every entry, and the other toolbar gets all entries except
 * those marked auctionOnly. toolbarCommand rebuilds the filtered list and returns the command of
 * the first button whose key matches.
 */
#include "shell/toolbars.h"

#include <QtGlobal>

namespace {

struct Entry
{
    ToolbarButton button;
    bool auctionOnly; // the service's toolbar has no Snipe
};

// Captions and tips are translated where the window shows them (context frmWeb).
constexpr Entry kEntries[] = {
    {{"back", QT_TRANSLATE_NOOP("frmWeb", "&Back"), QT_TRANSLATE_NOOP("frmWeb", "Back"), 1, ToolbarCommand::Back},
     false},
    {{"forward", QT_TRANSLATE_NOOP("frmWeb", "&Forward"), QT_TRANSLATE_NOOP("frmWeb", "&Forward"), 2,
      ToolbarCommand::Forward},
     false},
    {{"stop", QT_TRANSLATE_NOOP("frmWeb", "&Stop"), QT_TRANSLATE_NOOP("frmWeb", "&Stop"), 11, ToolbarCommand::Stop},
     false},
    {{"refresh", QT_TRANSLATE_NOOP("frmWeb", "&Refresh"), QT_TRANSLATE_NOOP("frmWeb", "&Refresh"), 8,
      ToolbarCommand::Refresh},
     false},
    {{"home", QT_TRANSLATE_NOOP("frmWeb", "&Ebay"), QT_TRANSLATE_NOOP("frmWeb", "&Ebay"), 5, ToolbarCommand::Home},
     false},
    {{"snipe", QT_TRANSLATE_NOOP("frmWeb", "&Snipe"), QT_TRANSLATE_NOOP("frmWeb", "Add to Snipe list"), 10,
      ToolbarCommand::Snipe},
     true},
    {{nullptr, nullptr, nullptr, 0, ToolbarCommand::None}, false},
    {{"print", QT_TRANSLATE_NOOP("frmWeb", "&Print"), QT_TRANSLATE_NOOP("frmWeb", "&Print"), 7, ToolbarCommand::Print},
     false},
    {{"help", QT_TRANSLATE_NOOP("frmWeb", "&Help"), QT_TRANSLATE_NOOP("frmWeb", "&Help"), 6, ToolbarCommand::Help},
     false},
};

} // namespace

QList<ToolbarButton> toolbarButtons(ToolbarId toolbar)
{
    QList<ToolbarButton> buttons;
    for (const Entry &entry : kEntries) {
        // With Toolbar2 only Snipe drops out, which leaves eight entries with the separator still
        // between Home and Print.
        if (toolbar == ToolbarId::Toolbar1 || !entry.auctionOnly)
            buttons << entry.button;
    }
    return buttons;
}

ToolbarCommand toolbarCommand(ToolbarId toolbar, const QString &key)
{
    for (const ToolbarButton &button : toolbarButtons(toolbar)) {
        // The separator's null key is skipped, and looking up "snipe" on Toolbar2 finds nothing,
        // so the lookup returns None.
        if (button.key && key == QLatin1String(button.key))
            return button.command;
    }
    return ToolbarCommand::None;
}
