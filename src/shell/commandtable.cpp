#include "shell/commandtable.h"

#include <QtGlobal>

namespace {

using enum CommandHandler;
using enum CommandPlace;
using P = CommandPane;
using E = ErrorMode;

// Captions and tips are translated where the window shows them (context frmWeb).
#define TEXT(text) QT_TRANSLATE_NOOP("frmWeb", text)

// The toolbars' buttons go to their own pane and pass over a failed step. The
// service toolbar's "home" works on the auction pane and then shows it.
constexpr Command kCommands[] = {
    {.name = "mnuPrint", .place = FileMenu, .caption = TEXT("&Print"), .shortcut = Qt::CTRL | Qt::Key_P,
     .handler = mnuPrint_Click, .pane = P::SelectedTab, .errors = E::Unguarded},
    {.name = "mnuExit", .place = FileMenu, .caption = TEXT("&Exit"),
     // The desktop's key to quit.
     .windowKeys = {Qt::CTRL | Qt::Key_Q}, .handler = mnuExit_Click, .pane = P::None, .errors = E::Unguarded},

    {.name = "mnuBack", .place = NavigateMenu, .caption = TEXT("&Back"), .windowKeys = {Qt::ALT | Qt::Key_Left},
     .handler = mnuBack_Click, .pane = P::SelectedTab, .errors = E::ResumeNext},
    {.name = "mnuForward", .place = NavigateMenu, .caption = TEXT("&Forward"), .windowKeys = {Qt::ALT | Qt::Key_Right},
     .handler = mnuForward_Click, .pane = P::SelectedTab, .errors = E::ResumeNext},
    {.name = "mnuStop", .place = NavigateMenu, .caption = TEXT("&Stop"), .handler = mnuStop_Click,
     .pane = P::SelectedTab, .errors = E::Unguarded},
    {.name = "mnuRefresh", .place = NavigateMenu, .caption = TEXT("&Refresh"),
     .windowKeys = {Qt::Key_F5, Qt::CTRL | Qt::Key_R}, .handler = mnuRefresh_Click, .pane = P::SelectedTab,
     .errors = E::ResumeNext},
    {.name = "mnuEbay", .place = NavigateMenu, .caption = TEXT("&Ebay"), .handler = mnuEbay_Click,
     .pane = P::Auction, .errors = E::Unguarded, .tabAfterwards = 2},
    {.name = "mnuTarnwick", .place = NavigateMenu, .caption = TEXT("&Tarnwick"), .handler = mnuTarnwick_Click,
     .pane = P::Service, .errors = E::Unguarded, .tabAfterwards = 1},

    // The submission selects the service tab itself.
    {.name = "mnuSnipe", .place = ToolsMenu, .caption = TEXT("&Snipe Auction"), .shortcut = Qt::CTRL | Qt::Key_S,
     .handler = mnuSnipe_Click, .pane = P::None, .errors = E::Unguarded},
    {.name = "mnuSetHomepage", .place = ToolsMenu, .caption = TEXT("&Set eBay homepage"),
     .handler = mnuSetHomepage_Click, .pane = P::None, .errors = E::Unguarded},
    {.name = "mnuTarnwickPassword", .place = ToolsMenu, .caption = TEXT("&Store Tarnwick password"),
     .handler = mnuTarnwickPassword_Click, .pane = P::None, .errors = E::Unguarded},

    {.name = "mnuContents", .place = HelpMenu, .caption = TEXT("&Contents"), .shortcut = Qt::CTRL | Qt::Key_H,
     .handler = mnuContents_Click, .pane = P::None, .errors = E::Unguarded},
    {.name = "mnuTarnwickHomepage", .place = HelpMenu, .caption = TEXT("&Tarnwick FAQ"),
     .handler = mnuTarnwickHomepage_Click, .pane = P::Service, .errors = E::Unguarded, .tabAfterwards = 1},

    {.name = "Toolbar1_back", .place = Toolbar1, .key = "back", .caption = TEXT("&Back"), .toolTip = TEXT("Back"),
     .pictureSlot = 1, .handler = mnuBack_Click, .pane = P::Toolbar, .errors = E::ResumeNext},
    {.name = "Toolbar1_forward", .place = Toolbar1, .key = "forward", .caption = TEXT("&Forward"),
     .toolTip = TEXT("&Forward"), .pictureSlot = 2, .handler = mnuForward_Click, .pane = P::Toolbar,
     .errors = E::ResumeNext},
    {.name = "Toolbar1_stop", .place = Toolbar1, .key = "stop", .caption = TEXT("&Stop"), .toolTip = TEXT("&Stop"),
     .pictureSlot = 11, .handler = mnuStop_Click, .pane = P::Toolbar, .errors = E::ResumeNext},
    {.name = "Toolbar1_refresh", .place = Toolbar1, .key = "refresh", .caption = TEXT("&Refresh"),
     .toolTip = TEXT("&Refresh"), .pictureSlot = 8, .handler = mnuRefresh_Click, .pane = P::Toolbar,
     .errors = E::ResumeNext},
    {.name = "Toolbar1_home", .place = Toolbar1, .key = "home", .caption = TEXT("&Ebay"), .toolTip = TEXT("&Ebay"),
     .pictureSlot = 5, .handler = goAuctionSiteHome, .pane = P::Auction, .errors = E::ResumeNext},
    {.name = "Toolbar1_snipe", .place = Toolbar1, .key = "snipe", .caption = TEXT("&Snipe"),
     .toolTip = TEXT("Add to Snipe list"), .pictureSlot = 10, .handler = mnuSnipe_Click, .pane = P::None,
     .errors = E::ResumeNext},
    {.name = "Toolbar1_print", .place = Toolbar1, .key = "print", .caption = TEXT("&Print"), .toolTip = TEXT("&Print"),
     .pictureSlot = 7, .gapBefore = true, .handler = mnuPrint_Click, .pane = P::Toolbar, .errors = E::ResumeNext},
    {.name = "Toolbar1_help", .place = Toolbar1, .key = "help", .caption = TEXT("&Help"), .toolTip = TEXT("&Help"),
     .pictureSlot = 6, .handler = mnuContents_Click, .pane = P::None, .errors = E::ResumeNext},

    {.name = "Toolbar2_back", .place = Toolbar2, .key = "back", .caption = TEXT("&Back"), .toolTip = TEXT("Back"),
     .pictureSlot = 1, .handler = mnuBack_Click, .pane = P::Toolbar, .errors = E::ResumeNext},
    {.name = "Toolbar2_forward", .place = Toolbar2, .key = "forward", .caption = TEXT("&Forward"),
     .toolTip = TEXT("&Forward"), .pictureSlot = 2, .handler = mnuForward_Click, .pane = P::Toolbar,
     .errors = E::ResumeNext},
    {.name = "Toolbar2_stop", .place = Toolbar2, .key = "stop", .caption = TEXT("&Stop"), .toolTip = TEXT("&Stop"),
     .pictureSlot = 11, .handler = mnuStop_Click, .pane = P::Toolbar, .errors = E::ResumeNext},
    {.name = "Toolbar2_refresh", .place = Toolbar2, .key = "refresh", .caption = TEXT("&Refresh"),
     .toolTip = TEXT("&Refresh"), .pictureSlot = 8, .handler = mnuRefresh_Click, .pane = P::Toolbar,
     .errors = E::ResumeNext},
    {.name = "Toolbar2_home", .place = Toolbar2, .key = "home", .caption = TEXT("&Ebay"), .toolTip = TEXT("&Ebay"),
     .pictureSlot = 5, .handler = goAuctionSiteHome, .pane = P::Auction, .errors = E::ResumeNext,
     .tabAfterwards = 2},
    {.name = "Toolbar2_print", .place = Toolbar2, .key = "print", .caption = TEXT("&Print"), .toolTip = TEXT("&Print"),
     .pictureSlot = 7, .gapBefore = true, .handler = mnuPrint_Click, .pane = P::Toolbar, .errors = E::ResumeNext},
    {.name = "Toolbar2_help", .place = Toolbar2, .key = "help", .caption = TEXT("&Help"), .toolTip = TEXT("&Help"),
     .pictureSlot = 6, .handler = mnuContents_Click, .pane = P::None, .errors = E::ResumeNext},

    // The keys of desktop browsers. They work wherever the focus is in the
    // window, web pages included.
    {.name = "nextTab", .place = KeysOnly, .windowKeys = {Qt::CTRL | Qt::Key_Tab, Qt::CTRL | Qt::Key_PageDown},
     .handler = nextTab, .pane = P::None, .errors = E::Unguarded},
    {.name = "previousTab", .place = KeysOnly,
     .windowKeys = {Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, Qt::CTRL | Qt::SHIFT | Qt::Key_Tab,
                    Qt::CTRL | Qt::Key_PageUp},
     .handler = previousTab, .pane = P::None, .errors = E::Unguarded},
    {.name = "find", .place = KeysOnly, .windowKeys = {Qt::CTRL | Qt::Key_F}, .handler = openFind,
     .pane = P::SelectedTab, .errors = E::Unguarded},
    {.name = "findNext", .place = KeysOnly, .windowKeys = {Qt::Key_F3}, .handler = findNext, .pane = P::SelectedTab,
     .errors = E::Unguarded},
    {.name = "findPrevious", .place = KeysOnly, .windowKeys = {Qt::SHIFT | Qt::Key_F3}, .handler = findPrevious,
     .pane = P::SelectedTab, .errors = E::Unguarded},
    // Plus is Shift+= on many keyboards; Ctrl+= is what the key cap says.
    {.name = "zoomIn", .place = KeysOnly, .windowKeys = {Qt::CTRL | Qt::Key_Plus, Qt::CTRL | Qt::Key_Equal},
     .handler = zoomIn, .pane = P::SelectedTab, .errors = E::Unguarded},
    {.name = "zoomOut", .place = KeysOnly, .windowKeys = {Qt::CTRL | Qt::Key_Minus}, .handler = zoomOut,
     .pane = P::SelectedTab, .errors = E::Unguarded},
    {.name = "zoomReset", .place = KeysOnly, .windowKeys = {Qt::CTRL | Qt::Key_0}, .handler = zoomReset,
     .pane = P::SelectedTab, .errors = E::Unguarded},
    {.name = "focusAddress", .place = KeysOnly, .windowKeys = {Qt::CTRL | Qt::Key_L, Qt::ALT | Qt::Key_D},
     .handler = focusAddress, .pane = P::None, .errors = E::Unguarded},
    // Between the address box and the page, both ways.
    {.name = "switchAddressAndPage", .place = KeysOnly, .windowKeys = {Qt::Key_F6}, .handler = switchAddressAndPage,
     .pane = P::None, .errors = E::Unguarded},
};

constexpr CommandMenu kMenus[] = {
    {FileMenu, "mnuFile", TEXT("&File")},
    {NavigateMenu, "mnuNavigate", TEXT("&Navigate")},
    {ToolsMenu, "mnuTools", TEXT("&Tools")},
    {HelpMenu, "mnuHelp", TEXT("&Help")},
};

#undef TEXT

constexpr bool worksOnAPane(CommandHandler handler)
{
    switch (handler) {
    case mnuPrint_Click:
    case mnuBack_Click:
    case mnuForward_Click:
    case mnuStop_Click:
    case mnuRefresh_Click:
    case mnuEbay_Click:
    case mnuTarnwick_Click:
    case mnuTarnwickHomepage_Click:
    case goAuctionSiteHome:
    case openFind:
    case findNext:
    case findPrevious:
    case zoomIn:
    case zoomOut:
    case zoomReset:
        return true;
    default:
        return false;
    }
}

// A handler gets a pane exactly when it works on one; a button has a key and
// is the only kind of command that goes to its toolbar's pane.
constexpr bool wellFormed()
{
    for (const Command &command : kCommands) {
        const bool button = command.place == Toolbar1 || command.place == Toolbar2;
        if (!command.name || worksOnAPane(command.handler) != (command.pane != CommandPane::None)
            || button != (command.key != nullptr) || (command.pane == CommandPane::Toolbar && !button))
            return false;
    }
    return true;
}
static_assert(wellFormed(), "every command of the table is complete");

bool hasKey(QKeyCombination key)
{
    return key.key() != Qt::Key_unknown;
}

} // namespace

