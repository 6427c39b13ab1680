#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QWebEngineDownloadRequest;
class QWebEnginePage;

// Saves what a page downloads in the user's download folder and tells when
// each download begins and how it ends. A download never replaces a file,
// never writes through a link in the folder, and is never opened.
//
// The name is the engine's suggestion made safe: no folder part, no leading
// dots, control characters replaced, shortened to the file system's limit
// in bytes with its extension kept, and "name (1).ext", "name (2).ext", ...
// when something of that name is in the folder or being downloaded.
class PageDownloads final : public QObject
{
    Q_OBJECT

public:
    // Takes the downloads that the page asks its profile for.
    PageDownloads(QWebEnginePage *page, QObject *parent);
    ~PageDownloads() override;

Q_SIGNALS:
    void started();
    // Where the download was to be saved, and why it failed; empty when the
    // file was saved whole.
    void ended(const QString &filePath, const QString &failure);

private:
    void onRequested(QWebEngineDownloadRequest *download);
    void onStateChanged(QWebEngineDownloadRequest *download);
    void release(quint32 id);

    QPointer<QWebEnginePage> m_page;
    struct Ongoing
    {
        QUrl url;
        QString file;
    };
    // Each download under way, by the engine's id: a download that the
    // engine starts again after a broken transfer keeps its file.
    QHash<quint32, Ongoing> m_downloads;
};
