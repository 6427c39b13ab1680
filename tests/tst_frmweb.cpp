// The main window with fake panes: composition, start-up, layout, switching,
// command routing, the address box and the auction pane's reports.

#include "dialogs/form1.h"
#include "dialogs/sethomepageform.h"
#include "service/formpost.h"
#include "settings/codepage.h"
#include "settings/credentials.h"
#include "settings/textfilestore.h"
#include "shell/frmweb.h"
#include "shell/pane/resendbar.h"
#include "shell/window/addressbox.h"
#include "shell/window/statuspanels.h"
#include "shell/window/tabstrip.h"
#include "support/failurebox.h"
#include "support/fakepane.h"
#include "support/fileaccess.h"
#include "support/files.h"
#include "ui/failuremessage.h"
#include "ui/screenfit.h"
#include "ui/twips.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QCompleter>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTabBar>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include "support/secret.h"
#include "support/testvalues.h"

#include <QtTest>

namespace {


// The whole window on fake panes, over a program folder of its own.
struct Harness
{
    // The settings folder for this test. Each Harness has a fresh one that is removed with it, so
    // no test sees another's files.
    QTemporaryDir dir;
    // Hands the window its panes through factory() and keeps them as service and auction. Their
    // calls lists record what the window asked of each pane.
    FakePanes panes;
    FixedValues values = testValues();
    // Built after dir, because members are made in declaration order and the form is given dir's
    // path.
    Form1 passwordForm{dir.path(), values};
    setHomepageForm homepageForm{dir.path()};
    // Declared after both forms, so it is destroyed before them: members go in the reverse of
    // their declaration order.
    std::unique_ptr<frmWeb> window;
    // Paths handed to the replacement document opener, one per request, in order.
    QStringList openedDocuments;
    bool documentsOpen = true;    // what the replaced opener answers
    bool desktopOpener = false;   // keep the window's own
    // Runs on each pane's widget as the window makes it.
    std::function<void(QWidget *)> paneMade;
    // Not the settings folder: an installed copy keeps its settings elsewhere.
    const QString programFolder = QStringLiteral("/usr/lib/tarnwick");

    // Path of a settings file inside this test's folder, under the name the window uses for it.
    QString file(const char *name) const { return settingsFilePath(dir.path(), QLatin1String(name)); }

    // Can be called again after window.reset(), as firstRun does. The new window then reads the
    // settings that the previous one wrote into the same folder.
    void start()
    {
        // The cipher's event pump becomes a function that does nothing, the same pump
        // signInAtStart_data gives its own CredentialCipher.
        passwordForm.cipher().setEventPump([] {});
        PaneFactory factory = panes.factory();
        // The original factory is moved into the lambda before factory is overwritten. The wrapper
        // still makes the pane, then hands its widget to paneMade before the window goes on.
        if (paneMade) {
            factory = [this, made = std::move(factory)](PaneRole role, QWidget *parent) {
                BrowserPane *pane = made(role, parent);
                paneMade(pane->widget());
                return pane;
            };
        }
        // ShellContext carries the settings folder, the fixed values and programFolder, from which
        // the help path is built.
        window = std::make_unique<frmWeb>(ShellContext{dir.path(), values, programFolder}, factory, passwordForm, homepageForm);
        // Replaced after construction, so help commands record their path and answer documentsOpen
        // instead of starting a program.
        if (!desktopOpener) {
            window->setDocumentOpener([this](const QString &path) {
                openedDocuments << path;
                return documentsOpen;
            });
        }
    }

    FakePane *service() const { return panes.service; }
    FakePane *auction() const { return panes.auction; }
    // Looks an action up by object name. Menu items are found this way, and so are toolbar
    // buttons, named Toolbar1_ or Toolbar2_ followed by their key.
    QAction *action(const char *name) const { return window->findChild<QAction *>(QLatin1String(name)); }
    // Panels count from 1: panel 1 is the status text, 2 the connection, and 3 to 5 are NUM, CAPS
    // and INS.
    QString panel(int n) const { return window->statusPanels()->panelText(n); }

    // The message the window shows, if any, closed once read.
    QString takeMessage() const { return takeFailureMessage(window.get()); }

    // Run after steps a test is not about, such as start-up's "Silent true", so that the calls
    // compared are only those of the step under test.
    void clearCalls()
    {
        service()->calls.clear();
        auction()->calls.clear();
    }
};

// Uses isHidden, not isVisible. A child of a window never shown reads as not visible, yet it
// counts as hidden only if hide was asked for, and many tests check before show.
bool shown(const QWidget *widget)
{
    return !widget->isHidden();
}

} // namespace

class FrmWebTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void composition_data();
    void composition();
    void toolbarButtons_data();
    void toolbarButtons();
    void fitToArea_data();
    void fitToArea();
    void windowFitsTheScreen();
    void dialogsAndMessagesOpenOverTheWindow();
    void controlsAreNamedForScreenReaders();
    void toolbarsForScreenReaders_data();
    void toolbarsForScreenReaders();
    void barButtonsAreNamed();
    void tabGoesRoundEveryControl_data();
    void tabGoesRoundEveryControl();

    void firstRun();
    void firstStartSaysWhatToDo();
    void noGuideOnceThereIsSomethingToShow_data();
    void noGuideOnceThereIsSomethingToShow();
    void handMadeStartAddressServesOneStart();
    void readOnlyFolderKeepsTheStartFile();
    void signInAtStart_data();
    void signInAtStart();

    void layout_data();
    void layout();
    void panesEndAtTheStatusBar_data();
    void panesEndAtTheStatusBar();
    void tabSwitching_data();
    void tabSwitching();
    void selectingTheSelectedTabAgainRunsTheSwitch();

    void menuRouting_data();
    void menuRouting();
    void toolbarRouting_data();
    void toolbarRouting();
    void siteCommandsSelectTheirTab_data();
    void siteCommandsSelectTheirTab();
    void failuresByErrorMode_data();
    void failuresByErrorMode();
    void help();
    void helpWithoutABrowserSaysWhereItIs_data();
    void helpWithoutABrowserSaysWhereItIs();

    void enterOpensTheTypedAddress();
    void refusedAddressIsReportedAndNotListed();
    void completionOffersListEntries();
    void enterInTheCompletionList_data();
    void enterInTheCompletionList();
    void clickOnASuggestionOnlyFillsTheText();
    void tabKeys_data();
    void tabKeys();
    void auctionPaneReports();
    void servicePaneReportsNothing();

    void snipeSendsTheAddressBox();
    void snipeFromTheToolbar();
    void overlongSnipe();

    void insertKeyTogglesTheInsPanel();
    void lockPanelsFollowTheKeyboard_data();
    void lockPanelsFollowTheKeyboard();
    void exitClosesTheWindowAndThePasswordDialog();
    void ctrlQEndsTheProgramAsExitDoes();
    void choosingAnOpenDialogAgainKeepsWhatWasTyped_data();
    void choosingAnOpenDialogAgainKeepsWhatWasTyped();
    void storingThePasswordSaysWhenItCounts();
};

// ---------------------------------------------------------------- composition

void FrmWebTest::composition_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<QString>("menu");

    // The row's tag is also the action's object name, which is how the test looks the action up.
    auto row = [](const char *name, const char *caption, const char *shortcut, const char *menu) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(caption)
                            << QString::fromLatin1(shortcut) << QString::fromLatin1(menu);
    };
    row("mnuPrint", "&Print", "Ctrl+P", "mnuFile");
    row("mnuExit", "&Exit", "", "mnuFile");
    row("mnuBack", "&Back", "", "mnuNavigate");
    row("mnuForward", "&Forward", "", "mnuNavigate");
    row("mnuStop", "&Stop", "", "mnuNavigate");
    row("mnuRefresh", "&Refresh", "", "mnuNavigate");
    row("mnuEbay", "&Ebay", "", "mnuNavigate");
    row("mnuTarnwick", "&Tarnwick", "", "mnuNavigate");
    row("mnuSnipe", "&Snipe Auction", "Ctrl+S", "mnuTools");
    row("mnuSetHomepage", "&Set eBay homepage", "", "mnuTools");
    row("mnuTarnwickPassword", "&Store Tarnwick password", "", "mnuTools");
    row("mnuContents", "&Contents", "Ctrl+H", "mnuHelp");
    row("mnuTarnwickHomepage", "&Tarnwick FAQ", "", "mnuHelp");
}

