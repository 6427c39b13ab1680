// The main window on real Qt WebEngine panes against a server of our own on
// 127.0.0.1: what actually goes over the wire, and what comes back to the
// window.

#include "dialogs/form1.h"
#include "dialogs/sethomepageform.h"
#include "service/formpost.h"
#include "settings/credentials.h"
#include "settings/textfilestore.h"
#include "shell/frmweb.h"
#include "shell/pane/browserprofile.h"
#include "shell/pane/webenginepane.h"
#include "shell/window/addressbox.h"
#include "shell/window/statuspanels.h"
#include "shell/window/tabstrip.h"
#include "support/enginewindow.h"
#include "support/files.h"
#include "support/httpserver.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLabel>
#include <QLockFile>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include "support/secret.h"
#include "support/testvalues.h"
#include "support/warnings.h"

#include <QtTest>

#include <csignal>

namespace {

// Twenty seconds, in milliseconds: the longest any wait below gives the engine, its renderer or
// the local server before a check fails.
constexpr int kTimeout = 20000;

// Counts the times a widget is shown, however briefly.
class ShowCounter final : public QObject
{
public:
    // Only the widgets passed in here are watched, and each is filtered through this one object,
    // so a widget made later is never counted and a widget shown twice counts twice.
    explicit ShowCounter(const QList<QWidget *> &widgets)
    {
        for (QWidget *widget : widgets)
            widget->installEventFilter(this);
    }

    // The number of QEvent::Show events seen across all watched widgets; zero means none was shown
    // at any moment, not only that none is visible now.
    int count = 0;

protected:
    // Counts without taking the event: it is passed on to the base implementation, so the widget
    // still gets its Show.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

// A page that tells the server of every key it is given, by a request to
// /key?k=<key>. It shows some text: the engine gives no keys to a page that
// has drawn nothing yet.
QByteArray keysReportingPage(const QByteArray &title, const QByteArray &body = QByteArray("<p>keys</p>"))
{
    // The listener is on the document, so it sees keys wherever the focus is in the page; the key
    // name is URI-encoded, so pressing "x" fetches /key?k=x and typeIntoPage can compare the whole
    // target.
    return HttpServer::page(title, body + "<script>document.addEventListener('keydown', function (e) {"
                                          " fetch('/key?k=' + encodeURIComponent(e.key)); });</script>");
}

} // namespace

// One browser profile serves the whole run, made in initTestCase and dropped in cleanupTestCase,
// while init gives each test function a fresh settings folder and local server and cleanup drops
// its window and server; m_window, m_server, m_profile, m_folder, m_storage and m_values come from
// the fixture base.
class WebEngineTest : public QObject, EngineWindowFixture
{
    Q_OBJECT

public:
    // QTEST_MAIN calls initMain before it builds the application object, and Qt WebEngine needs
    // AA_ShareOpenGLContexts set by then, so it cannot wait for initTestCase.
    static void initMain() { QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); }

private Q_SLOTS:
    // QtTest runs initTestCase once first, init and cleanup around each test, and cleanupTestCase
    // last; each _data slot supplies the rows that the test of the same name runs once per row.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void startupRequestsBothStartAddresses();
    void signInPostsTheStoredCredentials();
    void noRecordNoSignIn();
    void savedSettingsTakeEffectAtTheNextStart();
    void auctionPaneReportsToTheWindow();
    void sameAddressAgainIsReportedAgain();
    void silentPaneShowsNoAlert();
    void snipePostsTheAuctionAddress();
    void emptyAddressIsRefused();
    void downloadNames_data();
    void downloadNames();
    void downloadFailureSaysWhy_data();
    void downloadFailureSaysWhy();
    void sameNameTwiceAtOnce();
    void paneSurvivesItsRenderer();
    void printsAfterThePrintDialog();
    void secondCopyGetsAPrivateProfile();
    void reloadOfASignInAsksFirst_data();
    void reloadOfASignInAsksFirst();
    void reloadOfAFormThePagePostedAsksFirst_data();
    void reloadOfAFormThePagePostedAsksFirst();
    void pageReloadingItselfHoldsNothing_data();
    void pageReloadingItselfHoldsNothing();
    void resendQuestionLeavesTheKeysToThePage_data();
    void resendQuestionLeavesTheKeysToThePage();
    void timedRefreshOfASnipeAnswerSendsNoSecondSnipe();
    void framesAreReported();
    void tabKeysWorkInsideAPage();
    void newWindowLinksOpenOnlyWebAddresses_data();
    void newWindowLinksOpenOnlyWebAddresses();
    void untrustedCertificateIsRefused();

private:
    // Settings files that a test writes must be in place before this call.
    void startWindow();
    // The question before a form is sent again, while it is shown.
    QWidget *resendQuestion() const;
    // Clicks the named button of the visible question; with no question or no such button it
    // records a failure through QVERIFY and returns from this helper.
    void answerResendQuestion(const char *button) const;
    // A key pressed in the window, as the user's keyboard would.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        // The key goes to the window handle, not to a widget, so it passes through the window's
        // own dispatch to whatever has focus, shortcuts included.
        QTest::keyClick(m_window->windowHandle(), Qt::Key(key), modifiers);
    }
    // Whether the page has the keys, as the page itself sees it.
    bool pageHasFocus(WebEnginePane *pane) const;
    // Types the key into the window and waits until the page in front
    // reports it to the server.
    void typeIntoPage(int key, const QByteArray &reported) const;
    QString freshDownloadFolder() const;
    QString outsideFolder() const;
    // Path of a settings file, named by one of the settingsfiles constants, inside this test's own
    // folder from makeFolderAndServer.
    QString file(const char *name) const { return settingsFilePath(m_folder->path(), QLatin1String(name)); }
};

void WebEngineTest::initTestCase()
{
    // Only warnings of this category are captured, and only while the first profile is made, so a
    // lone first copy must warn nothing.
    CapturedWarnings captured("tarnwick.profile");
    makeProfile();
    const QStringList warnings = captured.lines();
    QVERIFY(!m_profile->isPrivate());
    QVERIFY(warnings.isEmpty());
    // The profile keeps its data under "profile" in the storage folder;
    // secondCopyGetsAPrivateProfile checks this same path and its lock.
    QCOMPARE(m_profile->profile()->persistentStoragePath(), m_storage.filePath(QStringLiteral("profile")));
}

void WebEngineTest::init()
{
    // A fresh folder and server for each test, so settings files and request logs never carry over
    // from one test to the next.
    QVERIFY(makeFolderAndServer());
}

void WebEngineTest::cleanup()
{
    // Runs after a failed test too, so no window or server outlives its test.
    dropWindowAndServer();
}

void WebEngineTest::cleanupTestCase()
{
    // The profile goes only after the last test, once no window uses it.
    dropProfile();
}

void WebEngineTest::startWindow()
{
    showWindow();
}

QWidget *WebEngineTest::resendQuestion() const
{
    // Found by object name among all of the window's descendants; only a visible one counts, so a
    // question on the tab not shown gives nullptr.
    for (auto *bar : m_window->findChildren<QWidget *>(QStringLiteral("resendQuestion")))
        if (bar->isVisible())
            return bar;
    return nullptr;
}

void WebEngineTest::answerResendQuestion(const char *button) const
{
    QWidget *question = resendQuestion();
    QVERIFY(question);
    auto *clicked = question->findChild<QAbstractButton *>(QLatin1String(button));
    QVERIFY(clicked);
    QTest::mouseClick(clicked, Qt::LeftButton);
}

bool WebEngineTest::pageHasFocus(WebEnginePane *pane) const
{
    // The flags live on the heap and are shared with the callback, so an answer that comes after
    // the wait has given up writes into memory the lambda still holds, not into this returned
    // frame.
    auto focused = std::make_shared<bool>(false);
    auto answered = std::make_shared<bool>(false);
    pane->view()->page()->runJavaScript(QStringLiteral("document.hasFocus()"), [focused, answered](const QVariant &v) {
        *focused = v.toBool();
        *answered = true;
    });
    (void)QTest::qWaitFor([answered] { return *answered; }, kTimeout);
    return *focused;
}

void WebEngineTest::typeIntoPage(int key, const QByteArray &reported) const
{
    // A page just given the keys tells its renderer so in its own time.
    WebEnginePane *pane = m_window->tabStrip()->SelectedItem() == 1 ? servicePane() : auctionPane();
    // Each try asks the renderer afresh through pageHasFocus, which itself waits for the script's
    // answer before the next try.
    QTRY_VERIFY_WITH_TIMEOUT(pageHasFocus(pane), kTimeout);
    // Counted before the press, so only the request this key causes is checked: exactly one more,
    // and the newest must carry this key's name.
    const qsizetype before = m_server->requestsTo("/key").size();
    press(key);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsTo("/key").size(), before + 1, kTimeout);
    // For example Key_X with reported "x" expects the target "/key?k=x".
    QCOMPARE(m_server->requestsTo("/key").last().target, "/key?k=" + reported);
}

