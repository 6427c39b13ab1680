/*
 * Builds and runs the program's main window: two browser panes, one for the service and one for
 * the auction site, chosen by a two-tab strip, each with its own toolbar, plus menus, an address
 * box and a status bar. Menu items and toolbar buttons call handlers that return a Status;
 * unguarded routes report a failure to the user, resume-next routes drop it. Start-up reads the
 * start pages and, when a credentials file exists, signs in to the service. The layout is
 * recomputed in twips on every resize and show, and an application-wide event filter keeps the
 * lock and insert indicators current.
 */
#include "shell/frmweb.h"

#include "dialogs/form1.h"
#include "dialogs/sethomepageform.h"
#include "service/formpost.h"
#include "settings/credentials.h"
#include "settings/textfilestore.h"
#include "shell/addressbox.h"
#include "shell/browserhabits.h"
#include "ui/failuremessage.h"
#include "ui/imagelist.h"
#include "shell/keyboardstate.h"
#include "ui/labels.h"
#include "shell/layout.h"
#include "shell/startuptrace.h"
#include "shell/statuspanels.h"
#include "shell/tabstrip.h"
#include "ui/twips.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QTabBar>
#include <QToolBar>
#include <QUrl>

namespace {

constexpr char kCaption[] = "Tarnwick Auction Sniper";

// The default document opener; setDocumentOpener can replace it, and the help command goes through
// whichever one is held when it runs.
void openWithDesktop(const QString &path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace

// Form_Load runs last, after every control exists and every signal is connected, because it
// navigates both panes and selects a tab, which reaches the handlers wired above it.
frmWeb::frmWeb(const ShellContext &context, const PaneFactory &panes, Form1 &passwordForm,
               setHomepageForm &homepageForm, QWidget *parent)
    : QMainWindow(parent),
      m_context(context),
      m_passwordForm(passwordForm),
      m_homepageForm(homepageForm),
      m_openDocument(openWithDesktop)
{
    setObjectName(QStringLiteral("frmWeb"));
    setWindowTitle(QLatin1String(kCaption));
    setWindowIcon(programIcon());

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    // Made in stacking order, bottom first: the tab strip lies behind all,
    // the panes over it, and the toolbars and the address row over the panes.
    TabStrip1 = new TabStrip(client);
    TabStrip1->setObjectName(QStringLiteral("TabStrip1"));
    // Tab 1 is the service pane and tab 2 the auction pane; TabStrip1_Click, selectTab and
    // applyToSelectedPane all use these 1-based positions.
    TabStrip1->addTab(QStringLiteral("Tarnwick"), QStringLiteral("Click here to go to the Tarnwick service"));
    TabStrip1->addTab(QStringLiteral("Auction Browser"));
    TabStrip1->setGeometry(twipsRect(0, 600, 4815, 1815));

    // The pane object and its widget are kept apart: the widget is what gets placed, shown and
    // hidden, the pane is what navigates and signals.
    Web = panes(PaneRole::Auction, client);
    Web->setObjectName(QStringLiteral("Web"));
    Web->widget()->setObjectName(QStringLiteral("WebWidget"));
    Web->widget()->setGeometry(twipsRect(0, 1440, 9495, 2000));
    Web2 = panes(PaneRole::Service, client);
    Web2->setObjectName(QStringLiteral("Web2"));
    Web2->widget()->setObjectName(QStringLiteral("Web2Widget"));
    Web2->widget()->setGeometry(twipsRect(1200, 4440, 9495, 2000));

    Toolbar1 = createToolbar(ToolbarId::Toolbar1, "Toolbar1", client);
    Toolbar1->move(0, twipsToPixels(570));
    Toolbar2 = createToolbar(ToolbarId::Toolbar2, "Toolbar2", client);

    picboxAddress = new QWidget(client);
    picboxAddress->setObjectName(QStringLiteral("picboxAddress"));
    picboxAddress->setGeometry(twipsRect(120, 1080, 615, 255));
    Label1 = new QLabel(QStringLiteral("Address:"), picboxAddress);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(twipsRect(0, 0, 735, 495));
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    fitLabelFonts({{Label1, picboxAddress->size()}});

    Urlbox = new AddressBox(client);
    Urlbox->setObjectName(QStringLiteral("Urlbox"));
    // Only position and width come from the design; the box keeps the height it asks for itself.
    Urlbox->setGeometry(twipsToPixels(2160), twipsToPixels(1560), twipsToPixels(8655), Urlbox->sizeHint().height());
    connect(Urlbox, &AddressBox::KeyPress, this, &frmWeb::Urlbox_KeyPress);
    connect(Urlbox, &AddressBox::Change, this, &frmWeb::Urlbox_Change);

    StatusBar1 = new StatusPanels(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(StatusBar1);

    createMenus();
    createTabKeys();
    connect(TabStrip1, &TabStrip::Click, this, &frmWeb::TabStrip1_Click);
    connectAuctionPane();
    // Parented to the window, so it lives and dies with it and no pointer needs keeping.
    new BrowserHabits(this); // the window owns it

    // The client area of the design, centred on the screen.
    resize(twipsToPixels(11775), twipsToPixels(9810) + menuBar()->sizeHint().height());
    // With no primary screen the window keeps the position it has.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // Installed on the whole application rather than the window, so key presses in any widget, web
    // pages included, reach eventFilter for the insert and lock indicators.
    qApp->installEventFilter(this);
    startupMark("main window's controls made");
    Form_Load();
    // The indicators start from the current lock states instead of waiting for the first key.
    refreshKeyboardPanels();
}

frmWeb::~frmWeb() = default;

void frmWeb::setDocumentOpener(DocumentOpener opener)
{
    // Later help requests go to the new opener; one already running is not affected.
    m_openDocument = std::move(opener);
}

QToolBar *frmWeb::toolbar(ToolbarId id) const
{
    // Any id other than Toolbar1 gives Toolbar2.
    return id == ToolbarId::Toolbar1 ? Toolbar1 : Toolbar2;
}

// ---------------------------------------------------------------- composition

QMenu *frmWeb::addMenu(const char *name, const QString &caption)
{
    // Menus appear in the menu bar in the order this is called.
    QMenu *menu = menuBar()->addMenu(caption);
    menu->setObjectName(QLatin1String(name));
    return menu;
}

QAction *frmWeb::addMenuItem(QMenu *menu, const char *name, const QString &caption, const QKeySequence &shortcut,
                             std::function<void()> handler)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(shortcut);
    // Shortcuts work wherever the focus is in this window, web pages included.
    action->setShortcutContext(Qt::WindowShortcut);
    // The handler carries its own error mode: createMenus wraps each one in a reporting or a
    // discarding lambda before it gets here.
    connect(action, &QAction::triggered, this, std::move(handler));
    return action;
}

void frmWeb::createMenus()
{
    // unguarded turns a Status-returning handler into a slot that shows any failure; resumeNext's
    // slot throws the Status away. Exit, Set homepage and Store password return nothing and are
    // bound directly.
    auto unguarded = [this](Status (frmWeb::*handler)()) { return [this, handler] { report((this->*handler)()); }; };
    auto resumeNext = [this](Status (frmWeb::*handler)()) { return [this, handler] { (void)(this->*handler)(); }; };

    QMenu *file = addMenu("mnuFile", QStringLiteral("&File"));
    addMenuItem(file, "mnuPrint", QStringLiteral("&Print"), QKeySequence(Qt::CTRL | Qt::Key_P),
                unguarded(&frmWeb::mnuPrint_Click));
    addMenuItem(file, "mnuExit", QStringLiteral("&Exit"), {}, [this] { mnuExit_Click(); });

    QMenu *navigate = addMenu("mnuNavigate", QStringLiteral("&Navigate"));
    // Back, Forward and Refresh pass over a failure silently, while Stop and the two site items
    // report it.
    addMenuItem(navigate, "mnuBack", QStringLiteral("&Back"), {}, resumeNext(&frmWeb::mnuBack_Click));
    addMenuItem(navigate, "mnuForward", QStringLiteral("&Forward"), {}, resumeNext(&frmWeb::mnuForward_Click));
    addMenuItem(navigate, "mnuStop", QStringLiteral("&Stop"), {}, unguarded(&frmWeb::mnuStop_Click));
    addMenuItem(navigate, "mnuRefresh", QStringLiteral("&Refresh"), {}, resumeNext(&frmWeb::mnuRefresh_Click));
    addMenuItem(navigate, "mnuEbay", QStringLiteral("&Ebay"), {}, unguarded(&frmWeb::mnuEbay_Click));
    addMenuItem(navigate, "mnuTarnwick", QStringLiteral("&Tarnwick"), {}, unguarded(&frmWeb::mnuTarnwick_Click));

    QMenu *tools = addMenu("mnuTools", QStringLiteral("&Tools"));
    addMenuItem(tools, "mnuSnipe", QStringLiteral("&Snipe Auction"), QKeySequence(Qt::CTRL | Qt::Key_S),
                unguarded(&frmWeb::mnuSnipe_Click));
    addMenuItem(tools, "mnuSetHomepage", QStringLiteral("&Set eBay homepage"), {},
                [this] { mnuSetHomepage_Click(); });
    addMenuItem(tools, "mnuTarnwickPassword", QStringLiteral("&Store Tarnwick password"), {},
                [this] { mnuTarnwickPassword_Click(); });

    QMenu *help = addMenu("mnuHelp", QStringLiteral("&Help"));
    addMenuItem(help, "mnuContents", QStringLiteral("&Contents"), QKeySequence(Qt::CTRL | Qt::Key_H),
                unguarded(&frmWeb::mnuContents_Click));
    addMenuItem(help, "mnuTarnwickHomepage", QStringLiteral("&Tarnwick FAQ"), {},
                unguarded(&frmWeb::mnuTarnwickHomepage_Click));
}

void frmWeb::createTabKeys()
{
    // The keys of desktop browsers for the next and previous tab. The window
    // holds them, so they work wherever the focus is, web pages included.
    auto addKeys = [this](const char *name, const QList<QKeySequence> &keys, int step) {
        // Parented to the window and added to it, since a QAction's shortcuts only work once some
        // widget holds the action.
        auto *action = new QAction(this);
        action->setObjectName(QLatin1String(name));
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [this, step] { selectNeighbourTab(step); });
        addAction(action);
    };
    addKeys("nextTab", {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)}, 1);
    // Ctrl+Shift+Tab is listed both as Backtab and as Tab, since Qt can report the shifted Tab key
    // as either.
    addKeys("previousTab",
            {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
             QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
            -1);
}

QToolBar *frmWeb::createToolbar(ToolbarId id, const char *name, QWidget *parent)
{
    auto *bar = new QToolBar(parent);
    bar->setObjectName(QLatin1String(name));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setIconSize(QSize(16, 16));
    bar->setContentsMargins(0, 0, 0, 0);
    QFont captions = bar->font();
    // Button captions are drawn at nine tenths of the bar's font size: a 10-point font gives 9
    // points.
    captions.setPointSizeF(captions.pointSizeF() * 0.9);
    bar->setFont(captions);
    for (const ToolbarButton &button : toolbarButtons(id)) {
        // An entry without a key is a separator, not a button.
        if (!button.key) {
            bar->addSeparator();
            continue;
        }
        QAction *action = bar->addAction(imageListPicture(button.pictureSlot), QLatin1String(button.caption));
        // The object name joins toolbar and key, as in Toolbar1_back; the bare key rides in the
        // action's data, and that is all the click handlers receive.
        action->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name), QLatin1String(button.key)));
        action->setData(QLatin1String(button.key));
        action->setToolTip(QLatin1String(button.toolTip));
        // Each button is at least 810 twips wide whatever its caption's length, when the bar has
        // made a widget for it.
        if (QWidget *widget = bar->widgetForAction(action))
            widget->setMinimumWidth(twipsToPixels(810));
    }
    // The design's size, or taller if the font needs it to show the captions whole.
    bar->resize(twipsToPixels(11595), qMax(twipsToPixels(540), bar->sizeHint().height()));
    // Every action of the bar comes here; the captured id, not the action, decides which toolbar's
    // handler runs.
    connect(bar, &QToolBar::actionTriggered, this, [this, id](QAction *action) {
        const QString key = action->data().toString();
        if (id == ToolbarId::Toolbar1)
            Toolbar1_ButtonClick(key);
        else
            Toolbar2_ButtonClick(key);
    });
    return bar;
}

