#include "shell/pane/downloads.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>
#include <QStandardPaths>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <unistd.h>

namespace {

// The engine writes a download into this name with ".download" added, and
// renames it once it is whole.
const QString kPartSuffix = QStringLiteral(".download");

// Files that downloads under way write, in every pane: the engine makes a
// download's file a moment after it is given the name, so the folder alone
// may not show a download that has just begun.
QSet<QString> &filesInUse()
{
    static QSet<QString> files;
    return files;
}

qsizetype bytesOf(const QString &name)
{
    return QFile::encodeName(name).size();
}

// 2 where a character outside the Basic Multilingual Plane starts, else 1.
qsizetype lengthAt(const QString &text, qsizetype i)
{
    return text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
}

// The longest name, in bytes, that a download can have in the folder: its
// file system's limit, less what the engine adds while writing.
qsizetype nameLimit(const QString &folder)
{
    const long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return (limit > 0 ? qsizetype(limit) : 255) - bytesOf(kPartSuffix);
}

// The suggested name without what makes it unsafe or hidden.
QString cleanName(const QString &suggested)
{
    const QString last = suggested.mid(suggested.lastIndexOf(QLatin1Char('/')) + 1);
    QString name;
    for (qsizetype i = 0; i < last.size(); i += lengthAt(last, i)) {
        const QString character = last.mid(i, lengthAt(last, i));
        // Control and format characters (a line break, a bidirectional
        // override that turns "txt.exe" round) have no place in a file name.
        switch (QChar::category(character.toUcs4().value(0))) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            name += QLatin1Char('_');
            break;
        default:
            name += character;
            break;
        }
    }
    name = name.trimmed();
    while (name.startsWith(QLatin1Char('.')))
        name = name.mid(1).trimmed();
    return name.isEmpty() ? QStringLiteral("download") : name;
}

// The extension to keep when the name is shortened or numbered: one the
// system knows ("tar.gz" whole), else the last one, unless it is too long to
// be one.
QString extensionOf(const QString &name, qsizetype limit)
{
    QString suffix = QMimeDatabase().suffixForFileName(name);
    if (suffix.isEmpty())
        suffix = QFileInfo(name).suffix();
    if (suffix.isEmpty() || suffix.size() + 1 >= name.size() || bytesOf(suffix) + 1 > limit / 4)
        return {};
    return QLatin1Char('.') + suffix;
}

// The longest start of text that takes at most the given bytes, cut between
// characters.
QString fitted(const QString &text, qsizetype bytes)
{
    QString result;
    qsizetype used = 0;
    for (qsizetype i = 0; i < text.size(); i += lengthAt(text, i)) {
        const QString character = text.mid(i, lengthAt(text, i));
        used += bytesOf(character);
        if (used > bytes)
            break;
        result += character;
    }
    return result;
}

bool isTaken(const QString &path)
{
    if (filesInUse().contains(path))
        return true;
    // A link counts even when it leads nowhere: the engine would write
    // through it.
    for (const QFileInfo &info : {QFileInfo(path), QFileInfo(path + kPartSuffix)}) {
        if (info.exists() || info.isSymLink())
            return true;
    }
    return false;
}

// A name in the folder that nothing has yet.
QString freeName(const QString &folder, const QString &suggested)
{
    const QString name = cleanName(suggested);
    const qsizetype limit = nameLimit(folder);
    const QDir dir(folder);
    if (bytesOf(name) <= limit && !isTaken(dir.filePath(name)))
        return name;
    const QString extension = extensionOf(name, limit);
    const QString base = name.chopped(extension.size());
    for (int n = 0;; ++n) {
        const QString number = n == 0 ? QString() : QStringLiteral(" (%1)").arg(n);
        const QString candidate = fitted(base, limit - bytesOf(number + extension)) + number + extension;
        if (!isTaken(dir.filePath(candidate)))
            return candidate;
    }
}

QString downloadFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

// Why the folder cannot take downloads; empty when it can.
QString folderFailure(const QString &folder)
{
    if (QDir().mkpath(folder))
        return {};
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir())
        return PageDownloads::tr("%1 is not a folder").arg(QDir::toNativeSeparators(folder));
    return PageDownloads::tr("the folder %1 could not be made").arg(QDir::toNativeSeparators(folder));
}