void WebEngineTest::startupRequestsBothStartAddresses()
{
    // Both start settings name pages of the local server, so each start load shows in its request
    // log; paths without a route answer with a page titled "Page " and the path, which the title
    // checks rely on.
    QVERIFY(WriteTextFileContents(m_server->url(QStringLiteral("/service-start")), file(settingsfiles::kServiceStart),
                                  false).ok());
    QVERIFY(WriteTextFileContents(m_server->url(QStringLiteral("/auction-start")), file(settingsfiles::kAuctionStart),
                                  false).ok());
    startWindow();
    // Exactly one request each: neither start load is repeated.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsTo("/service-start").size(), 1, kTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsTo("/auction-start").size(), 1, kTimeout);
    QCOMPARE(m_server->requestsTo("/service-start").first().method, QByteArray("GET"));
    // After start the service start file holds the server's root with "?source=program" and a CRLF
    // line end, in place of the /service-start address written above.
    QCOMPARE(fileBytes(file(settingsfiles::kServiceStart)), (m_server->root() + "?source=program\r\n").toLatin1());
    // The service pane reports nothing: the panel shows the auction pane's news.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->statusPanels()->panelText(1), QStringLiteral("Document Finished."), kTimeout);
    // The window's title is the auction pane's page title.
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Page /auction-start"));
}

void WebEngineTest::signInPostsTheStoredCredentials()
{
    // The cipher's fold byte and the key come from the fixture's test values, so the file is
    // written as the program reads it.
    const CredentialCipher cipher(m_values.foldInitialByte);
    QVERIFY(writeCredentials(file(settingsfiles::kCredentials),
                             Credentials{QStringLiteral("jo doe"), QStringLiteral("p w&+%i=")}, cipher,
                             m_values.credentialKey)
                .ok());
    QVERIFY(WriteTextFileContents(m_server->url(QStringLiteral("/service-start")), file(settingsfiles::kServiceStart),
                                  false).ok());
    startWindow();
    // With a sign-in to send, the service tab (item 1) is the one selected right after start.
    QCOMPARE(m_window->tabStrip()->SelectedItem(), 1);

    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsTo("/cl/logincheck.cfm").size(), 1, kTimeout);
    const HttpRequest post = m_server->requestsTo("/cl/logincheck.cfm").first();
    QCOMPARE(post.method, QByteArray("POST"));
    // Form encoding of the stored pair: the space becomes "+", "&" becomes "%26", "+" becomes
    // "%2B", "%" becomes "%25" and "=" becomes "%3D".
    QCOMPARE_SECRET(post.body, QByteArray("UserLogin=jo+doe&UserPassword=p+w%26%2B%25i%3D"));
    QCOMPARE(post.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    // The sign-in is the service pane's latest navigation.
    QTRY_COMPARE_WITH_TIMEOUT(servicePane()->view()->title(), QStringLiteral("Page /cl/logincheck.cfm"), kTimeout);
}

void WebEngineTest::noRecordNoSignIn()
{
    // The same start files as above but no credentials file, so the service pane only loads its
    // start page.
    QVERIFY(WriteTextFileContents(m_server->url(QStringLiteral("/service-start")), file(settingsfiles::kServiceStart),
                                  false).ok());
    QVERIFY(WriteTextFileContents(m_server->url(QStringLiteral("/auction-start")), file(settingsfiles::kAuctionStart),
                                  false).ok());
    startWindow();
    QTRY_COMPARE_WITH_TIMEOUT(servicePane()->view()->title(), QStringLiteral("Page /service-start"), kTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(auctionPane()->view()->title(), QStringLiteral("Page /auction-start"), kTimeout);
    // Checked only after both start pages have loaded.
    QCOMPARE(m_server->requestsTo("/cl/logincheck.cfm").size(), 0);
}

void WebEngineTest::savedSettingsTakeEffectAtTheNextStart()
{
    // Stored through the dialogs, as a user would.
    m_passwordForm->show();
    // The dialog's fields and buttons are found by object name under its window and filled as a
    // user's typing would fill them.
    m_passwordForm->window()->findChild<QLineEdit *>(QStringLiteral("userTxt"))->setText(QStringLiteral("saver"));
    m_passwordForm->window()->findChild<QLineEdit *>(QStringLiteral("passTxt"))->setText(QStringLiteral("a+b c"));
    QTest::mouseClick(m_passwordForm->window()->findChild<QPushButton *>(QStringLiteral("save")), Qt::LeftButton);
    // The dialog closes itself on save; the save writes files only, as the empty request log at
    // the next check shows.
    QTRY_VERIFY_WITH_TIMEOUT(!m_passwordForm->isOpen(), kTimeout);
    m_homepageForm->show();
    m_homepageForm->window()->findChild<QLineEdit *>(QStringLiteral("setHomepageTextField"))
        ->setText(m_server->url(QStringLiteral("/national-home")));
    // "Command1" is the homepage dialog's save button, pressed once its field holds a server
    // address.
    QTest::mouseClick(m_homepageForm->window()->findChild<QPushButton *>(QStringLiteral("Command1")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!m_homepageForm->isOpen(), kTimeout);
    QVERIFY(m_server->requests().isEmpty());

    startWindow();
    // The saved homepage is what loads at start, and the saved pair is sent as the sign-in.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsTo("/national-home").size(), 1, kTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsTo("/cl/logincheck.cfm").size(), 1, kTimeout);
    // "a+b c" form-encodes to "a%2Bb+c": the literal plus is escaped, so the "+" that stands for
    // the space stays distinct.
    QCOMPARE_SECRET(m_server->requestsTo("/cl/logincheck.cfm").first().body,
                    QByteArray("UserLogin=saver&UserPassword=a%2Bb+c"));
    // The home buttons still go to the auction site's own home.
    m_window->findChild<QAction *>(QStringLiteral("Toolbar1_home"))->trigger();
    // The home action fetches /auction-home even though the saved homepage is /national-home.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsTo("/auction-home").size(), 1, kTimeout);
}

void WebEngineTest::auctionPaneReportsToTheWindow()
{
    startWindow();
    // The typed address has a non-ASCII letter and a space in its query; on the wire they go as
    // UTF-8 percent escapes, and that encoded form is what the window must report back.
    const QString typed = m_server->url(QStringLiteral("/item?id=1&b=2&q=\u00e4 b"));
    const QString encoded = m_server->url(QStringLiteral("/item?id=1&b=2&q=%C3%A4%20b"));
    openInAuctionPane(typed);

    // Panel 1 reads "Document Finished." once the page has loaded; the other checks come after it.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->statusPanels()->panelText(1), QStringLiteral("Document Finished."), kTimeout);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Page /item"));
    QCOMPARE(m_window->urlbox()->currentText(), encoded);
    QCOMPARE(auctionPane()->LocationURL(), encoded);
    // Once as typed, once as the pane reported it.
    const QStringList entries = m_window->urlbox()->entries();
    // At least two, as other entries may be there as well; the joined list goes into the failure
    // message.
    QVERIFY2(entries.size() >= 2, qPrintable(entries.join(QLatin1Char(' '))));
    QCOMPARE(entries.first(), typed);
    QCOMPARE(entries.last(), encoded);
    // The server got the encoded form on the wire.
    QCOMPARE(m_server->requestsTo("/item").first().target, QByteArray("/item?id=1&b=2&q=%C3%A4%20b"));
}

void WebEngineTest::sameAddressAgainIsReportedAgain()
{
    startWindow();
    const QString address = m_server->url(QStringLiteral("/again"));
    openInAuctionPane(address);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->statusPanels()->panelText(1), QStringLiteral("Document Finished."), kTimeout);

    // The spies are connected only after the first load has finished, so they count the second
    // navigation alone.
    QSignalSpy arrived(auctionPane(), &BrowserPane::NavigateComplete2);
    QSignalSpy completed(auctionPane(), &BrowserPane::DocumentComplete);
    // Text typed into the address box before the repeat must give way to the reported address,
    // though it is the same address as last time.
    m_window->urlbox()->setEditText(QStringLiteral("typed meanwhile"));
    QVERIFY(auctionPane()->Navigate(address).ok());
    // One completion and one arrival: the repeated address is reported once, neither skipped nor
    // doubled.
    QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, kTimeout);
    QCOMPARE(arrived.count(), 1);
    QCOMPARE(m_window->urlbox()->currentText(), address);
    // Two requests: the engine fetched the page again rather than keep the one already shown.
    QCOMPARE(m_server->requestsTo("/again").size(), 2);
}