void FrmWebTest::composition()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, shortcut);
    QFETCH(QString, menu);

    Harness h;
    h.start();
    // The action is looked up among all of the window's children, so it is found wherever the item
    // sits.
    QAction *item = h.action(name.toLatin1().constData());
    QVERIFY(item);
    QCOMPARE(item->text(), caption);
    // PortableText gives the same text on every platform; an empty string means the item has no
    // shortcut.
    QCOMPARE(item->shortcut().toString(QKeySequence::PortableText), shortcut);
    // Every item starts enabled, visible and unchecked.
    QVERIFY(item->isEnabled() && item->isVisible() && !item->isChecked());
    auto *parentMenu = h.window->findChild<QMenu *>(menu);
    QVERIFY(parentMenu);
    // The item must belong to the menu named in its row, not merely exist somewhere in the window.
    QVERIFY(parentMenu->actions().contains(item));

    // Fixed parts of the window that every row shares.
    QCOMPARE(h.window->windowTitle(), QStringLiteral("Tarnwick Auction Sniper"));
    QVERIFY(!h.window->windowIcon().isNull());
    // The menu bar's own entries, in order: the captions of the four menus.
    QStringList menus;
    for (QAction *entry : h.window->menuBar()->actions())
        menus << entry->text();
    QCOMPARE(menus, (QStringList{QStringLiteral("&File"), QStringLiteral("&Navigate"), QStringLiteral("&Tools"),
                                 QStringLiteral("&Help")}));
    QTabBar *tabs = h.window->tabStrip()->tabBar();
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Tarnwick"));
    QCOMPARE(tabs->tabToolTip(0), QStringLiteral("Click here to go to the Tarnwick service"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Auction Browser"));
    // Only the first tab has a tooltip; the second tab's is empty.
    QCOMPARE(tabs->tabToolTip(1), QString());
    QCOMPARE(h.window->findChild<QLabel *>(QStringLiteral("Label1"))->text(), QStringLiteral("Address:"));
    // Panel captions in order, looked up by the names StatusBar1_Panel1 to StatusBar1_Panel5.
    const char *panels[] = {"Ready.", "Online.", "NUM", "CAPS", "INS"};
    for (int i = 0; i < 5; ++i) {
        auto *label = h.window->findChild<QLabel *>(QStringLiteral("StatusBar1_Panel%1").arg(i + 1));
        QVERIFY(label);
        QCOMPARE(label->text(), QLatin1String(panels[i]));
    }
    // The connection panel is 1440 twips wide, converted to pixels the way the window converts.
    QCOMPARE(h.window->statusPanels()->panel(2)->width(), twipsToPixels(1440));
}

void FrmWebTest::toolbarButtons_data()
{
    QTest::addColumn<QString>("toolbar");
    QTest::addColumn<QStringList>("buttons"); // key|caption|tooltip, "-" for the separator

    QTest::newRow("Toolbar1") << QStringLiteral("Toolbar1")
                              << QStringList{QStringLiteral("back|&Back|Back"),
                                             QStringLiteral("forward|&Forward|Forward"),
                                             QStringLiteral("stop|&Stop|Stop"),
                                             QStringLiteral("refresh|&Refresh|Refresh"),
                                             QStringLiteral("home|&Ebay|Ebay"),
                                             QStringLiteral("snipe|&Snipe|Add to Snipe list"),
                                             QStringLiteral("-"),
                                             QStringLiteral("print|&Print|Print"),
                                             QStringLiteral("help|&Help|Help")};
    QTest::newRow("Toolbar2") << QStringLiteral("Toolbar2")
                              << QStringList{QStringLiteral("back|&Back|Back"),
                                             QStringLiteral("forward|&Forward|Forward"),
                                             QStringLiteral("stop|&Stop|Stop"),
                                             QStringLiteral("refresh|&Refresh|Refresh"),
                                             QStringLiteral("home|&Ebay|Ebay"),
                                             QStringLiteral("-"),
                                             QStringLiteral("print|&Print|Print"),
                                             QStringLiteral("help|&Help|Help")};
}

void FrmWebTest::toolbarButtons()
{
    QFETCH(QString, toolbar);
    QFETCH(QStringList, buttons);

    Harness h;
    h.start();
    auto *bar = h.window->findChild<QToolBar *>(toolbar);
    QVERIFY(bar);
    QStringList found;
    // Separators are written as "-", so the list also checks where the separator falls.
    for (QAction *action : bar->actions()) {
        if (action->isSeparator()) {
            found << QStringLiteral("-");
            continue;
        }
        // The action's data holds the key that toolbarCommand routes on, the same key that ends
        // the action's object name.
        found << QStringLiteral("%1|%2|%3").arg(action->data().toString(), action->text(), action->toolTip());
        // A button without an icon fails, with its caption in the message.
        QVERIFY2(!action->icon().isNull(), qPrintable(action->text()));
    }
    QCOMPARE(found, buttons);
}

// The window's frame as the platform draws it.
static QMargins frameOf(const QWidget *window)
{
    // The result is zero on each side where the platform draws no frame, as offscreen; the client
    // geometry then equals the frame geometry.
    const QRect inner = window->geometry();
    const QRect outer = window->frameGeometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

// The panes' lower edge, in the window's coordinates.
static int paneBottom(const QWidget *pane)
{
    // Maps the point just below the pane's last row. It equals the status bar's y exactly when the
    // pane ends where the status bar starts.
    return pane->mapTo(pane->window(), QPoint(0, pane->height())).y();
}

void FrmWebTest::fitToArea_data()
{
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("centre");
    QTest::addColumn<QRect>("fitted"); // the client area's place and size

    // A frame with a 20-pixel title bar. Each row gives the client area apart from its frame.
    const QMargins openbox(1, 20, 1, 5);
    // The outer size is 787 x 698. Centred on (640, 450), the frame's corner is at (247, 101), and
    // the client area sits 1 and 20 pixels inside it, at (248, 121).
    QTest::newRow("room: the design size, centred") << QSize(785, 673) << openbox << QRect(0, 0, 1280, 900)
                                                    << QPoint(640, 450) << QRect(248, 121, 785, 673);
    // 600 - 20 - 5 leaves 575 pixels of height. The height shrinks to that and the frame sits at
    // the area's top, with the client 20 pixels below. The width fits and stays centred, putting
    // the client at x 8.
    QTest::newRow("800 x 600: lower, at the top edge") << QSize(785, 673) << openbox << QRect(0, 0, 800, 600)
                                                       << QPoint(400, 300) << QRect(8, 20, 785, 575);
    // Neither dimension fits. The client takes the area less the 2-pixel frame on each side, 396 x
    // 296, at (2, 2).
    QTest::newRow("400 x 300: narrower and lower") << QSize(785, 673) << QMargins(2, 2, 2, 2) << QRect(0, 0, 400, 300)
                                                   << QPoint(200, 150) << QRect(2, 2, 396, 296);
    // With no frame and an area of exactly the design size, the result fills the area.
    QTest::newRow("exactly the area, no frame") << QSize(785, 673) << QMargins() << QRect(0, 0, 785, 673)
                                                << QPoint(392, 336) << QRect(0, 0, 785, 673);
    // A dialog over a window near the right edge of a second screen under a panel.
    QTest::newRow("pushed back inside") << QSize(312, 213) << QMargins(1, 20, 1, 1) << QRect(1280, 30, 1024, 738)
                                        << QPoint(2250, 40) << QRect(1991, 50, 312, 213);
}

// In the last row the 314 x 234 frame, centred on (2250, 40), would cross the area's right edge at
// 2303 and its top at 30. It is moved back to start at (1990, 30), which puts the client at (1991,
// 50).
void FrmWebTest::fitToArea()
{
    QFETCH(QSize, client);
    QFETCH(QMargins, frame);
    QFETCH(QRect, area);
    QFETCH(QPoint, centre);
    QFETCH(QRect, fitted);
    QCOMPARE(::fitToArea(client, frame, area, centre), fitted);
}

// Run on a small screen too (tst_frmweb_smallscreen, tst_frmweb_openbox).
void FrmWebTest::windowFitsTheScreen()
{
    Harness h;
    h.start();
    h.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
    // The available area leaves out the room the desktop reserves for its own panels.
    const QRect area = h.window->screen()->availableGeometry();

    // The window manager may frame it a moment after it shows.
    QTRY_VERIFY2(area.contains(h.window->frameGeometry()),
                 qPrintable(QStringLiteral("%1 %2").arg(QDebug::toString(area), QDebug::toString(h.window->frameGeometry()))));
    // The frame is read only after the wait above, as it can change until the window is framed.
    const QMargins frame = frameOf(h.window.get());
    // The client area of the design under the menu bar: 11775 x 9810 twips.
    const QSize design(785, 654 + h.window->menuBar()->height());
    // The most a client area can have on this screen once the frame is taken off.
    const QSize room = area.size().shrunkBy(frame);
    // Each dimension is the design's or the room's, whichever is smaller. QTRY is used because the
    // size can arrive after the frame does.
    QTRY_COMPARE(h.window->size(), design.boundedTo(room));
    const QPoint off = h.window->frameGeometry().center() - area.center();
    // Centring is checked only along a dimension the design fits, to within a pixel for odd
    // halves. A dimension that does not fit fills the room and meets the area's edge, as the 800 x
    // 600 row of fitToArea shows.
    if (design.width() <= room.width())
        QVERIFY2(qAbs(off.x()) <= 1, qPrintable(QDebug::toString(off)));
    if (design.height() <= room.height())
        QVERIFY2(qAbs(off.y()) <= 1, qPrintable(QDebug::toString(off)));

    // The layout follows the size the window has.
    QCOMPARE(h.service()->widget()->width(), h.window->width());
    // The service pane spans the window's width and ends at the status bar, whatever size was
    // fitted.
    QCOMPARE(paneBottom(h.service()->widget()), h.window->statusBar()->y());
}

void FrmWebTest::dialogsAndMessagesOpenOverTheWindow()
{
    Harness h;
    h.start();
    h.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
    const QRect area = h.window->screen()->availableGeometry();
    QTRY_VERIFY(area.contains(h.window->frameGeometry()));

    // Both dialogs in turn, each opened through its menu item.
    for (const char *item : {"mnuTarnwickPassword", "mnuSetHomepage"}) {
        h.action(item)->trigger();
        // Cast to LazyWindow so that both branches of the conditional have one type.
        LazyWindow *form = item == QByteArray("mnuSetHomepage") ? static_cast<LazyWindow *>(&h.homepageForm)
                                                                : &h.passwordForm;
        // The dialog's window, present once the menu item has opened it.
        QWidget *dialog = form->window();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->screen(), h.window->screen());
        // Centred over the window, frames included, once they are known.
        const auto centred = [&] {
            const QPoint off = dialog->frameGeometry().center() - h.window->frameGeometry().center();
            return qAbs(off.x()) <= 1 && qAbs(off.y()) <= 1;
        };
        // Frames are compared, not client areas, which would be offset by the title bar. QTRY
        // waits until the frames are known.
        QTRY_VERIFY2(centred(), qPrintable(QDebug::toString(dialog->frameGeometry())
                                           + QDebug::toString(h.window->frameGeometry())));
        QVERIFY2(area.contains(dialog->frameGeometry()), item);
        // Closed so that the next dialog opens on its own.
        form->close();
    }

    // A failure: opening an empty address.
    h.window->selectTab(2);
    // Enter in the empty address box on the auction tab is refused with a failure message, as
    // refusedAddressIsReportedAndNotListed checks.
    QTest::keyClick(h.window->urlbox()->lineEdit(), Qt::Key_Return);
    // The message box is a child of the window, found by kFailureMessageName.
    auto *box = h.window->findChild<QMessageBox *>(QLatin1String(kFailureMessageName));
    QVERIFY(box);
    QVERIFY(QTest::qWaitForWindowExposed(box));
    QTRY_VERIFY(area.contains(box->frameGeometry()));
    // Only the box's centre must lie in the window's frame; a box wider than the window could not
    // fit inside it whole.
    QVERIFY(h.window->frameGeometry().contains(box->frameGeometry().center()));
    // Deleting the box closes it before the harness goes.
    delete box;
}

void FrmWebTest::controlsAreNamedForScreenReaders()
{
    Harness h;
    h.start();
    h.window->show();
    // Active, so the key presses below reach the window.
    QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
    h.window->selectTab(2);
    h.window->urlbox()->setEditText(QStringLiteral("http://auction.test/item"));
    // Ctrl+F opens the find bar, so that its field findText can be found below.
    QTest::keyClick(h.window->windowHandle(), Qt::Key_F, Qt::ControlModifier);
    auto *find = h.window->findChild<QLineEdit *>(QStringLiteral("findText"));
    QVERIFY(find);
    auto *insert = h.window->statusPanels()->panel(5);

    // A missing interface gives a marker text, so a failure shows in QCOMPARE instead of as a call
    // through a null pointer.
    auto name = [](QObject *object) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(object);
        return accessible ? accessible->text(QAccessible::Name) : QStringLiteral("(not accessible)");
    };
    const QList<QPair<QObject *, QString>> names{
        // The box's text has the keys, and is what a screen reader reads.
        {h.window->urlbox()->lineEdit(), QStringLiteral("Address")},
        {h.auction()->widget(), QStringLiteral("Auction Browser")},
        {h.service()->widget(), QStringLiteral("Tarnwick")},
        // Its tab row is announced by the selected tab, as Qt does.
        {h.window->tabStrip(), QStringLiteral("Browser tabs")},
        {find, QStringLiteral("Find")},
        {h.window->statusPanels()->panel(1), QStringLiteral("Status: Ready.")},
        {h.window->statusPanels()->panel(2), QStringLiteral("Connection: Online.")},
        {h.window->statusPanels()->panel(3), QStringLiteral("Num Lock: off")},
        {h.window->statusPanels()->panel(4), QStringLiteral("Caps Lock: off")},
        {insert, QStringLiteral("Insert: off")},
    };
    for (const auto &[object, expected] : names)
        QCOMPARE(name(object), expected);
    // The combo box's focus child, its line edit, carries the same name, so a reader announces it
    // whichever of the two has the focus.
    QCOMPARE(QAccessible::queryAccessibleInterface(h.window->urlbox())->focusChild()->text(QAccessible::Name),
             QStringLiteral("Address"));

    // The panels' names follow what they show.
    Q_EMIT h.auction()->DownloadBegin();
    // A panel's name joins its label to its text: "Opening Page....." after DownloadBegin, and
    // just "Status" once the text is empty.
    QCOMPARE(name(h.window->statusPanels()->panel(1)), QStringLiteral("Status: Opening Page....."));
    Q_EMIT h.auction()->StatusTextChange(QString());
    QCOMPARE(name(h.window->statusPanels()->panel(1)), QStringLiteral("Status"));
    // Insert flips the INS panel, and its name turns from off to on.
    QTest::keyClick(h.window->windowHandle(), Qt::Key_Insert);
    QCOMPARE(name(insert), QStringLiteral("Insert: on"));
    // Captions stay as they are.
    QCOMPARE(h.window->addressLabel()->text(), QStringLiteral("Address:"));
    QCOMPARE(h.window->statusPanels()->panelText(3), QStringLiteral("NUM"));
}

void FrmWebTest::toolbarsForScreenReaders_data()
{
    QTest::addColumn<QString>("toolbar");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("buttons"); // name|description, as a screen reader reads them

    // The buttons both toolbars share, as name|description.
    const QStringList common{"Back|Back", "Forward|Forward", "Stop|Stop", "Refresh|Refresh", "Ebay|Ebay"};
    QTest::newRow("Toolbar1") << "Toolbar1" << "Auction Browser toolbar"
                              << (common + QStringList{"Snipe|Add to Snipe list", "Print|Print", "Help|Help"});
    QTest::newRow("Toolbar2") << "Toolbar2" << "Tarnwick toolbar" << (common + QStringList{"Print|Print", "Help|Help"});
}

