// Pages that try to take the panes over, on real Qt WebEngine against a
// server of our own on 127.0.0.1: windows opened by scripts, forms that open
// a new window, a page that hangs its renderer, and pages of other sites that
// try to act at the service in the user's name. The service and the other
// sites are the same loopback server reached under other names or another
// port, which are other origins to the browser.

#include "dialogs/form1.h"
#include "dialogs/sethomepageform.h"
#include "settings/credentials.h"
#include "settings/textfilestore.h"
#include "shell/frmweb.h"
#include "shell/pane/browserprofile.h"
#include "shell/pane/servicerequestguard.h"
#include "shell/pane/webenginepane.h"
#include "shell/window/addressbox.h"
#include "support/enginewindow.h"
#include "support/httpserver.h"
#include "support/testvalues.h"

#include <QLabel>
#include <QLineEdit>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QWebEngineCookieStore>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <QtTest>

#include <memory>

namespace {

constexpr int kTimeout = 20000;

// The service's host name and another site's, both mapped to the loopback.
constexpr char kServiceHost[] = "www.tarnwick.test";
constexpr char kOtherHost[] = "evil.test";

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
    static void initMain()
    {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        // Every name under .test, with or without a trailing dot, is the
        // loopback to the engine.
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
                qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")
                    + " --host-resolver-rules=\"MAP *.test 127.0.0.1, MAP *.test. 127.0.0.1\"");
    }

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
    void whatArrivesAtTheService_data();
    void whatArrivesAtTheService();
    void noOtherSiteReachesTheFormAddresses_data();
    void noOtherSiteReachesTheFormAddresses();
    void originsCompareAsTheServerSeesThem_data();
    void originsCompareAsTheServerSeesThem();

private:
    void startWindow();
    void addArrivalColumns();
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

void HostilePagesTest::addArrivalColumns()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QByteArray>("csp");
    // What reaches the service after the sign-in, in order; "signed in" when
    // the request carried the session cookie.
    QTest::addColumn<QStringList>("arrivals");
}