void WebEngineTest::silentPaneShowsNoAlert()
{
    // The page tells the server what its questions were answered.
    m_server->route("/alert", HttpResponse{200, "text/html",
                                           HttpServer::page("Before", "<script>alert('hello');"
                                                                      "var sure = confirm('sure?');"
                                                                      "var name = prompt('name?', 'jo');"
                                                                      "fetch('/answers?confirm=' + sure"
                                                                      " + '&prompt=' + name);"
                                                                      "document.title = 'After alert';</script>"),
                                           {}});
    startWindow();
    openInAuctionPane(m_server->url(QStringLiteral("/alert")));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->windowTitle(), QStringLiteral("After alert"), kTimeout);
    // Cancel, as a user who never saw them would have answered.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsTo("/answers").size(), 1, kTimeout);
    // confirm gave false, and prompt's null became the text "null" in the concatenation.
    QCOMPARE(m_server->requestsTo("/answers").first().target, QByteArray("/answers?confirm=false&prompt=null"));
    // No top-level QDialog may be visible; the object name of an offending window goes into the
    // failure message.
    for (QWidget *window : QApplication::topLevelWidgets())
        QVERIFY2(!(window->isVisible() && qobject_cast<QDialog *>(window)), qPrintable(window->objectName()));
    // Silence belongs to the auction pane only; the service pane is not silent.
    QVERIFY(auctionPane()->silent());
    QVERIFY(!servicePane()->silent());
}

void WebEngineTest::snipePostsTheAuctionAddress()
{
    startWindow();
    const QString address = m_server->url(QStringLiteral("/item?id=1&b=2"));
    openInAuctionPane(address);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->statusPanels()->panelText(1), QStringLiteral("Document Finished."), kTimeout);
    // Snipe posts the address box's text (see timedRefreshOfASnipeAnswerSendsNoSecondSnipe), so
    // the box must hold the loaded address first.
    QCOMPARE(m_window->urlbox()->currentText(), address);

    QAction *snipe = m_window->findChild<QAction *>(QStringLiteral("mnuSnipe"));
    snipe->trigger();
    // The service tab is selected as soon as the action returns, before its post reaches the
    // server.
    QCOMPARE(m_window->tabStrip()->SelectedItem(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsTo("/cl/SUpdate.cfm").size(), 1, kTimeout);
    const HttpRequest post = m_server->requestsTo("/cl/SUpdate.cfm").first();
    QCOMPARE(post.method, QByteArray("POST"));
    // The whole address is form-encoded into one field, so the "&" and "=" of its query become %26
    // and %3D and the body holds a single pair.
    QCOMPARE(post.body, "AuctionURL=" + formEncode(address).toLatin1());
    QCOMPARE(post.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QTRY_COMPARE_WITH_TIMEOUT(servicePane()->view()->title(), QStringLiteral("Page /cl/SUpdate.cfm"), kTimeout);
    // The service pane is shown along with its tab.
    QVERIFY(!servicePane()->widget()->isHidden());
}

void WebEngineTest::emptyAddressIsRefused()
{
    startWindow();
    // A null string and one made only of white space and a line end both fail, with "empty" in the
    // reason.
    for (const QString &address : {QString(), QStringLiteral(" \r\n")}) {
        const Status opened = auctionPane()->Navigate(address);
        QVERIFY(!opened.ok());
        QVERIFY(opened.failure().message().contains(QStringLiteral("empty")));
    }
    // Surrounding white space, as the settings files have it, is ignored.
    QVERIFY(auctionPane()->Navigate(QStringLiteral("  ") + m_server->url(QStringLiteral("/trimmed")) + "\r\n").ok());
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsTo("/trimmed").size(), 1, kTimeout);
}

// The user's download folder, empty; and beside it a folder "outside" that
// a link in it may lead to.
QString WebEngineTest::freshDownloadFolder() const
{
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // Any download location not under the home folder is refused, so the removals below touch only
    // paths under home; an empty return fails the caller's check.
    if (!downloads.startsWith(QDir::homePath() + QLatin1Char('/')))
        return {};
    // The path is removed both as a file and as a folder, since downloadFailureSaysWhy leaves a
    // plain file in its place.
    QFile::remove(downloads);
    QDir(downloads).removeRecursively();
    // The outside folder is emptied too, so a link's target cannot exist before a row begins.
    QDir(outsideFolder()).removeRecursively();
    if (!QDir().mkpath(downloads) || !QDir().mkpath(outsideFolder()))
        return {};
    return downloads;
}

QString WebEngineTest::outsideFolder() const
{
    return QDir::home().filePath(QStringLiteral("outside"));
}

void WebEngineTest::downloadNames_data()
{
    QTest::addColumn<QByteArray>("disposition");
    QTest::addColumn<QString>("existingFile"); // in the folder beforehand
    QTest::addColumn<QString>("danglingLink"); // in the folder beforehand, to a file not yet made outside it
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("shown"); // the name as the status bar shows a long one

    // The plain "report.pdf" disposition, shared by several rows.
    const QByteArray report = "attachment; filename=\"report.pdf\"";
    // An empty shown means the status bar shows the saved name unchanged.
    QTest::newRow("plain") << report << QString() << QString() << QStringLiteral("report.pdf") << QString();
    // A file already there under the name pushes the download to "report (1).pdf", the number
    // going before the extension.
    QTest::newRow("name taken") << report << QStringLiteral("report.pdf") << QString()
                                << QStringLiteral("report (1).pdf") << QString();
    // The number goes before the whole ".tar.gz", not between "tar" and "gz".
    QTest::newRow("compound extension taken")
        << QByteArray("attachment; filename=\"prices.tar.gz\"") << QStringLiteral("prices.tar.gz") << QString()
        << QStringLiteral("prices (1).tar.gz") << QString();
    // A link named report.pdf whose target is missing still counts as taken; writing through it
    // would make a file in the outside folder.
    QTest::newRow("dangling link") << report << QString() << QStringLiteral("report.pdf")
                                   << QStringLiteral("report (1).pdf") << QString();
    // The engine writes into "<name>.download" until the file is whole.
    QTest::newRow("dangling link where the engine writes first")
        << report << QString() << QStringLiteral("report.pdf.download") << QStringLiteral("report (1).pdf")
        << QString();
    // Only the last path part is kept.
    QTest::newRow("folder parts") << QByteArray("attachment; filename=\"../../etc/passwd\"") << QString() << QString()
                                  << QStringLiteral("passwd") << QString();
    // A name with nothing left once its dots go falls back to "download".
    QTest::newRow("only dots") << QByteArray("attachment; filename=\"..\"") << QString() << QString()
                               << QStringLiteral("download") << QString();
    // The leading dot is dropped, so the file is not hidden.
    QTest::newRow("hidden") << QByteArray("attachment; filename=\".bashrc\"") << QString() << QString()
                            << QStringLiteral("bashrc") << QString();
    // The filename* form is percent-decoded as UTF-8, and the decoded line feed becomes "_".
    QTest::newRow("line break") << QByteArray("attachment; filename*=UTF-8''new%0Aline.txt") << QString() << QString()
                                << QStringLiteral("new_line.txt") << QString();
    // Tab, DEL, a C1 line break, and a right-to-left override that would
    // show "invoice<RLO>fdp.exe" as "invoiceexe.pdf".
    QTest::newRow("control and direction characters")
        << QByteArray("attachment; filename*=UTF-8''tab%09del%7Fnel%C2%85invoice%E2%80%AEfdp.exe") << QString()
        << QString() << QStringLiteral("tab_del_nel_invoice_fdp.exe") << QString();

    // A name takes at most 255 bytes, less the 9 of ".download": 246.
    const QString x(1, u'x');
    // One horizontal ellipsis character, which the status bar puts in the middle of a long name.
    const QString ellipsis(1, QChar(0x2026));
    // 296 x plus ".txt" is 300 bytes; the saved name keeps the extension and cuts the stem to 242,
    // making 246 bytes; the status bar shows the first 28 characters, the ellipsis and the last 12
    // (8 x and ".txt").
    QTest::newRow("300 bytes") << "attachment; filename=\"" + QByteArray(296, 'x') + ".txt\"" << QString() << QString()
                               << x.repeated(242) + QStringLiteral(".txt")
                               << x.repeated(28) + ellipsis + x.repeated(8) + QStringLiteral(".txt");
    // With that 246-byte name already taken, " (1)" adds 4 bytes, so the stem drops to 238: 238 +
    // 8 = 246; the shown tail is 4 x and " (1).txt", again 12 characters.
    QTest::newRow("300 bytes, name taken")
        << "attachment; filename=\"" + QByteArray(296, 'x') + ".txt\"" << x.repeated(242) + QStringLiteral(".txt")
        << QString() << x.repeated(238) + QStringLiteral(" (1).txt")
        << x.repeated(28) + ellipsis + x.repeated(4) + QStringLiteral(" (1).txt");
    // A character of two UTF-8 bytes, built from its bytes.
    const QString a = QString::fromUtf8("\xc3\xa4");
    // 148 of them and ".txt" make 300 bytes; 121 × 2 + 4 = 246 fits, so the byte cut never splits
    // a character.
    QTest::newRow("two-byte characters")
        << "attachment; filename*=UTF-8''" + QByteArray("%C3%A4").repeated(148) + ".txt" << QString() << QString()
        << a.repeated(121) + QStringLiteral(".txt")
        << a.repeated(28) + ellipsis + a.repeated(8) + QStringLiteral(".txt");
    // A character of four UTF-8 bytes and two UTF-16 units.
    const QString smile = QString::fromUtf8("\xf0\x9f\x98\x80");
    // "x" and 73 of them make 1 + 292 + 4 = 297 bytes; 60 fit (1 + 240 + 4 = 245, a 61st would
    // make 249); the shown head is "x" and 13 of them, 27 units, as a 14th would need units 28 and
    // 29; the tail, 4 of them and ".txt", is 12 units.
    QTest::newRow("four-byte characters")
        << "attachment; filename*=UTF-8''x" + QByteArray("%F0%9F%98%80").repeated(73) + ".txt" << QString()
        << QString() << x + smile.repeated(60) + QStringLiteral(".txt")
        << x + smile.repeated(13) + ellipsis + smile.repeated(4) + QStringLiteral(".txt");
    const QString y(1, u'y');
    // Here the extension itself is too long, 300 bytes in all, so the whole cut falls on it: "x."
    // and 244 y make 246 bytes; the shown head is "x." and 26 y (28), the tail 12 y.
    QTest::newRow("overlong extension") << "attachment; filename=\"x." + QByteArray(298, 'y') + "\"" << QString()
                                        << QString() << QStringLiteral("x.") + y.repeated(244)
                                        << QStringLiteral("x.") + y.repeated(26) + ellipsis + y.repeated(12);
}

