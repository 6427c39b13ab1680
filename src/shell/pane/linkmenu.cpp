#include "shell/pane/linkmenu.h"

#include <QCoreApplication>
#include <QMenu>
#include <QUrl>
#include <QWebEngineContextMenuRequest>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

// Separators at either end or next to each other, left by entries taken out.
void tidySeparators(QMenu *menu)
{
    QAction *previous = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator() && (!previous || previous->isSeparator()))
            menu->removeAction(action);
        else
            previous = action;
    }
    if (previous && previous->isSeparator())
        menu->removeAction(previous);
}

} // namespace

bool isSnipeableLink(const QUrl &link)
{
    const QString scheme = link.scheme();
    return link.isValid() && !link.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QMenu *createPageMenu(QWebEngineView *view, const std::function<void(const QString &address)> &snipe)
{
    QMenu *menu = view->createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // A pane is one page: what these would open elsewhere would take the
    // place of the page the user is on.
    for (QWebEnginePage::WebAction elsewhere :
         {QWebEnginePage::OpenLinkInNewTab, QWebEnginePage::OpenLinkInNewWindow,
          QWebEnginePage::OpenLinkInNewBackgroundTab, QWebEnginePage::ViewSource})
        menu->removeAction(view->pageAction(elsewhere));
    tidySeparators(menu);

    const QWebEngineContextMenuRequest *request = view->lastContextMenuRequest();
    if (snipe && request && isSnipeableLink(request->linkUrl())) {
        // Taken now: the engine reuses the request for the next menu.
        const QString address = QString::fromLatin1(request->linkUrl().toEncoded());
        auto *action = new QAction(QCoreApplication::translate("LinkMenu", "Snipe this link"), menu);
        action->setObjectName(QStringLiteral("snipeLink"));
        QObject::connect(action, &QAction::triggered, view, [snipe, address] { snipe(address); });
        QAction *first = menu->actions().value(0);
        menu->insertAction(first, action);
        if (first)
            menu->insertSeparator(first);
    }
    return menu;
}
