// frmWeb's start-up sequence: the panes' first addresses and the sign-in.

#include "shell/frmweb.h"

#include "dialogs/form1.h"
#include "service/formpost.h"
#include "settings/credentials.h"
#include "settings/textfilestore.h"
#include "shell/window/addressbox.h"
#include "shell/window/firststartguide.h"
#include "shell/window/startuptrace.h"
#include "shell/window/statuspanels.h"
#include "shell/window/tabstrip.h"
#include "ui/labels.h"
#include "ui/twips.h"

#include <QAction>
#include <QToolBar>

// ------------------------------------------------------------------- start-up

void frmWeb::Form_Load()
{
    TabStrip1->lower();
    Toolbar1->move(0, 0);
    Toolbar2->move(0, 0);
    Web->widget()->move(0, twipsToPixels(1400));
    Web2->widget()->move(0, twipsToPixels(1400));
    Urlbox->move(twipsToPixels(840), twipsToPixels(1080));
    Web->setSilent(true);

    // From here on a failed step is skipped. A hand-made start address
    // serves one start: the default goes back into the file at once.
    const QString &folder = m_context.programFolder;
    const QString serviceStartPath = settingsFilePath(folder, QLatin1String(settingsfiles::kServiceStart));
    const QString serviceStart = ReadTextFileContents(serviceStartPath).valueOr(QString());
    const bool serviceOpened = bool(Web2->Navigate(serviceStart));
    startupMark("service pane asked for its start page");
    (void)WriteTextFileContents(m_context.values.defaultServiceAddress(), serviceStartPath, false);

    const QString auctionStart =
        ReadTextFileContents(settingsFilePath(folder, QLatin1String(settingsfiles::kAuctionStart))).valueOr(QString());
    (void)Web->Navigate(auctionStart);
    startupMark("auction pane asked for its start page");

    StatusBar1->setPanelText(1, tr("Ready."));
    StatusBar1->setPanelText(2, tr("Online."));
    selectTab(1);

    if (File_Exists(settingsFilePath(folder, QLatin1String(settingsfiles::kCredentials))))
        loadPasswordInit();
    else if (!serviceOpened)
        showFirstStartGuide();
    startupMark("start-up steps done (sign-in sent when stored)");
}

void frmWeb::showFirstStartGuide()
{
    // The menu items by the captions the menus show.
    auto item = [this](const char *actionName) {
        for (const Command &command : commands()) {
            if (command.name && qstrcmp(command.name, actionName) == 0) {
                for (const CommandMenu &menu : commandMenus()) {
                    if (menu.place == command.place)
                        return withoutMnemonic(tr(menu.caption)) + QStringLiteral(" \u203a ")
                            + withoutMnemonic(tr(command.caption));
                }
            }
        }
        return QString();
    };
    const QList<FirstStartGuide::Step> steps{
        {item("mnuTarnwickPassword"),
         tr("your Tarnwick user name and password. From the next start on, the program signs you in as it starts."),
         QStringLiteral("mnuTarnwickPassword")},
        {item("mnuSetHomepage"),
         tr("the page the Auction Browser opens at start, your national eBay site say."),
         QStringLiteral("mnuSetHomepage")},
    };
    auto *guide = new FirstStartGuide(Web2->widget(), tr("To set up Tarnwick Auction Sniper"), steps,
                                      tr("%1 opens the service's site right now, to sign in by hand.")
                                          .arg(item("mnuTarnwick")));
    connect(guide, &FirstStartGuide::stepChosen, this, [this](const QString &actionName) {
        if (auto *action = findChild<QAction *>(actionName))
            action->trigger();
    });
    // Gone once the pane has a page to show, by whatever command it came.
    connect(Web2, &BrowserPane::DownloadBegin, guide, &FirstStartGuide::dismiss);
    connect(Web2, &BrowserPane::NavigateComplete2, guide, &FirstStartGuide::dismiss);
}

void frmWeb::loadPasswordInit()
{
    // Every step goes on after a failure: an unreadable or damaged record
    // signs in with empty fields, as the service then tells the user.
    const Credentials credentials =
        readCredentials(settingsFilePath(m_context.programFolder, QLatin1String(settingsfiles::kCredentials)),
                        m_passwordForm.cipher(), m_context.values.credentialKey)
            .valueOr({});
    const auto post = signInPost(m_context.values.serviceRoot, credentials);
    if (post)
        (void)Web2->Navigate2(post.value().target, post.value().body, post.value().headers);
    selectTab(1);
    focusSelectedPane();
}
