#pragma once

#include <functional>

class QMenu;
class QString;
class QUrl;
class QWebEngineView;

// Whether "Snipe this link" is offered for a link: http and https only.
bool isSnipeableLink(const QUrl &link);

// The engine's own context menu for the view's latest request, without the
// entries that would need another tab or window ("Open link in new tab",
// "Open link in new window", "View page source"). With a snipe function,
// "Snipe this link" comes first when the request is on a link that may be
// sniped. The menu deletes itself once closed.
QMenu *createPageMenu(QWebEngineView *view, const std::function<void(const QString &address)> &snipe);