void frmWeb::connectAuctionPane()
{
    // Only the auction pane reports; nothing of the service pane is shown.
    connect(Web, &BrowserPane::StatusTextChange, this, &frmWeb::Web_StatusTextChange);
    // Each signal feeds the status bar, the title or the address box, all of which describe the
    // auction pane only.
    connect(Web, &BrowserPane::DownloadBegin, this, &frmWeb::Web_DownloadBegin);
    connect(Web, &BrowserPane::DownloadComplete, this, &frmWeb::Web_DownloadComplete);
    connect(Web, &BrowserPane::NavigateComplete2, this, &frmWeb::Web_NavigateComplete2);
    connect(Web, &BrowserPane::DocumentComplete, this, &frmWeb::Web_DocumentComplete);
    connect(Web, &BrowserPane::FileDownload, this, &frmWeb::Web_FileDownload);
    connect(Web, &BrowserPane::SnipeLink, this, &frmWeb::Web_SnipeLink);
    // Turned on for the auction pane only; its SnipeLink signal is connected above to
    // Web_SnipeLink.
    Web->setLinkSniping(true);
}

// ------------------------------------------------------------------- start-up

void frmWeb::Form_Load()
{
    // Moves the controls from their designed places to the running layout: the strip goes to the
    // bottom of the stacking order, both toolbars share the top-left corner and both pane widgets
    // the same spot below it, so the tab switch shows one of each pair.
    TabStrip1->lower();
    Toolbar1->move(0, 0);
    Toolbar2->move(0, 0);
    Web->widget()->move(0, twipsToPixels(1400));
    Web2->widget()->move(0, twipsToPixels(1400));
    Urlbox->move(twipsToPixels(840), twipsToPixels(1080));
    // Silent is set before the auction pane's first page, as the Ebay item and the address box
    // also do before their navigations.
    Web->setSilent(true);

    // From here on a failed step is skipped. A hand-made start address
    // serves one start: the default goes back into the file at once.
    const QString &folder = m_context.programFolder;
    // A missing or unreadable file gives an empty address, which is still handed to Navigate.
    const QString serviceStartPath = settingsFilePath(folder, QLatin1String(settingsfiles::kServiceStart));
    const QString serviceStart = ReadTextFileContents(serviceStartPath).valueOr(QString());
    (void)Web2->Navigate(serviceStart);
    startupMark("service pane asked for its start page");
    (void)WriteTextFileContents(m_context.values.defaultServiceAddress(), serviceStartPath, false);

    // Unlike the service start page, the auction start file is read and not rewritten here, so a
    // hand-made auction address stays.
    const QString auctionStart =
        ReadTextFileContents(settingsFilePath(folder, QLatin1String(settingsfiles::kAuctionStart))).valueOr(QString());
    (void)Web->Navigate(auctionStart);
    startupMark("auction pane asked for its start page");

    StatusBar1->setPanelText(1, QStringLiteral("Ready."));
    StatusBar1->setPanelText(2, QStringLiteral("Online."));
    // The window opens on tab 1, the service pane, whatever the auction pane loads.
    selectTab(1);

    // Signing in is tried only when the credentials file exists.
    if (File_Exists(settingsFilePath(folder, QLatin1String(settingsfiles::kCredentials))))
        loadPasswordInit();
    startupMark("start-up steps done (sign-in sent when stored)");
}