void FrmWebTest::toolbarsForScreenReaders()
{
    QFETCH(QString, toolbar);
    QFETCH(QString, name);
    QFETCH(QStringList, buttons);

    Harness h;
    h.start();
    h.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
    // Toolbar1 shows with tab 2 and Toolbar2 with tab 1, as tabSwitching checks. The tab is
    // selected first so the toolbar under test is the one shown.
    h.window->selectTab(toolbar == QLatin1String("Toolbar1") ? 2 : 1);
    auto *bar = h.window->findChild<QToolBar *>(toolbar);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(bar);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::ToolBar);
    QCOMPARE(accessible->text(QAccessible::Name), name);

    QStringList read;
    QStringList tips;
    for (QAction *action : bar->actions()) {
        if (action->isSeparator())
            continue;
        // The button widget the toolbar made for the action; its interface is what a screen reader
        // reaches.
        QWidget *button = bar->widgetForAction(action);
        QAccessibleInterface *b = QAccessible::queryAccessibleInterface(button);
        QVERIFY(b);
        QCOMPARE(b->role(), QAccessible::Button);
        // The name comes without the caption's ampersand: "&Back" is read as "Back".
        read << b->text(QAccessible::Name) + QLatin1Char('|') + b->text(QAccessible::Description);
        tips << button->toolTip();
        // The caption shown stays as it is: its mnemonic underlined, not spelled.
        QVERIFY(action->text().startsWith(QLatin1Char('&')));
    }
    QCOMPARE(read, buttons);
    for (const QString &tip : tips)
        QVERIFY2(!tip.contains(QLatin1Char('&')), qPrintable(tip));
}

void FrmWebTest::barButtonsAreNamed()
{
    // Buttons that show only a picture: a screen reader needs a name to read.
    Harness h;
    h.start();
    h.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
    h.window->selectTab(2);
    QTest::keyClick(h.window->windowHandle(), Qt::Key_F, Qt::ControlModifier);
    // A host of its own, so the resend bar's buttons can be looked up outside the window.
    QWidget host;
    ResendBar resend(nullptr, &host);
    resend.ask(false);

    QToolBar *toolbar1 = h.window->toolbar(ToolbarId::Toolbar1);
    QToolBar *toolbar2 = h.window->toolbar(ToolbarId::Toolbar2);
    // Each entry gives a button, the role a reader must report for it and the name it must read.
    const struct {
        QWidget *button;
        QAccessible::Role role;
        QString name;
    } buttons[] = {
        {resend.findChild<QToolButton *>(QStringLiteral("resendClose")), QAccessible::Button, QStringLiteral("Close")},
        {h.window->findChild<QToolButton *>(QStringLiteral("findPrevious")), QAccessible::Button,
         QStringLiteral("Previous match")},
        {h.window->findChild<QToolButton *>(QStringLiteral("findNext")), QAccessible::Button,
         QStringLiteral("Next match")},
        {h.window->findChild<QToolButton *>(QStringLiteral("findClose")), QAccessible::Button, QStringLiteral("Close")},
        // The toolbars' button for the buttons that a narrow window has no room for.
        {toolbar1->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button")), QAccessible::ButtonMenu,
         QStringLiteral("More buttons")},
        {toolbar2->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button")), QAccessible::ButtonMenu,
         QStringLiteral("More buttons")},
    };
    // A missing button fails here, before its interface is asked for.
    for (const auto &[button, role, name] : buttons) {
        QVERIFY(button);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
        QCOMPARE(accessible->role(), role);
        QCOMPARE(accessible->text(QAccessible::Name), name);
    }
}

void FrmWebTest::tabGoesRoundEveryControl_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("firstStart"); // the service page under the first start's guide
    QTest::addColumn<bool>("backward");
    QTest::addColumn<QStringList>("round"); // where the keys are after each press, from the first

    // On the auction tab, Tab runs address box, auction page, tab strip, then round again.
    QTest::newRow("Auction Browser, Tab") << 2 << false << false
                                          << QStringList{"address box", "auction page", "tab strip", "address box",
                                                         "auction page"};
    // Shift+Tab visits the same stops in reverse.
    QTest::newRow("Auction Browser, Shift+Tab") << 2 << false << true
                                                << QStringList{"address box", "tab strip", "auction page",
                                                               "address box", "tab strip"};
    // On the service tab the address box is hidden, so the round has two stops.
    QTest::newRow("Tarnwick, Tab") << 1 << false << false
                                   << QStringList{"service page", "tab strip", "service page", "tab strip"};
    QTest::newRow("Tarnwick, Shift+Tab") << 1 << false << true
                                         << QStringList{"service page", "tab strip", "service page", "tab strip"};
    // The guide's links are in the round, each a stop of its own.
    QTest::newRow("first start, Tab") << 1 << true << false
                                      << QStringList{"service page", "guide: Tools › Store Tarnwick password",
                                                     "guide: Tools › Set eBay homepage", "tab strip",
                                                     "service page"};
    QTest::newRow("first start, Shift+Tab") << 1 << true << true
                                            << QStringList{"service page", "tab strip",
                                                           "guide: Tools › Set eBay homepage",
                                                           "guide: Tools › Store Tarnwick password",
                                                           "service page"};
}

void FrmWebTest::tabGoesRoundEveryControl()
{
    QFETCH(int, tab);
    QFETCH(bool, firstStart);
    QFETCH(bool, backward);
    QFETCH(QStringList, round);

    Harness h;
    // A start address means no first-start guide, so its links are left out of the round.
    if (!firstStart)
        QVERIFY(putBytes(h.file(settingsfiles::kServiceStart), "http://service.test/\r\n"));
    // Pages take the keys as the engine's do: the pane hands them to its
    // view, made with the window, and the view to the page's own widget,
    // made with the page, after the window.
    h.paneMade = [](QWidget *pane) { pane->setFocusProxy(new QWidget(pane)); };
    h.start();
    // Each page is made after start, inside the view that paneMade gave the pane as its focus
    // proxy.
    QWidget *servicePage = new QWidget(h.service()->widget()->focusProxy());
    QWidget *auctionPage = new QWidget(h.auction()->widget()->focusProxy());
    // The view then hands the keys on to its page, and StrongFocus lets Tab stop there.
    for (QWidget *page : {servicePage, auctionPage}) {
        page->setFocusPolicy(Qt::StrongFocus);
        page->parentWidget()->setFocusProxy(page);
    }
    h.window->show();
    QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
    // Focus goes where the round begins: the address box on the auction tab, the service pane
    // otherwise.
    h.window->selectTab(tab);
    if (tab == 2)
        h.window->urlbox()->lineEdit()->setFocus(Qt::TabFocusReason);
    else
        h.service()->widget()->setFocus(Qt::TabFocusReason);

    auto where = [&]() -> QString {
        const QWidget *focus = QApplication::focusWidget();
        if (!focus)
            return QStringLiteral("nowhere");
        // The combo passes focus to its line edit, so any widget inside the box counts as the box.
        if (focus == h.window->urlbox() || h.window->urlbox()->isAncestorOf(focus))
            return QStringLiteral("address box");
        if (focus == h.window->tabStrip()->tabBar())
            return QStringLiteral("tab strip");
        if (focus == auctionPage)
            return QStringLiteral("auction page");
        if (focus == servicePage)
            return QStringLiteral("service page");
        // Each guide link takes the keys in turn; the label's selected text names that link.
        if (focus->objectName() == QLatin1String("firstStartGuide"))
            return QStringLiteral("guide: ") + static_cast<const QLabel *>(focus)->selectedText();
        // Any other stop is named by class and object name, so an unexpected stop shows up in the
        // comparison.
        return QString::fromLatin1(focus->metaObject()->className()) + QLatin1Char(' ') + focus->objectName();
    };
    QStringList went{where()};
    // The first entry is where the round starts. Each press adds one entry, until the list is as
    // long as the expected one.
    while (went.size() < round.size()) {
        // Shift+Tab arrives as Backtab with Shift held, so both are sent together.
        QTest::keyClick(QApplication::focusWidget(), backward ? Qt::Key_Backtab : Qt::Key_Tab,
                        backward ? Qt::ShiftModifier : Qt::NoModifier);
        went << where();
    }
    QCOMPARE(went, round);
    // Neither Tab nor Shift+Tab changes the selected tab.
    QCOMPARE(h.window->tabStrip()->SelectedItem(), tab);
}

// ------------------------------------------------------------------- start-up

void FrmWebTest::firstRun()
{
    Harness h;
    h.start();

    // Both start addresses were empty: refused and skipped.
    QCOMPARE(h.service()->calls, QStringList());
    // The auction pane is only made silent; with no auction start file, nothing is opened there.
    QCOMPARE(h.auction()->calls, QStringList{QStringLiteral("Silent true")});
    // The first start writes the service start file with the program's default address and a CRLF
    // line end.
    QCOMPARE(fileBytes(h.file(settingsfiles::kServiceStart)), QByteArray("http://service.test?source=program\r\n"));
    // No auction start file is made.
    QVERIFY(!QFile::exists(h.file(settingsfiles::kAuctionStart)));
    QCOMPARE(h.panel(1), QStringLiteral("Ready."));
    QCOMPARE(h.panel(2), QStringLiteral("Online."));
    QCOMPARE(h.window->tabStrip()->SelectedItem(), 1);
    QVERIFY(shown(h.service()->widget()));
    QVERIFY(!shown(h.auction()->widget()));
    QCOMPARE(h.takeMessage(), QString());
    // The keys go to the page shown, not to the tab row.
    h.window->show();
    QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
    // Once the window is shown and active, the keys are on the service pane, not on the tab bar.
    QCOMPARE(QApplication::focusWidget(), h.service()->widget());

    // The next start opens the service site.
    h.window.reset();
    h.start();
    // The address reaches Navigate with the file's line ending still on it.
    QCOMPARE(h.service()->calls, QStringList{QStringLiteral("Navigate http://service.test?source=program\r\n")});
}

void FrmWebTest::firstStartSaysWhatToDo()
{
    Harness h;
    h.start();
    h.window->show();
    QVERIFY(QTest::qWaitForWindowActive(h.window.get()));

    // Over the empty service pane, the program's own words: nothing was sent.
    auto *guide = h.window->findChild<QLabel *>(QStringLiteral("firstStartGuide"));
    // The guide is a label over the service pane, found by its object name.
    QVERIFY(guide);
    QVERIFY(guide->isVisible());
    // It has the same geometry as the pane, so it covers it exactly.
    QCOMPARE(guide->geometry(), h.service()->widget()->geometry());
    QCOMPARE(h.service()->calls, QStringList());
    // The label holds rich text. A QTextDocument turns it into plain text, so the steps are
    // checked as a reader sees them.
    QTextDocument page;
    page.setHtml(guide->text());
    const QString text = page.toPlainText();
    for (const char *step : {"Tools \u203a Store Tarnwick password: your Tarnwick user name and password.",
                             "Tools \u203a Set eBay homepage: the page the Auction Browser opens at start",
                             "Navigate \u203a Tarnwick opens the service's site right now"})
        QVERIFY2(text.contains(QString::fromUtf8(step)), qPrintable(text));
    // Storing the password comes before setting the homepage.
    QVERIFY(text.indexOf(QStringLiteral("Store Tarnwick password")) < text.indexOf(QStringLiteral("Set eBay homepage")));
    QCOMPARE(h.panel(1), QStringLiteral("Ready."));
    // A screen reader finds it in the window and reads the words, not the markup.
    QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(guide);
    // The label has a parent interface that lists it among its children, so a reader that reaches
    // the window also reaches the guide.
    QVERIFY(reader->parent());
    QVERIFY(reader->parent()->indexOfChild(reader) >= 0);
    const QString read = reader->text(QAccessible::Name);
    QVERIFY2(read.contains(QStringLiteral("Store Tarnwick password")) && !read.contains(QLatin1Char('<')),
             qPrintable(read));

    // Its steps open their dialogs.
    Q_EMIT guide->linkActivated(QStringLiteral("mnuTarnwickPassword"));
    // The links' targets are the menu items' object names, and following one opens that item's
    // dialog.
    QVERIFY(h.passwordForm.isOpen());
    Q_EMIT guide->linkActivated(QStringLiteral("mnuSetHomepage"));
    QVERIFY(h.homepageForm.isOpen());
    h.passwordForm.close();
    h.homepageForm.close();
    // The dialogs took the focus, so the window is made active again before its tabs are used.
    h.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(h.window.get()));

    // On the service tab only.
    h.window->selectTab(2);
    QVERIFY(!guide->isVisible());
    h.window->selectTab(1);
    QVERIFY(guide->isVisible());
    // It follows the pane's size.
    h.window->resize(h.window->width() - 40, h.window->height() - 30);
    // QTRY because the pane and the guide are resized through layout, which may land after resize
    // returns.
    QTRY_COMPARE(guide->geometry(), h.service()->widget()->geometry());

    // Gone once the pane loads a page: Navigate > Tarnwick, say.
    guide->setFocus();
    // The focus is put on the guide first, to see where it goes once the guide is gone.
    QCOMPARE(QApplication::focusWidget(), guide);
    h.action("mnuTarnwick")->trigger();
    // Loading begins on the service pane. The guide is removed, possibly after the signal returns,
    // hence QTRY, and the focus moves to the pane.
    Q_EMIT h.service()->DownloadBegin();
    QTRY_VERIFY(!h.window->findChild<QLabel *>(QStringLiteral("firstStartGuide")));
    QCOMPARE(QApplication::focusWidget(), h.service()->widget());
}

