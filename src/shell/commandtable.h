#pragma once

#include <QKeyCombination>
#include <QKeySequence>
#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <span>

// Every command of the main window in one table: the menu items, the
// buttons of both toolbars and the keys that no menu shows. Whatever route a
// command comes by (a menu item, a button, a key), the window runs its row
// the same way: the handler on the row's pane, in the row's error mode.

enum class ToolbarId { Toolbar1, Toolbar2 };

// What shows a command. Every command may have keys of its own besides.
enum class CommandPlace : quint8 { FileMenu, NavigateMenu, ToolsMenu, HelpMenu, Toolbar1, Toolbar2, KeysOnly };

// The handler a command runs; the window maps each to its function.
enum class CommandHandler : quint8 {
    mnuPrint_Click,
    mnuExit_Click,
    mnuBack_Click,
    mnuForward_Click,
    mnuStop_Click,
    mnuRefresh_Click,
    mnuEbay_Click,
    mnuTarnwick_Click,
    mnuSnipe_Click,
    mnuSetHomepage_Click,
    mnuTarnwickPassword_Click,
    mnuContents_Click,
    mnuTarnwickHomepage_Click,
    goAuctionSiteHome, // the toolbars' "home": unlike "&Ebay" it leaves Silent alone
    nextTab,
    previousTab,
    openFind,
    findNext,
    findPrevious,
    zoomIn,
    zoomOut,
    zoomReset,
    focusAddress,
    switchAddressAndPage,
};

// The pane a command works on.
enum class CommandPane : quint8 {
    None,        // none, or the handler picks its own
    SelectedTab, // the selected tab's; with no tab selected the command does nothing
    Service,     // Web2
    Auction,     // Web
    Toolbar,     // the pane of the toolbar that shows the button
};

enum class ErrorMode : quint8 {
    Unguarded,  // a failed step ends the command, and the user is told
    ResumeNext, // a failed step is passed over, and the command goes on
};

// Up to three keys; the places left over hold no key (Qt::Key_unknown).
using CommandKeys = std::array<QKeyCombination, 3>;

struct Command
{
    const char *name = nullptr; // its action's object name; a button's is made of its toolbar's and its key
    CommandPlace place = CommandPlace::KeysOnly;
    const char *key = nullptr; // a toolbar button's Key, matched exactly
    const char *caption = nullptr;
    const char *toolTip = nullptr; // toolbar buttons only
    int pictureSlot = 0;           // of ImageList3; toolbar buttons only
    bool gapBefore = false;        // a toolbar's separator before the button
    QKeyCombination shortcut{};    // shown beside the menu item
    CommandKeys windowKeys{};      // work anywhere in the window, shown nowhere
    // Stated on every row.
    CommandHandler handler;
    CommandPane pane;
    ErrorMode errors;
    int tabAfterwards = 0; // selected after the handler, unless an unguarded one failed; 0 for none
};

struct CommandMenu
{
    CommandPlace place;
    const char *name;
    const char *caption;
};

// In the order they are shown.
std::span<const Command> commands();
std::span<const CommandMenu> commandMenus();

const char *toolbarName(ToolbarId toolbar);

// The object name of the command's action: "mnuBack", "Toolbar1_back", ...
QString objectNameOf(const Command &command);

// The toolbar that shows the command, if one does.
std::optional<ToolbarId> toolbarOf(const Command &command);

// The command's pane with the toolbar's own named: Service or Auction for a
// button, as the row has it otherwise.
CommandPane paneOf(const Command &command);

// The command of a button key on that toolbar; keys match exactly and
// case-sensitively, and an unknown key has none.
const Command *toolbarCommand(ToolbarId toolbar, const QString &key);

// Whether the command runs again while its key is held down. Only what
// browsers repeat on purpose (going back and forward, reloading, zooming,
// finding the next match, moving between tabs) does; a command that sends or
// opens something runs once for each press.
bool repeatsWhileHeld(const Command &command);

QKeySequence shortcutOf(const Command &command);
QList<QKeySequence> windowKeysOf(const Command &command);
