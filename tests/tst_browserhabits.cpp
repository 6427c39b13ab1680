// What browser users reach for, in the real window on real Qt WebEngine panes
// against a server of our own on 127.0.0.1: find in page, zoom and the usual
// browser keys. The pane's context menu has tests of its own (tst_linkmenu).

#include "dialogs/form1.h"
#include "dialogs/sethomepageform.h"
#include "shell/frmweb.h"
#include "shell/pane/browserprofile.h"
#include "shell/pane/webenginepane.h"
#include "shell/window/addressbox.h"
#include "shell/window/findbar.h"
#include "shell/window/statuspanels.h"
#include "shell/window/tabstrip.h"
#include "shell/window/zoom.h"
#include "support/enginewindow.h"
#include "support/failurebox.h"
#include "support/files.h"
#include "support/httpserver.h"
#include "support/testvalues.h"

#include <QAbstractItemView>
#include <QAbstractNativeEventFilter>
#include <QLineEdit>
#include <QProcess>
#include <QStringListModel>
#include <QCompleter>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <QtTest>

namespace {

// Milliseconds, so 20 seconds. Every wait on the engine or the server in these tests uses it as
// its bound.
constexpr int kTimeout = 20000;

// Pixels of the find highlight in what the pane shows: the engine marks the
// matches in yellow and the current one in orange.
int highlightedPixels(QWidget *pane)
{
    // grab() renders the widget as it shows now, so the count reflects what is on screen at that
    // moment.
    const QImage image = pane->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A pixel counts when it has strong red, at least middling green and little blue. That
            // takes in both highlight colours, while white, grey or black page pixels fail at
            // least one bound.
            if (c.red() > 200 && c.green() > 120 && c.blue() < 80)
                ++count;
        }
    }
    return count;
}

// Runs the script in the page and spins the event loop with qWaitFor until the callback has stored
// the result. If no answer comes within kTimeout, it returns the text "no answer" in place of the
// script's value.
QVariant evaluate(QWebEngineView *view, const QString &script)
{
    QVariant result;
    bool done = false;
    view->page()->runJavaScript(script, [&](const QVariant &value) {
        result = value;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, kTimeout))
        return QStringLiteral("no answer");
    return result;
}

// A long page that notes every key it is given, but for the modifiers of a
// window's shortcut.
QByteArray keysPage(const QByteArray &title)
{
    // Ctrl+S gives the page one keydown for Control and one for s, and only the second is
    // recorded. keysSeen then joins the recorded keys with spaces, as in "ArrowRight PageDown".
    // The 5000-pixel block makes the page tall enough for PageDown to scroll it.
    return HttpServer::page(title, "<script>window.keys = [];"
                                   "document.addEventListener('keydown', function (e) {"
                                   " if (!['Control', 'Shift', 'Alt', 'Meta'].includes(e.key)) window.keys.push(e.key);"
                                   "});</script><div style=\"height:5000px\">keys</div>");
}

// The zoom in per cent as the page itself sees it: its CSS pixels grow with it.
int pageZoom(WebEnginePane *pane)
{
    // On a display whose own ratio is 1, a zoom of 125 % reads 1.25, and this returns 125.
    return qRound(evaluate(pane->view(), QStringLiteral("window.devicePixelRatio")).toDouble() * 100);
}

// Counts the key presses that the X server sends the program, auto-repeated
// ones included, before Qt makes anything of them.
class XKeyPresses : public QAbstractNativeEventFilter
{
public:
    // Counting lasts exactly as long as the object does: it joins the application's native filters
    // here and leaves them in the destructor.
    XKeyPresses() { qApp->installNativeEventFilter(this); }
    ~XKeyPresses() override { qApp->removeNativeEventFilter(this); }
    // Only ever grows. The test polls it from the same thread that runs the filter.
    int count = 0;

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        // An X event's first byte is its type, 2 for a key press (the top bit
        // marks one that another client sent).
        constexpr uchar kKeyPress = 2;
        // Only the xcb platform passes events of this type name, so on any other platform the
        // count stays 0. The mask folds a key press that another client sent, 0x82, into 2.
        if (type == "xcb_generic_event_t" && (static_cast<const uchar *>(message)[0] & 0x7f) == kKeyPress)
            ++count;
        // Returning false lets Qt go on to handle the event as usual, so counting changes nothing
        // the window sees.
        return false;
    }
};

bool xdotool(const QStringList &arguments)
{
    // QProcess::execute blocks until the program ends. It returns -2 when the program cannot start
    // and -1 when it crashes, so only an exit code of 0 counts as success.
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

} // namespace

// Before each test, init makes the folder and server and then shows the window. After each test,
// cleanup drops both. makeProfile and dropProfile bracket the whole run, so all tests share one
// profile.
class BrowserHabitsTest : public QObject, EngineWindowFixture
{
    Q_OBJECT

public:
    // QTEST_MAIN calls this before it creates the application object. Qt WebEngine needs shared
    // OpenGL contexts set by then.
    static void initMain() { QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); }

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void zoomSteps_data();
    void zoomSteps();
    void zoomKeysZoomTheSelectedPane();
    void ctrlWheelZoomsInSteps();

    void findInPage();
    void switchingTabsHidesTheFindBar();

    void addressKeysFocusTheAddressBox_data();
    void addressKeysFocusTheAddressBox();
    void escapePutsBackThePageAddress();
    void typedAddressOutlastsThePageLoads_data();
    void typedAddressOutlastsThePageLoads();
    void refreshKeys_data();
    void refreshKeys();
    void refreshKeysAskBeforeSendingAFormAgain();
    void backAndForwardKeys();
    void menuKeysKeepTheirMeaning();
    void heldKeysRepeatOnlyWhatBrowsersRepeat_data();
    void heldKeysRepeatOnlyWhatBrowsersRepeat();

    void enterGivesThePageTheKeys();
    void escapeInTheFindBarGivesThePageTheKeys();
    void serviceAnswersGetTheKeys_data();
    void serviceAnswersGetTheKeys();
    void f6GoesBetweenTheAddressBoxAndThePage();