void FrmWebTest::noGuideOnceThereIsSomethingToShow_data()
{
    QTest::addColumn<bool>("startAddress");
    QTest::addColumn<bool>("password");
    QTest::newRow("start address") << true << false;
    QTest::newRow("stored password: the sign-in") << false << true;
}

void FrmWebTest::noGuideOnceThereIsSomethingToShow()
{
    QFETCH(bool, startAddress);
    QFETCH(bool, password);

    Harness h;
    // Either file alone is enough to make the start send a request to the service pane.
    if (startAddress)
        QVERIFY(putBytes(h.file(settingsfiles::kServiceStart), "http://service.test/\r\n"));
    if (password)
        QVERIFY(putBytes(h.file(settingsfiles::kCredentials), "\x03\x06\x45\x19\x1E\x45\x0D\x0A")); // "jo,pw,"
    h.start();
    // Exactly one call: the navigation to the start address, or the sign-in post.
    QCOMPARE(h.service()->calls.size(), 1);
    QVERIFY(!h.window->findChild<QLabel *>(QStringLiteral("firstStartGuide")));
}

void FrmWebTest::handMadeStartAddressServesOneStart()
{
    Harness h;
    // Both start files are written by hand before the first start.
    QVERIFY(WriteTextFileContents(QStringLiteral("http://service.test/welcome"), h.file(settingsfiles::kServiceStart),
                                  false).ok());
    QVERIFY(WriteTextFileContents(QStringLiteral("http://auction.test/de"), h.file(settingsfiles::kAuctionStart),
                                  false).ok());
    h.start();
    // The hand-written service address is opened once. The file is then replaced with the default,
    // so the hand-made address serves one start.
    QCOMPARE(h.service()->calls, QStringList{QStringLiteral("Navigate http://service.test/welcome\r\n")});
    QCOMPARE(h.auction()->calls,
             (QStringList{QStringLiteral("Silent true"), QStringLiteral("Navigate http://auction.test/de\r\n")}));
    QCOMPARE(fileBytes(h.file(settingsfiles::kServiceStart)), QByteArray("http://service.test?source=program\r\n"));
    // The auction start file is kept as written, with a CRLF line end added.
    QCOMPARE(fileBytes(h.file(settingsfiles::kAuctionStart)), QByteArray("http://auction.test/de\r\n"));
}

void FrmWebTest::readOnlyFolderKeepsTheStartFile()
{
    Harness h;
    QVERIFY(WriteTextFileContents(QStringLiteral("http://service.test/own"), h.file(settingsfiles::kServiceStart),
                                  false).ok());
    // The folder is made read-only so that the start cannot replace the service start file.
    QVERIFY(setFolderReadOnly(h.dir.path(), true));
    {
        // The start runs inside this block under AsUnprivilegedUser, since a privileged user could
        // write despite the folder's permissions.
        AsUnprivilegedUser unprivileged;
        h.start();
    }
    // Write access is given back before the checks, so the temporary folder can be removed
    // afterwards.
    QVERIFY(setFolderReadOnly(h.dir.path(), false));

    QCOMPARE(h.service()->calls, QStringList{QStringLiteral("Navigate http://service.test/own\r\n")});
    // The file is left as it was written, and the start reports nothing, although it could not
    // rewrite the file.
    QCOMPARE(fileBytes(h.file(settingsfiles::kServiceStart)), QByteArray("http://service.test/own\r\n"));
    QCOMPARE(h.panel(1), QStringLiteral("Ready."));
    QCOMPARE(h.window->tabStrip()->SelectedItem(), 1);
    QCOMPARE(h.takeMessage(), QString());
}

void FrmWebTest::signInAtStart_data()
{
    QTest::addColumn<QByteArray>("stored"); // null: no pd1.txt
    QTest::addColumn<QString>("post");      // null: nothing posted

    // A cipher with kTestFold and an empty pump, used only to make the stored records.
    const CredentialCipher cipher(kTestFold, [] {});
    // Enciphers a record with kTestKey and turns it into Windows-1252 bytes, as the credentials
    // file holds it.
    auto enciphered = [&](const QString &record) {
        return cp1252::encode(cipher.EncryptDecrypt(record, kTestKey));
    };
    QTest::newRow("no record") << QByteArray() << QString();
    // Fields end at commas, user name first, then password. Each field is form-encoded in the
    // post: the space as +, and & + % escaped.
    QTest::newRow("record") << enciphered(QStringLiteral("jo doe,p&ss+word%i,")) + "\r\n"
                            << QStringLiteral("UserLogin=jo+doe&UserPassword=p%26ss%2Bword%25i");
    // An empty file still counts as a stored record, and both fields are posted empty.
    QTest::newRow("empty file") << QByteArray("") << QStringLiteral("UserLogin=&UserPassword=");
    // With no comma, the whole record is the user name and the password is empty.
    QTest::newRow("no comma") << enciphered(QStringLiteral("justme")) << QStringLiteral("UserLogin=justme&UserPassword=");
    // A 40000-character name makes the post longer than kMaxFormLength, so nothing is posted and,
    // as checked below, nothing is reported.
    QTest::newRow("too long to send") << enciphered(QString(40000, QLatin1Char('x')) + QStringLiteral(",y,"))
                                      << QString();
}

void FrmWebTest::signInAtStart()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, post);

    Harness h;
    QVERIFY(WriteTextFileContents(QStringLiteral("http://service.test/start"), h.file(settingsfiles::kServiceStart),
                                  false).ok());
    // A null row writes no file; an empty but non-null row writes an empty one.
    if (!stored.isNull()) {
        QFile file(h.file(settingsfiles::kCredentials));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(stored);
    }
    h.start();

    QStringList expected{QStringLiteral("Navigate http://service.test/start\r\n")};
    // The start address is opened first. Where a record exists, the post follows to the sign-in
    // target, as target|body|header.
    if (!post.isNull())
        expected << QStringLiteral("Navigate2 http://service.test/cl/logincheck.cfm|%1|%2").arg(post, formPostHeader());
    QCOMPARE_SECRET(h.service()->calls, expected);
    QCOMPARE(h.window->tabStrip()->SelectedItem(), 1);
    QVERIFY(shown(h.service()->widget()));
    QCOMPARE(h.takeMessage(), QString());

    // The sign-in brings its own tab forward, also when another one is shown.
    if (!stored.isNull()) {
        // Calling loadPasswordInit again from the auction tab selects the service tab and shows
        // its pane.
        h.window->selectTab(2);
        h.window->loadPasswordInit();
        QCOMPARE(h.window->tabStrip()->SelectedItem(), 1);
        QVERIFY(shown(h.service()->widget()));
        QVERIFY(!shown(h.auction()->widget()));
    }
}

// --------------------------------------------------------------------- layout

void FrmWebTest::layout_data()
{
    QTest::addColumn<QList<QSizeF>>("windows"); // outer sizes in twips, applied in turn
    QTest::addColumn<QSize>("pane");            // pixels, after the last
    QTest::addColumn<int>("urlboxWidth");

    // Twips over 15, rounded: 11900 x 6710 twips are 793 x 447 pixels.
    const QSize example(793, 447);
    // The pane is the outer size less 100 twips of width and 2290 of height: 11900 x 6710 twips.
    // The address box is W - 3000 twips: 9000 twips, or 600 pixels.
    QTest::newRow("example") << QList<QSizeF>{{12000, 9000}} << example << 600;
    // At 2500 twips wide, the pane takes 2400 twips, 160 pixels. The address box, which would fall
    // below zero, keeps the 600 pixels it had.
    QTest::newRow("narrower than 3000") << QList<QSizeF>{{12000, 9000}, {2500, 9000}} << QSize(160, 447) << 600;
    // At 2000 twips high, the pane keeps the 447 pixels it had. The width still follows: 8900
    // twips, 593 pixels, and the box gets 6000 twips, 400 pixels.
    QTest::newRow("lower than 2290") << QList<QSizeF>{{12000, 9000}, {9000, 2000}} << QSize(593, 447) << 400;
    // After both limits at once, a large window gives back the first sizes.
    QTest::newRow("large again") << QList<QSizeF>{{12000, 9000}, {2500, 2000}, {12000, 9000}} << example << 600;
}

void FrmWebTest::layout()
{
    QFETCH(QList<QSizeF>, windows);
    QFETCH(QSize, pane);
    QFETCH(int, urlboxWidth);

    Harness h;
    h.start();
    // Sizes are applied in turn, as resizes would be, so each one starts from what the one before
    // it left.
    for (const QSizeF &outer : windows)
        h.window->applyLayout(float(outer.width()), float(outer.height()));

    // Both panes follow, shown or hidden; the positions stay those of start-up.
    for (QWidget *widget : {h.auction()->widget(), h.service()->widget()}) {
        // The hidden pane is resized too, so switching tabs shows a pane of the right size.
        QCOMPARE(widget->size(), pane);
        QCOMPARE(widget->pos(), QPoint(0, 93));
    }
    // The tab strip takes the pane's size, at a place of its own.
    QCOMPARE(h.window->tabStrip()->size(), pane);
    QCOMPARE(h.window->tabStrip()->pos(), QPoint(0, 40));
    QCOMPARE(h.window->urlbox()->width(), urlboxWidth);
    QCOMPARE(h.window->urlbox()->pos(), QPoint(56, 72));
}

void FrmWebTest::panesEndAtTheStatusBar_data()
{
    QTest::addColumn<QSize>("client"); // the window's inside, menu bar and status bar included
    QTest::addColumn<int>("urlboxWidth");

    // The panes span the width; the address box is W - 3000 twips wide, with W
    // the width and 100 twips of frame: 193 pixels less.
    QTest::newRow("design width") << QSize(785, 575) << 592;
    QTest::newRow("700 x 520") << QSize(700, 520) << 507;
    QTest::newRow("640 x 480") << QSize(640, 480) << 447;
    // 500 - 193 leaves 307 pixels for the box.
    QTest::newRow("500 x 400") << QSize(500, 400) << 307;
}

// Run under a window manager too (tst_frmweb_openbox): its frame must change
// nothing.
void FrmWebTest::panesEndAtTheStatusBar()
{
    QFETCH(QSize, client);
    QFETCH(int, urlboxWidth);

    Harness h;
    h.start();
    h.window->show();
    QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
    // Once the window manager has framed it and it has been fitted to the
    // screen, as a user would find it; the find bar open.
    QTRY_VERIFY(h.window->screen()->availableGeometry().contains(h.window->frameGeometry()));
    // The find bar is opened before the resize, so its placement is checked after the resize as
    // well.
    QTest::keyClick(h.window->windowHandle(), Qt::Key_F, Qt::ControlModifier);
    auto *find = h.window->findChild<QWidget *>(QStringLiteral("findBar"));
    QVERIFY(find);
    QVERIFY(find->isVisible());
    // QTRY on the size, as a window manager applies the resize after the call returns.
    h.window->resize(client);
    QTRY_COMPARE(h.window->size(), client);

    // The lower edge of both panes, shown or hidden, meets the status bar's
    // upper edge; so does the find bar's, which lies over the pane's.
    const int statusBarTop = h.window->statusBar()->y();
    // The status bar sits at the bottom of the client area.
    QCOMPARE(statusBarTop, client.height() - h.window->statusBar()->height());
    for (QWidget *pane : {h.service()->widget(), h.auction()->widget(), find}) {
        QTRY_COMPARE(paneBottom(pane), statusBarTop);
        // The find bar's width is not checked; only the panes span the window.
        if (pane != find)
            QCOMPARE(pane->width(), client.width());
    }
    QCOMPARE(h.window->tabStrip()->width(), client.width());
    QCOMPARE(h.window->urlbox()->width(), urlboxWidth);
}