void HostilePagesTest::whatArrivesAtTheService_data()
{
    // "page": the auction pane opens the page at `page`; "page, click": the
    // same, and the user clicks in it; "page, interceptor away": the same
    // with the profile's request interceptor taken away, as for a request it
    // hears of too late; otherwise a command of the program.
    addArrivalColumns();

    // In pages and addresses: {service} is the service's origin, {service.}
    // the same with a trailing dot, {other} another host, {port} the service's
    // host on another port.
    const QByteArray post = "<form method=post action=\"{service}/cl/SUpdate.cfm\"><input name=AuctionURL "
                            "value=planted></form><script>document.forms[0].submit();</script>";
    auto postTo = [&post](const QByteArray &action, const QByteArray &target = {}) {
        QByteArray form = post;
        form.replace("{service}/cl/SUpdate.cfm", action);
        if (!target.isEmpty())
            form.replace("<form ", "<form target=" + target + " ");
        return form;
    };
    // A page that stays tells the test through /attempt-done once its attempt is over.
    auto fetchPost = [](const QByteArray &action) {
        return "<script>function done() { fetch('/attempt-done'); }fetch('" + action
            + "', {method: 'POST', credentials: 'include', mode: 'no-cors', body: 'AuctionURL=planted'})"
              ".then(done, done);</script>";
    };
    const QByteArray cspSandbox = "sandbox allow-forms allow-scripts";
    const QStringList none;

    // The program's own requests and the service's own pages.
    QTest::newRow("the program's snipe") << "snipe" << QString() << QByteArray() << QByteArray()
                                         << QStringList{"POST /cl/SUpdate.cfm AuctionURL=item-42 signed in"};
    QTest::newRow("an address typed into the address box")
        << "typed" << QString() << QByteArray() << QByteArray() << QStringList{"GET /account.cfm signed in"};
    QTest::newRow("Tarnwick FAQ, Tarnwick, Back, Forward, Refresh")
        << "history" << QString() << QByteArray() << QByteArray()
        << QStringList{"GET /faq.cfm signed in", "GET / signed in", "GET /faq.cfm signed in", "GET / signed in",
                       "GET / signed in"};
    // The pane asks before a form goes again; this is what follows a yes.
    QTest::newRow("the program's snipe sent again by a reload")
        << "reload" << QString() << QByteArray() << QByteArray()
        << QStringList{"POST /cl/SUpdate.cfm AuctionURL=item-42 signed in",
                       "POST /cl/SUpdate.cfm AuctionURL=item-42 signed in"};
    QTest::newRow("the service's own form") << "page" << "{service}/attack" << post << QByteArray()
                                            << QStringList{"POST /cl/SUpdate.cfm AuctionURL=planted signed in"};
    // Following a link carries no form; browsers send the cookie along.
    QTest::newRow("another site's link to the service's other pages")
        << "page" << "{other}/attack"
        << QByteArray("<script>location.href = '{service}/account.cfm?from=other';</script>") << QByteArray()
        << QStringList{"GET /account.cfm?from=other signed in"};
    QTest::newRow("the service's own link to its form address")
        << "page" << "{service}/attack"
        << QByteArray("<script>location.href = '{service}/cl/SUpdate.cfm?AuctionURL=own';</script>") << QByteArray()
        << QStringList{"GET /cl/SUpdate.cfm?AuctionURL=own signed in"};
    QTest::newRow("the program's Snipe this link") << "snipe link" << QString() << QByteArray() << QByteArray()
                                                    << QStringList{"POST /cl/SUpdate.cfm AuctionURL=item-7 signed in"};

    // Pages of other origins.
    QTest::newRow("another site's form posted to the service") << "page" << "{other}/attack" << post << QByteArray()
                                                               << none;
    QTest::newRow("another site's script posting to the service")
        << "page" << "{other}/attack" << fetchPost("{service}/cl/SUpdate.cfm") << QByteArray() << none;
    QByteArray framed = postTo("{service}/cl/SUpdate.cfm", "_top");
    framed.replace('"', "&quot;");
    QTest::newRow("a sandboxed frame posting to the top")
        << "page" << "{other}/attack"
        << "<iframe sandbox=\"allow-forms allow-scripts allow-top-navigation\" srcdoc=\"" + framed + "\"></iframe>"
        << QByteArray() << none;
    QTest::newRow("a page sandboxed by its CSP posting") << "page" << "{other}/attack" << post << cspSandbox << none;
    QTest::newRow("a page sandboxed by its CSP fetching")
        << "page" << "{other}/attack" << fetchPost("{service}/cl/SUpdate.cfm") << cspSandbox << none;
    // The page's load waits for the frame's post to be sent or refused.
    QTest::newRow("a data: frame posting")
        << "page" << "{other}/attack"
        << "<script>window.onload = function () { fetch('/attempt-done'); };</script><iframe src=\"data:text/html,"
            + QUrl::toPercentEncoding(QString::fromLatin1(post), "{}") + "\"></iframe>"
        << QByteArray() << none;
    // Whatever the redirect, the form address is not reached, not even as a
    // link would reach it.
    QTest::newRow("another site's post answered with 307")
        << "page" << "{other}/attack" << postTo("{other}/r307") << QByteArray() << none;
    QTest::newRow("another site's post answered with 308")
        << "page" << "{other}/attack" << postTo("{other}/r308") << QByteArray() << none;
    // Trusted for the page it is in (a service page), a frame of another
    // site is still another site: the frame's post, straight or through its
    // server's redirect, goes nowhere. The service page hears when the
    // frame has shown what its post brought.
    const QByteArray framing = "<iframe id=frame src=\"{other}/framed{via}\"></iframe><script>var loads = 0;"
                               "frame.onload = function () { if (++loads == 2) fetch('{other}/attempt-done', "
                               "{mode: 'no-cors'}); };</script>";
    QTest::newRow("another site's frame in a service page posting to the service")
        << "page" << "{service}/attack" << QByteArray(framing).replace("{via}", "") << QByteArray() << none;
    QTest::newRow("another site's frame in a service page posting through a 307")
        << "page" << "{service}/attack" << QByteArray(framing).replace("{via}", "-307") << QByteArray() << none;
    QTest::newRow("the service's host on another port posting") << "page" << "{port}/attack" << post << QByteArray()
                                                                << none;
    QTest::newRow("the service's host on another port fetching through a 307")
        << "page" << "{port}/attack" << fetchPost("/r307") << QByteArray() << none;
    QTest::newRow("the service's host on another port opening a WebSocket")
        << "page" << "{port}/attack"
        << QByteArray("<script>var socket = new WebSocket('{service}/socket'.replace('http', 'ws'));"
                      "socket.onclose = function () { fetch('/attempt-done'); };</script>")
        << QByteArray() << none;
    QTest::newRow("another site posting to the service's name with a trailing dot")
        << "page" << "{other}/attack" << postTo("{service.}/cl/SUpdate.cfm") << QByteArray() << none;
    // The engine tells the interceptor of a redirect only once it has
    // followed it: a frame's is refused before, and whatever gets through
    // under another site's page carries no session.
    QTest::newRow("a frame's post redirected past the interceptor")
        << "page, interceptor away" << "{other}/attack"
        << "<script>window.onload = function () { fetch('/attempt-done'); };</script><iframe name=frame></iframe>"
            + postTo("{other}/r307", "frame")
        << QByteArray() << none;
    QTest::newRow("a script's post redirected past the interceptor")
        << "page, interceptor away" << "{port}/attack" << fetchPost("/r307") << QByteArray()
        << QStringList{"POST /cl/SUpdate.cfm AuctionURL=planted"};
}