void frmWeb::loadPasswordInit()
{
    // Every step goes on after a failure: an unreadable or damaged record
    // signs in with empty fields, as the service then tells the user.
    const QString stored =
        ReadTextFileContents(settingsFilePath(m_context.programFolder, QLatin1String(settingsfiles::kCredentials)))
            .valueOr(QString());
    // The stored record is decrypted with the password form's EncryptDecrypt and the credential
    // key, then split into its fields.
    const Credentials credentials =
        splitCredentialsRecord(m_passwordForm.EncryptDecrypt(stored, m_context.values.credentialKey));
    const auto post = signInPost(m_context.values.serviceRoot, credentials);
    // When no sign-in post can be built, nothing is sent, but the service tab is still selected.
    if (post)
        (void)Web2->Navigate2(post.value().target, post.value().body, post.value().headers);
    selectTab(1);
}

void frmWeb::mnuExit_Click()
{
    // Closes this window and then the password form, so an open password form does not stay
    // behind.
    close();
    m_passwordForm.close();
}

// --------------------------------------------------------------------- layout

QWidget *frmWeb::layoutWidget(LayoutControl control) const
{
    // The layout sizes the panes' widgets, not the pane objects, so the web controls map to their
    // widgets.
    switch (control) {
    case LayoutControl::Web:
        return Web->widget();
    case LayoutControl::Web2:
        return Web2->widget();
    case LayoutControl::TabStrip1:
        return TabStrip1;
    case LayoutControl::Urlbox:
        return Urlbox;
    }
    return nullptr;
}