// ------------------------------------------------------------------ switching

void FrmWebTest::tabSwitching_data()
{
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<bool>("serviceShown");

    QTest::newRow("tab 2") << QList<int>{2} << false;
    QTest::newRow("tab 2, then 1") << QList<int>{2, 1} << true;
    QTest::newRow("tab 1, then 2") << QList<int>{1, 2} << false;
}

void FrmWebTest::tabSwitching()
{
    QFETCH(QList<int>, clicks);
    QFETCH(bool, serviceShown);

    Harness h;
    h.start();
    h.window->show();
    QTabBar *tabs = h.window->tabStrip()->tabBar();
    // Tabs count from 1 in SelectedItem and selectTab, but from 0 in the QTabBar, hence tab - 1
    // below.
    for (int tab : clicks)
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab - 1).center());

    // Only the last click counts: "tab 2, then 1" ends on the service tab.
    QCOMPARE(h.window->tabStrip()->SelectedItem(), serviceShown ? 1 : 2);
    // Each tab brings its own toolbar, and the address box and its label go with the auction tab.
    QCOMPARE(shown(h.window->toolbar(ToolbarId::Toolbar2)), serviceShown);
    QCOMPARE(shown(h.service()->widget()), serviceShown);
    QCOMPARE(shown(h.window->toolbar(ToolbarId::Toolbar1)), !serviceShown);
    QCOMPARE(shown(h.auction()->widget()), !serviceShown);
    QCOMPARE(shown(h.window->urlbox()), !serviceShown);
    QCOMPARE(shown(h.window->addressLabel()), !serviceShown);
    if (!serviceShown) {
        // Its caption fits the box that clips it, in whatever font this desktop has.
        const QLabel *label = h.window->addressLabel();
        // The caption's width in the label's font must be within the width of the widget holding
        // the label, so no letter is cut off.
        QVERIFY(QFontMetrics(label->font()).horizontalAdvance(label->text()) <= label->parentWidget()->width());
    }
    // Neither the tab strip nor the status bar is ever hidden.
    QVERIFY(shown(h.window->tabStrip()));
    QVERIFY(shown(h.window->statusPanels()));
}

void FrmWebTest::selectingTheSelectedTabAgainRunsTheSwitch()
{
    Harness h;
    h.start();
    QSignalSpy clicks(h.window->tabStrip(), &TabStrip::Click);
    // Tab 1 is already selected after start, yet selecting it again still emits Click, each time.
    h.window->selectTab(1);
    h.window->selectTab(1);
    QCOMPARE(clicks.count(), 2);

    h.window->show();
    QTabBar *tabs = h.window->tabStrip()->tabBar();
    // So does a mouse click on the current tab, which a QTabBar by itself does not report as a
    // change.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    QCOMPARE(clicks.count(), 3);
    QVERIFY(shown(h.service()->widget()));
    QVERIFY(!shown(h.auction()->widget()));
}

// ------------------------------------------------------------------- commands

void FrmWebTest::menuRouting_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("call");

    const struct {
        const char *item;
        const char *call;
    } items[] = {{"mnuBack", "GoBack"},
                 {"mnuForward", "GoForward"},
                 {"mnuStop", "Stop"},
                 {"mnuRefresh", "Refresh"},
                 {"mnuPrint", "ExecWBPrint"}};
    // Each of the five items once per tab: ten rows.
    for (int tab : {1, 2}) {
        for (const auto &entry : items)
            QTest::addRow("tab %d %s", tab, entry.item)
                << tab << QString::fromLatin1(entry.item) << QString::fromLatin1(entry.call);
    }
}

void FrmWebTest::menuRouting()
{
    QFETCH(int, tab);
    QFETCH(QString, item);
    QFETCH(QString, call);

    Harness h;
    h.start();
    h.window->selectTab(tab);
    // Calls from start and from the tab switch are dropped, so only the item's own call is
    // compared.
    h.clearCalls();
    h.action(item.toLatin1().constData())->trigger();

    // The item acts on the pane of the selected tab, and on that pane alone.
    FakePane *target = tab == 1 ? h.service() : h.auction();
    FakePane *other = tab == 1 ? h.auction() : h.service();
    QCOMPARE(target->calls, QStringList{call});
    QCOMPARE(other->calls, QStringList());
    QCOMPARE(h.window->tabStrip()->SelectedItem(), tab);
}

void FrmWebTest::toolbarRouting_data()
{
    QTest::addColumn<QString>("toolbar");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("serviceCalls");
    QTest::addColumn<QStringList>("auctionCalls");
    QTest::addColumn<int>("tab"); // the tab selected afterwards; 0: the one selected before
    QTest::addColumn<int>("helpOpened");

    const QStringList none;
    // The home button opens the auction start address in the auction pane, from either toolbar.
    const QString home = QStringLiteral("Navigate http://auction.test/");
    QTest::newRow("1 back") << "Toolbar1" << "back" << none << QStringList{"GoBack"} << 0 << 0;
    QTest::newRow("1 forward") << "Toolbar1" << "forward" << none << QStringList{"GoForward"} << 0 << 0;
    QTest::newRow("1 stop") << "Toolbar1" << "stop" << none << QStringList{"Stop"} << 0 << 0;
    QTest::newRow("1 refresh") << "Toolbar1" << "refresh" << none << QStringList{"Refresh"} << 0 << 0;
    QTest::newRow("1 home") << "Toolbar1" << "home" << none << QStringList{home} << 0 << 0;
    QTest::newRow("1 print") << "Toolbar1" << "print" << none << QStringList{"ExecWBPrint"} << 0 << 0;
    QTest::newRow("1 help") << "Toolbar1" << "help" << none << none << 0 << 1;
    // Keys are matched exactly as written: "Back" is no button.
    QTest::newRow("1 wrong case") << "Toolbar1" << "Back" << none << none << 0 << 0;
    QTest::newRow("1 unknown") << "Toolbar1" << "nothing" << none << none << 0 << 0;
    QTest::newRow("2 back") << "Toolbar2" << "back" << QStringList{"GoBack"} << none << 0 << 0;
    QTest::newRow("2 forward") << "Toolbar2" << "forward" << QStringList{"GoForward"} << none << 0 << 0;
    QTest::newRow("2 stop") << "Toolbar2" << "stop" << QStringList{"Stop"} << none << 0 << 0;
    QTest::newRow("2 refresh") << "Toolbar2" << "refresh" << QStringList{"Refresh"} << none << 0 << 0;
    // On the service toolbar, home also selects the auction tab, whose pane it opened.
    QTest::newRow("2 home opens the auction tab") << "Toolbar2" << "home" << none << QStringList{home} << 2 << 0;
    QTest::newRow("2 print") << "Toolbar2" << "print" << QStringList{"ExecWBPrint"} << none << 0 << 0;
    QTest::newRow("2 help") << "Toolbar2" << "help" << none << none << 0 << 1;
    // Only Toolbar1 has the snipe button.
    QTest::newRow("2 has no snipe") << "Toolbar2" << "snipe" << none << none << 0 << 0;
    QTest::newRow("2 wrong case") << "Toolbar2" << "HOME" << none << none << 0 << 0;
}

void FrmWebTest::toolbarRouting()
{
    QFETCH(QString, toolbar);
    QFETCH(QString, key);
    QFETCH(QStringList, serviceCalls);
    QFETCH(QStringList, auctionCalls);
    QFETCH(int, tab);
    QFETCH(int, helpOpened);

    // Buttons act on their own toolbar's pane, whatever tab is selected.
    for (int startTab : {1, 2}) {
        // Each row runs from both tabs, because the calls must not depend on which tab was
        // selected.
        Harness h;
        h.start();
        h.window->show();
        h.window->selectTab(startTab);
        // Calls from start and the selection are dropped. The row's key then names an action
        // Toolbar1_ or Toolbar2_ plus the key; where no such action exists, toolbarCommand must
        // refuse the key.
        h.clearCalls();
        // A key that is no button on that toolbar runs nothing.
        if (QAction *button = h.window->findChild<QAction *>(toolbar + QLatin1Char('_') + key))
            button->trigger();
        else
            QVERIFY(!toolbarCommand(toolbar == QLatin1String("Toolbar1") ? ToolbarId::Toolbar1 : ToolbarId::Toolbar2,
                                    key));

        // A tab of 0 in the row means the selection stays as it was.
        const int selected = tab ? tab : startTab;
        QCOMPARE(h.service()->calls, serviceCalls);
        QCOMPARE(h.auction()->calls, auctionCalls);
        QCOMPARE(h.window->tabStrip()->SelectedItem(), selected);
        QCOMPARE(shown(h.service()->widget()), selected == 1);
        QCOMPARE(shown(h.auction()->widget()), selected == 2);
        // Help goes through the replaced opener, once per press.
        QCOMPARE(h.openedDocuments.size(), helpOpened);

        // A real click on the button reaches the same handler.
        if (auto *button = h.window->findChild<QAction *>(toolbar + QLatin1Char('_') + key)) {
            h.window->selectTab(startTab);
            h.clearCalls();
            button->trigger();
            QCOMPARE(h.service()->calls, serviceCalls);
            QCOMPARE(h.auction()->calls, auctionCalls);
            QCOMPARE(h.window->tabStrip()->SelectedItem(), selected);
        }
    }
}

void FrmWebTest::siteCommandsSelectTheirTab_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("startTab");
    QTest::addColumn<QStringList>("serviceCalls");
    QTest::addColumn<QStringList>("auctionCalls");
    QTest::addColumn<int>("tab");

    // The auction pane is made silent before each navigation to its start address.
    const QStringList ebay{QStringLiteral("Silent true"), QStringLiteral("Navigate http://auction.test/")};
    const QStringList site{QStringLiteral("Navigate http://service.test")};
    const QStringList faq{QStringLiteral("Navigate http://service.test/faq.cfm")};
    // Each item runs from both tabs, so the target tab must be reached from either.
    for (int start : {1, 2}) {
        QTest::addRow("Ebay from %d", start) << "mnuEbay" << start << QStringList() << ebay << 2;
        QTest::addRow("Tarnwick from %d", start) << "mnuTarnwick" << start << site << QStringList() << 1;
        QTest::addRow("FAQ from %d", start) << "mnuTarnwickHomepage" << start << faq << QStringList() << 1;
    }
}

void FrmWebTest::siteCommandsSelectTheirTab()
{
    QFETCH(QString, item);
    QFETCH(int, startTab);
    QFETCH(QStringList, serviceCalls);
    QFETCH(QStringList, auctionCalls);
    QFETCH(int, tab);

    Harness h;
    h.start();
    h.window->selectTab(startTab);
    h.clearCalls();
    // The spy is set after clearCalls and the selection above, so it counts only the item's own
    // tab switch.
    QSignalSpy clicks(h.window->tabStrip(), &TabStrip::Click);
    h.action(item.toLatin1().constData())->trigger();

    QCOMPARE(h.service()->calls, serviceCalls);
    QCOMPARE(h.auction()->calls, auctionCalls);
    QCOMPARE(h.window->tabStrip()->SelectedItem(), tab);
    // One Click, even when the target tab was already selected.
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(shown(h.service()->widget()), tab == 1);
}