// A download lands in the download folder under a name that is visible,
// fits, replaces nothing and leads nowhere else; the status bar says where.
void WebEngineTest::downloadNames()
{
    QFETCH(QByteArray, disposition);
    QFETCH(QString, existingFile);
    QFETCH(QString, danglingLink);
    QFETCH(QString, saved);
    QFETCH(QString, shown);

    const QString downloads = freshDownloadFolder();
    QVERIFY(!downloads.isEmpty());
    const QDir folder(downloads);
    // Every entry the folder should hold in the end: the saved file and whatever the row put there
    // first, and nothing else, so no ".download" file may be left.
    QStringList expected{saved};
    if (!existingFile.isEmpty()) {
        // Its content is checked at the end to show it was not overwritten.
        QVERIFY(putBytes(folder.filePath(existingFile), "keep me"));
        expected.append(existingFile);
    }
    // The link points into the outside folder at a file that does not exist, and that file must
    // still not exist at the end.
    const QString linkTarget = QDir(outsideFolder()).filePath(QStringLiteral("target"));
    if (!danglingLink.isEmpty()) {
        // QFile::link makes a symbolic link on Unix.
        QVERIFY(QFile::link(linkTarget, folder.filePath(danglingLink)));
        expected.append(danglingLink);
    }
    // Every row serves the same bytes and differs only in its Content-Disposition header.
    m_server->route("/file", HttpResponse{200, "application/octet-stream", "the download",
                                          {{"Content-Disposition", disposition}}});

    startWindow();
    // The spy is connected before the navigation, so the one FileDownload signal is not missed.
    QSignalSpy started(auctionPane(), &BrowserPane::FileDownload);
    openInAuctionPane(m_server->url(QStringLiteral("/file")));
    // The status message is the sign that the save is done; the folder is checked after it.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->statusPanels()->panelText(1),
                              QStringLiteral("Saved %1 in Downloads").arg(shown.isEmpty() ? saved : shown), kTimeout);
    QCOMPARE(started.count(), 1);
    QCOMPARE(fileBytes(folder.filePath(saved)), QByteArray("the download"));
    // Hidden and system entries are listed too, so a dot file or a dangling link cannot slip past;
    // both lists are sorted, as their order does not matter.
    QStringList entries = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    entries.sort();
    expected.sort();
    QCOMPARE(entries, expected);
    if (!existingFile.isEmpty())
        QCOMPARE(fileBytes(folder.filePath(existingFile)), QByteArray("keep me"));
    // The link is left as a link, not replaced by a file.
    if (!danglingLink.isEmpty())
        QVERIFY(QFileInfo(folder.filePath(danglingLink)).isSymLink());
    // Nothing was written through the link.
    QVERIFY(!QFileInfo::exists(linkTarget));
}

void WebEngineTest::downloadFailureSaysWhy_data()
{
    QTest::addColumn<bool>("cutShort");      // the server closes the connection early
    QTest::addColumn<bool>("folderIsAFile"); // where the download folder should be
    QTest::addColumn<QString>("message");    // %1: the download folder

    QTest::newRow("transfer cut short") << true << false
                                        << QStringLiteral("Could not save report.pdf: the transfer broke off");
    QTest::newRow("download folder is a file") << false << true
                                               << QStringLiteral("Could not save report.pdf: %1 is not a folder");
}

void WebEngineTest::downloadFailureSaysWhy()
{
    QFETCH(bool, cutShort);
    QFETCH(bool, folderIsAFile);
    QFETCH(QString, message);

    const QString downloads = freshDownloadFolder();
    QVERIFY(!downloads.isEmpty());
    // A plain file takes the folder's place, so nothing can be made inside it.
    if (folderIsAFile) {
        QVERIFY(QDir(downloads).removeRecursively());
        QVERIFY(putBytes(downloads, "not a folder"));
    }
    // The same disposition as downloadNames, so both messages name report.pdf.
    HttpResponse response{200, "application/octet-stream", QByteArray(100000, 'a'),
                          {{"Content-Disposition", "attachment; filename=\"report.pdf\""}}};
    if (cutShort)
        response.closeAfter = 10;
    m_server->route("/file", response);

    startWindow();
    QSignalSpy started(auctionPane(), &BrowserPane::FileDownload);
    openInAuctionPane(m_server->url(QStringLiteral("/file")));
    // %1 is filled with the download folder's path, so the message must name it exactly.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->statusPanels()->panelText(1), message.arg(downloads), kTimeout);
    // Retries of the broken transfer are the same download.
    QCOMPARE(started.count(), 1);
    // The file standing in for the folder keeps its text; after a cut-short transfer the folder
    // stays empty, with no partial file.
    if (folderIsAFile)
        QCOMPARE(fileBytes(downloads), QByteArray("not a folder"));
    else
        QCOMPARE(QDir(downloads).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList());
}

// Two downloads of one name under way at once each get a file of their own.
void WebEngineTest::sameNameTwiceAtOnce()
{
    const QString downloads = freshDownloadFolder();
    QVERIFY(!downloads.isEmpty());
    // Each body is 2000000 bytes of one letter of its own, so the check below can tell the two
    // files apart by content.
    const QByteArray first(2000000, 'a');
    const QByteArray second(2000000, 'b');
    // Both answers name the same file, so one of the two must get "catalogue (1).pdf".
    const QPair<QByteArray, QByteArray> disposition{"Content-Disposition", "attachment; filename=\"catalogue.pdf\""};
    m_server->route("/first", HttpResponse{200, "application/octet-stream", first, {disposition}});
    m_server->route("/second", HttpResponse{200, "application/octet-stream", second, {disposition}});
    m_server->route("/both", HttpResponse{200, "text/html",
                                          HttpServer::page("Both", "<a id=first href=/first download>first</a>"
                                                                   "<a id=second href=/second download>second</a>"),
                                          {}});
    startWindow();
    openInAuctionPane(m_server->url(QStringLiteral("/both")));
    QTRY_COMPARE_WITH_TIMEOUT(auctionPane()->LocationName(), QStringLiteral("Both"), kTimeout);
    // The clicks go in only once the page has finished loading and both links are there.
    QTRY_VERIFY_WITH_TIMEOUT(!auctionPane()->view()->page()->isLoading(), kTimeout);
    // Both clicks in one script, one straight after the other.
    auctionPane()->view()->page()->runJavaScript(
        QStringLiteral("document.getElementById('first').click(); document.getElementById('second').click();"));

    const QDir folder(downloads);
    const QString one = folder.filePath(QStringLiteral("catalogue.pdf"));
    const QString other = folder.filePath(QStringLiteral("catalogue (1).pdf"));
    // Waits until both files have full size; either may finish first.
    QTRY_VERIFY_WITH_TIMEOUT(fileBytes(one).size() == first.size() && fileBytes(other).size() == second.size(),
                             kTimeout);
    // Either pairing passes, but each file must hold one whole body, never a mix of the two.
    QVERIFY((fileBytes(one) == first && fileBytes(other) == second)
            || (fileBytes(one) == second && fileBytes(other) == first));
}

