// The pane's context menu, in the real window on real Qt WebEngine panes
// against a server of our own on 127.0.0.1: "Snipe this link" and the
// engine's entries that work in a window without tabs.

#include "shell/frmweb.h"
#include "shell/pane/webenginepane.h"
#include "shell/window/statuspanels.h"
#include "shell/window/tabstrip.h"
#include "support/enginewindow.h"
#include "support/failurebox.h"
#include "support/files.h"
#include "support/httpserver.h"

#include <QDir>
#include <QMenu>
#include <QStandardPaths>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <QtTest>

namespace {

constexpr int kTimeout = 20000;

// A page that is one big link, so that a click anywhere is on it.
QByteArray linkPage(const QByteArray &href)
{
    return HttpServer::page("Links", "<style>html,body{margin:0;height:100%}"
                                     "a{display:block;width:100%;height:100%}</style><a href=\""
                                     + href + "\">the lot</a>");
}

// The entries of the page's context menu as the user sees them, "-" for a
// separator.
QStringList menuEntries(const QMenu *menu)
{
    QStringList entries;
    for (const QAction *action : menu->actions()) {
        if (action->isVisible())
            entries.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return entries;
}

} // namespace

class LinkMenuTest : public QObject, EngineWindowFixture
{
    Q_OBJECT

public:
    static void initMain() { QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); }

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void snipeThisLink_data();
    void snipeThisLink();
    void overlongLinkIsRefused();
    void contextMenuOffersWhatWorks_data();
    void contextMenuOffersWhatWorks();

private:
    WebEnginePane *pane(int tab) const { return tab == 1 ? servicePane() : auctionPane(); }
    void open(int tab, const QString &target);
    QMenu *rightClick(WebEnginePane *pane);
};

void LinkMenuTest::initTestCase()
{
    makeProfile();
}

void LinkMenuTest::init()
{
    QVERIFY(makeFolderAndServer());
    showWindow();
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void LinkMenuTest::cleanup()
{
    dropWindowAndServer();
}

void LinkMenuTest::cleanupTestCase()
{
    dropProfile();
}

// Loads the page into a pane and waits until it shows.
void LinkMenuTest::open(int tab, const QString &target)
{
    QVERIFY(pane(tab)->Navigate(m_server->url(target)).ok());
    QTRY_COMPARE_WITH_TIMEOUT(pane(tab)->LocationURL(), m_server->url(target), kTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(!pane(tab)->view()->page()->isLoading(), kTimeout);
}

// Right-clicks the middle of the pane's page; the context menu that opens.
// A page just shown may take its first clicks before it handles input, so
// the click is repeated until the menu comes.
QMenu *LinkMenuTest::rightClick(WebEnginePane *pane)
{
    QWidget *page = pane->view()->focusProxy();
    if (!page)
        return nullptr;
    const QPoint middle = page->rect().center();
    auto openMenu = [] () -> QMenu * {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *menu = qobject_cast<QMenu *>(widget); menu && menu->isVisible())
                return menu;
        }
        return nullptr;
    };
    for (int attempt = 0; attempt < 20 && !openMenu(); ++attempt) {
        QTest::mouseMove(page, middle);
        QTest::mousePress(page, Qt::RightButton, {}, middle);
        QTest::mouseRelease(page, Qt::RightButton, {}, middle);
        (void)QTest::qWaitFor([&] { return openMenu() != nullptr; }, 1000);
    }
    return openMenu();
}

// ---------------------------------------------------------- snipe this link

