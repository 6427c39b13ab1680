// frmWeb's commands: the one road of every command, and what each handler does.

#include "shell/frmweb.h"

#include "dialogs/form1.h"
#include "dialogs/sethomepageform.h"
#include "service/formpost.h"
#include "settings/textfilestore.h"
#include "shell/window/addressbox.h"
#include "shell/window/browserhabits.h"
#include "shell/window/heldkeys.h"
#include "shell/window/tabstrip.h"
#include "ui/failuremessage.h"

#include <QDir>
#include <QMessageBox>
#include <QUrl>

namespace {

// The commands that send the auction pane somewhere when run on it.
bool navigates(CommandHandler handler)
{
    switch (handler) {
    case CommandHandler::mnuBack_Click:
    case CommandHandler::mnuForward_Click:
    case CommandHandler::mnuRefresh_Click:
    case CommandHandler::mnuEbay_Click:
    case CommandHandler::goAuctionSiteHome:
        return true;
    default:
        return false;
    }
}

} // namespace

void frmWeb::mnuExit_Click()
{
    close();
    m_passwordForm.close();
}

// ------------------------------------------------------------------- commands

void frmWeb::openHandedOverAddress(const QUrl &address)
{
    if (Web->Navigate(QString::fromLatin1(address.toEncoded())))
        Urlbox->putBackPageAddress(Web->LocationURL());
    selectTab(2);
}

void frmWeb::report(const Status &status)
{
    if (!status)
        showFailure(this, status.failure().message());
}

void frmWeb::runCommand(const Command &command)
{
    // A key held down sends or opens nothing more than its first press did.
    if (!repeatsWhileHeld(command) && m_heldKeys->pressRepeats())
        return;
    // False when the command ends here: an unguarded one at its first failure.
    auto step = [&](BrowserPane *pane) {
        const Status done = runHandler(command.handler, pane);
        // The user gave up what they were typing for where the command goes.
        if (done && pane == Web && navigates(command.handler))
            Urlbox->putBackPageAddress(Web->LocationURL());
        if (done || command.errors == ErrorMode::ResumeNext)
            return true;
        report(done);
        return false;
    };
    const CommandPane pane = paneOf(command);
    if (pane == CommandPane::SelectedTab) {
        // Two tests in turn, each on the tab selected at that moment.
        if (TabStrip1->SelectedItem() == 1 && !step(Web2))
            return;
        if (TabStrip1->SelectedItem() == 2 && !step(Web))
            return;
    } else if (!step(pane == CommandPane::Service ? Web2 : pane == CommandPane::Auction ? Web : nullptr)) {
        return;
    }
    if (command.tabAfterwards)
        selectTab(command.tabAfterwards);
}

Status frmWeb::runHandler(CommandHandler handler, BrowserPane *pane)
{
    // The table gives a pane to every handler that works on one.
    switch (handler) {
    case CommandHandler::mnuPrint_Click:
        return mnuPrint_Click(*pane);
    case CommandHandler::mnuExit_Click:
        mnuExit_Click();
        return {};
    case CommandHandler::mnuBack_Click:
        return mnuBack_Click(*pane);
    case CommandHandler::mnuForward_Click:
        return mnuForward_Click(*pane);
    case CommandHandler::mnuStop_Click:
        return mnuStop_Click(*pane);
    case CommandHandler::mnuRefresh_Click:
        return mnuRefresh_Click(*pane);
    case CommandHandler::mnuEbay_Click:
        return mnuEbay_Click(*pane);
    case CommandHandler::mnuTarnwick_Click:
        return mnuTarnwick_Click(*pane);
    case CommandHandler::mnuSnipe_Click:
        return mnuSnipe_Click();
    case CommandHandler::mnuSetHomepage_Click:
        mnuSetHomepage_Click();
        return {};
    case CommandHandler::mnuTarnwickPassword_Click:
        mnuTarnwickPassword_Click();
        return {};
    case CommandHandler::mnuContents_Click:
        return mnuContents_Click();
    case CommandHandler::mnuTarnwickHomepage_Click:
        return mnuTarnwickHomepage_Click(*pane);
    case CommandHandler::goAuctionSiteHome:
        return goAuctionSiteHome(*pane);
    case CommandHandler::nextTab:
        selectNeighbourTab(1);
        return {};
    case CommandHandler::previousTab:
        selectNeighbourTab(-1);
        return {};
    case CommandHandler::openFind:
        m_habits->openFind(*pane);
        return {};
    case CommandHandler::findNext:
        m_habits->findAgain(*pane, false);
        return {};
    case CommandHandler::findPrevious:
        m_habits->findAgain(*pane, true);
        return {};
    case CommandHandler::zoomIn:
        m_habits->zoom(*pane, 1);
        return {};
    case CommandHandler::zoomOut:
        m_habits->zoom(*pane, -1);
        return {};
    case CommandHandler::zoomReset:
        m_habits->zoom(*pane, 0);
        return {};
    case CommandHandler::focusAddress:
        m_habits->focusAddress();
        return {};
    case CommandHandler::switchAddressAndPage:
        m_habits->switchAddressAndPage();
        return {};
    }
    return {};
}

Status frmWeb::mnuPrint_Click(BrowserPane &pane)
{
    return pane.ExecWBPrint();
}

Status frmWeb::mnuBack_Click(BrowserPane &pane)
{
    return pane.GoBack();
}

Status frmWeb::mnuForward_Click(BrowserPane &pane)
{
    return pane.GoForward();
}

Status frmWeb::mnuStop_Click(BrowserPane &pane)
{
    return pane.Stop();
}

Status frmWeb::mnuRefresh_Click(BrowserPane &pane)
{
    return pane.Refresh();
}

Status frmWeb::mnuEbay_Click(BrowserPane &pane)
{
    pane.setSilent(true);
    return goAuctionSiteHome(pane);
}

Status frmWeb::goAuctionSiteHome(BrowserPane &pane)
{
    // The auction site's own home, never the page stored with Set Homepage.
    return pane.Navigate(m_context.values.auctionSiteHome);
}

Status frmWeb::mnuTarnwick_Click(BrowserPane &pane)
{
    return pane.Navigate(m_context.values.serviceRoot);
}

Status frmWeb::mnuTarnwickHomepage_Click(BrowserPane &pane)
{
    return pane.Navigate(m_context.values.serviceRoot + QStringLiteral("/faq.cfm"));
}

Status frmWeb::mnuSnipe_Click()
{
    return snipeAddress(Urlbox->currentText());
}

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
    return settingsFilePath(m_context.helpFolder, QStringLiteral("help.html"));
}

Status frmWeb::mnuContents_Click()
{
    // Once the desktop's opener has it, the opener tells the user what goes
    // wrong. With none to ask, the user learns where the help is from us, by
    // whichever route they asked: a button passes over a failed step.
    const QString path = helpDocumentPath();
    if (!m_openDocument(path)) {
        QMessageBox *box = showFailure(this, tr("Could not open the help: no web browser was found to show it. "
                                                "The help is the file %1; open it in a web browser.")
                                                 .arg(QDir::toNativeSeparators(path)));
        box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
    return {};
}

void frmWeb::Toolbar1_ButtonClick(const QString &key)
{
    if (const Command *command = toolbarCommand(ToolbarId::Toolbar1, key))
        runCommand(*command);
}

void frmWeb::Toolbar2_ButtonClick(const QString &key)
{
    if (const Command *command = toolbarCommand(ToolbarId::Toolbar2, key))
        runCommand(*command);
}