void WebEngineTest::paneSurvivesItsRenderer()
{
    startWindow();
    openInAuctionPane(m_server->url(QStringLiteral("/victim")));
    QTRY_COMPARE_WITH_TIMEOUT(auctionPane()->view()->title(), QStringLiteral("Page /victim"), kTimeout);
    const qint64 pid = auctionPane()->view()->page()->renderProcessPid();
    QVERIFY(pid > 0);

    // SIGKILL ends the renderer at once; kill returns 0 when the signal was sent.
    QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    // The pane puts up its own notice in place of the dead page.
    QTRY_VERIFY_WITH_TIMEOUT(auctionPane()->showsRendererNotice(), kTimeout);

    // The log is cleared so the count below sees only the reload.
    m_server->clearRequests();
    QVERIFY(auctionPane()->Refresh().ok());
    // The notice goes as soon as Refresh returns, before the new load has finished.
    QVERIFY(!auctionPane()->showsRendererNotice());
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsTo("/victim").size(), 1, kTimeout);
    // A new renderer process is running for the pane.
    QTRY_VERIFY_WITH_TIMEOUT(auctionPane()->view()->page()->renderProcessPid() > 0, kTimeout);
}

void WebEngineTest::printsAfterThePrintDialog()
{
    startWindow();
    openInAuctionPane(m_server->url(QStringLiteral("/printable")));
    QTRY_COMPARE_WITH_TIMEOUT(auctionPane()->view()->title(), QStringLiteral("Page /printable"), kTimeout);

    const QString pdf = m_folder->filePath(QStringLiteral("printed.pdf"));
    int prompts = 0;
    bool accept = false;
    // Stands in for the print dialog: the printer is pointed at a PDF file and done gets accept as
    // it is at the time of the call, so the same prompt first declines and later accepts; it
    // captures by reference, so it must not run after this test returns.
    auctionPane()->setPrintPrompt([&](QPrinter *printer, QWidget *, std::function<void(bool)> done) {
        ++prompts;
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        done(accept);
    });

    // Declined: nothing printed.
    QAction *print = m_window->findChild<QAction *>(QStringLiteral("mnuPrint"));
    print->trigger();
    // The prompt runs before the action returns.
    QCOMPARE(prompts, 1);
    // Declining writes no file.
    QVERIFY(!QFile::exists(pdf));

    accept = true;
    QSignalSpy finished(auctionPane(), &WebEnginePane::printingFinished);
    m_window->findChild<QAction *>(QStringLiteral("Toolbar1_print"))->trigger();
    QCOMPARE(prompts, 2);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kTimeout);
    // The signal's argument is true for a print that succeeded.
    QCOMPARE(finished.first().first().toBool(), true);
    // Latin-1 maps each byte to one character, so the PDF's binary streams survive for the regular
    // expressions.
    const QString printed = QString::fromLatin1(fileBytes(pdf));
    QVERIFY(printed.startsWith(QLatin1String("%PDF")));
    // The engine prints a picture of the page: about 300 dots to the inch
    // (the page's width in points of 1/72 inch), sharp for text, not the
    // 1200 of a high-resolution printer, whose page takes half a gigabyte.
    const QRegularExpressionMatch image =
        QRegularExpression(QStringLiteral("/Subtype /Image.*?/Width (\\d+)"),
                           QRegularExpression::DotMatchesEverythingOption)
            .match(printed);
    // The page's width in points is the third number of the first /MediaBox.
    const QRegularExpressionMatch page =
        QRegularExpression(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+)")).match(printed);
    QVERIFY(image.hasMatch() && page.hasMatch());
    // Pixels × 72 ÷ points gives dots per inch: an A4 page of 595.28 points drawn 2480 pixels wide
    // gives about 300.
    const double dpi = image.captured(1).toDouble() * 72 / page.captured(1).toDouble();
    QVERIFY2(dpi > 250 && dpi < 350, qPrintable(QString::number(dpi)));
}

void WebEngineTest::secondCopyGetsAPrivateProfile()
{
    CapturedWarnings captured("tarnwick.profile");
    // The same storage folder as the first profile, which still holds it.
    BrowserProfile second(m_storage.path());
    const QStringList warnings = captured.lines();
    QVERIFY(second.isPrivate());
    QVERIFY(second.profile()->isOffTheRecord());
    QVERIFY(second.profile()->persistentStoragePath() != m_storage.filePath(QStringLiteral("profile")));
    // Exactly one warning, saying another copy holds the profile.
    QCOMPARE(warnings.size(), 1);
    QVERIFY(warnings.first().contains(QStringLiteral("Another copy")));

    // The first copy keeps its profile on disk, and the lock on it: a third
    // party cannot take the lock either.
    QVERIFY(!m_profile->profile()->isOffTheRecord());
    QCOMPARE(m_profile->profile()->persistentStoragePath(), m_storage.filePath(QStringLiteral("profile")));
    // A new lock object on the first profile's lock file; tryLock(0) does not wait and fails with
    // LockFailedError, since the lock is held.
    QLockFile lock(m_storage.filePath(QStringLiteral("profile.lock")));
    QVERIFY(!lock.tryLock(0));
    QCOMPARE(lock.error(), QLockFile::LockFailedError);
}

void WebEngineTest::reloadOfASignInAsksFirst_data()
{
    QTest::addColumn<QString>("route");  // how the reload is asked for
    QTest::addColumn<QString>("answer"); // yes, no, escape, close

    // Three ways to reload, each with two answers; the six rows are named like "menu, yes".
    const char *rows[][2] = {{"menu", "yes"},     {"menu", "no"},
                             {"Toolbar2", "yes"}, {"Toolbar2", "escape"},
                             {"F5", "yes"},       {"F5", "close"}};
    for (const auto &row : rows)
        QTest::addRow("%s, %s", row[0], row[1]) << QString::fromLatin1(row[0]) << QString::fromLatin1(row[1]);
}

void WebEngineTest::reloadOfASignInAsksFirst()
{
    QFETCH(QString, route);
    QFETCH(QString, answer);

    const CredentialCipher cipher(m_values.foldInitialByte);
    QVERIFY(writeCredentials(file(settingsfiles::kCredentials), Credentials{QStringLiteral("jo"), QStringLiteral("pw")},
                             cipher, m_values.credentialKey)
                .ok());
    startWindow();
    // The window must be active before keys go to it, as in the F5 and Escape rows.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get(), kTimeout));
    // The sign-in's answer is on the service pane, after exactly one POST.
    QTRY_COMPARE_WITH_TIMEOUT(servicePane()->view()->title(), QStringLiteral("Page /cl/logincheck.cfm"), kTimeout);
    QCOMPARE(m_server->requestsTo("/cl/logincheck.cfm").size(), 1);

    // Reloads through the row's route; it is called twice, before the answer and after it.
    auto reload = [&] {
        if (route == QLatin1String("menu"))
            m_window->findChild<QAction *>(QStringLiteral("mnuRefresh"))->trigger();
        else if (route == QLatin1String("Toolbar2"))
            m_window->findChild<QAction *>(QStringLiteral("Toolbar2_refresh"))->trigger();
        else
            press(Qt::Key_F5);
    };
    reload();
    QTRY_VERIFY_WITH_TIMEOUT(resendQuestion(), kTimeout);
    QWidget *question = resendQuestion();
    // Over the service pane's page, inside the window.
    QVERIFY(servicePane()->widget()->isAncestorOf(question));
    QVERIFY(question->findChild<QLabel *>(QStringLiteral("resendText")));
    QCOMPARE(question->findChild<QLabel *>(QStringLiteral("resendText"))->text(),
             QStringLiteral("This page was sent as a form. Send it again?"));
    // Its pictures, fetched only now that it asks.
    QVERIFY(!question->findChild<QLabel *>(QStringLiteral("resendPicture"))->pixmap().isNull());
    QVERIFY(!question->findChild<QAbstractButton *>(QStringLiteral("resendClose"))->icon().isNull());
    // Asking sent nothing: still one POST.
    QCOMPARE(m_server->requestsTo("/cl/logincheck.cfm").size(), 1);

    if (answer == QLatin1String("yes")) {
        answerResendQuestion("resendYes");
    } else if (answer == QLatin1String("no")) {
        answerResendQuestion("resendNo");
    } else if (answer == QLatin1String("escape")) {
        // The question has the keyboard, as a dialog would.
        QVERIFY(question->isAncestorOf(QApplication::focusWidget()));
        press(Qt::Key_Escape);
    } else {
        answerResendQuestion("resendClose");
    }
    // Each of the four answers closes the question.
    QTRY_VERIFY_WITH_TIMEOUT(!resendQuestion(), kTimeout);

    if (answer == QLatin1String("yes")) {
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsTo("/cl/logincheck.cfm").size(), 2, kTimeout);
        const HttpRequest again = m_server->requestsTo("/cl/logincheck.cfm").last();
        QCOMPARE(again.method, QByteArray("POST"));
        // The resend repeats the original body byte for byte.
        QCOMPARE_SECRET(again.body, QByteArray("UserLogin=jo&UserPassword=pw"));
        // The resent page must finish loading before the next reload acts on it.
        QTRY_VERIFY_WITH_TIMEOUT(!servicePane()->view()->page()->isLoading(), kTimeout);
    }
    // The page stays; asked again, it is still a form that a reload would
    // send, and nothing went out in between.
    const int sent = m_server->requestsTo("/cl/logincheck.cfm").size();
    QCOMPARE(servicePane()->view()->title(), QStringLiteral("Page /cl/logincheck.cfm"));
    reload();
    QTRY_VERIFY_WITH_TIMEOUT(resendQuestion(), kTimeout);
    QCOMPARE(m_server->requestsTo("/cl/logincheck.cfm").size(), sent);
    answerResendQuestion("resendNo");
}

