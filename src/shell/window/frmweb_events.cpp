// frmWeb's handlers of what the address box and the auction pane report.

#include "shell/frmweb.h"

#include "shell/window/addressbox.h"
#include "shell/window/statuspanels.h"

#include <QDir>
#include <QFileInfo>

namespace {

// A long file name shows its start and its end, the extension with it, so
// that the rest of the message stays in view.
QString shownFileName(const QString &name)
{
    constexpr qsizetype kHead = 28;
    constexpr qsizetype kTail = 12;
    if (name.size() <= kHead + 1 + kTail)
        return name;
    QString head = name.left(kHead);
    QString tail = name.right(kTail);
    if (head.back().isHighSurrogate())
        head.chop(1);
    if (tail.front().isLowSurrogate())
        tail.remove(0, 1);
    return head + QChar(0x2026) + tail;
}

} // namespace

// ---------------------------------------------------------------- address box

void frmWeb::Urlbox_KeyPress(int keyAscii)
{
    if (keyAscii != 13)
        return;
    Web->setSilent(true);
    const QString address = Urlbox->currentText();
    if (Status opened = Web->Navigate(address); !opened) {
        report(opened);
        return;
    }
    Urlbox->openingTyped();
    Urlbox->appendToList(address);
    // As in browsers: the page takes the keys, so PageDown scrolls it.
    Web->widget()->setFocus(Qt::OtherFocusReason);
}

void frmWeb::Urlbox_Change()
{
    // Completion is the box's own; a change of text opens nothing.
}

// ---------------------------------------------------------------- pane events

void frmWeb::Web_StatusTextChange(const QString &text)
{
    StatusBar1->setPanelText(1, text);
}

void frmWeb::Web_DownloadBegin()
{
    StatusBar1->setPanelText(1, tr("Opening Page....."));
    Urlbox->paneStartedLoading();
}

void frmWeb::Web_DownloadComplete()
{
    StatusBar1->setPanelText(1, tr("Download Finished..."));
}

void frmWeb::Web_NavigateComplete2()
{
    setWindowTitle(Web->LocationName());
    StatusBar1->setPanelText(1, Web->LocationURL());
    // Never over what the user is typing: that would be lost input.
    Urlbox->followPage(Web->LocationURL());
}

void frmWeb::Web_DocumentComplete()
{
    setWindowTitle(Web->LocationName());
    StatusBar1->setPanelText(1, tr("Document Finished."));
    // The list records addresses that arrived, never half-typed text.
    Urlbox->appendToList(Urlbox->isUsers() ? Web->LocationURL() : Urlbox->currentText());
}

void frmWeb::Web_FileDownload()
{
    StatusBar1->setPanelText(1, tr("Beginning Download....."));
}

void frmWeb::Web_FileDownloadComplete(const QString &filePath, const QString &failure)
{
    // The user learns where the file went; nothing opens it.
    const QFileInfo file(filePath);
    const QString name = shownFileName(file.fileName());
    StatusBar1->setPanelText(1, failure.isEmpty() ? tr("Saved %1 in %2").arg(name, file.dir().dirName())
                                                  : tr("Could not save %1: %2").arg(name, failure));
}

void frmWeb::Web_SnipeLink(const QString &address)
{
    report(snipeAddress(address));
}
