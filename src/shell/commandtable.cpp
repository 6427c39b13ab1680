/*
 * Holds every user action as compile-time data. Menu items, toolbar buttons and key-only commands
 * are merged into one array, kCommands, in the order menus, Toolbar1, Toolbar2, keys. A button is
 * written once with the toolbars it sits on and copied into a row for each of them, taking that
 * toolbar as its place. A static_assert runs wellFormed over the merged array, so a row that
 * breaks the naming or pane rules stops the build. The public functions read rows from this array:
 * a command's pane, toolbar, object name, shortcut and window keys.
 */
#include "shell/commandtable.h"

#include <QtGlobal>

namespace {

using enum CommandHandler;
using enum CommandPlace;
using P = CommandPane;
using E = ErrorMode;

// Captions and tips are translated where the window shows them (context frmWeb).
#define TEXT(text) QT_TRANSLATE_NOOP("frmWeb", text)

// Menu rows carry a name and no key; shortcut is the key shown beside the item, and windowKeys are
// extra window-wide keys. Among menu rows, only Back, Forward and Refresh use ResumeNext.
constexpr Command kMenuItems[] = {
    {.name = "mnuPrint", .place = FileMenu, .caption = TEXT("&Print"), .shortcut = Qt::CTRL | Qt::Key_P,
     .handler = mnuPrint_Click, .pane = P::SelectedTab, .errors = E::Unguarded},
    // Ctrl+Q, the desktop's key to quit; the item shows no key of its own.
    {.name = "mnuExit", .place = FileMenu, .caption = TEXT("&Exit"), .windowKeys = {Qt::CTRL | Qt::Key_Q},
     .handler = mnuExit_Click, .pane = P::None, .errors = E::Unguarded},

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
};

// Where a button is: on both toolbars, or on one of them only.
enum class On { Both, Toolbar1, Toolbar2 };

// A button row written once for one or both toolbars; kCommands expands it into one Command per
// toolbar it is on.
struct Button
{
    On on;
    Command command; // its place and name follow from the toolbar
};

// In the toolbars' order. A button goes to its own toolbar's pane and passes
// over a failed step. "home" is the auction site's on both toolbars; the
// service toolbar's also brings the auction tab forward.
constexpr Button kButtons[] = {
    {On::Both, {.key = "back", .caption = TEXT("&Back"), .toolTip = TEXT("Back"), .pictureSlot = 1,
                .handler = mnuBack_Click, .pane = P::Toolbar, .errors = E::ResumeNext}},
    {On::Both, {.key = "forward", .caption = TEXT("&Forward"), .toolTip = TEXT("&Forward"), .pictureSlot = 2,
                .handler = mnuForward_Click, .pane = P::Toolbar, .errors = E::ResumeNext}},
    {On::Both, {.key = "stop", .caption = TEXT("&Stop"), .toolTip = TEXT("&Stop"), .pictureSlot = 11,
                .handler = mnuStop_Click, .pane = P::Toolbar, .errors = E::ResumeNext}},
    {On::Both, {.key = "refresh", .caption = TEXT("&Refresh"), .toolTip = TEXT("&Refresh"), .pictureSlot = 8,
                .handler = mnuRefresh_Click, .pane = P::Toolbar, .errors = E::ResumeNext}},
    {On::Toolbar1, {.key = "home", .caption = TEXT("&Ebay"), .toolTip = TEXT("&Ebay"), .pictureSlot = 5,
                    .handler = goAuctionSiteHome, .pane = P::Auction, .errors = E::ResumeNext}},
    {On::Toolbar2, {.key = "home", .caption = TEXT("&Ebay"), .toolTip = TEXT("&Ebay"), .pictureSlot = 5,
                    .handler = goAuctionSiteHome, .pane = P::Auction, .errors = E::ResumeNext, .tabAfterwards = 2}},
    {On::Toolbar1, {.key = "snipe", .caption = TEXT("&Snipe"), .toolTip = TEXT("Add to Snipe list"),
                    .pictureSlot = 10, .handler = mnuSnipe_Click, .pane = P::None, .errors = E::ResumeNext}},
    {On::Both, {.key = "print", .caption = TEXT("&Print"), .toolTip = TEXT("&Print"), .pictureSlot = 7,
                .gapBefore = true, .handler = mnuPrint_Click, .pane = P::Toolbar, .errors = E::ResumeNext}},
    {On::Both, {.key = "help", .caption = TEXT("&Help"), .toolTip = TEXT("&Help"), .pictureSlot = 6,
                .handler = mnuContents_Click, .pane = P::None, .errors = E::ResumeNext}},
};

// Rows reached only by window keys: no caption or toolbar, just a name that objectNameOf returns.
constexpr Command kKeysOnly[] = {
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

// The four menus in menu-bar order, each tied to the place value its items carry.
constexpr CommandMenu kMenus[] = {
    {FileMenu, "mnuFile", TEXT("&File")},
    {NavigateMenu, "mnuNavigate", TEXT("&Navigate")},
    {ToolsMenu, "mnuTools", TEXT("&Tools")},
    {HelpMenu, "mnuHelp", TEXT("&Help")},
};

#undef TEXT

// Called only with Toolbar1 or Toolbar2. A Both button is on either toolbar; otherwise the
// equality matches the button's own toolbar: On::Toolbar2 on Toolbar2 gives false == false, true,
// and on Toolbar1 gives false == true, false.
constexpr bool isOn(const Button &button, CommandPlace toolbar)
{
    return button.on == On::Both || (button.on == On::Toolbar1) == (toolbar == Toolbar1);
}

// Six Both buttons plus two Toolbar1-only buttons give 8 for Toolbar1; the same six plus one
// Toolbar2-only button give 7 for Toolbar2.
constexpr std::size_t buttonsOn(CommandPlace toolbar)
{
    std::size_t count = 0;
    for (const Button &button : kButtons)
        count += isOn(button, toolbar) ? 1 : 0;
    return count;
}

// The menu items, the auction toolbar's buttons, the service toolbar's, and
// the commands that only keys reach: one row for each action.
constexpr auto kCommands = [] {
    // 13 menu items, 8 + 7 toolbar rows and 10 key-only rows give 38 slots; the size and the fill
    // loops use the same isOn test, so every slot is filled exactly once.
    std::array<Command, std::size(kMenuItems) + buttonsOn(Toolbar1) + buttonsOn(Toolbar2) + std::size(kKeysOnly)>
        all{};
    auto next = all.begin();
    for (const Command &item : kMenuItems)
        *next++ = item;
    for (CommandPlace toolbar : {Toolbar1, Toolbar2}) {
        for (const Button &button : kButtons) {
            if (isOn(button, toolbar)) {
                *next = button.command;
                // The copied place is overwritten with the toolbar being filled, so the two copies
                // of a Both button differ, and each toolbar's "home" row stays its own.
                next->place = toolbar;
                ++next;
            }
        }
    }
    for (const Command &command : kKeysOnly)
        *next++ = command;
    return all;
}();

// The handlers that act on a pane; wellFormed requires a pane on exactly these rows and None on
// all others, such as snipe, exit and the tab keys.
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

// A handler gets a pane exactly when it works on one; a button has a key
// instead of a name, and is the only kind of command that goes to its
// toolbar's pane.
constexpr bool wellFormed()
{
    for (const Command &command : kCommands) {
        const bool button = command.place == Toolbar1 || command.place == Toolbar2;
        // A button is looked up by toolbar and key, so it must have a key and no name; every other
        // row is looked up by name and must have no key.
        const bool named = button ? command.key && !command.name : command.name && !command.key;
        const bool hasPane = command.pane != CommandPane::None;
        // A non-button asking for the Toolbar pane is rejected, because paneOf would find no
        // toolbar for it and fall through to Service.
        if (!named || worksOnAPane(command.handler) != hasPane || (command.pane == CommandPane::Toolbar && !button))
            return false;
    }
    return true;
}
// Evaluated at compile time, so a new row that breaks these rules fails the build instead of
// misrouting at run time.
static_assert(wellFormed(), "every command of the table is complete");

// QKeyCombination defaults to Qt::Key_unknown, so an unset shortcut or window-key slot counts as
// no key.
bool hasKey(QKeyCombination key)
{
    return key.key() != Qt::Key_unknown;
}

} // namespace

// A view over a namespace-scope constexpr array, valid for the whole run.
std::span<const Command> commands()
{
    return kCommands;
}

std::span<const CommandMenu> commandMenus()
{
    return kMenus;
}

// Also the prefix of button object names, as in "Toolbar1_back".
const char *toolbarName(ToolbarId toolbar)
{
    return toolbar == ToolbarId::Toolbar1 ? "Toolbar1" : "Toolbar2";
}

// Only button rows carry a toolbar place; menu and key-only rows give an empty result.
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
    // Resolves the Toolbar placeholder: a button on Toolbar1 acts on the auction pane, one on
    // Toolbar2 on the service pane.
    return toolbarOf(command) == ToolbarId::Toolbar1 ? CommandPane::Auction : CommandPane::Service;
}