std::span<const Command> commands()
{
    return kCommands;
}

std::span<const CommandMenu> commandMenus()
{
    return kMenus;
}

std::optional<ToolbarId> toolbarOf(const Command &command)
{
    switch (command.place) {
    case Toolbar1:
        return ToolbarId::Toolbar1;
    case Toolbar2:
        return ToolbarId::Toolbar2;
    default:
        return std::nullopt;
    }
}

CommandPane paneOf(const Command &command)
{
    if (command.pane != CommandPane::Toolbar)
        return command.pane;
    return toolbarOf(command) == ToolbarId::Toolbar1 ? CommandPane::Auction : CommandPane::Service;
}

const Command *toolbarCommand(ToolbarId toolbar, const QString &key)
{
    for (const Command &command : kCommands) {
        if (toolbarOf(command) == toolbar && command.key && key == QLatin1String(command.key))
            return &command;
    }
    return nullptr;
}

QKeySequence shortcutOf(const Command &command)
{
    return hasKey(command.shortcut) ? QKeySequence(command.shortcut) : QKeySequence();
}

QList<QKeySequence> windowKeysOf(const Command &command)
{
    QList<QKeySequence> keys;
    for (QKeyCombination key : command.windowKeys) {
        if (hasKey(key))
            keys.append(QKeySequence(key));
    }
    return keys;
}