void frmWeb::Form_Resize()
{
    // The outer frame size, title bar and borders included, is converted to twips, since the
    // layout steps are worked out in the design's units.
    const QSize outer = frameGeometry().size();
    applyLayout(float(pixelsToTwips(outer.width())), float(pixelsToTwips(outer.height())));
}

void frmWeb::applyLayout(float outerWidth, float outerHeight)
{
    // Each step sets one dimension of one control and keeps the other; if a pixel is 15 twips, a
    // step of 1500 twips for Web's width makes Web's widget 100 pixels wide.
    for (const LayoutStep &step : resizeSteps(outerWidth, outerHeight)) {
        if (step.twips < 0)
            continue; // the control refuses a negative size and keeps its own
        QWidget *widget = layoutWidget(step.control);
        const int pixels = twipsToPixels(step.twips);
        if (step.dimension == LayoutDimension::Width)
            widget->resize(pixels, widget->height());
        else
            widget->resize(widget->width(), pixels);
    }
}

void frmWeb::resizeEvent(QResizeEvent *event)
{
    // Resizes and shows both rerun the layout, so the first show has it even before any resize.
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

void frmWeb::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    Form_Resize();
}

// ------------------------------------------------------------------ switching

void frmWeb::selectTab(int index)
{
    // Takes the 1-based tab position used across this window.
    TabStrip1->selectItem(index);
}