void WebEngineTest::reloadOfAFormThePagePostedAsksFirst_data()
{
    QTest::addColumn<QByteArray>("target"); // where the page's form goes

    QTest::newRow("to another address") << QByteArray("/posted");
    // A form that posts to its own address puts GETs and POSTs on one path, which is why posts()
    // filters by method.
    QTest::newRow("to its own address") << QByteArray("/form");
}

void WebEngineTest::reloadOfAFormThePagePostedAsksFirst()
{
    // The page's script keeps a flag in sessionStorage, which lasts across loads in the same tab,
    // so the form is submitted on the first load only.
    QFETCH(QByteArray, target);

    // The form sends itself once.
    m_server->route("/form", HttpResponse{200, "text/html",
                                          HttpServer::page("Form", "<form method='post' action='" + target
                                                                       + "'><input name='bid' value='12 50'></form>"
                                                                         "<script>if (!sessionStorage.sent) {"
                                                                         " sessionStorage.sent = 1;"
                                                                         " document.forms[0].submit(); }</script>"),
                                          {}});
    // Only POSTs to the form's target count; with target "/form", the first GET of the page itself
    // is left out.
    auto posts = [&] {
        QList<HttpRequest> found;
        for (const HttpRequest &request : m_server->requestsTo(target))
            if (request.method == "POST")
                found << request;
        return found;
    };
    startWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get(), kTimeout));
    openInAuctionPane(m_server->url(QStringLiteral("/form")));
    QTRY_COMPARE_WITH_TIMEOUT(posts().size(), 1, kTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(!auctionPane()->view()->page()->isLoading(), kTimeout);
    // "12 50" arrives form-encoded as "bid=12+50".
    QCOMPARE(posts().first().body, QByteArray("bid=12+50"));

    m_window->findChild<QAction *>(QStringLiteral("Toolbar1_refresh"))->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(resendQuestion(), kTimeout);
    // The toolbar reload asks first and has sent nothing yet.
    QCOMPARE(posts().size(), 1);
    // While it waits, the window is the user's: the other tab and back, with
    // the question still there; asked again, it is still one question.
    press(Qt::Key_Tab, Qt::ControlModifier);
    // Ctrl+Tab moved to the service tab; the auction pane's question is hidden with its tab, so
    // none is visible.
    QCOMPARE(m_window->tabStrip()->SelectedItem(), 1);
    QVERIFY(!resendQuestion());
    press(Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(m_window->tabStrip()->SelectedItem(), 2);
    // Back on the auction tab the same question shows again, still unanswered.
    QVERIFY(resendQuestion());
    // The reload goes out once the page answers, so the question asks again
    // when it takes the keyboard back to its No.
    const auto keyboardOnNo = [] {
        // focusWidget may be null, so it is checked before its name is read.
        return QApplication::focusWidget()
            && QApplication::focusWidget()->objectName() == QLatin1String("resendNo");
    };
    // After the tab switching the keys are not on No, so the wait below shows that F5 moved them
    // there.
    QVERIFY(!keyboardOnNo());
    press(Qt::Key_F5);
    QTRY_VERIFY_WITH_TIMEOUT(keyboardOnNo(), kTimeout);
    // F5 over an open question made no second question in the pane.
    QCOMPARE(auctionPane()->widget()->findChildren<QWidget *>(QStringLiteral("resendQuestion")).size(), 1);
    QCOMPARE(posts().size(), 1);
    answerResendQuestion("resendYes");
    QTRY_COMPARE_WITH_TIMEOUT(posts().size(), 2, kTimeout);
    QCOMPARE(posts().last().body, QByteArray("bid=12+50"));
    QTRY_VERIFY_WITH_TIMEOUT(!auctionPane()->view()->page()->isLoading(), kTimeout);

    // A page that came by GET reloads at once.
    openInAuctionPane(m_server->url(QStringLiteral("/plain")));
    QTRY_COMPARE_WITH_TIMEOUT(auctionPane()->view()->title(), QStringLiteral("Page /plain"), kTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(!auctionPane()->view()->page()->isLoading(), kTimeout);
    // The same toolbar action on a page that came by GET reloads without asking.
    m_window->findChild<QAction *>(QStringLiteral("Toolbar1_refresh"))->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsTo("/plain").size(), 2, kTimeout);
    QCOMPARE(m_server->requestsTo("/plain").last().method, QByteArray("GET"));
    QVERIFY(!resendQuestion());
    // Still two POSTs: the GET reload sent no form.
    QCOMPARE(posts().size(), 2);
}

void WebEngineTest::pageReloadingItselfHoldsNothing_data()
{
    QTest::addColumn<QByteArray>("reload");
    QTest::addColumn<bool>("pictureNeverComes"); // so that the page never finishes loading

    QTest::newRow("location.reload()") << QByteArray("location.reload()") << false;
    QTest::newRow("history.go(0)") << QByteArray("history.go(0)") << false;
    // The "now:" prefix marks a reload run straight from the script instead of from a timer.
    QTest::newRow("location.reload() while it loads") << QByteArray("now:location.reload()") << false;
    QTest::newRow("location.reload(), a picture never comes") << QByteArray("location.reload()") << true;
}

void WebEngineTest::pageReloadingItselfHoldsNothing()
{
    QFETCH(QByteArray, reload);
    QFETCH(bool, pictureNeverComes);

    // Posts itself once, then reloads itself every 200 ms, for ever; or at
    // once, before it has even finished loading.
    QByteArray again = "setInterval(function () { " + reload + "; }, 200);";
    // mid(4) drops "now:", leaving "location.reload();".
    if (reload.startsWith("now:"))
        again = reload.mid(4) + ";";
    // The pages it reloads to wait for a picture from a server that takes
    // the request and never answers: they never finish loading.
    QTcpServer silent;
    // The server listens, but nothing here accepts or answers its connections, so a picture from
    // it never arrives.
    if (pictureNeverComes) {
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        // Traced: the page the POST returns sees sent 1, starts its reloads and sets sent to 2;
        // each reloaded page then sees 2 and writes the picture, so every reloaded page stays
        // loading.
        again += " if (sessionStorage.sent == 2) document.write(\"<img src='http://127.0.0.1:"
                 + QByteArray::number(silent.serverPort()) + "/picture.png'>\"); sessionStorage.sent = 2;";
    }
    m_server->route("/trap", HttpResponse{200, "text/html",
                                          HttpServer::page("Trap", "<form method='post' action='/trap'>"
                                                                   "<input name='bid' value='7'></form>"
                                                                   "<script>if (!sessionStorage.sent) {"
                                                                   " sessionStorage.sent = 1;"
                                                                   " document.forms[0].submit(); } else { "
                                                                   + again + " }</script>"),
                                          {}});
    auto requests = [&](const QByteArray &method) {
        QList<HttpRequest> found;
        for (const HttpRequest &request : m_server->requestsTo("/trap"))
            if (request.method == method)
                found << request;
        return found;
    };
    startWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get(), kTimeout));
    // Counts the shows of the question widgets that exist once the window is up.
    const ShowCounter asked(m_window->findChildren<QWidget *>(QStringLiteral("resendQuestion")));
    openInAuctionPane(m_server->url(QStringLiteral("/trap")));
    QTRY_COMPARE_WITH_TIMEOUT(requests("POST").size(), 1, kTimeout);
    // Its reloads come without the form, and keep coming.
    QTRY_VERIFY2_WITH_TIMEOUT(requests("GET").size() >= 4,
                              qPrintable(QStringLiteral("%1 GET, %2 POST")
                                             .arg(requests("GET").size())
                                             .arg(requests("POST").size())),
                              kTimeout);
    QCOMPARE(requests("POST").size(), 1);
    // No question was shown even for an instant, and no modal widget holds the window.
    QCOMPARE(asked.count, 0);
    QVERIFY(!QApplication::activeModalWidget());

    // Meanwhile the window is the user's: a snipe goes out and shows its
    // tab, and the other tab comes back.
    press(Qt::Key_S, Qt::ControlModifier);
    // Ctrl+S sends a snipe while the page keeps reloading.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsTo("/cl/SUpdate.cfm").size(), 1, kTimeout);
    QCOMPARE(m_server->requestsTo("/cl/SUpdate.cfm").first().method, QByteArray("POST"));
    QCOMPARE(m_window->tabStrip()->SelectedItem(), 1);
    press(Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(m_window->tabStrip()->SelectedItem(), 2);
    // Ctrl+Tab brought the auction tab back, and its pane with it.
    QVERIFY(!auctionPane()->widget()->isHidden());
    QCOMPARE(requests("POST").size(), 1);
    // The page's reloads never became a second POST or a question.
    QCOMPARE(asked.count, 0);
}

