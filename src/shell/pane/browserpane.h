#pragma once

#include "core/result.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QWidget;

// One embedded browser: the operations and events the program uses. The real
// pane wraps Qt WebEngine; tests put a recording fake in its place.
class BrowserPane : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The widget to place, size, show and hide.
    virtual QWidget *widget() const = 0;

    // Loads the address; surrounding white space is ignored and an empty
    // address is refused.
    virtual Status Navigate(const QString &address) = 0;
    // Posts the body with the given header lines ("Name: value" CR LF ...).
    virtual Status Navigate2(const QString &address, const QByteArray &postData, const QString &headers) = 0;
    virtual Status GoBack() = 0;
    virtual Status GoForward() = 0;
    virtual Status Stop() = 0;
    virtual Status Refresh() = 0;
    // The print dialog for the current page, then the printing.
    virtual Status ExecWBPrint() = 0;

    // No dialogs of the page's own (JavaScript alert, confirm, prompt).
    virtual void setSilent(bool silent) = 0;
    virtual bool silent() const = 0;

    virtual QString LocationName() const = 0; // the current page's title
    virtual QString LocationURL() const = 0;  // its address, fully encoded

    // The page's zoom, 1.0 for 100 %; the pane keeps it from page to page.
    virtual qreal zoomFactor() const = 0;
    virtual void setZoomFactor(qreal factor) = 0;

    // Highlights the text's matches in the page and moves to the next (or the
    // previous) one; FindTextFinished follows. An empty text clears the
    // highlight.
    virtual void FindText(const QString &text, bool backward) = 0;

    // Whether the page's context menu offers "Snipe this link" on http and
    // https links; choosing it raises SnipeLink.
    virtual void setLinkSniping(bool on) = 0;

Q_SIGNALS:
    void StatusTextChange(const QString &text);
    void DownloadBegin();
    void DownloadComplete();
    void NavigateComplete2();
    void DocumentComplete();
    void FileDownload();
    // A file download has ended: the file it was saved to, or was to be, and
    // why it failed (empty when it was saved whole).
    void FileDownloadComplete(const QString &filePath, const QString &failure);
    // activeMatch is 1-based, 0 when there is none.
    void FindTextFinished(int activeMatch, int numberOfMatches);
    // The link's address, fully encoded.
    void SnipeLink(const QString &address);
};

enum class PaneRole {
    Service, // Web2, the sniping service's site
    Auction, // Web, the auction site
};

// Makes the pane of a role as a child of the given widget.
using PaneFactory = std::function<BrowserPane *(PaneRole role, QWidget *parent)>;