void frmWeb::selectNeighbourTab(int step)
{
    // Round the strip, as browsers do; the selection runs the switch as a click would.
    const int count = TabStrip1->tabBar()->count();
    if (count == 0)
        return;
    // SelectedItem is 1-based; it is made 0-based for the modular step, and a value under 1 counts
    // as the first tab. With 2 tabs: from tab 2 with step +1, (1+1+2)%2 = 0 gives tab 1; from tab
    // 1 with step -1, (0-1+2)%2 = 1 gives tab 2. Adding count keeps the sum from going negative.
    const int current = qMax(TabStrip1->SelectedItem(), 1) - 1;
    selectTab((current + step + count) % count + 1);
}

void frmWeb::TabStrip1_Click()
{
    // Tab 1 shows the service pane and its toolbar and hides the auction pane, its toolbar, the
    // address label and the box; tab 2 does the reverse, and any other value changes nothing.
    if (TabStrip1->SelectedItem() == 1) {
        Toolbar2->show();
        Web2->widget()->show();
        Label1->hide();
        Web->widget()->hide();
        Toolbar1->hide();
        Urlbox->hide();
    }
    if (TabStrip1->SelectedItem() == 2) {
        Toolbar1->show();
        Toolbar2->hide();
        Web->widget()->show();
        Label1->show();
        Urlbox->show();
        Web2->widget()->hide();
    }
}

// ------------------------------------------------------------------- commands

void frmWeb::report(const Status &status)
{
    // A successful Status shows nothing; a failure shows its message over this window.
    if (!status)
        showFailure(this, status.failure().message());
}

Status frmWeb::applyToSelectedPane(Status (BrowserPane::*operation)())
{
    // Runs the operation on the selected tab's pane, Web2 for tab 1 and Web for tab 2, and returns
    // its failure; with no tab selected, or any other value, nothing runs and success is returned.
    if (TabStrip1->SelectedItem() == 1) {
        if (Status done = (Web2->*operation)(); !done)
            return done;
    }
    if (TabStrip1->SelectedItem() == 2) {
        if (Status done = (Web->*operation)(); !done)
            return done;
    }
    return {};
}

Status frmWeb::mnuPrint_Click()
{
    return applyToSelectedPane(&BrowserPane::ExecWBPrint);
}