void FrmWebTest::failuresByErrorMode_data()
{
    // route: "menu" (the item's action), "toolbar" (a click on the button),
    // "key" (the key typed into the window); then the menu item, the button
    // or the key.
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<int>("startTab");
    QTest::addColumn<QString>("failingPane"); // "service" or "auction"
    QTest::addColumn<QString>("failing");     // the pane operation that fails
    QTest::addColumn<bool>("reported");
    QTest::addColumn<int>("tab");             // selected afterwards

    // Unguarded: the failure is told and ends the command, so no tab is selected.
    QTest::newRow("Stop") << "menu" << "mnuStop" << 1 << "service" << "Stop" << true << 1;
    QTest::newRow("Print") << "menu" << "mnuPrint" << 1 << "service" << "ExecWBPrint" << true << 1;
    // Navigation fails before the switch, so the auction tab stays selected.
    QTest::newRow("Tarnwick: no tab switch either") << "menu" << "mnuTarnwick" << 2 << "service" << "Navigate" << true
                                                    << 2;
    QTest::newRow("menu Stop on the auction tab") << "menu" << "mnuStop" << 2 << "auction" << "Stop" << true << 2;
    QTest::newRow("menu Ebay: no tab switch") << "menu" << "mnuEbay" << 1 << "auction" << "Navigate" << true << 1;
    QTest::newRow("menu FAQ: no tab switch") << "menu" << "mnuTarnwickHomepage" << 2 << "service" << "Navigate"
                                             << true << 2;
    // The snipe fails at its post on the service pane, and the auction tab stays selected.
    QTest::newRow("menu Snipe: no tab switch") << "menu" << "mnuSnipe" << 2 << "service" << "Navigate2" << true << 2;
    QTest::newRow("Ctrl+P") << "key" << "Ctrl+P" << 2 << "auction" << "ExecWBPrint" << true << 2;
    QTest::newRow("Ctrl+S: no tab switch") << "key" << "Ctrl+S" << 2 << "service" << "Navigate2" << true << 2;

    // Resume-next: the failure is passed over without a word.
    QTest::newRow("Back is resume-next") << "menu" << "mnuBack" << 1 << "service" << "GoBack" << false << 1;
    QTest::newRow("Refresh is resume-next") << "menu" << "mnuRefresh" << 1 << "service" << "Refresh" << false << 1;
    QTest::newRow("menu Forward") << "menu" << "mnuForward" << 2 << "auction" << "GoForward" << false << 2;
    QTest::newRow("Alt+Left") << "key" << "Alt+Left" << 2 << "auction" << "GoBack" << false << 2;
    QTest::newRow("Alt+Right") << "key" << "Alt+Right" << 1 << "service" << "GoForward" << false << 1;
    QTest::newRow("F5") << "key" << "F5" << 2 << "auction" << "Refresh" << false << 2;
    QTest::newRow("Ctrl+R") << "key" << "Ctrl+R" << 1 << "service" << "Refresh" << false << 1;

    // Every toolbar button is resume-next, on its own toolbar's pane.
    const struct {
        const char *key;
        const char *failing;
    } buttons[] = {{"back", "GoBack"}, {"forward", "GoForward"}, {"stop", "Stop"}, {"refresh", "Refresh"},
                   {"print", "ExecWBPrint"}};
    // Five buttons on each toolbar, each failing on its own toolbar's pane from its own tab.
    for (const auto &button : buttons) {
        QTest::addRow("Toolbar1 %s", button.key)
            << "toolbar" << QStringLiteral("Toolbar1_%1").arg(QLatin1String(button.key)) << 2 << "auction"
            << button.failing << false << 2;
        QTest::addRow("Toolbar2 %s", button.key)
            << "toolbar" << QStringLiteral("Toolbar2_%1").arg(QLatin1String(button.key)) << 1 << "service"
            << button.failing << false << 1;
    }
    QTest::newRow("Toolbar1 home") << "toolbar" << "Toolbar1_home" << 2 << "auction" << "Navigate" << false << 2;
    // The submission ends at its failed post, and the toolbar says nothing.
    QTest::newRow("Toolbar1 snipe: no tab switch") << "toolbar" << "Toolbar1_snipe" << 2 << "service" << "Navigate2"
                                                   << false << 2;
    // The service toolbar's home goes on to the auction tab after the failure.
    QTest::newRow("Toolbar2 home goes on to its tab") << "toolbar" << "Toolbar2_home" << 1 << "auction" << "Navigate"
                                                      << false << 2;
}

void FrmWebTest::failuresByErrorMode()
{
    QFETCH(QString, route);
    QFETCH(QString, trigger);
    QFETCH(int, startTab);
    QFETCH(QString, failingPane);
    QFETCH(QString, failing);
    QFETCH(bool, reported);
    QFETCH(int, tab);

    Harness h;
    h.start();
    h.window->show();
    QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
    h.window->selectTab(startTab);
    // The snipe rows need text in the address box to post.
    h.window->urlbox()->setEditText(QStringLiteral("http://auction.test/lot"));
    FakePane *pane = failingPane == QLatin1String("service") ? h.service() : h.auction();
    // The named operation of that pane fails once, and failNext is emptied when the operation is
    // reached.
    pane->failNext = failing;

    if (route == QLatin1String("menu")) {
        h.action(trigger.toLatin1().constData())->trigger();
    } else if (route == QLatin1String("toolbar")) {
        // The button must be visible for the click to land, and only its own tab makes it so.
        QToolBar *bar = h.window->toolbar(trigger.startsWith(QLatin1String("Toolbar1")) ? ToolbarId::Toolbar1
                                                                                          : ToolbarId::Toolbar2);
        QWidget *button = bar->widgetForAction(h.action(trigger.toLatin1().constData()));
        QVERIFY(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
    } else {
        // The key goes to the window as the system would deliver it, so the window's shortcut
        // handles it rather than one widget.
        QTest::keySequence(h.window->windowHandle(), QKeySequence(trigger, QKeySequence::PortableText));
    }

    // The failing step was reached.
    QCOMPARE(pane->failNext, QString());
    const QString message = h.takeMessage();
    QCOMPARE(!message.isEmpty(), reported);
    // A reported failure names the operation, "Stop failed" for instance.
    if (reported)
        QVERIFY2(message.contains(QStringLiteral("%1 failed").arg(failing)), qPrintable(message));
    // In every row, the tab after the command is the one the row gives, whether or not a message
    // was shown.
    QCOMPARE(h.window->tabStrip()->SelectedItem(), tab);
    QCOMPARE(shown(h.service()->widget()), tab == 1);
}

void FrmWebTest::help()
{
    Harness h;
    h.start();
    h.action("mnuContents")->trigger();
    h.action("Toolbar1_help")->trigger();
    h.action("Toolbar2_help")->trigger();
    // Help is looked for in programFolder, not in the settings folder.
    const QString path = QStringLiteral("/usr/lib/tarnwick/help.html");
    // The menu item and both toolbar buttons each ask the opener once, with the same path.
    QCOMPARE(h.openedDocuments, (QStringList{path, path, path}));
    // Nothing is checked and nothing shown of our own, although no help.html is there.
    QCOMPARE(h.takeMessage(), QString());
}

void FrmWebTest::helpWithoutABrowserSaysWhereItIs_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("desktopOpener");
    QTest::newRow("Help > Contents") << "mnuContents" << false;
    QTest::newRow("the auction toolbar's Help") << "Toolbar1_help" << false;
    QTest::newRow("the service toolbar's Help") << "Toolbar2_help" << false;
    // The desktop's own opener, with no program at all to ask.
    QTest::newRow("Help > Contents, nothing on PATH") << "mnuContents" << true;
}

void FrmWebTest::helpWithoutABrowserSaysWhereItIs()
{
    QFETCH(QString, command);
    QFETCH(bool, desktopOpener);

    Harness h;
    // The replaced opener answers that nothing opened the file.
    h.documentsOpen = false;
    h.desktopOpener = desktopOpener;
    h.start();
    h.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
    QTemporaryDir emptyFolder;
    // For the desktop-opener row, PATH points at an empty folder during the command alone and is
    // put back right after.
    const QByteArray path = qgetenv("PATH");
    if (desktopOpener)
        qputenv("PATH", QFile::encodeName(emptyFolder.path()));
    h.action(command.toLatin1().constData())->trigger();
    if (desktopOpener)
        qputenv("PATH", path);

    const QString message = h.takeMessage();
    // The message gives the full path, so the user can open the file by hand.
    QVERIFY2(message.contains(h.programFolder + QStringLiteral("/help.html")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("no web browser")), qPrintable(message));
}

// ---------------------------------------------------------------- address box

void FrmWebTest::enterOpensTheTypedAddress()
{
    Harness h;
    h.start();
    h.window->show();
    h.window->selectTab(2);
    h.clearCalls();
    // The pane is set not silent and the calls cleared, so the "Silent true" expected below shows
    // that the window sets it again itself.
    h.auction()->setSilent(false);
    h.clearCalls();

    QLineEdit *edit = h.window->urlbox()->lineEdit();
    edit->setFocus();
    // Typing alone opens nothing.
    QTest::keyClicks(edit, QStringLiteral("  auction.test/item "));
    QCOMPARE(h.auction()->calls, QStringList());
    // Return and Enter both open the text as typed, spaces kept, and each opening is preceded by
    // "Silent true".
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Enter);

    const QString typed = QStringLiteral("  auction.test/item ");
    QCOMPARE(h.auction()->calls, (QStringList{QStringLiteral("Silent true"), QStringLiteral("Navigate ") + typed,
                                              QStringLiteral("Silent true"), QStringLiteral("Navigate ") + typed}));
    // Each opening appends the text to the list, duplicates included.
    QCOMPARE(h.window->urlbox()->entries(), (QStringList{typed, typed}));
    QCOMPARE(h.window->urlbox()->currentText(), typed);

    // Picking an entry only fills the text.
    h.clearCalls();
    h.window->urlbox()->setEditText(QStringLiteral("other"));
    // Choosing an entry only fills the text; nothing is opened.
    h.window->urlbox()->setCurrentIndex(0);
    QCOMPARE(h.window->urlbox()->currentText(), typed);
    QCOMPARE(h.auction()->calls, QStringList());

    // Keys as the window system delivers them: to the box, which has the
    // focus; once the address is opened, the page has it.
    QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
    // With the window active, keys sent to its handle reach the focus widget, here the box.
    h.window->urlbox()->setFocus();
    h.window->urlbox()->setEditText(QString());
    // The box's text was emptied, so A then Return opens just "a".
    QTest::keyClick(h.window->windowHandle(), Qt::Key_A);
    QTest::keyClick(h.window->windowHandle(), Qt::Key_Return);
    QCOMPARE(h.auction()->calls, (QStringList{QStringLiteral("Silent true"), QStringLiteral("Navigate a")}));
    QCOMPARE(h.window->urlbox()->entries(), (QStringList{typed, typed, QStringLiteral("a")}));
    // After opening, the keys move to the auction pane.
    QCOMPARE(QApplication::focusWidget(), h.auction()->widget());
}

void FrmWebTest::refusedAddressIsReportedAndNotListed()
{
    Harness h;
    h.start();
    h.window->show();
    h.window->selectTab(2);
    QLineEdit *edit = h.window->urlbox()->lineEdit();
    // Enter with nothing typed is refused with a message, and the list stays empty.
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(h.takeMessage().contains(QStringLiteral("the address is empty")));
    QCOMPARE(h.window->urlbox()->entries(), QStringList());
}

// The started window on the auction tab, its box listing three addresses (two
// of them alike) and holding no text.
static AddressBox *listedBox(Harness &h)
{
    h.start();
    h.window->show();
    h.window->selectTab(2);
    AddressBox *box = h.window->urlbox();
    // The first address is listed twice, so the completion has to offer it only once.
    box->appendToList(QStringLiteral("http://auction.test/one"));
    box->appendToList(QStringLiteral("http://auction.test/two"));
    box->appendToList(QStringLiteral("http://auction.test/one"));
    // The text left by the appends is cleared, so each test types from empty.
    box->setEditText(QString());
    return box;
}

