// Pages that try to take the panes over, on real Qt WebEngine against a
// server of our own on 127.0.0.1: windows opened by scripts, forms that open
// a new window, a page that hangs its renderer, and a page of another site
// that posts to the service in the user's name. The other site is the same
// server reached as "localhost", which is another host to the browser.

#include "dialogs/form1.h"
#include "dialogs/sethomepageform.h"
#include "settings/credentials.h"
#include "settings/textfilestore.h"
#include "shell/addressbox.h"
#include "shell/browserprofile.h"
#include "shell/frmweb.h"
#include "shell/webenginepane.h"
#include "support/enginewindow.h"
#include "support/httpserver.h"
#include "support/testvalues.h"

#include <QLabel>
#include <QLineEdit>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <QtTest>

#include <memory>

namespace {

constexpr int kTimeout = 20000;

HttpResponse htmlPage(const QByteArray &title, const QByteArray &body, const QByteArray &setCookie = {})
{
    HttpResponse response{200, "text/html; charset=utf-8", HttpServer::page(title, body), {}};
    if (!setCookie.isEmpty())
        response.headers.append({"Set-Cookie", setCookie});
    return response;
}

// A link or button over the whole page, so that a click anywhere hits it.
const QByteArray kWholePage = "style=\"position:fixed;left:0;top:0;width:100%;height:100%;margin:0\"";

} // namespace

class HostilePagesTest : public QObject, EngineWindowFixture
{
    Q_OBJECT

public:
    static void initMain() { QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); }

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void scriptsOpenNoWindows_data();
    void scriptsOpenNoWindows();
    void clickedNewWindowOpensInThePane_data();
    void clickedNewWindowOpensInThePane();
    void hungPageLetsThePaneGo_data();
    void hungPageLetsThePaneGo();
    void noticeSaysThePageStoppedResponding();
    void otherSitesCannotPostSignedIn_data();
    void otherSitesCannotPostSignedIn();

private:
    void startWindow();
    void clickInAuctionPane(Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {});
    QString onOtherSite(const QString &target) const
    {
        return QStringLiteral("http://localhost:%1%2").arg(QUrl(m_server->root()).port()).arg(target);
    }
};

void HostilePagesTest::initTestCase()
{
    makeProfile();
    QVERIFY(!m_profile->isPrivate());
}

void HostilePagesTest::init()
{
    QVERIFY(makeFolderAndServer());
    // As the program does at start.
    m_profile->protectService(m_values.serviceRoot);
}

void HostilePagesTest::cleanup()
{
    dropWindowAndServer();
}

void HostilePagesTest::cleanupTestCase()
{
    dropProfile();
}

void HostilePagesTest::startWindow()
{
    showWindow();
    m_window->resize(900, 700);
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

// A user's click in the middle of the auction pane, through the widget that
// takes the view's input.
void HostilePagesTest::clickInAuctionPane(Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    QWidget *input = auctionPane()->view()->focusProxy();
    QVERIFY(input);
    QTRY_VERIFY_WITH_TIMEOUT(input->isVisible(), kTimeout);
    // A page that has just loaded may not take input yet, and a click it
    // drops would fail the test for nothing: click only once the page has
    // seen the pointer over it.
    auto hovered = std::make_shared<bool>(false);
    int moves = 0;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // The pointer must really move for a new page to see it.
            QTest::mouseMove(input, input->rect().center() + QPoint(++moves % 2, 0));
            auctionPane()->view()->page()->runJavaScript(
                QStringLiteral("document.querySelectorAll(':hover').length > 0"),
                [hovered](const QVariant &result) { *hovered = result.toBool(); });
            QTest::qWait(50);
            return *hovered;
        }(),
        kTimeout);
    QTest::mouseClick(input, button, modifiers, input->rect().center());
}