Status frmWeb::mnuBack_Click()
{
    return applyToSelectedPane(&BrowserPane::GoBack);
}

Status frmWeb::mnuForward_Click()
{
    return applyToSelectedPane(&BrowserPane::GoForward);
}

Status frmWeb::mnuStop_Click()
{
    return applyToSelectedPane(&BrowserPane::Stop);
}

Status frmWeb::mnuRefresh_Click()
{
    return applyToSelectedPane(&BrowserPane::Refresh);
}

Status frmWeb::mnuEbay_Click()
{
    // The auction tab is brought forward only when Navigate succeeds; a failure returns first and
    // leaves the tab as it was.
    Web->setSilent(true);
    if (Status done = Web->Navigate(m_context.values.auctionSiteHome); !done)
        return done;
    selectTab(2);
    return {};
}

Status frmWeb::mnuTarnwick_Click()
{
    // As with Ebay, the service tab is selected only after a successful Navigate.
    if (Status done = Web2->Navigate(m_context.values.serviceRoot); !done)
        return done;
    selectTab(1);
    return {};
}

Status frmWeb::mnuTarnwickHomepage_Click()
{
    // The FAQ address is the service root with "/faq.cfm" appended.
    if (Status done = Web2->Navigate(m_context.values.serviceRoot + QStringLiteral("/faq.cfm")); !done)
        return done;
    selectTab(1);
    return {};
}

Status frmWeb::mnuSnipe_Click()
{
    // Snipes whatever the address box holds, typed by the user or set from the last page the
    // auction pane loaded.
    return snipeAddress(Urlbox->currentText());
}

Status frmWeb::snipeAddress(const QString &address)
{
    // The auction address becomes a form post to the service pane; a post that cannot be built
    // gives a failure carrying the builder's message, and only a sent post selects the service
    // tab.
    const auto post = auctionPost(m_context.values.serviceRoot, address);
    if (!post)
        return Failure{QStringLiteral("Could not snipe the auction"), post.failure().message()};
    if (Status sent = Web2->Navigate2(post.value().target, post.value().body, post.value().headers); !sent)
        return sent;
    selectTab(1);
    return {};
}

void frmWeb::mnuSetHomepage_Click()
{
    m_homepageForm.show();
}

void frmWeb::mnuTarnwickPassword_Click()
{
    m_passwordForm.show();
}

QString frmWeb::helpDocumentPath() const
{
    // The help document is help.html in the program folder.
    return settingsFilePath(m_context.programFolder, QStringLiteral("help.html"));
}

Status frmWeb::mnuContents_Click()
{
    // The desktop's opener tells the user itself when there is nothing to open.
    m_openDocument(helpDocumentPath());
    // Always succeeds, so the unguarded wrapper never has anything to report here.
    return {};
}

void frmWeb::Toolbar1_ButtonClick(const QString &key)
{
    runToolbarCommand(ToolbarId::Toolbar1, key);
}

void frmWeb::Toolbar2_ButtonClick(const QString &key)
{
    runToolbarCommand(ToolbarId::Toolbar2, key);
}

void frmWeb::runToolbarCommand(ToolbarId toolbar, const QString &key)
{
    // Each button works on its own toolbar's pane, whatever tab is selected,
    // and a failed step is passed over.
    BrowserPane *pane = toolbar == ToolbarId::Toolbar1 ? Web : Web2;
    // A key that matches no button gives None and does nothing.
    switch (toolbarCommand(toolbar, key)) {
    case ToolbarCommand::Back:
        (void)pane->GoBack();
        break;
    case ToolbarCommand::Forward:
        (void)pane->GoForward();
        break;
    case ToolbarCommand::Stop:
        (void)pane->Stop();
        break;
    case ToolbarCommand::Refresh:
        (void)pane->Refresh();
        break;
    case ToolbarCommand::Home:
        // Home is the auction site's on both toolbars; the service toolbar's
        // also brings the auction tab forward.
        (void)Web->Navigate(m_context.values.auctionSiteHome);
        if (toolbar == ToolbarId::Toolbar2)
            selectTab(2);
        break;
    // Snipe and Help run the menu handlers but drop their Status, so a failed snipe from a button
    // shows no message.
    case ToolbarCommand::Snipe:
        (void)mnuSnipe_Click();
        break;
    // Print uses the toolbar's own pane, unlike the menu's Print, which uses the selected tab's
    // pane.
    case ToolbarCommand::Print:
        (void)pane->ExecWBPrint();
        break;
    case ToolbarCommand::Help:
        (void)mnuContents_Click();
        break;
    case ToolbarCommand::None:
        break;
    }
}