private:
    void startWindow();
    // Tab 1 is the service pane, and any other number gives the auction pane.
    WebEnginePane *pane(int tab) const { return tab == 1 ? servicePane() : auctionPane(); }
    void open(int tab, const QString &target);
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // A key as the window system delivers it: to whatever has the focus.
    void windowKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Whether the page has the keys, as the page itself sees it.
    bool pageHasFocus(WebEnginePane *pane) { return evaluate(pane->view(), QStringLiteral("document.hasFocus()")).toBool(); }
    QString keysSeen(WebEnginePane *pane)
    {
        return evaluate(pane->view(), QStringLiteral("window.keys.join(' ')")).toString();
    }
    // The status panels' current message. Before any zoom key it is empty, and after one it reads
    // like "Zoom: 110 %".
    QString zoomShown() const { return m_window->statusPanels()->currentMessage(); }
};

void BrowserHabitsTest::initTestCase()
{
    makeProfile();
}

void BrowserHabitsTest::init()
{
    // If the folder or server could not be made, QVERIFY ends the test here, before a window is
    // started.
    QVERIFY(makeFolderAndServer());
    startWindow();
}

void BrowserHabitsTest::cleanup()
{
    dropWindowAndServer();
}

void BrowserHabitsTest::cleanupTestCase()
{
    dropProfile();
}