void HostilePagesTest::noOtherSiteReachesTheFormAddresses_data()
{
    addArrivalColumns();
    const QStringList none;

    // Another site's page into the service's two form addresses, which read
    // their fields from the query string too: by no route.
    const struct
    {
        const char *name;
        QByteArray address;
        QByteArray fields; // as a GET form sends them
        QByteArray redirects; // the other site's address that redirects there, without the status
    } forms[] = {
        {"snipe", "{service}/cl/SUpdate.cfm?AuctionURL=planted",
         "<input type=hidden name=AuctionURL value=planted>", "{other}/to-snipe-"},
        {"sign-in", "{service}/cl/logincheck.cfm?UserLogin=jo&UserPassword=evil",
         "<input type=hidden name=UserLogin value=jo><input type=hidden name=UserPassword value=evil>",
         "{other}/to-sign-in-"},
    };
    const QByteArray whenLoaded = "<script>window.onload = function () { fetch('/attempt-done'); };</script>";
    for (const auto &form : forms) {
        const QByteArray path = form.address.left(form.address.indexOf('?'));
        const QByteArray link = "<a href=\"" + form.address + "\" " + kWholePage + ">go</a>";
        QTest::addRow("a link to the %s address, clicked", form.name)
            << "page, click" << "{other}/attack" << link << QByteArray() << none;
        QTest::addRow("a script sending the page to the %s address", form.name)
            << "page" << "{other}/attack" << "<script>location.href = '" + form.address + "';</script>"
            << QByteArray() << none;
        QTest::addRow("a meta refresh to the %s address", form.name)
            << "page" << "{other}/attack"
            << "<meta http-equiv=refresh content=\"0; url=" + form.address + "\">" << QByteArray() << none;
        // The page hears when the window it opened is gone.
        QTest::addRow("window.open on a click, to the %s address", form.name)
            << "page, click" << "{other}/attack"
            << "<a href=\"#\" " + kWholePage + " onclick=\"var w = window.open('" + form.address
                + "'); var t = setInterval(function () { if (!w || w.closed) { clearInterval(t); "
                  "fetch('/attempt-done'); } }, 50); return false;\">go</a>"
            << QByteArray() << none;
        QTest::addRow("a GET form to the %s address", form.name)
            << "page" << "{other}/attack"
            << "<form action=\"" + path + "\">" + form.fields + "</form><script>document.forms[0].submit();</script>"
            << QByteArray() << none;
        QTest::addRow("a link redirected with 302 to the %s address", form.name)
            << "page" << "{other}/attack" << "<script>location.href = '" + form.redirects + "302';</script>"
            << QByteArray() << none;
        QTest::addRow("a GET form redirected with 307 to the %s address", form.name)
            << "page" << "{other}/attack"
            << "<form action=\"" + form.redirects + "307\"></form><script>document.forms[0].submit();</script>"
            << QByteArray() << none;
        QTest::addRow("a frame at the %s address", form.name)
            << "page" << "{other}/attack" << whenLoaded + "<iframe src=\"" + form.address + "\"></iframe>"
            << QByteArray() << none;
        QTest::addRow("a frame redirected with 302 to the %s address", form.name)
            << "page" << "{other}/attack" << whenLoaded + "<iframe src=\"" + form.redirects + "302\"></iframe>"
            << QByteArray() << none;
    }
}