void FrmWebTest::completionOffersListEntries()
{
    Harness h;
    AddressBox *box = listedBox(h);
    h.clearCalls();

    QLineEdit *edit = box->lineEdit();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("http://"));
    // Seven characters: offered now, both entries once each.
    QVERIFY(box->addressCompleter()->popup()->isVisible());
    // Two completions for three entries: the duplicate is offered once.
    QCOMPARE(box->addressCompleter()->completionCount(), 2);
    QTest::keyClicks(edit, QStringLiteral("auction.test/t"));
    // More text narrows the matches to the one entry that starts with it.
    QCOMPARE(box->addressCompleter()->completionCount(), 1);
    QCOMPARE(box->addressCompleter()->currentCompletion(), QStringLiteral("http://auction.test/two"));
    // Case matters, as it does in addresses.
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("HTTP://"));
    QVERIFY(!box->addressCompleter()->popup()->isVisible());
    edit->clear();
    // Six characters are too few, so no list is offered.
    QTest::keyClicks(edit, QStringLiteral("http:/"));
    QVERIFY(!box->addressCompleter()->popup()->isVisible());
    // No completion opened anything.
    QCOMPARE(h.auction()->calls, QStringList());
}

// The box with three listed addresses (two of them alike), the prefix typed
// and the completion list open.
static AddressBox *typeIntoListedBox(Harness &h)
{
    AddressBox *box = listedBox(h);
    box->lineEdit()->setFocus();
    // The prefix matches both listed addresses and opens the list.
    QTest::keyClicks(box->lineEdit(), QStringLiteral("http://auction.test/"));
    // Drops the calls made while setting up.
    h.clearCalls();
    return box;
}

void FrmWebTest::enterInTheCompletionList_data()
{
    QTest::addColumn<int>("downs");       // arrow presses before Enter
    QTest::addColumn<QString>("opened");

    // With no row highlighted, Enter opens the prefix as typed.
    QTest::newRow("nothing highlighted: the typed text") << 0 << QStringLiteral("http://auction.test/");
    QTest::newRow("first entry highlighted") << 1 << QStringLiteral("http://auction.test/one");
    // The second row is "two", the duplicate having been folded into the first.
    QTest::newRow("second entry highlighted") << 2 << QStringLiteral("http://auction.test/two");
}

void FrmWebTest::enterInTheCompletionList()
{
    QFETCH(int, downs);
    QFETCH(QString, opened);

    Harness h;
    AddressBox *box = typeIntoListedBox(h);
    QAbstractItemView *list = box->addressCompleter()->popup();
    QVERIFY(list->isVisible());
    // Keys as the window system delivers them: to the open list.
    for (int i = 0; i < downs; ++i)
        QTest::keyClick(h.window->windowHandle(), Qt::Key_Down);
    // After the downs, each of which moves the highlight one row on from none, Return goes to the
    // open list.
    QTest::keyClick(h.window->windowHandle(), Qt::Key_Return);

    // Enter closes the list, fills the box with the highlighted entry or leaves the typed text,
    // and opens it.
    QVERIFY(!list->isVisible());
    QCOMPARE(box->currentText(), opened);
    QCOMPARE(h.auction()->calls, (QStringList{QStringLiteral("Silent true"), QStringLiteral("Navigate ") + opened}));
    // The opened address is appended even when it is already listed.
    QCOMPARE(box->entries(), (QStringList{QStringLiteral("http://auction.test/one"),
                                          QStringLiteral("http://auction.test/two"),
                                          QStringLiteral("http://auction.test/one"), opened}));
}

void FrmWebTest::clickOnASuggestionOnlyFillsTheText()
{
    Harness h;
    AddressBox *box = typeIntoListedBox(h);
    QAbstractItemView *list = box->addressCompleter()->popup();
    QVERIFY(list->isVisible());
    // Row 1 of the list's model is the second entry, "two".
    const QModelIndex second = list->model()->index(1, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(second).center());

    QCOMPARE(box->currentText(), QStringLiteral("http://auction.test/two"));
    QCOMPARE(h.auction()->calls, QStringList());
    // Still three entries: a click lists nothing.
    QCOMPARE(box->entries().size(), 3);
    // Enter then opens it, once.
    QTest::keyClick(h.window->windowHandle(), Qt::Key_Return);
    // Enter then opens the filled text, once.
    QCOMPARE(h.auction()->calls,
             (QStringList{QStringLiteral("Silent true"), QStringLiteral("Navigate http://auction.test/two")}));
}

void FrmWebTest::tabKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("startTab");
    QTest::addColumn<QString>("focus"); // "address box", "pane", "tab strip"
    QTest::addColumn<int>("tab");

    // The backward key is sent as Backtab with both Ctrl and Shift held.
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const struct {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        int step;
    } keys[] = {{"Ctrl+Tab", Qt::Key_Tab, ctrl, 1},
                {"Ctrl+Shift+Tab", Qt::Key_Backtab, ctrlShift, -1},
                {"Ctrl+PgDown", Qt::Key_PageDown, ctrl, 1},
                {"Ctrl+PgUp", Qt::Key_PageUp, ctrl, -1}};
    for (const auto &k : keys) {
        // Two tabs: next and previous both lead to the other one.
        QTest::addRow("%s from 1, in the pane", k.name) << k.key << k.modifiers << 1 << "pane" << 2;
        QTest::addRow("%s from 2, in the address box", k.name) << k.key << k.modifiers << 2 << "address box" << 1;
        QTest::addRow("%s from 2, in the pane", k.name) << k.key << k.modifiers << 2 << "pane" << 1;
    }
    // On the tab strip, Ctrl+Tab switches tabs as well, and the keys stay on the strip.
    QTest::addRow("Ctrl+Tab from 1, on the tab strip") << int(Qt::Key_Tab) << ctrl << 1 << "tab strip" << 2;
}

void FrmWebTest::tabKeys()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, startTab);
    QFETCH(QString, focus);
    QFETCH(int, tab);

    Harness h;
    h.start();
    h.window->show();
    QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
    h.window->selectTab(startTab);
    // The focus target: the address box, the QTabBar inside the strip, or the start tab's pane.
    QWidget *target = focus == QLatin1String("address box") ? static_cast<QWidget *>(h.window->urlbox())
        : focus == QLatin1String("tab strip")              ? static_cast<QWidget *>(h.window->tabStrip()->tabBar())
                                                            : (startTab == 1 ? h.service() : h.auction())->widget();
    // StrongFocus, so that a fake pane's widget can take the keys.
    target->setFocusPolicy(Qt::StrongFocus);
    target->setFocus();
    // QTRY, as focus changes arrive through the window system.
    QTRY_COMPARE(QApplication::focusWidget(), target);
    QSignalSpy clicks(h.window->tabStrip(), &TabStrip::Click);

    // Sent to the window handle, so whichever widget has the focus receives the key as if from the
    // keyboard.
    QTest::keyClick(h.window->windowHandle(), Qt::Key(key), modifiers);

    // One Click, and both the strip and its QTabBar, which counts from 0, agree on the new tab.
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(h.window->tabStrip()->SelectedItem(), tab);
    QCOMPARE(h.window->tabStrip()->tabBar()->currentIndex(), tab - 1);
    const bool service = tab == 1;
    QCOMPARE(shown(h.service()->widget()), service);
    QCOMPARE(shown(h.window->toolbar(ToolbarId::Toolbar2)), service);
    QCOMPARE(shown(h.auction()->widget()), !service);
    QCOMPARE(shown(h.window->toolbar(ToolbarId::Toolbar1)), !service);
    QCOMPARE(shown(h.window->urlbox()), !service);
    QCOMPARE(shown(h.window->addressLabel()), !service);
    // Switching opens nothing. The calls, never cleared here, hold only start-up's "Silent true".
    QCOMPARE(h.auction()->calls, QStringList{QStringLiteral("Silent true")});
    // The keys follow to the page shown; on the tab row they stay there.
    QWidget *focusAfter = focus == QLatin1String("tab strip") ? target
                                                              : (service ? h.service() : h.auction())->widget();
    QCOMPARE(QApplication::focusWidget(), focusAfter);
}

void FrmWebTest::auctionPaneReports()
{
    Harness h;
    h.start();
    FakePane *web = h.auction();
    AddressBox *box = h.window->urlbox();
    // Text typed while a page loads is replaced once the navigation completes.
    box->setEditText(QStringLiteral("typed while loading"));

    Q_EMIT web->DownloadBegin();
    QCOMPARE(h.panel(1), QStringLiteral("Opening Page....."));
    // setLocation gives the address and title the pane reports from here on.
    web->setLocation(QStringLiteral("http://auction.test/item?id=1"), QStringLiteral("Item one"));
    Q_EMIT web->NavigateComplete2();
    // The window's title takes the page's title, and panel 1 and the box take its address.
    QCOMPARE(h.window->windowTitle(), QStringLiteral("Item one"));
    QCOMPARE(h.panel(1), QStringLiteral("http://auction.test/item?id=1"));
    QCOMPARE(box->currentText(), QStringLiteral("http://auction.test/item?id=1"));
    Q_EMIT web->StatusTextChange(QStringLiteral("http://auction.test/link"));
    QCOMPARE(h.panel(1), QStringLiteral("http://auction.test/link"));
    Q_EMIT web->StatusTextChange(QString());
    // An empty status text empties panel 1.
    QCOMPARE(h.panel(1), QString());
    Q_EMIT web->DownloadComplete();
    QCOMPARE(h.panel(1), QStringLiteral("Download Finished..."));
    Q_EMIT web->DocumentComplete();
    QCOMPARE(h.panel(1), QStringLiteral("Document Finished."));
    // A frame's completion repeats everything, the list entry included.
    Q_EMIT web->DocumentComplete();
    QCOMPARE(box->entries(), (QStringList{QStringLiteral("http://auction.test/item?id=1"),
                                          QStringLiteral("http://auction.test/item?id=1")}));
    Q_EMIT web->FileDownload();
    QCOMPARE(h.panel(1), QStringLiteral("Beginning Download....."));
    // A saved file is reported by its name and its folder's name, not by the full path.
    Q_EMIT web->FileDownloadComplete(QStringLiteral("/home/ann/Downloads/report.pdf"), QString());
    QCOMPARE(h.panel(1), QStringLiteral("Saved report.pdf in Downloads"));
    // With an error text, the report gives the file name and that text.
    Q_EMIT web->FileDownloadComplete(QStringLiteral("/home/ann/Downloads/report (1).pdf"),
                                     QStringLiteral("the transfer broke off"));
    QCOMPARE(h.panel(1), QStringLiteral("Could not save report (1).pdf: the transfer broke off"));
    // A long name keeps its start and its extension in view.
    Q_EMIT web->FileDownloadComplete(QStringLiteral("/home/ann/Downloads/Condition report ") + QString(60, u'x')
                                         + QStringLiteral(".pdf"),
                                     QString());
    // The long name keeps its first 28 characters and its last 12, extension included, joined by
    // an ellipsis.
    QCOMPARE(h.panel(1),
             QStringLiteral("Saved Condition report xxxxxxxxxxx\u2026xxxxxxxx.pdf in Downloads"));
    // Panel 2 stays as it was through all of these reports.
    QCOMPARE(h.panel(2), QStringLiteral("Online."));
    // The same address arriving again is still reported.
    box->setEditText(QStringLiteral("typed afterwards"));
    // The same address is written again over what was typed since.
    Q_EMIT web->NavigateComplete2();
    QCOMPARE(box->currentText(), QStringLiteral("http://auction.test/item?id=1"));
    // Reporting makes no calls to the pane beyond start-up's.
    QCOMPARE(h.auction()->calls, QStringList{QStringLiteral("Silent true")});
}

void FrmWebTest::servicePaneReportsNothing()
{
    Harness h;
    h.start();
    FakePane *web2 = h.service();
    // Every report the auction pane acts on, sent from the service pane instead.
    web2->setLocation(QStringLiteral("http://service.test/x"), QStringLiteral("Service"));
    Q_EMIT web2->DownloadBegin();
    Q_EMIT web2->NavigateComplete2();
    Q_EMIT web2->StatusTextChange(QStringLiteral("hover"));
    Q_EMIT web2->DocumentComplete();
    Q_EMIT web2->FileDownload();
    Q_EMIT web2->FileDownloadComplete(QStringLiteral("/home/ann/Downloads/list.csv"), QString());
    // The title, status panel and address box keep their start-up values.
    QCOMPARE(h.window->windowTitle(), QStringLiteral("Tarnwick Auction Sniper"));
    QCOMPARE(h.panel(1), QStringLiteral("Ready."));
    QCOMPARE(h.window->urlbox()->currentText(), QString());
    QCOMPARE(h.window->urlbox()->entries(), QStringList());
}

