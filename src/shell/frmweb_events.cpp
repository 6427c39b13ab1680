// frmWeb's handlers of what the address box and the auction pane report.

#include "shell/frmweb.h"

#include "shell/addressbox.h"
#include "shell/statuspanels.h"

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
}

void frmWeb::Web_DownloadComplete()
{
    StatusBar1->setPanelText(1, tr("Download Finished..."));
}

void frmWeb::Web_NavigateComplete2()
{
    setWindowTitle(Web->LocationName());
    StatusBar1->setPanelText(1, Web->LocationURL());
    Urlbox->setEditText(Web->LocationURL());
}

void frmWeb::Web_DocumentComplete()
{
    setWindowTitle(Web->LocationName());
    StatusBar1->setPanelText(1, tr("Document Finished."));
    Urlbox->appendToList(Urlbox->currentText());
}

void frmWeb::Web_FileDownload()
{
    StatusBar1->setPanelText(1, tr("Beginning Download....."));
}

void frmWeb::Web_SnipeLink(const QString &address)
{
    report(snipeAddress(address));
}