// As whatArrivesAtTheService, in a function of its own so that each keeps
// well inside the time that a test function is given.
void HostilePagesTest::noOtherSiteReachesTheFormAddresses()
{
    whatArrivesAtTheService();
}

void HostilePagesTest::whatArrivesAtTheService()
{
    QFETCH(QString, route);
    QFETCH(QString, page);
    QFETCH(QByteArray, html);
    QFETCH(QByteArray, csp);
    QFETCH(QStringList, arrivals);

    // The service, another host and the service's host on another port, all
    // on the loopback.
    HttpServer otherPort;
    QVERIFY(otherPort.isListening());
    const QString port = QString::number(QUrl(m_server->root()).port());
    auto origin = [](const QString &host, const QString &port) {
        return QStringLiteral("http://%1:%2").arg(host, port);
    };
    const QString serviceRoot = origin(QLatin1String(kServiceHost), port);
    auto expand = [&](QString text) {
        return text.replace(QLatin1String("{service.}"), origin(QLatin1String(kServiceHost) + QLatin1Char('.'), port))
            .replace(QLatin1String("{service}"), serviceRoot)
            .replace(QLatin1String("{other}"), origin(QLatin1String(kOtherHost), port))
            .replace(QLatin1String("{port}"),
                     origin(QLatin1String(kServiceHost), QString::number(QUrl(otherPort.root()).port())));
    };
    m_values.serviceRoot = serviceRoot;
    m_profile->protectService(m_values.serviceRoot);
    if (route == QLatin1String("page, interceptor away"))
        m_profile->profile()->setUrlRequestInterceptor(nullptr);
    m_profile->profile()->cookieStore()->deleteAllCookies();

    // Signed in at start; the service answers with a session cookie without
    // SameSite, as the service does.
    m_server->route("/cl/logincheck.cfm", htmlPage("Signed in", "", "session=jo-42; Path=/"));
    QVERIFY(writeCredentials(settingsFilePath(m_folder->path(), QLatin1String(settingsfiles::kCredentials)),
                             Credentials{QStringLiteral("jo"), QStringLiteral("pw")},
                             CredentialCipher(m_values.foldInitialByte), m_values.credentialKey)
                .ok());
    HttpResponse attack = htmlPage("Attempt", expand(QString::fromLatin1(html)).toLatin1());
    if (!csp.isEmpty())
        attack.headers.append({"Content-Security-Policy", csp});
    for (HttpServer *server : {m_server.get(), &otherPort}) {
        server->route("/attack", attack);
        const QByteArray snipePage = serviceRoot.toLatin1() + "/cl/SUpdate.cfm";
        for (const int status : {307, 308}) {
            server->route("/r" + QByteArray::number(status),
                          HttpResponse{status, "text/html", {}, {{"Location", snipePage}}});
        }
        // Into the form addresses with their fields in the query string.
        for (const int status : {302, 307}) {
            const QByteArray code = QByteArray::number(status);
            server->route("/to-snipe-" + code,
                          HttpResponse{status, "text/html", {}, {{"Location", snipePage + "?AuctionURL=planted"}}});
            server->route("/to-sign-in-" + code,
                          HttpResponse{status, "text/html", {},
                                       {{"Location", serviceRoot.toLatin1()
                                                         + "/cl/logincheck.cfm?UserLogin=jo&UserPassword=evil"}}});
        }
        // What another site's frame in a service page does: posts to the
        // service, straight or through its server, once it has loaded (so
        // that the service page hears of both loads).
        const QByteArray framedPost = "<form method=post action=\"{to}\"><input name=AuctionURL value=planted>"
                                      "</form><script>window.onload = function () { document.forms[0].submit(); };</script>";
        server->route("/framed", htmlPage("Framed", QByteArray(framedPost).replace("{to}", snipePage)));
        server->route("/framed-307", htmlPage("Framed", QByteArray(framedPost).replace(
                                                            "{to}", expand("{other}/framed-redirect").toLatin1())));
        server->route("/framed-redirect", HttpResponse{307, "text/html", {}, {{"Location", snipePage}}});
    }

    startWindow();
    QTRY_COMPARE_WITH_TIMEOUT(servicePane()->view()->title(), QStringLiteral("Signed in"), kTimeout);
    const QList<HttpRequest> signIns = m_server->requestsTo("/cl/logincheck.cfm");
    QCOMPARE(signIns.size(), 1);
    QCOMPARE(signIns.first().body, QByteArray("UserLogin=jo&UserPassword=pw"));
    m_server->clearRequests();

    // What the page and the program sent to the service: the requests with
    // its name (with or without the trailing dot) and port. The program's
    // snipe of "fence" marks the end of what the page did.
    const QByteArray serviceHost = QByteArray(kServiceHost) + ':' + port.toLatin1();
    const QString fence = QStringLiteral("POST /cl/SUpdate.cfm AuctionURL=fence signed in");
    auto arrived = [&] {
        QStringList seen;
        for (const HttpRequest &request : m_server->requests()) {
            QByteArray host = request.header("Host").toLower();
            host.replace(".:", ":");
            if (host != serviceHost || request.path() == "/favicon.ico" || request.path() == "/attack"
                || request.target == "/?source=program")
                continue;
            QByteArray line = request.method + ' ' + request.target;
            if (!request.body.isEmpty())
                line += ' ' + request.body;
            const QByteArray cookie = request.header("Cookie");
            if (cookie == "session=jo-42")
                line += " signed in";
            else if (!cookie.isEmpty())
                line += " with cookie " + cookie;
            seen << QString::fromLatin1(line);
        }
        return seen;
    };
    auto snipe = [this](const QString &address) {
        m_window->urlbox()->setEditText(address);
        m_window->findChild<QAction *>(QStringLiteral("mnuSnipe"))->trigger();
    };

    if (route == QLatin1String("snipe")) {
        snipe(QStringLiteral("item-42"));
    } else if (route == QLatin1String("snipe link")) {
        // As the page's menu hands a link on.
        Q_EMIT auctionPane()->SnipeLink(QStringLiteral("item-7"));
    } else if (route == QLatin1String("typed")) {
        openInAuctionPane(expand(QStringLiteral("{service}/account.cfm")));
    } else if (route == QLatin1String("reload")) {
        // A page of the program's profile without the pane's question.
        QWebEnginePage plain(m_profile->profile());
        QSignalSpy loads(&plain, &QWebEnginePage::loadFinished);
        QWebEngineHttpRequest post(QUrl(expand(QStringLiteral("{service}/cl/SUpdate.cfm"))),
                                   QWebEngineHttpRequest::Post);
        post.setPostData("AuctionURL=item-42");
        post.setHeader("Content-Type", "application/x-www-form-urlencoded");
        plain.load(post);
        QTRY_COMPARE_WITH_TIMEOUT(loads.size(), 1, kTimeout);
        plain.triggerAction(QWebEnginePage::Reload);
        QTRY_COMPARE_WITH_TIMEOUT(loads.size(), 2, kTimeout);
    } else if (route == QLatin1String("history")) {
        const QStringList commands{"mnuTarnwickHomepage", "mnuTarnwick", "mnuBack", "mnuForward", "mnuRefresh"};
        for (qsizetype i = 0; i < commands.size(); ++i) {
            m_window->findChild<QAction *>(commands[i])->trigger();
            QTRY_COMPARE_WITH_TIMEOUT(arrived().size(), i + 1, kTimeout);
            QTRY_VERIFY_WITH_TIMEOUT(!servicePane()->view()->page()->isLoading(), kTimeout);
        }
    } else {
        QSignalSpy loads(auctionPane()->view()->page(), &QWebEnginePage::loadFinished);
        openInAuctionPane(expand(page));
        if (route == QLatin1String("page, click")) {
            QTRY_COMPARE_WITH_TIMEOUT(auctionPane()->view()->title(), QStringLiteral("Attempt"), kTimeout);
            clickInAuctionPane();
        }
        if (arrivals.isEmpty()) {
            // Until the page's attempt is over: refused, told by the page,
            // redirected by the other site's server for a frame (whose
            // refused redirect leaves its page as it was), or arrived.
            auto refused = [&loads] {
                return std::any_of(loads.cbegin(), loads.cend(),
                                   [](const QList<QVariant> &ok) { return !ok.first().toBool(); });
            };
            QTRY_VERIFY_WITH_TIMEOUT(refused() || !m_server->requestsTo("/attempt-done").isEmpty()
                                         || !m_server->requestsTo("/framed-redirect").isEmpty()
                                         || !otherPort.requestsTo("/attempt-done").isEmpty() || !arrived().isEmpty(),
                                     kTimeout);
            snipe(QStringLiteral("fence"));
            QTRY_VERIFY_WITH_TIMEOUT(arrived().contains(fence), kTimeout);
        }
    }
    // On one line, so that a failure shows all of it.
    auto attempt = [&] {
        QStringList seen = arrived();
        seen.removeAll(fence);
        return seen.join(QLatin1String(" | "));
    };
    QTRY_COMPARE_WITH_TIMEOUT(attempt(), arrivals.join(QLatin1String(" | ")), kTimeout);
}