// ---------------------------------------------------------------- address box

void frmWeb::Urlbox_KeyPress(int keyAscii)
{
    // Only Enter, character 13, opens the address; other keys are left to the box.
    if (keyAscii != 13)
        return;
    // Silent is set before each typed navigation; the address joins the box's list only after
    // Navigate succeeds, and a failure is reported and leaves the list as it was.
    Web->setSilent(true);
    const QString address = Urlbox->currentText();
    if (Status opened = Web->Navigate(address); !opened) {
        report(opened);
        return;
    }
    Urlbox->appendToList(address);
}

void frmWeb::Urlbox_Change()
{
    // Completion is the box's own; a change of text opens nothing.
}

// ---------------------------------------------------------------- pane events

void frmWeb::Web_StatusTextChange(const QString &text)
{
    // Panel 1 carries the auction pane's status text and progress words; panel 2 keeps the text
    // set at start-up.
    StatusBar1->setPanelText(1, text);
}

void frmWeb::Web_DownloadBegin()
{
    StatusBar1->setPanelText(1, QStringLiteral("Opening Page....."));
}

void frmWeb::Web_DownloadComplete()
{
    StatusBar1->setPanelText(1, QStringLiteral("Download Finished..."));
}

void frmWeb::Web_NavigateComplete2()
{
    // After each navigation the title, the status panel and the address box all follow the auction
    // pane's location, so the box shows where the pane went rather than what was typed.
    setWindowTitle(Web->LocationName());
    StatusBar1->setPanelText(1, Web->LocationURL());
    Urlbox->setEditText(Web->LocationURL());
}

void frmWeb::Web_DocumentComplete()
{
    setWindowTitle(Web->LocationName());
    StatusBar1->setPanelText(1, QStringLiteral("Document Finished."));
    // The box's current text, which Web_NavigateComplete2 sets to the pane's URL, joins the box's
    // list.
    Urlbox->appendToList(Urlbox->currentText());
}

void frmWeb::Web_FileDownload()
{
    StatusBar1->setPanelText(1, QStringLiteral("Beginning Download....."));
}

void frmWeb::Web_SnipeLink(const QString &address)
{
    // A link sniped in the auction pane goes to the service as a post, and any failure is reported
    // to the user.
    report(snipeAddress(address));
}

// ------------------------------------------------------------ keyboard panels

void frmWeb::refreshKeyboardPanels()
{
    // A lock state that cannot be read shows as off. Insert mode is not read from the system: it
    // is the window's own toggle, kept in m_insertMode.
    const KeyboardLocks locks = readKeyboardLocks();
    StatusBar1->setIndicator(3, locks.numLock.value_or(false));
    StatusBar1->setIndicator(4, locks.capsLock.value_or(false));
    StatusBar1->setIndicator(5, m_insertMode);
}

bool frmWeb::eventFilter(QObject *watched, QEvent *event)
{
    // A key event passes the filter once for every object on its way; count
    // it where it was sent, at the focus widget.
    const bool keyEvent = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    if (keyEvent && watched == QApplication::focusWidget()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Insert flips on each real press and not on auto-repeat, so holding it toggles once; Num
        // Lock and Caps Lock are reread when the key is let go.
        if (key->type() == QEvent::KeyPress && key->key() == Qt::Key_Insert && !key->isAutoRepeat()) {
            m_insertMode = !m_insertMode;
            refreshKeyboardPanels();
        } else if (key->type() == QEvent::KeyRelease
                   && (key->key() == Qt::Key_NumLock || key->key() == Qt::Key_CapsLock)) {
            refreshKeyboardPanels();
        }
    }
    // Nothing is consumed here; each event goes on to the base class filter and then its target.
    return QMainWindow::eventFilter(watched, event);
}

void frmWeb::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // On activation the locks are reread, since they may have changed while another window had the
    // focus.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        refreshKeyboardPanels();
}