void HostilePagesTest::scriptsOpenNoWindows_data()
{
    QTest::addColumn<QByteArray>("opener");

    // Each counts the windows it got into the title, then leaves a link to
    // /clicked over the whole page for the user.
    QTest::newRow("window.open, many times")
        << QByteArray("<script>var opened = 0; for (var i = 0; i < 200; ++i) if (window.open('/popup' + i)) "
                      "++opened;</script>");
    QTest::newRow("form with target=_blank submitted by a script")
        << QByteArray("<form id=f method=post action=/popup-form target=_blank><input name=a value=1></form>"
                      "<script>var opened = 0; f.submit();</script>");
    QTest::newRow("link with target=_blank clicked by a script")
        << QByteArray("<a id=l href=/popup-link target=_blank>x</a><script>var opened = 0; l.click();</script>");
}

void HostilePagesTest::scriptsOpenNoWindows()
{
    QFETCH(QByteArray, opener);
    m_server->route("/flood", htmlPage("Flood", opener + "<a href=/clicked target=_blank " + kWholePage
                                                    + ">more</a><script>document.title = 'Opened ' + opened;"
                                                      "</script>"));
    startWindow();
    const QString flood = m_server->url(QStringLiteral("/flood"));
    openInAuctionPane(flood);
    QTRY_COMPARE_WITH_TIMEOUT(auctionPane()->view()->title(), QStringLiteral("Opened 0"), kTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(auctionPane()->view()->page()->isLoading(), false, kTimeout);
    QCOMPARE(m_window->urlbox()->currentText(), flood);

    // The user's own click on a target=_blank link still opens, in the pane.
    clickInAuctionPane();
    QTRY_COMPARE_WITH_TIMEOUT(auctionPane()->view()->title(), QStringLiteral("Page /clicked"), kTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->windowTitle(), QStringLiteral("Page /clicked"), kTimeout);
    QCOMPARE(m_window->urlbox()->currentText(), m_server->url(QStringLiteral("/clicked")));
    for (const HttpRequest &request : m_server->requests())
        QVERIFY2(!request.path().startsWith("/popup"), request.target.constData());
}

void HostilePagesTest::clickedNewWindowOpensInThePane_data()
{
    QTest::addColumn<QByteArray>("opener");
    QTest::addColumn<int>("button");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<bool>("keepsHistory"); // Back returns to the page that opened it

    const int left = Qt::LeftButton;
    const Qt::KeyboardModifiers none;
    const QByteArray field = "<input type=hidden name=q value=\"a b&c=d\">";
    QTest::newRow("form post")
        << "<form method=post action=/opened target=_blank>" + field + "<button " + kWholePage + ">go</button></form>"
        << left << none << QByteArray("POST") << QByteArray("/opened") << QByteArray("q=a+b%26c%3Dd")
        << QByteArray("application/x-www-form-urlencoded") << false;
    QTest::newRow("plain-text form post")
        << "<form method=post enctype=text/plain action=/opened target=_blank>" + field + "<button " + kWholePage
            + ">go</button></form>"
        << left << none << QByteArray("POST") << QByteArray("/opened") << QByteArray("q=a b&c=d\r\n")
        << QByteArray("text/plain") << false;
    QTest::newRow("form get") << "<form action=/opened target=_blank>" + field + "<button " + kWholePage
            + ">go</button></form>"
                              << left << none << QByteArray("GET") << QByteArray("/opened?q=a+b%26c%3Dd")
                              << QByteArray() << QByteArray() << false;
    const QByteArray blankLink = "<a href=\"/opened?x=1\" target=_blank " + kWholePage + ">go</a>";
    const QByteArray plainLink = "<a href=\"/opened?x=1\" " + kWholePage + ">go</a>";
    QTest::newRow("link") << blankLink << left << none << QByteArray("GET") << QByteArray("/opened?x=1")
                          << QByteArray() << QByteArray() << true;
    QTest::newRow("link, middle click") << plainLink << int(Qt::MiddleButton) << none << QByteArray("GET")
                                        << QByteArray("/opened?x=1") << QByteArray() << QByteArray() << true;
    QTest::newRow("link, Ctrl+click") << plainLink << left << Qt::KeyboardModifiers(Qt::ControlModifier)
                                      << QByteArray("GET") << QByteArray("/opened?x=1") << QByteArray()
                                      << QByteArray() << true;
}

void HostilePagesTest::clickedNewWindowOpensInThePane()
{
    QFETCH(QByteArray, opener);
    QFETCH(int, button);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(bool, keepsHistory);

    m_server->route("/form", htmlPage("Form", opener));
    // The page that opened still may not open windows by script, and the
    // pane stays silent for it: an alert shown would hold its script here.
    m_server->route("/opened", htmlPage("Opened", "<script>alert('hello'); document.title = 'Opened, pop-up ' + "
                                                  "(window.open('/popup') ? 'let through' : 'refused');</script>"));
    startWindow();
    openInAuctionPane(m_server->url(QStringLiteral("/before")));
    QTRY_COMPARE_WITH_TIMEOUT(auctionPane()->view()->title(), QStringLiteral("Page /before"), kTimeout);
    openInAuctionPane(m_server->url(QStringLiteral("/form")));
    QTRY_COMPARE_WITH_TIMEOUT(auctionPane()->view()->title(), QStringLiteral("Form"), kTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(auctionPane()->view()->page()->isLoading(), false, kTimeout);
    // Zoomed in, as the user may have: the page that opens is shown zoomed too.
    auctionPane()->setZoomFactor(2.0);
    const int zoomedWidth = auctionPane()->view()->width() / 2;

    clickInAuctionPane(Qt::MouseButton(button), modifiers);
    QTRY_COMPARE_WITH_TIMEOUT(auctionPane()->view()->title(), QStringLiteral("Opened, pop-up refused"), kTimeout);
    auto width = std::make_shared<int>(0);
    QTRY_COMPARE_WITH_TIMEOUT(
        [&] {
            auctionPane()->view()->page()->runJavaScript(QStringLiteral("window.innerWidth"),
                                                         [width](const QVariant &w) { *width = w.toInt(); });
            QTest::qWait(50);
            return *width;
        }(),
        zoomedWidth, kTimeout);
    QCOMPARE(m_window->urlbox()->currentText(), m_server->url(QString::fromLatin1(target)));
    const QList<HttpRequest> requests = m_server->requestsTo("/opened");
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().method, method);
    QCOMPARE(requests.first().target, target);
    QCOMPARE(requests.first().body, body);
    QCOMPARE(requests.first().header("Content-Type"), contentType);
    QVERIFY(m_server->requestsTo("/popup").isEmpty());
    if (!keepsHistory)
        return;

    // Back shows the page with the link again, and Back once more the one
    // before it.
    QAction *back = m_window->findChild<QAction *>(QStringLiteral("Toolbar1_back"));
    back->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(auctionPane()->view()->title(), QStringLiteral("Form"), kTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->urlbox()->currentText(), m_server->url(QStringLiteral("/form")), kTimeout);
    back->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(auctionPane()->view()->title(), QStringLiteral("Page /before"), kTimeout);
    QCOMPARE(m_server->requestsTo("/opened").size(), 1);
}

void HostilePagesTest::hungPageLetsThePaneGo_data()
{
    QTest::addColumn<QString>("way");

    QTest::newRow("another address typed") << "address";
    QTest::newRow("back") << "back";
    QTest::newRow("snipe into the hung service pane") << "snipe";
}

void HostilePagesTest::hungPageLetsThePaneGo()
{
    QFETCH(QString, way);
    // Hangs once it has shown itself; the next address is on the same site,
    // so the same renderer would have to show it.
    m_server->route("/hang", htmlPage("Loading", "<script>window.onload = function() { setTimeout(function() {"
                                                 "document.title = 'Hung'; while (true) {} }, 0); };</script>"));
    QVERIFY(WriteTextFileContents(m_server->url(QStringLiteral("/hang")),
                                  settingsFilePath(m_folder->path(), QLatin1String(settingsfiles::kServiceStart)),
                                  false)
                .ok());
    startWindow();

    if (way == QLatin1String("snipe")) {
        QTRY_COMPARE_WITH_TIMEOUT(servicePane()->view()->title(), QStringLiteral("Hung"), kTimeout);
        m_window->urlbox()->setEditText(QStringLiteral("item-42"));
        m_window->findChild<QAction *>(QStringLiteral("mnuSnipe"))->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(servicePane()->view()->title(), QStringLiteral("Page /cl/SUpdate.cfm"),
                                  kTimeout);
        QVERIFY(!servicePane()->showsRendererNotice());
        // Sent once, not again after the renderer was stopped.
        QCOMPARE(m_server->requestsTo("/cl/SUpdate.cfm").size(), 1);
        QCOMPARE(m_server->requestsTo("/cl/SUpdate.cfm").first().body, QByteArray("AuctionURL=item-42"));
        return;
    }

    if (way == QLatin1String("back")) {
        openInAuctionPane(m_server->url(QStringLiteral("/before")));
        QTRY_COMPARE_WITH_TIMEOUT(auctionPane()->view()->title(), QStringLiteral("Page /before"), kTimeout);
    }
    openInAuctionPane(m_server->url(QStringLiteral("/hang")));
    QTRY_COMPARE_WITH_TIMEOUT(auctionPane()->view()->title(), QStringLiteral("Hung"), kTimeout);

    QString expected;
    if (way == QLatin1String("back")) {
        m_window->findChild<QAction *>(QStringLiteral("Toolbar1_back"))->trigger();
        expected = QStringLiteral("/before");
    } else {
        openInAuctionPane(m_server->url(QStringLiteral("/next")));
        expected = QStringLiteral("/next");
    }
    QTRY_COMPARE_WITH_TIMEOUT(auctionPane()->view()->title(), QStringLiteral("Page ") + expected, kTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->windowTitle(), QStringLiteral("Page ") + expected, kTimeout);
    QCOMPARE(m_window->urlbox()->currentText(), m_server->url(expected));
    QVERIFY(!auctionPane()->showsRendererNotice());
    QVERIFY(auctionPane()->view()->isVisible());
}

void HostilePagesTest::noticeSaysThePageStoppedResponding()
{
    m_server->route("/hang", htmlPage("Loading", "<script>window.onload = function() { setTimeout(function() {"
                                                 "document.title = 'Hung'; while (true) {} }, 0); };</script>"));
    // Takes the next request and never answers, so the notice stays up.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    startWindow();
    openInAuctionPane(m_server->url(QStringLiteral("/hang")));
    QTRY_COMPARE_WITH_TIMEOUT(auctionPane()->view()->title(), QStringLiteral("Hung"), kTimeout);

    openInAuctionPane(QStringLiteral("http://127.0.0.1:%1/never").arg(silent.serverPort()));
    auto *notice = auctionPane()->widget()->findChild<QLabel *>();
    QVERIFY(notice);
    QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), kTimeout);
    QCOMPARE(notice->text(), QStringLiteral("This page stopped responding and was closed.\n\n"
                                            "Choose Refresh, or open another address, to load it again."));
    QVERIFY(!auctionPane()->view()->isVisible());
}