const Command *toolbarCommand(ToolbarId toolbar, const QString &key)
{
    // A linear search in table order that returns the first match or nullptr; no key appears twice
    // on one toolbar, and "home" appears once on each.
    for (const Command &command : kCommands) {
        // Menu and key-only rows have a null key, so the null test comes before building a
        // QLatin1String from it.
        if (toolbarOf(command) == toolbar && command.key && key == QLatin1String(command.key))
            return &command;
    }
    return nullptr;
}

QString objectNameOf(const Command &command)
{
    if (const auto toolbar = toolbarOf(command))
        return QStringLiteral("%1_%2").arg(QLatin1String(toolbarName(*toolbar)), QLatin1String(command.key));
    return QLatin1String(command.name);
}

bool repeatsWhileHeld(const Command &command)
{
    // The handlers marked to repeat while their key is held; print, stop, exit and snipe return
    // false.
    switch (command.handler) {
    case mnuBack_Click:
    case mnuForward_Click:
    case mnuRefresh_Click:
    case nextTab:
    case previousTab:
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

QKeySequence shortcutOf(const Command &command)
{
    return hasKey(command.shortcut) ? QKeySequence(command.shortcut) : QKeySequence();
}

QList<QKeySequence> windowKeysOf(const Command &command)
{
    QList<QKeySequence> keys;
    // Keeps the table's key order and skips unset slots, so a row with no window keys gives an
    // empty list.
    for (QKeyCombination key : command.windowKeys) {
        if (hasKey(key))
            keys.append(QKeySequence(key));
    }
    return keys;
}
