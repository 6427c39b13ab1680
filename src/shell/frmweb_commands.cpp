// frmWeb's commands: the menus, the toolbar buttons and what each runs.

#include "shell/frmweb.h"

#include "dialogs/form1.h"
#include "dialogs/sethomepageform.h"
#include "service/formpost.h"
#include "settings/textfilestore.h"
#include "shell/addressbox.h"
#include "shell/tabstrip.h"
#include "ui/failuremessage.h"

#include <QAction>
#include <QMenu>
#include <QUrl>

// Both wrappers turn a Status handler into a menu slot: an unguarded item shows a failed Status in
// a failure message through report, while a resumeNext item drops it, so a failed Back, Forward or
// Refresh stays silent.
void frmWeb::createMenus()
{
    auto unguarded = [this](Status (frmWeb::*handler)()) { return [this, handler] { report((this->*handler)()); }; };
    auto resumeNext = [this](Status (frmWeb::*handler)()) { return [this, handler] { (void)(this->*handler)(); }; };

    QMenu *file = addMenu("mnuFile", tr("&File"));
    addMenuItem(file, "mnuPrint", tr("&Print"), QKeySequence(Qt::CTRL | Qt::Key_P),
                unguarded(&frmWeb::mnuPrint_Click));
    addMenuItem(file, "mnuExit", tr("&Exit"), {}, [this] { mnuExit_Click(); });

    QMenu *navigate = addMenu("mnuNavigate", tr("&Navigate"));
    addMenuItem(navigate, "mnuBack", tr("&Back"), {}, resumeNext(&frmWeb::mnuBack_Click));
    addMenuItem(navigate, "mnuForward", tr("&Forward"), {}, resumeNext(&frmWeb::mnuForward_Click));
    addMenuItem(navigate, "mnuStop", tr("&Stop"), {}, unguarded(&frmWeb::mnuStop_Click));
    addMenuItem(navigate, "mnuRefresh", tr("&Refresh"), {}, resumeNext(&frmWeb::mnuRefresh_Click));
    addMenuItem(navigate, "mnuEbay", tr("&Ebay"), {}, unguarded(&frmWeb::mnuEbay_Click));
    addMenuItem(navigate, "mnuTarnwick", tr("&Tarnwick"), {}, unguarded(&frmWeb::mnuTarnwick_Click));

    QMenu *tools = addMenu("mnuTools", tr("&Tools"));
    addMenuItem(tools, "mnuSnipe", tr("&Snipe Auction"), QKeySequence(Qt::CTRL | Qt::Key_S),
                unguarded(&frmWeb::mnuSnipe_Click));
    addMenuItem(tools, "mnuSetHomepage", tr("&Set eBay homepage"), {},
                [this] { mnuSetHomepage_Click(); });
    addMenuItem(tools, "mnuTarnwickPassword", tr("&Store Tarnwick password"), {},
                [this] { mnuTarnwickPassword_Click(); });

    QMenu *help = addMenu("mnuHelp", tr("&Help"));
    addMenuItem(help, "mnuContents", tr("&Contents"), QKeySequence(Qt::CTRL | Qt::Key_H),
                unguarded(&frmWeb::mnuContents_Click));
    addMenuItem(help, "mnuTarnwickHomepage", tr("&Tarnwick FAQ"), {},
                unguarded(&frmWeb::mnuTarnwickHomepage_Click));
}

// Closing this window does not close the password form, which is held by reference, so it is
// closed as well.
void frmWeb::mnuExit_Click()
{
    close();
    m_passwordForm.close();
}

// ------------------------------------------------------------------- commands

void frmWeb::openHandedOverAddress(const QUrl &address)
{
    (void)Web->Navigate(QString::fromLatin1(address.toEncoded()));
    // Tab 2 is the auction pane (Web); it is shown even when Navigate failed, because that Status
    // is discarded.
    selectTab(2);
}

// Only a failed Status shows a message; success is silent.
void frmWeb::report(const Status &status)
{
    if (!status)
        showFailure(this, status.failure().message());
}

// Tab 1 selects the service pane (Web2) and tab 2 the auction pane (Web); any other index runs
// nothing and returns success.
Status frmWeb::applyToSelectedPane(Status (BrowserPane::*operation)())
{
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
    // Silent keeps the auction page's own JavaScript dialogs from appearing; if Navigate fails,
    // the tab is not switched.
    Web->setSilent(true);
    if (Status done = Web->Navigate(m_context.values.auctionSiteHome); !done)
        return done;
    selectTab(2);
    return {};
}

Status frmWeb::mnuTarnwick_Click()
{
    if (Status done = Web2->Navigate(m_context.values.serviceRoot); !done)
        return done;
    selectTab(1);
    return {};
}

// The path is appended as is, so a serviceRoot ending in a slash would give a doubled slash.
Status frmWeb::mnuTarnwickHomepage_Click()
{
    if (Status done = Web2->Navigate(m_context.values.serviceRoot + QStringLiteral("/faq.cfm")); !done)
        return done;
    selectTab(1);
    return {};
}

Status frmWeb::mnuSnipe_Click()
{
    // The address box's text is sniped, not the auction pane's current location.
    return snipeAddress(Urlbox->currentText());
}

// Shared by the Snipe menu item, the toolbars and the auction pane's Snipe this link. auctionPost
// builds the target, body and headers from the service root and the address; that post goes
// through the service pane, whose tab is then shown and given the keys. Every failure leaves the
// tab unchanged.
Status frmWeb::snipeAddress(const QString &address)
{
    const auto post = auctionPost(m_context.values.serviceRoot, address);
    if (!post)
        return Failure{tr("Could not snipe the auction"), post.failure().message()};
    if (Status sent = Web2->Navigate2(post.value().target, post.value().body, post.value().headers); !sent)
        return sent;
    selectTab(1);
    focusSelectedPane();
    return {};
}

// The form is held by reference, so each click shows the same instance.
void frmWeb::mnuSetHomepage_Click()
{
    m_homepageForm.show(this);
}

void frmWeb::mnuTarnwickPassword_Click()
{
    m_passwordForm.show(this);
}

QString frmWeb::helpDocumentPath() const
{
    return settingsFilePath(m_context.programFolder, QStringLiteral("help.html"));
}

// The opener's answer is ignored, so this always returns success and its unguarded menu item never
// reports a failure.
Status frmWeb::mnuContents_Click()
{
    // The desktop's opener tells the user itself when there is nothing to open.
    m_openDocument(helpDocumentPath());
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

// Toolbar1 drives the auction pane and Toolbar2 the service pane. Unlike the Print menu item,
// which follows the selected tab, Print here prints the toolbar's own pane.
void frmWeb::runToolbarCommand(ToolbarId toolbar, const QString &key)
{
    // Each button works on its own toolbar's pane, whatever tab is selected,
    // and a failed step is passed over.
    BrowserPane *pane = toolbar == ToolbarId::Toolbar1 ? Web : Web2;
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
    case ToolbarCommand::Snipe:
        (void)mnuSnipe_Click();
        break;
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