void HostilePagesTest::otherSitesCannotPostSignedIn_data()
{
    QTest::addColumn<bool>("otherSite");
    QTest::addColumn<QByteArray>("attempt");
    QTest::addColumn<bool>("signedIn"); // whether the service may see its cookie on the page's request

    const QByteArray post = "<form method=post action=\"%1/cl/SUpdate.cfm\"><input name=AuctionURL value=planted>"
                            "</form><script>document.forms[0].submit();</script>";
    const QByteArray fetchPost = "<script>function done() { fetch('/attempt-done'); }"
                                 "fetch('%1/cl/SUpdate.cfm', {method: 'POST', credentials: 'include', "
                                 "mode: 'no-cors', body: 'AuctionURL=planted'}).then(done, done);</script>";
    const QByteArray link = "<script>location.href = '%1/cl/SUpdate.cfm?AuctionURL=planted';</script>";

    QTest::newRow("another site's form posted to the service") << true << post << false;
    QTest::newRow("another site's script posting to the service") << true << fetchPost << false;
    // Following a link carries no form; browsers send the cookie along.
    QTest::newRow("another site's link to the service") << true << link << true;
    QTest::newRow("the service's own form") << false << post << true;
}

void HostilePagesTest::otherSitesCannotPostSignedIn()
{
    QFETCH(bool, otherSite);
    QFETCH(QByteArray, attempt);
    QFETCH(bool, signedIn);

    // Signed in at start; the service answers with a session cookie without
    // SameSite, as the service does.
    m_server->route("/cl/logincheck.cfm", htmlPage("Signed in", "", "session=jo-42; Path=/"));
    QVERIFY(writeCredentials(settingsFilePath(m_folder->path(), QLatin1String(settingsfiles::kCredentials)),
                             Credentials{QStringLiteral("jo"), QStringLiteral("pw")},
                             CredentialCipher(m_values.foldInitialByte), m_values.credentialKey)
                .ok());
    m_server->route("/attempt", htmlPage("Attempt", QString::fromLatin1(attempt).arg(m_server->root()).toLatin1()));
    startWindow();
    QTRY_COMPARE_WITH_TIMEOUT(servicePane()->view()->title(), QStringLiteral("Signed in"), kTimeout);

    auto plantedRequests = [this] {
        QList<HttpRequest> planted;
        for (const HttpRequest &request : m_server->requestsTo("/cl/SUpdate.cfm")) {
            if (request.body.contains("planted") || request.target.contains("planted"))
                planted.append(request);
        }
        return planted;
    };
    QSignalSpy refused(auctionPane()->view()->page(), &QWebEnginePage::loadFinished);
    const QString page = otherSite ? onOtherSite(QStringLiteral("/attempt")) : m_server->url(QStringLiteral("/attempt"));
    openInAuctionPane(page);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsTo("/attempt").size(), 1, kTimeout);
    if (signedIn) {
        QTRY_COMPARE_WITH_TIMEOUT(plantedRequests().size(), 1, kTimeout);
        QCOMPARE(plantedRequests().first().header("Cookie"), QByteArray("session=jo-42"));
    } else {
        // Until the page's request arrived or was refused.
        QTRY_VERIFY_WITH_TIMEOUT(!plantedRequests().isEmpty()
                                     || std::any_of(refused.cbegin(), refused.cend(),
                                                    [](const QList<QVariant> &ok) { return !ok.first().toBool(); })
                                     || m_server->requestsTo("/attempt-done").size() > 0,
                                 kTimeout);
        for (const HttpRequest &request : plantedRequests())
            QVERIFY2(request.header("Cookie").isEmpty(), request.header("Cookie").constData());
    }

    // The program's own snipe is still signed in.
    m_window->urlbox()->setEditText(QStringLiteral("item-42"));
    m_window->findChild<QAction *>(QStringLiteral("mnuSnipe"))->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(servicePane()->view()->title(), QStringLiteral("Page /cl/SUpdate.cfm"), kTimeout);
    QList<HttpRequest> snipes;
    for (const HttpRequest &request : m_server->requestsTo("/cl/SUpdate.cfm")) {
        if (request.body == "AuctionURL=item-42")
            snipes.append(request);
    }
    QCOMPARE(snipes.size(), 1);
    QCOMPARE(snipes.first().header("Cookie"), QByteArray("session=jo-42"));
}

QTEST_MAIN(HostilePagesTest)
#include "tst_hostilepages.moc"
