/*
 * Builds a page's standard context menu and, when the right-clicked link is an absolute http or
 * https address with a host, puts a Snipe this link entry at the top that hands the encoded
 * address to the caller's callback.
 */
#include "shell/linkmenu.h"

#include <QCoreApplication>
#include <QMenu>
#include <QUrl>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineView>

bool isSnipeableLink(const QUrl &link)
{
    const QString scheme = link.scheme();
    return link.isValid() && !link.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QMenu *createLinkSnipingMenu(QWebEngineView *view, const std::function<void(const QString &address)> &snipe)
{
    QMenu *menu = view->createStandardContextMenu();
    // The menu deletes itself once closed, so the caller need not free it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QWebEngineContextMenuRequest *request = view->lastContextMenuRequest();
    if (request && isSnipeableLink(request->linkUrl())) {
        // Taken now: the engine reuses the request for the next menu.
        const QString address = QString::fromLatin1(request->linkUrl().toEncoded());
        auto *action = new QAction(QCoreApplication::translate("LinkMenu", "Snipe this link"), menu);
        action->setObjectName(QStringLiteral("snipeLink"));
        // The connection has the view as its context, so it ends if the view is destroyed first.
        QObject::connect(action, &QAction::triggered, view, [snipe, address] { snipe(address); });
        // value(0) gives null for an empty menu; insertAction then appends, and no separator is
        // added.
        QAction *first = menu->actions().value(0);
        menu->insertAction(first, action);
        if (first)
            menu->insertSeparator(first);
    }
    return menu;
}