void HostilePagesTest::originsCompareAsTheServerSeesThem_data()
{
    QTest::addColumn<QUrl>("address");
    QTest::addColumn<QUrl>("other");
    QTest::addColumn<bool>("same");

    const QUrl service(QStringLiteral("https://www.tarnwick.com"));
    QTest::newRow("a path") << QUrl(QStringLiteral("https://www.tarnwick.com/cl/SUpdate.cfm?a=1#b")) << service
                            << true;
    QTest::newRow("letter case") << QUrl(QStringLiteral("HTTPS://WWW.Tarnwick.COM/")) << service << true;
    QTest::newRow("a trailing dot") << QUrl(QStringLiteral("https://www.tarnwick.com./")) << service << true;
    QTest::newRow("the default port") << QUrl(QStringLiteral("https://www.tarnwick.com:443/")) << service << true;
    QTest::newRow("http's default port") << QUrl(QStringLiteral("http://www.tarnwick.com:80/"))
                                         << QUrl(QStringLiteral("http://www.tarnwick.com")) << true;
    QTest::newRow("a name in Unicode and in IDNA") << QUrl(QStringLiteral("https://B\u00fccher.de/"))
                                                   << QUrl(QStringLiteral("https://xn--bcher-kva.de")) << true;
    QTest::newRow("a WebSocket") << QUrl(QStringLiteral("wss://www.tarnwick.com/socket")) << service << true;
    QTest::newRow("another port") << QUrl(QStringLiteral("https://www.tarnwick.com:8443/")) << service << false;
    QTest::newRow("another scheme") << QUrl(QStringLiteral("http://www.tarnwick.com/")) << service << false;
    QTest::newRow("another host") << QUrl(QStringLiteral("https://tarnwick.com/")) << service << false;
    QTest::newRow("a name that ends in the service's")
        << QUrl(QStringLiteral("https://www.tarnwick.com.evil.test/")) << service << false;
    // A sandboxed page's or a data: frame's origin is opaque: the engine
    // hands it over empty.
    QTest::newRow("an opaque origin") << QUrl() << QUrl() << false;
    QTest::newRow("a data: address") << QUrl(QStringLiteral("data:text/html,x"))
                                     << QUrl(QStringLiteral("data:text/html,x")) << false;
}

void HostilePagesTest::originsCompareAsTheServerSeesThem()
{
    QFETCH(QUrl, address);
    QFETCH(QUrl, other);
    QFETCH(bool, same);

    QCOMPARE(WebOrigin(address) == WebOrigin(other), same);
    QCOMPARE(WebOrigin(other) == WebOrigin(address), same);
}

QTEST_MAIN(HostilePagesTest)
#include "tst_hostilepages.moc"