void WebEngineTest::resendQuestionLeavesTheKeysToThePage_data()
{
    QTest::addColumn<QString>("answer"); // a key, or the button clicked
    QTest::addColumn<int>("bids");       // bids the site has in the end

    QTest::newRow("Escape") << QStringLiteral("Escape") << 1;
    // The keys start on No, so Enter at once answers No: one bid.
    QTest::newRow("Enter at once") << QStringLiteral("Enter") << 1;
    QTest::newRow("No") << QStringLiteral("resendNo") << 1;
    // Yes sends the form again: two bids.
    QTest::newRow("Yes") << QStringLiteral("resendYes") << 2;
}

// Keyboard users answer the question before a form is sent again: it opens
// with the keys on No, and once answered, the keys are the page's again.
void WebEngineTest::resendQuestionLeavesTheKeysToThePage()
{
    QFETCH(QString, answer);
    QFETCH(int, bids);

    // The form sends itself once.
    m_server->route("/form", HttpResponse{200, "text/html",
                                          HttpServer::page("Form", "<form method='post' action='/bid'>"
                                                                   "<input name='bid' value='12'></form>"
                                                                   "<script>if (!sessionStorage.sent) {"
                                                                   " sessionStorage.sent = 1;"
                                                                   " document.forms[0].submit(); }</script>"),
                                          {}});
    // The bid's answer page reports keys to the server, so each typed letter can be seen.
    m_server->route("/bid", HttpResponse{200, "text/html", keysReportingPage("Bid taken"), {}});
    startWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get(), kTimeout));
    openInAuctionPane(m_server->url(QStringLiteral("/form")));
    QTRY_COMPARE_WITH_TIMEOUT(auctionPane()->view()->title(), QStringLiteral("Bid taken"), kTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(!auctionPane()->view()->page()->isLoading(), kTimeout);
    QCOMPARE(m_server->requestsTo("/bid").size(), 1);
    // The focus goes to the view by hand; typing x shows that the page had the keys before the
    // question.
    auctionPane()->view()->setFocus();
    typeIntoPage(Qt::Key_X, "x");

    press(Qt::Key_F5);
    QTRY_VERIFY_WITH_TIMEOUT(resendQuestion(), kTimeout);
    // The question took the keys from the page.
    QVERIFY(resendQuestion()->isAncestorOf(QApplication::focusWidget()));
    if (answer == QLatin1String("Escape"))
        press(Qt::Key_Escape);
    else if (answer == QLatin1String("Enter"))
        press(Qt::Key_Return);
    else
        answerResendQuestion(answer.toLatin1().constData());
    QTRY_VERIFY_WITH_TIMEOUT(!resendQuestion(), kTimeout);
    // Waits for the resent form's page to load, only when one was sent.
    if (bids > 1) {
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsTo("/bid").size(), bids, kTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(!auctionPane()->view()->page()->isLoading(), kTimeout);
    }

    // The letters typed next reach the page, one after the other; by the
    // time the second has, a form sent on the answer would have arrived.
    typeIntoPage(Qt::Key_A, "a");
    typeIntoPage(Qt::Key_B, "b");
    QTRY_VERIFY_WITH_TIMEOUT(!auctionPane()->view()->page()->isLoading(), kTimeout);
    QCOMPARE(m_server->requestsTo("/bid").size(), bids);
    QCOMPARE(m_server->requestsTo("/bid").last().method, QByteArray("POST"));
    // Three keys reported in all, x, a and b; a key swallowed by a lingering question would leave
    // fewer.
    QCOMPARE(m_server->requestsTo("/key").size(), 3);
    QCOMPARE(auctionPane()->view()->title(), QStringLiteral("Bid taken"));
}

void WebEngineTest::timedRefreshOfASnipeAnswerSendsNoSecondSnipe()
{
    // The service's answer refreshes itself after a second.
    m_server->route("/cl/SUpdate.cfm",
                    HttpResponse{200, "text/html",
                                 "<!DOCTYPE html><html><head><meta http-equiv=\"refresh\" content=\"1\">"
                                 "<title>Sniped</title></head><body>Sniped</body></html>",
                                 {}});
    auto requests = [&](const QByteArray &method) {
        QList<HttpRequest> found;
        for (const HttpRequest &request : m_server->requestsTo("/cl/SUpdate.cfm"))
            if (request.method == method)
                found << request;
        return found;
    };
    startWindow();
    const ShowCounter asked(m_window->findChildren<QWidget *>(QStringLiteral("resendQuestion")));
    // The address box text goes into the snipe as typed, giving AuctionURL=item-42, with nothing
    // to encode.
    m_window->urlbox()->setEditText(QStringLiteral("item-42"));
    m_window->findChild<QAction *>(QStringLiteral("mnuSnipe"))->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(requests("POST").size(), 1, kTimeout);

    // Each refresh loads the page's address, without the form and without a
    // question.
    QTRY_VERIFY_WITH_TIMEOUT(requests("GET").size() >= 2, kTimeout);
    // The refresh goes to the exact path, with no query and no body.
    QCOMPARE(requests("GET").first().target, QByteArray("/cl/SUpdate.cfm"));
    QVERIFY(requests("GET").first().body.isEmpty());
    QCOMPARE(requests("POST").size(), 1);
    QCOMPARE(requests("POST").first().body, QByteArray("AuctionURL=item-42"));
    QCOMPARE(asked.count, 0);
    // The service pane still shows the answer page.
    QCOMPARE(servicePane()->view()->title(), QStringLiteral("Sniped"));
}

void WebEngineTest::framesAreReported()
{
    m_server->route("/framed", HttpResponse{200, "text/html",
                                            HttpServer::page("Framed", "<iframe src='/frame-a'></iframe>"
                                                                       "<iframe src='/frame-b'></iframe>"),
                                            {}});
    startWindow();
    // "Ready." before any navigation, so the spies below see only this page's reports.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->statusPanels()->panelText(1), QStringLiteral("Ready."), kTimeout);
    QSignalSpy arrived(auctionPane(), &BrowserPane::NavigateComplete2);
    QSignalSpy completed(auctionPane(), &BrowserPane::DocumentComplete);
    const QString address = m_server->url(QStringLiteral("/framed"));
    openInAuctionPane(address);

    // The page and each of its two frames.
    QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 3, kTimeout);
    // One arrival for each of the three documents as well.
    QCOMPARE(arrived.count(), 3);
    QCOMPARE(m_server->requestsTo("/frame-a").size(), 1);
    QCOMPARE(m_server->requestsTo("/frame-b").size(), 1);
    // Four entries: the address as opened, then one per report of the page and its two frames,
    // each report giving the page's address, not the frame's.
    QCOMPARE(m_window->urlbox()->entries(), QStringList(4, address));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Framed"));

    // A frame that moves on later reports with the whole page's title and
    // address, as the page's own reports do.
    m_window->setWindowTitle(QStringLiteral("before"));
    // The title and the address box are changed by hand, so the frame's report can be seen to put
    // them back.
    m_window->urlbox()->setEditText(QStringLiteral("typed meanwhile"));
    // Moves the second frame only; the page itself stays.
    auctionPane()->view()->page()->runJavaScript(QStringLiteral("frames[1].location = '/frame-c';"));
    QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 4, kTimeout);
    QCOMPARE(arrived.count(), 4);
    QCOMPARE(m_server->requestsTo("/frame-c").size(), 1);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Framed"));
    QCOMPARE(m_window->statusPanels()->panelText(1), QStringLiteral("Document Finished."));
    QCOMPARE(m_window->urlbox()->currentText(), address);
    // One entry more for the frame's report, again the page's address.
    QCOMPARE(m_window->urlbox()->entries(), QStringList(5, address));
}

