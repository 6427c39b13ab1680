#pragma once

#include "core/result.h"
#include "settings/fixedvalues.h"
#include "shell/commandtable.h"
#include "shell/pane/browserpane.h"

#include <QMainWindow>

#include <functional>

class AddressBox;
class BrowserHabits;
class HeldKeys;
class Form1;
class QLabel;
class QToolBar;
class QUrl;
class StatusPanels;
class TabStrip;
class setHomepageForm;

// What the main window needs to know of its surroundings.
struct ShellContext
{
    QString programFolder; // where the settings files live
    FixedValues values;
    QString helpFolder; // where help.html lives: beside the program, also when the settings are not
};

// The main window: the service pane (tab 1) and the auction pane (tab 2),
// their toolbars, the address box, the menus and the status bar. It wires
// these together; the rules themselves live in small functions elsewhere.
class frmWeb : public QMainWindow
{
    Q_OBJECT

public:
    // Runs the start-up sequence before returning; show the window afterwards.
    frmWeb(const ShellContext &context, const PaneFactory &panes, Form1 &passwordForm,
           setHomepageForm &homepageForm, QWidget *parent = nullptr);
    ~frmWeb() override;

    // Opens a local document with the desktop's opener; false when there is
    // none to ask (no web browser, no xdg-open). Tests replace it.
    using DocumentOpener = std::function<bool(const QString &path)>;
    void setDocumentOpener(DocumentOpener opener);

    BrowserPane *web() const { return Web; }
    BrowserPane *web2() const { return Web2; }
    AddressBox *urlbox() const { return Urlbox; }
    TabStrip *tabStrip() const { return TabStrip1; }
    StatusPanels *statusPanels() const { return StatusBar1; }
    QToolBar *toolbar(ToolbarId id) const;
    QLabel *addressLabel() const { return Label1; }

    // Selects a tab as a click would, also when it is already selected.
    void selectTab(int index);
    // An address handed to the program (its command line, a later start):
    // opened in the auction pane, which is then shown.
    void openHandedOverAddress(const QUrl &address);

    // The sizes for a window of this outer size, in twips.
    void applyLayout(float outerWidth, float outerHeight);
    // Signs in on the service pane with the stored credentials, as at start.
    void loadPasswordInit();
    // File > Exit; also how the program ends when the session asks it to.
    void mnuExit_Click();

protected:
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Handlers, run by the window's own controls. A command's row in the
    // table gives the pane a handler works on; a handler that returns a
    // Status stops at its first failed step and leaves it to the row's error
    // mode.
    void Form_Load();
    void Form_Resize();
    void TabStrip1_Click();
    Status mnuPrint_Click(BrowserPane &pane);
    Status mnuBack_Click(BrowserPane &pane);
    Status mnuForward_Click(BrowserPane &pane);
    Status mnuStop_Click(BrowserPane &pane);
    Status mnuRefresh_Click(BrowserPane &pane);
    Status mnuEbay_Click(BrowserPane &pane);
    Status mnuTarnwick_Click(BrowserPane &pane);
    Status mnuSnipe_Click();
    void mnuSetHomepage_Click();
    void mnuTarnwickPassword_Click();
    Status mnuContents_Click();
    Status mnuTarnwickHomepage_Click(BrowserPane &pane);
    Status goAuctionSiteHome(BrowserPane &pane);
    void Toolbar1_ButtonClick(const QString &key);
    void Toolbar2_ButtonClick(const QString &key);
    void Urlbox_KeyPress(int keyAscii);
    void Urlbox_Change();
    void Web_StatusTextChange(const QString &text);
    void Web_DownloadBegin();
    void Web_DownloadComplete();
    void Web_NavigateComplete2();
    void Web_DocumentComplete();
    void Web_FileDownload();
    void Web_FileDownloadComplete(const QString &filePath, const QString &failure);
    // "Snipe this link" in the auction pane's context menu: the link goes
    // to the service as the snipe command sends the address box's text.
    void Web_SnipeLink(const QString &address);

    void showFirstStartGuide();
    void nameForScreenReaders();
    // The controls that Tab goes round, in order, on the tab shown.
    QList<QWidget *> keyboardRound() const;
    // The keys go to the page of the selected tab.
    void focusSelectedPane();
    void createMenus();
    void createWindowKeys();
    void selectNeighbourTab(int step);
    QToolBar *createToolbar(ToolbarId id, QWidget *parent);
    // Every route to a command ends here.
    void runCommand(const Command &command);
    Status runHandler(CommandHandler handler, BrowserPane *pane);
    void connectAuctionPane();
    Status snipeAddress(const QString &address);
    void report(const Status &status);
    QString helpDocumentPath() const;

    const ShellContext m_context;
    Form1 &m_passwordForm;
    setHomepageForm &m_homepageForm;
    DocumentOpener m_openDocument;
    BrowserHabits *m_habits = nullptr;
    HeldKeys *m_heldKeys = nullptr;

    // Controls, by their designer names.
    QToolBar *Toolbar1 = nullptr;
    QToolBar *Toolbar2 = nullptr;
    TabStrip *TabStrip1 = nullptr;
    QWidget *picboxAddress = nullptr;
    QLabel *Label1 = nullptr;
    AddressBox *Urlbox = nullptr;
    BrowserPane *Web = nullptr;
    BrowserPane *Web2 = nullptr;
    StatusPanels *StatusBar1 = nullptr;
};