void BrowserHabitsTest::startWindow()
{
    showWindow();
    // Keys and shortcuts reach the window only once it is active. The wait keeps the first key of
    // a test from arriving before activation.
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

// Loads the page into a pane and waits until it shows.
void BrowserHabitsTest::open(int tab, const QString &target)
{
    // Both waits are needed: the pane's address can change before the load ends, and the tests
    // then act on a page that has finished loading.
    QVERIFY(pane(tab)->Navigate(m_server->url(target)).ok());
    QTRY_COMPARE_WITH_TIMEOUT(pane(tab)->LocationURL(), m_server->url(target), kTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(!pane(tab)->view()->page()->isLoading(), kTimeout);
}

// A key as the user types it, wherever the focus is in the window.
void BrowserHabitsTest::key(int key, Qt::KeyboardModifiers modifiers)
{
    // QTest::keyClick sends the press and release straight to the widget, skipping Qt's routing
    // from the window. The window itself is the target only when nothing has the focus.
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get();
    QTest::keyClick(target, Qt::Key(key), modifiers);
}

void BrowserHabitsTest::windowKey(int key, Qt::KeyboardModifiers modifiers)
{
    // Sent to the QWindow, the key goes through Qt's own delivery, shortcuts included, as a real
    // key would.
    QTest::keyClick(m_window->windowHandle(), Qt::Key(key), modifiers);
}

// ----------------------------------------------------------------------- zoom

void BrowserHabitsTest::zoomSteps_data()
{
    // Each row gives a zoom in per cent, a direction of +1 for in or -1 for out, and the value
    // nextZoomStep must return.
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("expected");

    // Exact steps move to the neighbour: 100 in gives 110, and 80 out gives 75.
    QTest::newRow("100 in") << 100 << 1 << 110;
    QTest::newRow("110 in") << 110 << 1 << 125;
    QTest::newRow("125 in") << 125 << 1 << 150;
    QTest::newRow("175 in") << 175 << 1 << 200;
    QTest::newRow("100 out") << 100 << -1 << 90;
    QTest::newRow("90 out") << 90 << -1 << 80;
    QTest::newRow("80 out") << 80 << -1 << 75;
    QTest::newRow("67 out") << 67 << -1 << 50;
    QTest::newRow("50 in") << 50 << 1 << 67;
    QTest::newRow("33 out") << 33 << -1 << 25;
    // Between steps: the nearest step that way.
    QTest::newRow("104 in") << 104 << 1 << 110;
    QTest::newRow("104 out") << 104 << -1 << 100;
    // The engine's limits are the ends.
    QTest::newRow("500 in") << 500 << 1 << 500;
    // At the ends the value stays put: 500 in stays 500 and 25 out stays 25. A value beyond an end
    // steps to that end: 600 out gives 500 and 10 in gives 25.
    QTest::newRow("25 out") << 25 << -1 << 25;
    QTest::newRow("600 out") << 600 << -1 << 500;
    QTest::newRow("10 in") << 10 << 1 << 25;
}

void BrowserHabitsTest::zoomSteps()
{
    QFETCH(int, percent);
    QFETCH(int, direction);
    QFETCH(int, expected);
    // A free function, so it is checked with the numbers alone and no pane is involved.
    QCOMPARE(nextZoomStep(percent, direction), expected);
}

void BrowserHabitsTest::zoomKeysZoomTheSelectedPane()
{
    open(2, QStringLiteral("/first"));
    open(1, QStringLiteral("/service"));
    m_window->selectTab(2);
    // No zoom key yet, so no zoom message.
    QCOMPARE(zoomShown(), QString());

    // Ctrl+Plus and Ctrl+Equal both zoom in: 100 goes to 110, then 110 goes to 125.
    key(Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(zoomShown(), QStringLiteral("Zoom: 110 %"));
    key(Qt::Key_Equal, Qt::ControlModifier);
    QCOMPARE(zoomShown(), QStringLiteral("Zoom: 125 %"));
    // The status message changes at once. The page's own ratio changes only once the engine has
    // applied the zoom, so this check retries.
    QTRY_COMPARE_WITH_TIMEOUT(pageZoom(auctionPane()), 125, kTimeout);

    // Each pane has its own zoom.
    m_window->selectTab(1);
    // The service pane starts at 100, so one step out gives 90, and the auction pane keeps 1.25.
    key(Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(zoomShown(), QStringLiteral("Zoom: 90 %"));
    QCOMPARE(servicePane()->zoomFactor(), 0.9);
    QCOMPARE(auctionPane()->zoomFactor(), 1.25);

    // The zoom stays from page to page, on another site too.
    m_window->selectTab(2);
    open(2, QStringLiteral("/second"));
    // localhost on the same port is another host name for the engine, and the auction pane must
    // still show 125 % there.
    QVERIFY(auctionPane()->Navigate(QStringLiteral("http://localhost:%1/third").arg(QUrl(m_server->root()).port()))
                .ok());
    QTRY_COMPARE_WITH_TIMEOUT(auctionPane()->view()->title(), QStringLiteral("Page /third"), kTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(pageZoom(auctionPane()), 125, kTimeout);
    QCOMPARE(servicePane()->zoomFactor(), 0.9);

    // Ctrl+0 puts the zoom back to 100 %.
    key(Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(zoomShown(), QStringLiteral("Zoom: 100 %"));
    QTRY_COMPARE_WITH_TIMEOUT(pageZoom(auctionPane()), 100, kTimeout);

    // The keypad's keys too.
    key(Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
    QCOMPARE(zoomShown(), QStringLiteral("Zoom: 90 %"));
    key(Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    QCOMPARE(zoomShown(), QStringLiteral("Zoom: 100 %"));
}

void BrowserHabitsTest::ctrlWheelZoomsInSteps()
{
    open(2, QStringLiteral("/wheel"));
    m_window->selectTab(2);
    // The view's focus proxy is the widget that receives the engine's input, so the wheel goes
    // where a real one would.
    QWidget *page = auctionPane()->view()->focusProxy();
    QVERIFY(page);
    auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
        const QPointF at = page->rect().center();
        // The delta goes in angleDelta, where 120 is one notch of a common mouse wheel.
        QWheelEvent event(at, page->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(page, &event);
    };

    // One full notch up with Ctrl steps 100 to 110.
    wheel(120, Qt::ControlModifier);
    QCOMPARE(zoomShown(), QStringLiteral("Zoom: 110 %"));
    QCOMPARE(auctionPane()->zoomFactor(), 1.1);
    // The engine, which zooms by a step of its own, never saw the wheel.
    QTRY_COMPARE_WITH_TIMEOUT(pageZoom(auctionPane()), 110, kTimeout);
    QCOMPARE(auctionPane()->zoomFactor(), 1.1);
    // A touchpad's small movements add up to one notch.
    wheel(60, Qt::ControlModifier);
    QCOMPARE(auctionPane()->zoomFactor(), 1.1);
    wheel(60, Qt::ControlModifier);
    QCOMPARE(auctionPane()->zoomFactor(), 1.25);
    // Two notches down step 125 to 110, then 110 to 100.
    wheel(-120, Qt::ControlModifier);
    wheel(-120, Qt::ControlModifier);
    QCOMPARE(auctionPane()->zoomFactor(), 1.0);
    // Without Ctrl the wheel scrolls, as ever.
    wheel(-120, Qt::NoModifier);
    QCOMPARE(auctionPane()->zoomFactor(), 1.0);
}

// ----------------------------------------------------------------------- find

void BrowserHabitsTest::findInPage()
{
    // The fields are status, content type, body and headers.
    m_server->route("/listing",
                    HttpResponse{200, "text/html",
                                 HttpServer::page("Listing", "<p>Apple pie, apple tart.</p><p>An APPLE a day; "
                                                             "appletree.</p><p>Pear.</p>"),
                                 {}});
    open(2, QStringLiteral("/listing"));
    m_window->selectTab(2);
    QVERIFY(!m_window->findChild<FindBar *>()); // built when first asked for

    key(Qt::Key_F, Qt::ControlModifier);
    auto *bar = m_window->findChild<FindBar *>();
    QVERIFY(bar);
    QVERIFY(bar->isVisible());
    // The bar is a child of the auction pane's widget, not of the window, and its bottom edge
    // lines up with that widget's bottom.
    QCOMPARE(bar->parentWidget(), auctionPane()->widget());
    // Over the bottom edge of the pane.
    QCOMPARE(bar->geometry().bottom(), auctionPane()->widget()->rect().bottom());
    QCOMPARE(QApplication::focusWidget(), bar->edit());

    // No highlight before any search, so any highlight found later comes from the search.
    QCOMPARE(highlightedPixels(auctionPane()->view()), 0);
    QTest::keyClicks(bar->edit(), QStringLiteral("apple"));
    // Case is ignored and a word's start matches: "Apple", "apple", "APPLE" and "appletree" make
    // 4, and "Pear" none.
    QTRY_COMPARE_WITH_TIMEOUT(bar->resultText(), QStringLiteral("1 of 4"), kTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(highlightedPixels(auctionPane()->view()) > 0, kTimeout);
    // Return and F3 step forward, while Shift+F3 and Shift+Return step back. Going back from 1
    // wraps round to 4.
    key(Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(bar->resultText(), QStringLiteral("2 of 4"), kTimeout);
    key(Qt::Key_F3);
    QTRY_COMPARE_WITH_TIMEOUT(bar->resultText(), QStringLiteral("3 of 4"), kTimeout);
    key(Qt::Key_F3, Qt::ShiftModifier);
    QTRY_COMPARE_WITH_TIMEOUT(bar->resultText(), QStringLiteral("2 of 4"), kTimeout);
    key(Qt::Key_Return, Qt::ShiftModifier);
    QTRY_COMPARE_WITH_TIMEOUT(bar->resultText(), QStringLiteral("1 of 4"), kTimeout);
    key(Qt::Key_Return, Qt::ShiftModifier);
    QTRY_COMPARE_WITH_TIMEOUT(bar->resultText(), QStringLiteral("4 of 4"), kTimeout);

    // Typing x makes "applex", which has no match. Backspace restores "apple", and the count
    // starts again at the first match.
    QTest::keyClicks(bar->edit(), QStringLiteral("x"));
    QTRY_COMPARE_WITH_TIMEOUT(bar->resultText(), QStringLiteral("No matches"), kTimeout);
    QTest::keyClick(bar->edit(), Qt::Key_Backspace);
    QTRY_COMPARE_WITH_TIMEOUT(bar->resultText(), QStringLiteral("1 of 4"), kTimeout);

    // Escape hides the bar at once, while the highlights clear only once the engine redraws, so
    // that check retries.
    key(Qt::Key_Escape);
    QVERIFY(!bar->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(highlightedPixels(auctionPane()->view()), 0, kTimeout);
    // Ctrl+F again keeps the text, selected for typing over.
    key(Qt::Key_F, Qt::ControlModifier);
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->edit()->selectedText(), QStringLiteral("apple"));
}

void BrowserHabitsTest::switchingTabsHidesTheFindBar()
{
    // The page's text has "snipes", so "snipe" matches once.
    m_server->route("/service", HttpResponse{200, "text/html", HttpServer::page("Service", "Your snipes"), {}});
    open(1, QStringLiteral("/service"));
    key(Qt::Key_F, Qt::ControlModifier);
    auto *bar = m_window->findChild<FindBar *>();
    QVERIFY(bar);
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->parentWidget(), servicePane()->widget());
    QTest::keyClicks(bar->edit(), QStringLiteral("snipe"));
    QTRY_COMPARE_WITH_TIMEOUT(bar->resultText(), QStringLiteral("1 of 1"), kTimeout);

    QTabBar *tabs = m_window->tabStrip()->tabBar();
    // The QTabBar counts from 0 and the strip's SelectedItem from 1, so tab index 1 is item 2, the
    // auction tab.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    QCOMPARE(m_window->tabStrip()->SelectedItem(), 2);
    // A click on either tab hides the bar, including a click back onto the tab where it was
    // opened.
    QVERIFY(!bar->isVisible());
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    QVERIFY(!bar->isVisible());

    // On the auction tab it opens over the auction pane.
    m_window->selectTab(2);
    // The same FindBar object comes back, now a child of the auction pane's widget.
    key(Qt::Key_F, Qt::ControlModifier);
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->parentWidget(), auctionPane()->widget());
}

// ----------------------------------------------------------------------- keys

void BrowserHabitsTest::addressKeysFocusTheAddressBox_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("tab");

    // Three keys from the service tab, and Ctrl+L from inside the auction page.
    QTest::newRow("Ctrl+L from the service tab") << int(Qt::Key_L) << Qt::KeyboardModifiers(Qt::ControlModifier) << 1;
    QTest::newRow("Alt+D from the service tab") << int(Qt::Key_D) << Qt::KeyboardModifiers(Qt::AltModifier) << 1;
    QTest::newRow("F6 from the service tab") << int(Qt::Key_F6) << Qt::KeyboardModifiers() << 1;
    QTest::newRow("Ctrl+L in the auction page") << int(Qt::Key_L) << Qt::KeyboardModifiers(Qt::ControlModifier) << 2;
}

void BrowserHabitsTest::addressKeysFocusTheAddressBox()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, tab);

    open(2, QStringLiteral("/lot"));
    // The box must show the loaded address before its selection is compared with it.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->urlbox()->currentText(), m_server->url(QStringLiteral("/lot")), kTimeout);
    m_window->selectTab(tab);
    pane(tab)->view()->setFocus();
    // The focus moves through the event loop. The focus proxy having it means the page itself
    // holds the keys.
    QTRY_VERIFY(pane(tab)->view()->focusProxy()->hasFocus());

    // From either tab, the key leads to the auction tab with its toolbar and address box shown,
    // and the whole address is selected so that typing replaces it.
    this->key(key, modifiers);
    QCOMPARE(m_window->tabStrip()->SelectedItem(), 2);
    QVERIFY(m_window->toolbar(ToolbarId::Toolbar1)->isVisible());
    QVERIFY(m_window->urlbox()->isVisible());
    QVERIFY(auctionPane()->widget()->isVisible());
    QVERIFY(!servicePane()->widget()->isVisible());
    QCOMPARE(QApplication::focusWidget(), m_window->urlbox());
    QCOMPARE(m_window->urlbox()->lineEdit()->selectedText(), m_server->url(QStringLiteral("/lot")));
}

void BrowserHabitsTest::escapePutsBackThePageAddress()
{
    open(2, QStringLiteral("/lot?id=5"));
    m_window->selectTab(2);
    key(Qt::Key_L, Qt::ControlModifier);
    QLineEdit *edit = m_window->urlbox()->lineEdit();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("http://elsewhere.test/half-typ"));
    QCOMPARE(edit->text(), QStringLiteral("http://elsewhere.test/half-typ"));

    // Escape restores the page's address without navigating, so the server is never asked for the
    // half-typed path.
    key(Qt::Key_Escape);
    QCOMPARE(edit->text(), m_server->url(QStringLiteral("/lot?id=5")));
    QCOMPARE(auctionPane()->LocationURL(), m_server->url(QStringLiteral("/lot?id=5")));
    QCOMPARE(m_server->requestsTo("/half-typ").size(), 0);

    // With suggestions open, Escape first closes them and keeps the typed text.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("http://127"));
    QAbstractItemView *suggestions = m_window->urlbox()->addressCompleter()->popup();
    QTRY_VERIFY(suggestions->isVisible());
    // Sent to the popup, Escape only closes it and keeps the typed text. A second Escape, in the
    // box, restores the page's address.
    QTest::keyClick(suggestions, Qt::Key_Escape);
    QVERIFY(!suggestions->isVisible());
    QCOMPARE(edit->text(), QStringLiteral("http://127"));
    key(Qt::Key_Escape);
    QCOMPARE(edit->text(), m_server->url(QStringLiteral("/lot?id=5")));
}

void BrowserHabitsTest::typedAddressOutlastsThePageLoads_data()
{
    QTest::addColumn<QByteArray>("busy"); // what keeps the page loading
    QTest::addColumn<QString>("ending");  // the key the user ends with: "Enter", "Escape" or "F5"

    // Advertisement frames that load again every 250 ms; a page that
    // reloads itself every 300 ms.
    const QByteArray frames = "<iframe id=ad></iframe><iframe id=banner></iframe><script>var n = 0;"
                              "setInterval(function () { ++n; ad.src = '/ad?' + n; banner.src = '/banner?' + n; "
                              "}, 250);</script>";
    const QByteArray reloads = "<script>setTimeout(function () { location.reload(); }, 300);</script>";
    // Two busy pages times three endings make six rows.
    for (const QString &ending : {QStringLiteral("Enter"), QStringLiteral("Escape"), QStringLiteral("F5")}) {
        QTest::addRow("frames, then %s", qPrintable(ending)) << frames << ending;
        QTest::addRow("reloading page, then %s", qPrintable(ending)) << reloads << ending;
    }
}

// What the user types stays as typed while the page goes on loading, and
// half-typed text never reaches the list of addresses.
void BrowserHabitsTest::typedAddressOutlastsThePageLoads()
{
    QFETCH(QByteArray, busy);
    QFETCH(QString, ending);

    m_server->route("/busy", HttpResponse{200, "text/html", HttpServer::page("Busy", busy), {}});
    const QString page = m_server->url(QStringLiteral("/busy"));
    open(2, QStringLiteral("/busy"));
    m_window->selectTab(2);
    AddressBox *box = m_window->urlbox();
    QTRY_COMPARE_WITH_TIMEOUT(box->currentText(), page, kTimeout);
    // Every request the server has recorded, the frames' /ad and /banner loads and each reload
    // included. Waiting for it to grow by 3 lets three loads happen in that time.
    auto loads = [this] { return m_server->requests().size(); };

    // At a person's pace, the page loading all the while.
    const QString typed = m_server->url(QStringLiteral("/typed?lot=7"));
    windowKey(Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), box);
    // The address stays selected for the first key to type over.
    const qsizetype selected = loads();
    // Three loads pass while the address is still selected, and the first typed key must still
    // replace all of it.
    QTRY_VERIFY_WITH_TIMEOUT(loads() >= selected + 3, kTimeout);
    // The address is typed in two halves at 60 ms a key, with three loads after each half, so
    // loads land while typing is under way. Twenty characters end partway through the host and
    // port.
    QTest::keyClicks(box->lineEdit(), typed.left(20), Qt::NoModifier, 60);
    const qsizetype before = loads();
    QTRY_VERIFY_WITH_TIMEOUT(loads() >= before + 3, kTimeout);
    QTest::keyClicks(box->lineEdit(), typed.mid(20), Qt::NoModifier, 60);
    const qsizetype typing = loads();
    QTRY_VERIFY_WITH_TIMEOUT(loads() >= typing + 3, kTimeout);
    // Both the box's current text and its line edit must hold the whole typed address.
    QCOMPARE(box->currentText(), typed);
    QCOMPARE(box->lineEdit()->text(), typed);

    // Only addresses that arrived, and the typed one once it is opened.
    auto listed = [box] {
        return box->entries()
            + qobject_cast<QStringListModel *>(box->addressCompleter()->model())->stringList();
    };
    for (const QString &entry : listed())
        QCOMPARE(entry, page);

    if (ending == QLatin1String("Enter")) {
        // Enter opens the typed address exactly once. Afterwards the list may hold the busy page,
        // the typed address, or both.
        windowKey(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(auctionPane()->LocationURL(), typed, kTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(auctionPane()->view()->title(), QStringLiteral("Page /typed"), kTimeout);
        QCOMPARE(m_server->requestsTo("/typed").size(), 1);
        QCOMPARE(box->currentText(), typed);
        for (const QString &entry : listed())
            QVERIFY2(entry == page || entry == typed, qPrintable(entry));
        return;
    }
    // Escape puts the page's address back, and so does a command that
    // navigates the pane (F5 reloads it); the box follows the page again.
    windowKey(ending == QLatin1String("Escape") ? Qt::Key_Escape : Qt::Key_F5);
    // The box shows the page's address at once, and still does after two more loads. /typed is
    // never requested.
    QCOMPARE(box->currentText(), page);
    const qsizetype after = loads();
    QTRY_VERIFY_WITH_TIMEOUT(loads() >= after + 2, kTimeout);
    QCOMPARE(box->currentText(), page);
    QVERIFY(m_server->requestsTo("/typed").isEmpty());
    for (const QString &entry : listed())
        QCOMPARE(entry, page);
}

void BrowserHabitsTest::refreshKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("tab");

    QTest::newRow("F5 on the auction tab") << int(Qt::Key_F5) << Qt::KeyboardModifiers() << 2;
    QTest::newRow("Ctrl+R on the auction tab") << int(Qt::Key_R) << Qt::KeyboardModifiers(Qt::ControlModifier) << 2;
    QTest::newRow("F5 on the service tab") << int(Qt::Key_F5) << Qt::KeyboardModifiers() << 1;
}

void BrowserHabitsTest::refreshKeys()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, tab);

    open(1, QStringLiteral("/service-page"));
    open(2, QStringLiteral("/auction-page"));
    m_window->selectTab(tab);
    pane(tab)->view()->setFocus();
    // Requests from the earlier loads are dropped, so the counts below reflect only the refresh.
    m_server->clearRequests();

    this->key(key, modifiers);
    const QByteArray reloaded = tab == 1 ? "/service-page" : "/auction-page";
    const QByteArray untouched = tab == 1 ? "/auction-page" : "/service-page";
    // Exactly one GET reloads the selected pane's page, the other pane's page gets no request, and
    // the tab does not change.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsTo(reloaded).size(), 1, kTimeout);
    QCOMPARE(m_server->requestsTo(reloaded).first().method, QByteArray("GET"));
    QCOMPARE(m_server->requestsTo(untouched).size(), 0);
    QCOMPARE(m_window->tabStrip()->SelectedItem(), tab);
    // The menu shows no key of its own for these.
    QCOMPARE(m_window->findChild<QAction *>(QStringLiteral("mnuRefresh"))->shortcut(), QKeySequence());
}

void BrowserHabitsTest::refreshKeysAskBeforeSendingAFormAgain()
{
    // The first visible widget named resendQuestion, or null when none shows, so waiting on
    // !question() waits for it to go.
    auto question = [this]() -> QWidget * {
        for (auto *bar : m_window->findChildren<QWidget *>(QStringLiteral("resendQuestion")))
            if (bar->isVisible())
                return bar;
        return nullptr;
    };
    // Clicks the named button inside the question that shows. It relies on one being visible.
    auto answer = [&](const char *button) {
        question()->findChild<QAbstractButton *>(QLatin1String(button))->click();
    };
    // A snipe leaves the service's answer to a form in the service pane.
    open(2, QStringLiteral("/lot"));
    m_window->selectTab(2);
    // Ctrl+S on the auction tab makes the service pane load the answer from /cl/SUpdate.cfm. Its
    // title comes from the server's default page for that path.
    key(Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(servicePane()->view()->title(), QStringLiteral("Page /cl/SUpdate.cfm"), kTimeout);
    QCOMPARE(m_server->requestsTo("/cl/SUpdate.cfm").size(), 1);
    servicePane()->view()->setFocus();

    // F5 on a page sent as a form asks first instead of reloading. "resendNo" leaves the request
    // count at 1.
    key(Qt::Key_F5);
    QTRY_VERIFY_WITH_TIMEOUT(question(), kTimeout);
    QCOMPARE(question()->findChild<QLabel *>(QStringLiteral("resendText"))->text(),
             QStringLiteral("This page was sent as a form. Send it again?"));
    answer("resendNo");
    QTRY_VERIFY_WITH_TIMEOUT(!question(), kTimeout);

    // With no window manager here to give the window back its activation.
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // Ctrl+R asks the same question. "resendYes" sends the form again, so a second request
    // arrives, and it is a POST.
    key(Qt::Key_R, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(question(), kTimeout);
    answer("resendYes");
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsTo("/cl/SUpdate.cfm").size(), 2, kTimeout);
    QCOMPARE(m_server->requestsTo("/cl/SUpdate.cfm").last().method, QByteArray("POST"));
}

void BrowserHabitsTest::backAndForwardKeys()
{
    open(2, QStringLiteral("/a"));
    open(2, QStringLiteral("/b"));
    m_window->selectTab(2);
    auctionPane()->view()->setFocus();

    // Alt+Left goes back to /a and Alt+Right forward to /b. The window's title follows the page's
    // title.
    key(Qt::Key_Left, Qt::AltModifier);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->urlbox()->currentText(), m_server->url(QStringLiteral("/a")), kTimeout);
    key(Qt::Key_Right, Qt::AltModifier);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->urlbox()->currentText(), m_server->url(QStringLiteral("/b")), kTimeout);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Page /b"));
    // The service pane, with no history, is not touched.
    QCOMPARE(servicePane()->LocationURL(), QString());
}

void BrowserHabitsTest::menuKeysKeepTheirMeaning()
{
    // Ctrl+S from inside the auction page still snipes the address box's text.
    open(2, QStringLiteral("/lot"));
    m_window->selectTab(2);
    auctionPane()->view()->setFocus();
    key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(m_window->tabStrip()->SelectedItem(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsTo("/cl/SUpdate.cfm").size(), 1, kTimeout);
    QCOMPARE(m_server->requestsTo("/cl/SUpdate.cfm").first().body,
             "AuctionURL=" + QUrl::toPercentEncoding(m_server->root()) + "%2Flot");
}

void BrowserHabitsTest::heldKeysRepeatOnlyWhatBrowsersRepeat_data()
{
    // Each row is a key combination, named as xdotool names it, and the command it runs.
    QTest::addColumn<QString>("keys"); // as xdotool names them
    QTest::addColumn<QString>("command");

    QTest::newRow("Snipe, Ctrl+S") << "ctrl+s" << "snipe";
    QTest::newRow("Help, Ctrl+H") << "ctrl+h" << "help";
    QTest::newRow("zoom in, Ctrl+=") << "ctrl+equal" << "zoom";
}

// A key held down, with the X server's auto-repeat: a command that sends or
// opens something runs once for each press; zoom goes on stepping.
void BrowserHabitsTest::heldKeysRepeatOnlyWhatBrowsersRepeat()
{
    QFETCH(QString, keys);
    QFETCH(QString, command);

    // XKeyPresses counts X events, and xdotool drives a real X server, so nothing here works on
    // another platform.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs real keys from an X server (run as tst_browserhabits_openbox)");
    int helpOpened = 0;
    // Help opens nothing: each call only adds one to the count and reports success.
    m_window->setDocumentOpener([&helpOpened](const QString &) {
        ++helpOpened;
        return true;
    });
    open(2, QStringLiteral("/lot"));
    m_window->selectTab(2);
    auctionPane()->view()->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(pageHasFocus(auctionPane()), kTimeout);
    // Sets the text a snipe sends, so the held key's snipe posts "AuctionURL=item-held".
    m_window->urlbox()->setEditText(QStringLiteral("item-held"));

    // Held until the server has repeated the key a few times.
    XKeyPresses presses;
    QVERIFY(xdotool({QStringLiteral("keydown"), keys}));
    // Eight presses are the first press plus at least seven auto-repeats counted before Qt saw
    // them.
    QTRY_VERIFY_WITH_TIMEOUT(presses.count >= 8, kTimeout);
    QVERIFY(xdotool({QStringLiteral("keyup"), keys}));

    if (command == QLatin1String("zoom")) {
        // 110, 125, 150, 175 %: more than one step for one press.
        QTRY_VERIFY_WITH_TIMEOUT(qRound(auctionPane()->zoomFactor() * 100) >= 150, kTimeout);
        return;
    }
    // A second press of its own runs the command once more. The keys come in
    // order, so once it has run, whatever the held key did has run before it.
    m_window->urlbox()->setEditText(QStringLiteral("item-again"));
    QVERIFY(xdotool({QStringLiteral("key"), keys}));
    if (command == QLatin1String("help")) {
        QTRY_VERIFY_WITH_TIMEOUT(helpOpened >= 2, kTimeout);
        // Exactly 2: one run for the held key and its repeats, and one for the separate press.
        QCOMPARE(helpOpened, 2);
        return;
    }
    auto snipes = [this] {
        QStringList bodies;
        for (const HttpRequest &request : m_server->requestsTo("/cl/SUpdate.cfm"))
            bodies << QString::fromLatin1(request.body);
        return bodies;
    };
    QTRY_VERIFY_WITH_TIMEOUT(snipes().contains(QStringLiteral("AuctionURL=item-again")), kTimeout);
    // Exactly two snipes, in order: one from the held key and one from the second press.
    QCOMPARE(snipes(), (QStringList{"AuctionURL=item-held", "AuctionURL=item-again"}));
}

// ------------------------------------------------------------------ focus

void BrowserHabitsTest::enterGivesThePageTheKeys()
{
    // Nothing is opened here. The page is loaded by typing its address into the box and pressing
    // Return.
    m_server->route("/long", HttpResponse{200, "text/html", keysPage("Long"), {}});
    m_window->selectTab(2);
    windowKey(Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), m_window->urlbox());
    m_window->urlbox()->setEditText(m_server->url(QStringLiteral("/long")));
    windowKey(Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(auctionPane()->view()->title(), QStringLiteral("Long"), kTimeout);

    // PageDown scrolls the page, and leaves the address alone.
    QTRY_VERIFY_WITH_TIMEOUT(pageHasFocus(auctionPane()), kTimeout);
    windowKey(Qt::Key_PageDown);
    // Only "PageDown" is recorded, so the page got the key, and scrollY shows that it scrolled.
    QTRY_COMPARE_WITH_TIMEOUT(keysSeen(auctionPane()), QStringLiteral("PageDown"), kTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(evaluate(auctionPane()->view(), QStringLiteral("window.scrollY")).toInt() > 0, kTimeout);
    QCOMPARE(m_window->urlbox()->currentText(), m_server->url(QStringLiteral("/long")));
}

void BrowserHabitsTest::escapeInTheFindBarGivesThePageTheKeys()
{
    m_server->route("/long", HttpResponse{200, "text/html", keysPage("Long"), {}});
    m_window->selectTab(2);
    open(2, QStringLiteral("/long"));
    auctionPane()->view()->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(pageHasFocus(auctionPane()), kTimeout);

    // The keys below end up as just "ArrowRight PageDown", so neither Ctrl+F's f nor the text
    // typed in the bar ever reached the page.
    windowKey(Qt::Key_F, Qt::ControlModifier);
    auto *bar = m_window->findChild<FindBar *>();
    QVERIFY(bar);
    QCOMPARE(QApplication::focusWidget(), bar->edit());
    QTest::keyClicks(bar->edit(), QStringLiteral("keys"));
    windowKey(Qt::Key_Escape);
    QVERIFY(!bar->isVisible());

    // Once the bar hides, the page gets the keys back without a click.
    QTRY_VERIFY_WITH_TIMEOUT(pageHasFocus(auctionPane()), kTimeout);
    // Right goes to the page too, and switches no tab.
    windowKey(Qt::Key_Right);
    windowKey(Qt::Key_PageDown);
    QTRY_COMPARE_WITH_TIMEOUT(keysSeen(auctionPane()), QStringLiteral("ArrowRight PageDown"), kTimeout);
    // Right went to the page, so the auction tab stays selected.
    QCOMPARE(m_window->tabStrip()->SelectedItem(), 2);
}

void BrowserHabitsTest::serviceAnswersGetTheKeys_data()
{
    QTest::addColumn<QString>("focus");  // where the keys were: "address box", "page", "tab row"
    QTest::addColumn<QString>("action"); // "snipe" (Ctrl+S) or "sign-in"

    QTest::newRow("snipe from the address box") << "address box" << "snipe";
    QTest::newRow("snipe from the auction page") << "page" << "snipe";
    QTest::newRow("snipe from the tab row") << "tab row" << "snipe";
    QTest::newRow("sign-in from the auction page") << "page" << "sign-in";
    QTest::newRow("sign-in from the tab row") << "tab row" << "sign-in";
}

void BrowserHabitsTest::serviceAnswersGetTheKeys()
{
    QFETCH(QString, focus);
    QFETCH(QString, action);

    // Both answer paths serve a page that records keys, so either action ends on a page that can
    // show where the keys go.
    for (const QByteArray &path : {QByteArrayLiteral("/cl/SUpdate.cfm"), QByteArrayLiteral("/cl/logincheck.cfm")})
        m_server->route(path, HttpResponse{200, "text/html", keysPage("Answer"), {}});
    m_server->route("/lot", HttpResponse{200, "text/html", keysPage("Lot"), {}});
    open(2, QStringLiteral("/lot"));
    m_window->selectTab(2);
    if (focus == QLatin1String("address box")) {
        windowKey(Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), m_window->urlbox());
    } else if (focus == QLatin1String("page")) {
        auctionPane()->view()->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(pageHasFocus(auctionPane()), kTimeout);
    } else {
        QTabBar *tabs = m_window->tabStrip()->tabBar();
        // Gives the tab row the focus as Tab would, so the keys start from the tab row.
        tabs->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), tabs);
    }

    // A snipe is started by Ctrl+S, and a sign-in by calling loadPasswordInit directly.
    if (action == QLatin1String("snipe"))
        windowKey(Qt::Key_S, Qt::ControlModifier);
    else
        m_window->loadPasswordInit();
    // Checked at once, with no wait, so the switch to the service tab happens within the action.
    QCOMPARE(m_window->tabStrip()->SelectedItem(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(servicePane()->view()->title(), QStringLiteral("Answer"), kTimeout);

    // Wherever the focus was, the service page gets it. PageDown lands there, and the auction page
    // records no key at all.
    QTRY_VERIFY_WITH_TIMEOUT(pageHasFocus(servicePane()), kTimeout);
    windowKey(Qt::Key_PageDown);
    QTRY_COMPARE_WITH_TIMEOUT(keysSeen(servicePane()), QStringLiteral("PageDown"), kTimeout);
    QCOMPARE(keysSeen(auctionPane()), QString());
    QCOMPARE(m_window->tabStrip()->SelectedItem(), 1);
}

void BrowserHabitsTest::f6GoesBetweenTheAddressBoxAndThePage()
{
    m_server->route("/long", HttpResponse{200, "text/html", keysPage("Long"), {}});
    m_window->selectTab(2);
    open(2, QStringLiteral("/long"));
    const QString address = m_server->url(QStringLiteral("/long"));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->urlbox()->currentText(), address, kTimeout);
    auctionPane()->view()->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(pageHasFocus(auctionPane()), kTimeout);

    // F6 from the page moves to the address box with the whole address selected. F6 again gives
    // the page the keys, so PageDown scrolls it and the address stays as it was. A third F6
    // returns to the box, on the same tab.
    windowKey(Qt::Key_F6);
    QCOMPARE(QApplication::focusWidget(), m_window->urlbox());
    QCOMPARE(m_window->urlbox()->lineEdit()->selectedText(), address);
    windowKey(Qt::Key_F6);
    QTRY_VERIFY_WITH_TIMEOUT(pageHasFocus(auctionPane()), kTimeout);
    windowKey(Qt::Key_PageDown);
    QTRY_COMPARE_WITH_TIMEOUT(keysSeen(auctionPane()), QStringLiteral("PageDown"), kTimeout);
    QCOMPARE(m_window->urlbox()->currentText(), address);
    windowKey(Qt::Key_F6);
    QCOMPARE(QApplication::focusWidget(), m_window->urlbox());
    QCOMPARE(m_window->tabStrip()->SelectedItem(), 2);
}

// QTEST_MAIN makes the application object, calls initMain before that, and runs every private slot
// as a test.
QTEST_MAIN(BrowserHabitsTest)
#include "tst_browserhabits.moc"