void LinkMenuTest::snipeThisLink_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QByteArray>("href");
    QTest::addColumn<QByteArray>("expectedBody"); // after the server's root, form-encoded; empty: not offered

    // Taken as the engine encodes the link; the whole address is one value.
    QTest::newRow("auction link") << 2 << QByteArray("/item?id=7&q=a b\xc3\xa4")
                                  << QByteArray("%2Fitem%3Fid%3D7%26q%3Da%2520b%25C3%25A4");
    QTest::newRow("mail link") << 2 << QByteArray("mailto:seller@example.com") << QByteArray();
    // Other schemes name a host too; only web pages are auctions.
    QTest::newRow("ftp link") << 2 << QByteArray("ftp://127.0.0.1/item?id=9") << QByteArray();
    QTest::newRow("file link with a host") << 2 << QByteArray("file://127.0.0.1/item") << QByteArray();
    QTest::newRow("service pane") << 1 << QByteArray("/item?id=8") << QByteArray();
}

void LinkMenuTest::snipeThisLink()
{
    QFETCH(int, tab);
    QFETCH(QByteArray, href);
    QFETCH(QByteArray, expectedBody);

    m_server->route("/links", HttpResponse{200, "text/html; charset=utf-8", linkPage(href), {}});
    m_window->selectTab(tab);
    open(tab, QStringLiteral("/links"));
    const QString before = pane(tab)->LocationURL();
    m_server->clearRequests();

    QMenu *menu = rightClick(pane(tab));
    QVERIFY(menu);
    QAction *snipe = menu->findChild<QAction *>(QStringLiteral("snipeLink"));
    if (expectedBody.isEmpty()) {
        QVERIFY(!snipe);
        for (QAction *action : menu->actions())
            QVERIFY2(action->text() != QStringLiteral("Snipe this link"), qPrintable(action->text()));
        menu->close();
        QCOMPARE(m_window->tabStrip()->SelectedItem(), tab);
        QCOMPARE(m_server->requestsTo("/cl/SUpdate.cfm").size(), 0);
        return;
    }
    QVERIFY(snipe);
    QCOMPARE(menu->actions().first(), snipe);
    QCOMPARE(snipe->text(), QStringLiteral("Snipe this link"));
    QVERIFY(menu->actions().size() > 2); // the engine's own entries follow
    snipe->trigger();
    menu->close();

    QCOMPARE(m_window->tabStrip()->SelectedItem(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsTo("/cl/SUpdate.cfm").size(), 1, kTimeout);
    const HttpRequest post = m_server->requestsTo("/cl/SUpdate.cfm").first();
    QCOMPARE(post.method, QByteArray("POST"));
    const QByteArray root = QUrl::toPercentEncoding(m_server->root()); // "http%3A%2F%2F127.0.0.1%3A<port>"
    QCOMPARE(post.body, "AuctionURL=" + root + expectedBody);
    QCOMPARE(post.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QTRY_COMPARE_WITH_TIMEOUT(servicePane()->view()->title(), QStringLiteral("Page /cl/SUpdate.cfm"), kTimeout);
    // The auction pane stayed where it was.
    QCOMPARE(auctionPane()->LocationURL(), before);
    QCOMPARE(m_server->requestsTo("/item").size(), 0);
}

void LinkMenuTest::overlongLinkIsRefused()
{
    m_server->route("/links", HttpResponse{200, "text/html", linkPage("/item?q=" + QByteArray(12000, '&')), {}});
    m_window->selectTab(2);
    open(2, QStringLiteral("/links"));
    m_server->clearRequests();

    QMenu *menu = rightClick(auctionPane());
    QVERIFY(menu);
    QAction *snipe = menu->findChild<QAction *>(QStringLiteral("snipeLink"));
    QVERIFY(snipe);
    snipe->trigger();
    menu->close();

    const QString message = takeFailureMessage(m_window.get());
    QVERIFY2(message.contains(QStringLiteral("Could not snipe the auction")), qPrintable(message));
    QVERIFY(message.contains(QStringLiteral("too long")));
    QCOMPARE(m_window->tabStrip()->SelectedItem(), 2);
    QTest::qWait(200); // a post would have left by now; the server has seen nothing
    QCOMPARE(m_server->requestsTo("/cl/SUpdate.cfm").size(), 0);
}

void LinkMenuTest::contextMenuOffersWhatWorks_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QByteArray>("body"); // filling the page, so that a click in the middle is on it
    QTest::addColumn<QStringList>("entries");

    const QByteArray fill = "<style>html,body{margin:0;height:100%}"
                            "a,img,textarea{display:block;box-sizing:border-box;width:100%;height:100%}</style>";
    const QStringList link{QStringLiteral("Back"), QStringLiteral("Forward"), QStringLiteral("Reload"),
                           QStringLiteral("-"), QStringLiteral("Save page"), QStringLiteral("-"),
                           QStringLiteral("Save link"), QStringLiteral("Copy link address")};
    QTest::newRow("link") << 2 << fill + "<a href=\"/item\">lot</a>"
                          << QStringList{QStringLiteral("Snipe this link"), QStringLiteral("-")} + link;
    QTest::newRow("link in the service pane") << 1 << fill + "<a href=\"/item\">lot</a>" << link;
    QTest::newRow("image") << 2 << fill + "<img src=\"/picture.svg\">"
                           << QStringList{QStringLiteral("Back"), QStringLiteral("Forward"), QStringLiteral("Reload"),
                                          QStringLiteral("-"), QStringLiteral("Save page"), QStringLiteral("-"),
                                          QStringLiteral("Save image"), QStringLiteral("Copy image"),
                                          QStringLiteral("Copy image address")};
    QTest::newRow("selection") << 2
                               << QByteArray("<p id=p style=\"font-size:200px;margin:0\">Selected words</p>"
                                             "<script>getSelection().selectAllChildren(document.getElementById('p'))"
                                             "</script>")
                               << QStringList{QStringLiteral("Copy")};
    QTest::newRow("editable field") << 2 << fill + "<textarea>bid</textarea>"
                                    << QStringList{QStringLiteral("Undo"), QStringLiteral("Redo"), QStringLiteral("-"),
                                                   QStringLiteral("Cut"), QStringLiteral("Copy"),
                                                   QStringLiteral("Paste"), QStringLiteral("Paste and match style"),
                                                   QStringLiteral("Select all")};
    QTest::newRow("page") << 2 << QByteArray("<p>Nothing here</p>")
                          << QStringList{QStringLiteral("Back"), QStringLiteral("Forward"), QStringLiteral("Reload"),
                                         QStringLiteral("-"), QStringLiteral("Save page")};
}

// No entry opens a new tab or window, which the program does not have; what
// is left works in the pane itself.
void LinkMenuTest::contextMenuOffersWhatWorks()
{
    QFETCH(int, tab);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, entries);

    m_server->route("/picture.svg", HttpResponse{200, "image/svg+xml",
                                                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" "
                                                 "height=\"10\"><rect width=\"10\" height=\"10\"/></svg>",
                                                 {}});
    m_server->route("/menu", HttpResponse{200, "text/html", HttpServer::page("Menu", body), {}});
    m_window->selectTab(tab);
    open(tab, QStringLiteral("/menu"));

    QMenu *menu = rightClick(pane(tab));
    QVERIFY(menu);
    QCOMPARE(menuEntries(menu), entries);
    if (!entries.contains(QStringLiteral("Save page"))) {
        menu->close();
        return;
    }
    // "Save page" saves it, as any download, in the download folder.
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    QDir(downloads).removeRecursively();
    for (QAction *action : menu->actions()) {
        if (action->text() == QStringLiteral("Save page"))
            action->trigger();
    }
    menu->close();
    const QString saved = QDir(downloads).filePath(QStringLiteral("Menu.mhtml"));
    QTRY_VERIFY_WITH_TIMEOUT(fileBytes(saved).contains("Subject: Menu"), kTimeout);
    if (tab == 2)
        QTRY_COMPARE_WITH_TIMEOUT(m_window->statusPanels()->panelText(1),
                                  QStringLiteral("Saved Menu.mhtml in Downloads"), kTimeout);
}

QTEST_MAIN(LinkMenuTest)
#include "tst_linkmenu.moc"
