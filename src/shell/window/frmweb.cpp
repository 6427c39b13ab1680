#include "shell/frmweb.h"

#include "dialogs/form1.h"
#include "shell/window/addressbox.h"
#include "shell/window/browserhabits.h"
#include "shell/window/firststartguide.h"
#include "shell/window/heldkeys.h"
#include "shell/window/layout.h"
#include "shell/window/startuptrace.h"
#include "shell/window/statuspanels.h"
#include "shell/window/tabstrip.h"
#include "ui/imagelist.h"
#include "ui/labels.h"
#include "ui/screenfit.h"
#include "ui/twips.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

namespace {

constexpr char kCaption[] = "Tarnwick Auction Sniper";

bool openWithDesktop(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace

frmWeb::frmWeb(const ShellContext &context, const PaneFactory &panes, Form1 &passwordForm,
               setHomepageForm &homepageForm, QWidget *parent)
    : QMainWindow(parent),
      m_context(context),
      m_passwordForm(passwordForm),
      m_homepageForm(homepageForm),
      m_openDocument(openWithDesktop)
{
    setObjectName(QStringLiteral("frmWeb"));
    setWindowTitle(tr(kCaption));
    setWindowIcon(programIcon());

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    // Made in stacking order, bottom first: the tab strip lies behind all,
    // the panes over it, and the toolbars and the address row over the panes.
    TabStrip1 = new TabStrip(client);
    TabStrip1->setObjectName(QStringLiteral("TabStrip1"));
    TabStrip1->addTab(tr("Tarnwick"), tr("Click here to go to the Tarnwick service"));
    TabStrip1->addTab(tr("Auction Browser"));
    TabStrip1->setGeometry(twipsRect(0, 600, 4815, 1815));

    Web = panes(PaneRole::Auction, client);
    Web->setObjectName(QStringLiteral("Web"));
    Web->widget()->setObjectName(QStringLiteral("WebWidget"));
    Web->widget()->setGeometry(twipsRect(0, 1440, 9495, 2000));
    Web2 = panes(PaneRole::Service, client);
    Web2->setObjectName(QStringLiteral("Web2"));
    Web2->widget()->setObjectName(QStringLiteral("Web2Widget"));
    Web2->widget()->setGeometry(twipsRect(1200, 4440, 9495, 2000));

    Toolbar1 = createToolbar(ToolbarId::Toolbar1, client);
    Toolbar1->move(0, twipsToPixels(570));
    Toolbar2 = createToolbar(ToolbarId::Toolbar2, client);

    picboxAddress = new QWidget(client);
    picboxAddress->setObjectName(QStringLiteral("picboxAddress"));
    picboxAddress->setGeometry(twipsRect(120, 1080, 615, 255));
    Label1 = new QLabel(tr("Address:"), picboxAddress);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(twipsRect(0, 0, 735, 495));
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    fitLabelFontsWhenShown({{Label1, picboxAddress->size()}});

    Urlbox = new AddressBox(client);
    Urlbox->setObjectName(QStringLiteral("Urlbox"));
    Urlbox->setGeometry(twipsToPixels(2160), twipsToPixels(1560), twipsToPixels(8655), Urlbox->sizeHint().height());
    connect(Urlbox, &AddressBox::KeyPress, this, &frmWeb::Urlbox_KeyPress);
    connect(Urlbox, &AddressBox::Change, this, &frmWeb::Urlbox_Change);

    StatusBar1 = new StatusPanels(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(StatusBar1);
    nameForScreenReaders();

    m_habits = new BrowserHabits({this, Urlbox, Web, Web2, TabStrip1, StatusBar1,
                                  [this](int index) { selectTab(index); }}); // the window owns it
    m_heldKeys = new HeldKeys(this);
    createMenus();
    createWindowKeys();
    connect(TabStrip1, &TabStrip::Click, this, &frmWeb::TabStrip1_Click);
    // Storing the password sends nothing: the page shown may be the user's
    // half-filled form. The status bar says when the credentials count.
    connect(&m_passwordForm, &Form1::saved, this, [this] {
        StatusBar1->setPanelText(1, tr("Password stored: the next start signs you in with it."));
    });
    connectAuctionPane();

    // The client area of the design (under the menu bar), centred on the
    // screen, or what of it the screen has room for.
    placeOnScreen(this, QSize(twipsToPixels(11775), twipsToPixels(9810) + menuBar()->sizeHint().height()));

    startupMark("main window's controls made");
    Form_Load();
}

frmWeb::~frmWeb() = default;

void frmWeb::nameForScreenReaders()
{
    // The address box's text is the page's address; it is named by its label.
    // An editable combo box hands its name to its text, which is what has the
    // keys; on Linux the box itself is announced by the text it holds.
    nameAfterLabel(Urlbox, Label1);
    Urlbox->lineEdit()->setAccessibleName(Urlbox->accessibleName());
    // The panes by the tabs that show them.
    Web2->widget()->setAccessibleName(tr("Tarnwick"));
    Web->widget()->setAccessibleName(tr("Auction Browser"));
    TabStrip1->setAccessibleName(tr("Browser tabs"));
    Toolbar1->setAccessibleName(tr("Auction Browser toolbar"));
    Toolbar2->setAccessibleName(tr("Tarnwick toolbar"));
}

QList<QWidget *> frmWeb::keyboardRound() const
{
    auto keysOf = [](QWidget *widget) {
        while (widget->focusProxy())
            widget = widget->focusProxy();
        return widget;
    };
    auto takesTab = [this](const QWidget *widget) {
        return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->isEnabled()
            && widget->isVisibleTo(this);
    };
    QList<QWidget *> round;
    auto add = [&](QWidget *stop) {
        if (QWidget *keys = keysOf(stop); takesTab(keys) && !round.contains(keys))
            round << keys;
    };
    add(TabStrip1->tabBar());
    add(Urlbox);
    // The page shown, then what else in its pane takes the keys (a question
    // above it, the find bar) in the order of the focus chain.
    for (BrowserPane *pane : {Web, Web2}) {
        QWidget *box = pane->widget();
        if (!box->isVisibleTo(this))
            continue;
        add(box);
        for (QWidget *w = box->nextInFocusChain(); w != box; w = w->nextInFocusChain()) {
            if (box->isAncestorOf(w) && !w->focusProxy())
                add(w);
        }
    }
    for (FirstStartGuide *guide : findChildren<FirstStartGuide *>())
        add(guide);
    return round;
}

bool frmWeb::focusNextPrevChild(bool next)
{
    // Tab goes round the controls of the tab shown as they stand on screen:
    // the tab row, the address box, the page (and what lies over it). Qt's
    // focus chain follows the order the widgets were made in, and the engine
    // makes a page's own widget with the page, long after the window: Tab
    // would go from the page to the tab row and never reach the address box.
    const QWidget *focus = QApplication::focusWidget();
    const QList<QWidget *> round = keyboardRound();
    qsizetype at = round.indexOf(focus);
    for (qsizetype i = 0; at < 0 && focus && i < round.size(); ++i) {
        if (round.at(i)->isAncestorOf(focus))
            at = i;
    }
    if (at < 0)
        return QMainWindow::focusNextPrevChild(next);
    const qsizetype to = (at + (next ? 1 : round.size() - 1)) % round.size();
    round.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void frmWeb::setDocumentOpener(DocumentOpener opener)
{
    m_openDocument = std::move(opener);
}

QToolBar *frmWeb::toolbar(ToolbarId id) const
{
    return id == ToolbarId::Toolbar1 ? Toolbar1 : Toolbar2;
}

// ---------------------------------------------------------------- composition

void frmWeb::createMenus()
{
    for (const CommandMenu &entry : commandMenus()) {
        QMenu *menu = menuBar()->addMenu(tr(entry.caption));
        menu->setObjectName(QLatin1String(entry.name));
        for (const Command &command : commands()) {
            if (command.place != entry.place)
                continue;
            QAction *item = menu->addAction(tr(command.caption));
            item->setObjectName(objectNameOf(command));
            item->setShortcut(shortcutOf(command));
            // Shortcuts work wherever the focus is in this window, web pages included.
            item->setShortcutContext(Qt::WindowShortcut);
            item->setAutoRepeat(repeatsWhileHeld(command));
            connect(item, &QAction::triggered, this, [this, &command] { runCommand(command); });
        }
    }
}

void frmWeb::createWindowKeys()
{
    // The keys that no menu shows. The window holds them, so they work
    // wherever the focus is, web pages included. A command that a menu shows
    // as well keeps that item's name for it, with "Keys" after it.
    for (const Command &command : commands()) {
        const QList<QKeySequence> keys = windowKeysOf(command);
        if (keys.isEmpty())
            continue;
        auto *action = new QAction(this);
        const QString name = objectNameOf(command);
        action->setObjectName(command.place == CommandPlace::KeysOnly ? name : name + QLatin1String("Keys"));
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        action->setAutoRepeat(repeatsWhileHeld(command));
        connect(action, &QAction::triggered, this, [this, &command] { runCommand(command); });
        addAction(action);
    }
}

QToolBar *frmWeb::createToolbar(ToolbarId id, QWidget *parent)
{
    auto *bar = new QToolBar(parent);
    bar->setObjectName(QLatin1String(toolbarName(id)));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setIconSize(QSize(16, 16));
    bar->setContentsMargins(0, 0, 0, 0);
    QFont captions = bar->font();
    captions.setPointSizeF(captions.pointSizeF() * 0.9);
    bar->setFont(captions);
    for (const Command &button : commands()) {
        if (toolbarOf(button) != id)
            continue;
        if (button.gapBefore)
            bar->addSeparator();
        QAction *action = bar->addAction(imageListPicture(button.pictureSlot), tr(button.caption));
        action->setObjectName(objectNameOf(button));
        action->setData(QLatin1String(button.key));
        // A tooltip shows its text as it is: the mnemonic's "&" would be
        // shown, and read out, literally.
        action->setToolTip(withoutMnemonic(tr(button.toolTip)));
        if (QWidget *widget = bar->widgetForAction(action))
            widget->setMinimumWidth(twipsToPixels(810));
    }
    // Shown when the window is too narrow for every button: a picture alone.
    if (auto *more = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button")))
        more->setAccessibleName(tr("More buttons"));
    // The design's size, or taller if the font needs it to show the captions whole.
    bar->resize(twipsToPixels(11595), qMax(twipsToPixels(540), bar->sizeHint().height()));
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
    connect(Web, &BrowserPane::DownloadBegin, this, &frmWeb::Web_DownloadBegin);
    connect(Web, &BrowserPane::DownloadComplete, this, &frmWeb::Web_DownloadComplete);
    connect(Web, &BrowserPane::NavigateComplete2, this, &frmWeb::Web_NavigateComplete2);
    connect(Web, &BrowserPane::DocumentComplete, this, &frmWeb::Web_DocumentComplete);
    connect(Web, &BrowserPane::FileDownload, this, &frmWeb::Web_FileDownload);
    connect(Web, &BrowserPane::FileDownloadComplete, this, &frmWeb::Web_FileDownloadComplete);
    connect(Web, &BrowserPane::SnipeLink, this, &frmWeb::Web_SnipeLink);
    Web->setLinkSniping(true);
}

// --------------------------------------------------------------------- layout

void frmWeb::Form_Resize()
{
    // Never the window manager's frame: the same layout on every desktop.
    const QSizeF outer = layoutOuterSize(size(), menuBar()->height(), statusBar()->height());
    applyLayout(float(outer.width()), float(outer.height()));
}

void frmWeb::applyLayout(float outerWidth, float outerHeight)
{
    const WindowLayout sizes = windowLayout(outerWidth, outerHeight);
    // A control refuses a negative size and keeps its own.
    auto fit = [](QWidget *widget, float width, float height) {
        widget->resize(width < 0 ? widget->width() : twipsToPixels(width),
                       height < 0 ? widget->height() : twipsToPixels(height));
    };
    for (QWidget *widget : {Web->widget(), Web2->widget(), static_cast<QWidget *>(TabStrip1)})
        fit(widget, sizes.paneWidth, sizes.paneHeight);
    if (sizes.addressWidth >= 0)
        Urlbox->resize(twipsToPixels(sizes.addressWidth), Urlbox->height());
}

void frmWeb::resizeEvent(QResizeEvent *event)
{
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
    TabStrip1->selectItem(index);
}

void frmWeb::selectNeighbourTab(int step)
{
    // Round the strip, as browsers do; the selection runs the switch as a click would.
    const int count = TabStrip1->tabBar()->count();
    if (count == 0)
        return;
    const int current = qMax(TabStrip1->SelectedItem(), 1) - 1;
    selectTab((current + step + count) % count + 1);
}

void frmWeb::focusSelectedPane()
{
    if (BrowserPane *pane = TabStrip1->SelectedItem() == 1 ? Web2 : TabStrip1->SelectedItem() == 2 ? Web : nullptr)
        pane->widget()->setFocus(Qt::OtherFocusReason);
}

void frmWeb::TabStrip1_Click()
{
    QWidget *focus = focusWidget();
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
    // Keys that were going to what this switch hid (a page, the address box),
    // and the window's first keys, go to the page shown: not to the next
    // control in line, which may be the tab strip.
    if (!focus || !focus->isVisibleTo(this))
        focusSelectedPane();
}