// Why the engine gave up, as the end of a sentence.
QString interruption(const QWebEngineDownloadRequest *download)
{
    // The engine's own text, where Qt knows the reason: Qt 6.4 has no text
    // for some that the engine gives, a transfer cut short among them.
    switch (download->interruptReason()) {
    case QWebEngineDownloadRequest::FileFailed:
    case QWebEngineDownloadRequest::FileAccessDenied:
    case QWebEngineDownloadRequest::FileNoSpace:
    case QWebEngineDownloadRequest::FileNameTooLong:
    case QWebEngineDownloadRequest::FileTooLarge:
    case QWebEngineDownloadRequest::FileVirusInfected:
    case QWebEngineDownloadRequest::FileTransientError:
    case QWebEngineDownloadRequest::FileBlocked:
    case QWebEngineDownloadRequest::FileSecurityCheckFailed:
    case QWebEngineDownloadRequest::FileTooShort:
    case QWebEngineDownloadRequest::FileHashMismatch:
    case QWebEngineDownloadRequest::NetworkFailed:
    case QWebEngineDownloadRequest::NetworkTimeout:
    case QWebEngineDownloadRequest::NetworkDisconnected:
    case QWebEngineDownloadRequest::NetworkServerDown:
    case QWebEngineDownloadRequest::NetworkInvalidRequest:
    case QWebEngineDownloadRequest::ServerFailed:
    case QWebEngineDownloadRequest::ServerBadContent:
    case QWebEngineDownloadRequest::ServerUnauthorized:
    case QWebEngineDownloadRequest::ServerCertProblem:
    case QWebEngineDownloadRequest::ServerForbidden:
    case QWebEngineDownloadRequest::ServerUnreachable:
    case QWebEngineDownloadRequest::UserCanceled: {
        QString reason = download->interruptReasonString();
        if (reason.size() > 1 && reason.at(1).isLower())
            reason[0] = reason.at(0).toLower();
        return reason;
    }
    case QWebEngineDownloadRequest::NoReason:
        break;
    }
    return PageDownloads::tr("the transfer broke off");
}

} // namespace

PageDownloads::PageDownloads(QWebEnginePage *page, QObject *parent) : QObject(parent), m_page(page)
{
    connect(page->profile(), &QWebEngineProfile::downloadRequested, this, &PageDownloads::onRequested);
}

PageDownloads::~PageDownloads()
{
    for (const Ongoing &download : std::as_const(m_downloads))
        filesInUse().remove(download.file);
}

void PageDownloads::onRequested(QWebEngineDownloadRequest *download)
{
    if (!m_page || download->page() != m_page || download->state() != QWebEngineDownloadRequest::DownloadRequested)
        return;

    // The engine asks again, with a new request, when it retries a transfer
    // that broke off: the download goes on into the file it had.
    QString file;
    if (auto known = m_downloads.constFind(download->id());
        known != m_downloads.constEnd() && known->url == download->url()) {
        file = known->file;
    } else {
        Q_EMIT started();
        const QString folder = downloadFolder();
        const QString suggested = download->suggestedFileName().isEmpty() ? download->downloadFileName()
                                                                          : download->suggestedFileName();
        if (const QString failure = folderFailure(folder); !failure.isEmpty()) {
            download->cancel();
            Q_EMIT ended(QDir(folder).filePath(cleanName(suggested)), failure);
            return;
        }
        file = QDir(folder).filePath(freeName(folder, suggested));
        m_downloads.insert(download->id(), Ongoing{download->url(), file});
        filesInUse().insert(file);
    }
    const QFileInfo info(file);
    download->setDownloadDirectory(info.path());
    download->setDownloadFileName(info.fileName());
    connect(download, &QWebEngineDownloadRequest::stateChanged, this, [this, download] { onStateChanged(download); });
    download->accept();
}

void PageDownloads::onStateChanged(QWebEngineDownloadRequest *download)
{
    QString failure;
    switch (download->state()) {
    case QWebEngineDownloadRequest::DownloadRequested:
    case QWebEngineDownloadRequest::DownloadInProgress:
        return;
    case QWebEngineDownloadRequest::DownloadCompleted:
        break;
    case QWebEngineDownloadRequest::DownloadCancelled:
        failure = tr("the download was cancelled");
        break;
    case QWebEngineDownloadRequest::DownloadInterrupted:
        failure = interruption(download);
        break;
    }
    const QString file = m_downloads.value(download->id()).file;
    release(download->id());
    Q_EMIT ended(file.isEmpty() ? QDir(download->downloadDirectory()).filePath(download->downloadFileName()) : file,
                 failure);
}

void PageDownloads::release(quint32 id)
{
    filesInUse().remove(m_downloads.take(id).file);
}