// ---------------------------------------------------------------------- snipe

void FrmWebTest::snipeSendsTheAddressBox()
{
    Harness h;
    h.start();
    h.window->selectTab(2);
    h.clearCalls();
    // Whatever the box holds is posted, not the auction pane's address.
    h.window->urlbox()->setEditText(QStringLiteral("http://auction.test/item?id=1&b=2"));
    h.action("mnuSnipe")->trigger();

    // The address is form-encoded as one value, so its ? & = do not become fields of their own.
    const QString body = QStringLiteral("AuctionURL=http%3A%2F%2Fauction.test%2Fitem%3Fid%3D1%26b%3D2");
    // The post goes through the service pane to the update target, with the form header. The
    // auction pane gets nothing.
    QCOMPARE(h.service()->calls,
             QStringList{QStringLiteral("Navigate2 http://service.test/cl/SUpdate.cfm|%1|%2").arg(body, formPostHeader())});
    QCOMPARE(h.auction()->calls, QStringList());
    // The service tab is selected to show the result.
    QCOMPARE(h.window->tabStrip()->SelectedItem(), 1);

    // From the service tab, with an empty box: still sent.
    h.clearCalls();
    // Even an empty box posts, with an empty value.
    h.window->urlbox()->setEditText(QString());
    h.action("mnuSnipe")->trigger();
    QCOMPARE(h.service()->calls, QStringList{QStringLiteral("Navigate2 http://service.test/cl/SUpdate.cfm|"
                                                            "AuctionURL=|%1")
                                                 .arg(formPostHeader())});
    QCOMPARE(h.window->tabStrip()->SelectedItem(), 1);
}

void FrmWebTest::snipeFromTheToolbar()
{
    Harness h;
    h.start();
    h.window->selectTab(2);
    h.clearCalls();
    // The space is sent as a plus.
    h.window->urlbox()->setEditText(QStringLiteral("x y"));
    h.window->findChild<QAction *>(QStringLiteral("Toolbar1_snipe"))->trigger();
    QCOMPARE(h.service()->calls, QStringList{QStringLiteral("Navigate2 http://service.test/cl/SUpdate.cfm|"
                                                            "AuctionURL=x+y|%1")
                                                 .arg(formPostHeader())});
    QCOMPARE(h.window->tabStrip()->SelectedItem(), 1);

    // A failed post leaves the tab where it was, and the toolbar says nothing.
    h.window->selectTab(2);
    // The post fails once. The tab stays on 2, and the toolbar route reports nothing.
    h.service()->failNext = QStringLiteral("Navigate2");
    h.action("Toolbar1_snipe")->trigger();
    QCOMPARE(h.window->tabStrip()->SelectedItem(), 2);
    QCOMPARE(h.takeMessage(), QString());
}

void FrmWebTest::overlongSnipe()
{
    Harness h;
    h.start();
    h.window->show();
    h.window->selectTab(2);
    h.clearCalls();
    // 12000 ampersands encode to 36000 characters, beyond kMaxFormLength, so the post is refused
    // before anything is sent.
    h.window->urlbox()->setEditText(QStringLiteral("http://auction.test/?q=") + QString(12000, QLatin1Char('&')));

    // Through the toolbar, the refusal is silent.
    h.action("Toolbar1_snipe")->trigger();
    QCOMPARE(h.takeMessage(), QString());
    // Through the menu, it is reported, with the reason.
    h.action("mnuSnipe")->trigger();
    const QString message = h.takeMessage();
    QVERIFY2(message.contains(QStringLiteral("Could not snipe the auction")), qPrintable(message));
    QVERIFY(message.contains(QStringLiteral("too long")));

    // Neither route sent anything or changed the tab.
    QCOMPARE(h.service()->calls, QStringList());
    QCOMPARE(h.window->tabStrip()->SelectedItem(), 2);
}

// ---------------------------------------------------------------------- other

void FrmWebTest::insertKeyTogglesTheInsPanel()
{
    Harness h;
    h.start();
    h.window->show();
    h.window->selectTab(2);
    QLineEdit *edit = h.window->urlbox()->lineEdit();
    edit->setFocus();
    // Active, so the key presses reach the line edit.
    QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
    // INS starts off, and each Insert press flips it.
    QVERIFY(!h.window->statusPanels()->indicatorOn(5));
    QTest::keyClick(edit, Qt::Key_Insert);
    QVERIFY(h.window->statusPanels()->indicatorOn(5));
    QTest::keyClick(edit, Qt::Key_Insert);
    QVERIFY(!h.window->statusPanels()->indicatorOn(5));
    // No keyboard lock state offscreen: NUM and CAPS are dimmed.
    QVERIFY(!h.window->statusPanels()->indicatorOn(3));
    QVERIFY(!h.window->statusPanels()->indicatorOn(4));
}

void FrmWebTest::lockPanelsFollowTheKeyboard_data()
{
    QTest::addColumn<QString>("key"); // as xdotool names it
    QTest::addColumn<int>("panel");

    QTest::newRow("NUM") << "Num_Lock" << 3;
    QTest::newRow("CAPS") << "Caps_Lock" << 4;
}

void FrmWebTest::lockPanelsFollowTheKeyboard()
{
    QFETCH(QString, key);
    QFETCH(int, panel);

    // Needs a real X server, where xdotool can press the lock keys.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server of its own (run as tst_frmweb_x11)");
    Harness h;
    h.start();
    h.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
    h.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
    h.window->selectTab(2);
    h.window->urlbox()->setFocus();

    // A fresh X server starts with every lock off; each press of the real
    // key turns it over.
    QVERIFY(!h.window->statusPanels()->indicatorOn(panel));
    // xdotool must succeed; its press then reaches the window through the X server.
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), key}), 0);
    // QTRY, as the lock state can arrive after the process has ended.
    QTRY_VERIFY(h.window->statusPanels()->indicatorOn(panel));
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), key}), 0);
    QTRY_VERIFY(!h.window->statusPanels()->indicatorOn(panel));
}

void FrmWebTest::exitClosesTheWindowAndThePasswordDialog()
{
    Harness h;
    h.start();
    h.window->show();
    // Both dialogs open alongside the window.
    h.passwordForm.show();
    h.homepageForm.show();
    QVERIFY(h.passwordForm.isOpen());

    // Exit hides the window and closes the password dialog; the homepage dialog stays open and is
    // closed by hand below.
    h.action("mnuExit")->trigger();
    QVERIFY(!h.window->isVisible());
    // QTRY, as the dialog may close after the trigger returns.
    QTRY_VERIFY(!h.passwordForm.isOpen());
    QVERIFY(h.homepageForm.isOpen());
    h.homepageForm.close();
    QTRY_VERIFY(!h.homepageForm.isOpen());
}

void FrmWebTest::ctrlQEndsTheProgramAsExitDoes()
{
    Harness h;
    h.start();
    h.window->show();
    // Both dialogs are shown, given the window.
    h.passwordForm.show(h.window.get());
    h.homepageForm.show(h.window.get());
    // The user brings the window back to the front: a click on its title
    // bar, once the window manager has drawn all three.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        for (QWidget *window : {static_cast<QWidget *>(h.window.get()), h.passwordForm.window(), h.homepageForm.window()}) {
            QVERIFY(QTest::qWaitForWindowExposed(window));
            // Once the window manager has framed a window, its frame's top lies above its client's
            // top.
            QTRY_VERIFY(window->frameGeometry().top() < window->geometry().top());
        }
        const QRect frame = h.window->frameGeometry();
        // A point halfway between the frame's top and the client's top, which is on the title bar.
        const QPoint title(frame.center().x(), (frame.top() + h.window->geometry().top()) / 2);
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"),
                                   {QStringLiteral("mousemove"), QString::number(title.x()), QString::number(title.y()),
                                    QStringLiteral("click"), QStringLiteral("1")}),
                 0);
    } else {
        // Without X, the window is made active directly.
        h.window->activateWindow();
    }
    QVERIFY(QTest::qWaitForWindowActive(h.window.get()));

    // Sent to the window, Ctrl+Q ends it as Exit does: the window is hidden, the password dialog
    // closed and the homepage dialog left open.
    QTest::keyClick(h.window->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!h.window->isVisible());
    QTRY_VERIFY(!h.passwordForm.isOpen());
    QVERIFY(h.homepageForm.isOpen());
    // The menu item shows no key of its own.
    QCOMPARE(h.action("mnuExit")->shortcut(), QKeySequence());
    h.homepageForm.close();
}

void FrmWebTest::choosingAnOpenDialogAgainKeepsWhatWasTyped_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("field");
    QTest::newRow("Set eBay homepage") << "mnuSetHomepage" << "setHomepageTextField";
    QTest::newRow("Store Tarnwick password") << "mnuTarnwickPassword" << "userTxt";
}

void FrmWebTest::choosingAnOpenDialogAgainKeepsWhatWasTyped()
{
    QFETCH(QString, item);
    QFETCH(QString, field);

    Harness h;
    // With files to load from, a reload would show.
    QVERIFY(WriteTextFileContents(QStringLiteral("http://auction.test/de"), h.file(settingsfiles::kAuctionStart),
                                  false).ok());
    // Both settings files are written, so each dialog opens with its field filled from a file.
    QVERIFY(writeCredentials(h.file(settingsfiles::kCredentials), Credentials{QStringLiteral("jo"), QStringLiteral("pw")},
                             h.passwordForm.cipher(), kTestKey).ok());
    h.start();
    h.window->show();
    LazyWindow &form = item == QLatin1String("mnuSetHomepage") ? static_cast<LazyWindow &>(h.homepageForm)
                                                                : h.passwordForm;
    h.action(item.toLatin1().constData())->trigger();
    QWidget *first = form.window();
    QVERIFY(first);
    auto *edit = first->findChild<QLineEdit *>(field);
    QVERIFY(edit);
    // The field was loaded from its file.
    QVERIFY(!edit->text().isEmpty());
    edit->setText(QStringLiteral("typed, not saved"));

    // Choosing the item again brings back the same window, and the typed text is not reloaded
    // over.
    h.action(item.toLatin1().constData())->trigger();
    QCOMPARE(form.window(), first);
    QCOMPARE(edit->text(), QStringLiteral("typed, not saved"));
    form.close();
}

void FrmWebTest::storingThePasswordSaysWhenItCounts()
{
    Harness h;
    // A start address, so the start shows no first-start guide and only navigates; that call is
    // cleared below.
    QVERIFY(putBytes(h.file(settingsfiles::kServiceStart), "http://service.test/\r\n"));
    h.start();
    h.clearCalls();
    h.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));

    // Cancel stores nothing and says nothing.
    h.action("mnuTarnwickPassword")->trigger();
    QTest::mouseClick(h.passwordForm.window()->findChild<QPushButton *>(QStringLiteral("cancel")), Qt::LeftButton);
    QTRY_VERIFY(!h.passwordForm.isOpen());
    QCOMPARE(h.panel(1), QStringLiteral("Ready."));

    h.action("mnuTarnwickPassword")->trigger();
    QWidget *dialog = h.passwordForm.window();
    dialog->findChild<QLineEdit *>(QStringLiteral("userTxt"))->setText(QStringLiteral("jo"));
    dialog->findChild<QLineEdit *>(QStringLiteral("passTxt"))->setText(QStringLiteral("pw"));
    // Save closes the dialog and writes the credentials file.
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("save")), Qt::LeftButton);
    QTRY_VERIFY(!h.passwordForm.isOpen());
    QVERIFY(QFile::exists(h.file(settingsfiles::kCredentials)));
    // The status panel says when the stored password takes effect: at the next start.
    QCOMPARE(h.panel(1), QStringLiteral("Password stored: the next start signs you in with it."));
    // Nothing was sent: the page shown stays as it is.
    QCOMPARE(h.service()->calls, QStringList());
}

QTEST_MAIN(FrmWebTest)
#include "tst_frmweb.moc"