void WebEngineTest::tabKeysWorkInsideAPage()
{
    // autofocus puts the caret in the field once the page loads.
    m_server->route("/typing", HttpResponse{200, "text/html",
                                            HttpServer::page("Typing", "<input id='q' autofocus>"), {}});
    // The service pane gets a page too, so its view can take the focus.
    QVERIFY(WriteTextFileContents(m_server->url(QStringLiteral("/service-start")), file(settingsfiles::kServiceStart),
                                  false).ok());
    startWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get(), kTimeout));
    openInAuctionPane(m_server->url(QStringLiteral("/typing")));
    QTRY_COMPARE_WITH_TIMEOUT(auctionPane()->view()->title(), QStringLiteral("Typing"), kTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(servicePane()->view()->title(), QStringLiteral("Page /service-start"), kTimeout);

    // Focus in the page's text field, where the engine takes most keys.
    auto focusPage = [](WebEnginePane *pane) {
        // The focus goes to the view widget, then to the field inside the page; the guard leaves a
        // page without the field, such as the service start page, alone.
        pane->view()->setFocus();
        pane->view()->page()->runJavaScript(QStringLiteral("document.getElementById('q') && "
                                                           "document.getElementById('q').focus();"));
        // The view's focus proxy is the widget that takes keys for the page; the wait ends when it
        // has the focus.
        QTRY_VERIFY_WITH_TIMEOUT(pane->view()->focusProxy() && pane->view()->focusProxy()->hasFocus(), kTimeout);
    };
    focusPage(auctionPane());
    // With two tabs, each of these shortcuts lands on the other one: Ctrl+Tab goes from 2 to 1
    // here.
    QTest::keyClick(m_window->windowHandle(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(m_window->tabStrip()->SelectedItem(), 1);
    QVERIFY(!servicePane()->widget()->isHidden());
    QVERIFY(auctionPane()->widget()->isHidden());

    focusPage(servicePane());
    // Ctrl+PageUp from tab 1 goes to tab 2, wrapping round.
    QTest::keyClick(m_window->windowHandle(), Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(m_window->tabStrip()->SelectedItem(), 2);
    QVERIFY(!auctionPane()->widget()->isHidden());
    // The address box is shown with the auction tab.
    QVERIFY(!m_window->urlbox()->isHidden());

    focusPage(auctionPane());
    // Ctrl+Shift+Tab arrives as Key_Backtab with Shift held.
    QTest::keyClick(m_window->windowHandle(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(m_window->tabStrip()->SelectedItem(), 1);
    focusPage(servicePane());
    QTest::keyClick(m_window->windowHandle(), Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(m_window->tabStrip()->SelectedItem(), 2);
}

void WebEngineTest::newWindowLinksOpenOnlyWebAddresses_data()
{
    QTest::addColumn<QString>("target"); // where the link goes; %1: the program folder

    // The local file in the test folder, written below.
    QTest::newRow("a local file") << QStringLiteral("file://%1/local.html");
    QTest::newRow("a data address") << QStringLiteral("data:text/html,<title>Data page</title>");
}

// The user opens a link of the page in a new window, with Enter: one to a
// local file or data opens nothing; one to a web address, after it, opens in
// the pane.
void WebEngineTest::newWindowLinksOpenOnlyWebAddresses()
{
    QFETCH(QString, target);

    // The local file exists, so following the link would load a real page.
    QVERIFY(putBytes(m_folder->filePath(QStringLiteral("local.html")),
                     HttpServer::page("Local page", "<p>from the disk</p>")));
    // Only the file row has %1; the data row is used as it stands.
    const QString link = target.contains(QLatin1String("%1")) ? target.arg(m_folder->path()) : target;
    // After its first click the link goes to a web address, and says so.
    m_server->route("/links", HttpResponse{200, "text/html",
                                           keysReportingPage("Links", "<a id=l target=_blank href=\"" + link.toUtf8()
                                                                          + "\">go</a><script>l.focus();"
                                                                            "l.addEventListener('click', function () {"
                                                                            " setTimeout(function () {"
                                                                            " l.href = '/after'; fetch('/clicked');"
                                                                            " }, 0); });</script>"),
                                           {}});
    startWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get(), kTimeout));
    openInAuctionPane(m_server->url(QStringLiteral("/links")));
    QTRY_COMPARE_WITH_TIMEOUT(auctionPane()->view()->title(), QStringLiteral("Links"), kTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(!auctionPane()->view()->page()->isLoading(), kTimeout);
    // The spy is set after Links has loaded, so it records only address changes from the Enter
    // presses.
    QSignalSpy addresses(auctionPane()->view(), &QWebEngineView::urlChanged);
    auctionPane()->view()->setFocus();
    typeIntoPage(Qt::Key_X, "x");

    // The focused link gets Enter: its click fires, its target opens nothing, and the deferred
    // handler points the link at /after and fetches /clicked.
    press(Qt::Key_Return);
    // /clicked shows that the click handler ran, so the first Enter is done before the second.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsTo("/clicked").size(), 1, kTimeout);
    // A second Enter: the link is now a web address, opened in the pane and not in a new window.
    press(Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(auctionPane()->view()->title(), QStringLiteral("Page /after"), kTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(!auctionPane()->view()->page()->isLoading(), kTimeout);
    QStringList shown;
    for (const QList<QVariant> &changed : std::as_const(addresses))
        shown << changed.first().toUrl().toString();
    // The only address shown is /after: the local or data target never reached the pane.
    QCOMPARE(shown, QStringList{m_server->url(QStringLiteral("/after"))});
    // The page with the links is the one before it.
    m_window->findChild<QAction *>(QStringLiteral("Toolbar1_back"))->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(auctionPane()->view()->title(), QStringLiteral("Links"), kTimeout);
}

// A site whose certificate no one vouches for: the sign-in and the auction
// page go no further than the handshake, and the pane shows no page of it.
void WebEngineTest::untrustedCertificateIsRefused()
{
    // A self-signed certificate made in the test folder; null when openssl could not make one.
    const QSslConfiguration tls = HttpServer::selfSignedTls(m_folder->path());
    if (tls.isNull())
        QSKIP("openssl could not make a certificate for the test's server");
    // A second server, with TLS, apart from m_server.
    HttpServer site(tls);
    QVERIFY(site.isListening());
    // Points the service at this site before start, so the sign-in goes to it.
    m_values.serviceRoot = site.root();
    const CredentialCipher cipher(m_values.foldInitialByte);
    QVERIFY(writeCredentials(file(settingsfiles::kCredentials), Credentials{QStringLiteral("jo"), QStringLiteral("pw")},
                             cipher, m_values.credentialKey)
                .ok());
    startWindow();
    // Refused means the pane sits on the target's address with nothing loading.
    auto refused = [&](WebEnginePane *pane, const char *path) {
        return pane->view()->url() == QUrl(site.url(QLatin1String(path))) && !pane->view()->page()->isLoading();
    };
    // At least one handshake refused, the sign-in's.
    QTRY_VERIFY_WITH_TIMEOUT(site.refusedHandshakes() >= 1, kTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(refused(servicePane(), "/cl/logincheck.cfm"), kTimeout);
    // No HTTP request came through: the refusal happened at the handshake.
    QCOMPARE(site.requests().size(), 0);
    QVERIFY(servicePane()->view()->title() != QLatin1String("Page /cl/logincheck.cfm"));

    // A baseline, so the auction page's own refused handshake shows as a rise.
    const int handshakes = site.refusedHandshakes();
    openInAuctionPane(site.url(QStringLiteral("/item")));
    QTRY_VERIFY_WITH_TIMEOUT(site.refusedHandshakes() > handshakes, kTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(refused(auctionPane(), "/item"), kTimeout);
    QCOMPARE(site.requests().size(), 0);
    QVERIFY(auctionPane()->view()->title() != QLatin1String("Page /item"));
}

// QTEST_MAIN builds the application and runs each private slot as a test; the .moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(WebEngineTest)
#include "tst_webengine.moc"
