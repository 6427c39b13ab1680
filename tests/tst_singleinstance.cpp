// One program, one window: a later start of the real program hands its
// address to the copy that runs and ends; the running copy comes to the
// front and opens it in the auction pane. Run on a virtual X screen with a
// window manager, because what is active, minimised or on top is its say.
//
// The running copy is program_probe (the program with a report of the tab
// it shows); the later start is the real tarnwick, from a folder of its own.
// Both share this test's home and runtime folder (tests/isolated).

#include "settings/credentials.h"
#include "settings/textfilestore.h"
#include "support/files.h"
#include "support/httpserver.h"
#include "support/testvalues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <csignal>
#include <memory>

#include <unistd.h>

#ifdef TARNWICK_HAVE_WAYLAND
#include <wayland-client.h>

#include "xdg-activation-v1-client-protocol.h"
#endif

// Xlib's macros (Status, None, Bool) clash with Qt's names: after every other
// header.
#include <X11/Xlib.h>

namespace {

constexpr int kTimeout = 60000;
// For a window to show or to become active, once the program runs.
constexpr int kWindowTimeout = 20000;

QStringList xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(10000))
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The windows of a process that the user can see, by X window id.
QStringList visibleWindows(qint64 pid)
{
    return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                    QString::number(pid)});
}

// Every window of the program that the user can see, of any of its processes.
int programWindowCount()
{
    return int(xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
                        QStringLiteral("^tarnwick$")})
                   .size());
}

QString activeWindow()
{
    return xdotool({QStringLiteral("getactivewindow")}).value(0);
}

QString windowName(const QString &window)
{
    return xdotool({QStringLiteral("getwindowname"), window}).value(0);
}

QStringList windowNames(const QStringList &windows)
{
    QStringList names;
    for (const QString &window : windows)
        names << windowName(window);
    return names;
}

// Stand-ins for programs at the other end of the socket, in Perl (always
// there on Debian), to be run as another user.
//
// A listener that plays the running copy: greets, takes a line, says "ok",
// and reports each step. Argument: the socket's path.
const char kImpostor[] = R"(
use IO::Socket::UNIX;
$| = 1;
my $server = IO::Socket::UNIX->new(Type => SOCK_STREAM(), Local => $ARGV[0], Listen => 5) or die "$!";
chmod 0777, $ARGV[0];
print "listening\n";
while (my $peer = $server->accept) {
    print "connected\n";
    print $peer "tarnwick\n";
    my $line = <$peer>;
    print "got: $line" if defined $line;
    print $peer "ok\n";
    close $peer;
}
)";
// A later start: sends its message after the greeting, reports what comes
// back until the running copy hangs up. Arguments: the socket's path, the
// message.
const char kStranger[] = R"(
use IO::Socket::UNIX;
$| = 1;
$SIG{PIPE} = 'IGNORE';
my $socket = IO::Socket::UNIX->new(Type => SOCK_STREAM(), Peer => $ARGV[0]) or die "cannot connect: $!";
my $greeting = <$socket>;
print "received: $greeting" if defined $greeting;
print $socket $ARGV[1];
while (my $line = <$socket>) { print "received: $line"; }
print "hung up\n";
)";

// Runs a Perl script as the user nobody; false when this test cannot (it
// needs to be root).
bool startAsNobody(QProcess &process, const char *script, const QStringList &arguments)
{
    if (::geteuid() != 0)
        return false;
    process.start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=nobody"),
                                                         QStringLiteral("--regid=nogroup"),
                                                         QStringLiteral("--clear-groups"), QStringLiteral("perl"),
                                                         QStringLiteral("-e"), QString::fromLatin1(script)}
                                                 + arguments);
    return process.waitForStarted();
}

// Startup-notification messages sent to the root window, read as a launcher
// reads them: each whole message, once its last part has come.
class StartupMessages
{
public:
    StartupMessages() : m_display(XOpenDisplay(nullptr))
    {
        XSelectInput(m_display, DefaultRootWindow(m_display), PropertyChangeMask);
        m_begin = XInternAtom(m_display, "_NET_STARTUP_INFO_BEGIN", False);
        m_more = XInternAtom(m_display, "_NET_STARTUP_INFO", False);
        XSync(m_display, False);
    }
    ~StartupMessages() { XCloseDisplay(m_display); }
    StartupMessages(const StartupMessages &) = delete;
    StartupMessages &operator=(const StartupMessages &) = delete;

    QList<QByteArray> received()
    {
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            const XClientMessageEvent &message = event.xclient;
            if (event.type != ClientMessage || message.format != 8
                || (message.message_type != m_begin && message.message_type != m_more))
                continue;
            QByteArray &partial = m_partial[message.window];
            if (message.message_type == m_begin)
                partial.clear();
            partial.append(message.data.b, 20);
            if (const qsizetype end = partial.indexOf('\0'); end >= 0) {
                m_whole << partial.left(end);
                m_partial.remove(message.window);
            }
        }
        return m_whole;
    }

private:
    Display *m_display;
    Atom m_begin;
    Atom m_more;
    QHash<Window, QByteArray> m_partial;
    QList<QByteArray> m_whole;
};

#ifdef TARNWICK_HAVE_WAYLAND
// An activation token, made by the compositor at that socket as it makes
// one for a launcher; empty when it makes none.
QByteArray activationToken(const QString &socket)
{
    wl_display *display = wl_display_connect(QFile::encodeName(socket).constData());
    if (!display)
        return {};
    struct Made
    {
        xdg_activation_v1 *activation = nullptr;
        QByteArray token;
        bool done = false;
    } made;
    static const wl_registry_listener registryListener{
        [](void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t) {
            if (qstrcmp(interface, xdg_activation_v1_interface.name) == 0)
                static_cast<Made *>(data)->activation = static_cast<xdg_activation_v1 *>(
                    wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
        },
        [](void *, wl_registry *, uint32_t) {}};
    static const xdg_activation_token_v1_listener tokenListener{
        [](void *data, xdg_activation_token_v1 *, const char *token) {
            static_cast<Made *>(data)->token = token;
            static_cast<Made *>(data)->done = true;
        }};
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &made);
    wl_display_roundtrip(display);
    if (made.activation) {
        xdg_activation_token_v1 *token = xdg_activation_v1_get_activation_token(made.activation);
        xdg_activation_token_v1_add_listener(token, &tokenListener, &made);
        xdg_activation_token_v1_set_app_id(token, "tarnwick");
        xdg_activation_token_v1_commit(token);
        while (!made.done && wl_display_dispatch(display) != -1) {
        }
        xdg_activation_token_v1_destroy(token);
        xdg_activation_v1_destroy(made.activation);
    }
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return made.token;
}
#endif

} // namespace

class SingleInstanceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void laterStartHandsOver_data();
    void laterStartHandsOver();
    void runningCopyIgnoresOtherMessages_data();
    void runningCopyIgnoresOtherMessages();
    void runningCopyTurnsAwayAnotherUser();
    void laterStartTalksOnlyToItsUser_data();
    void laterStartTalksOnlyToItsUser();
    void hungCopyIsReportedAndNotShared();
    void laterStartReopensAClosedWindow();
    void laterStartEndsItsLaunchersStartup_data();
    void laterStartEndsItsLaunchersStartup();
    void laterStartActivatesWithItsTokenOnWayland();
    void addressOnTheCommandLineOpensAfterSignIn();
    void lockedProfileIsExplainedInTheWindow();

private:
    QProcessEnvironment environment() const;
    // What the copies run on, when not on this test's X server.
    QProcessEnvironment m_platform;
    // Starts the running copy and, unless told otherwise (0), waits until
    // its window shows and is the active one.
    void startFirstCopy(const QStringList &arguments, int windows = 1);
    // The running copy's whole report lines since the last markReport.
    void markReport();
    QStringList reportSinceMark() const;
    // Starts the program again from its own folder and waits for its end;
    // launcher: what a launcher put into its environment.
    void startSecondCopy(const QStringList &arguments, QProcess &second,
                         const QProcessEnvironment &launcher = {});
    // Brings the test's own window to the front, over the program's.
    void activateOtherWindow();
    QString socketPath() const;

    QProcess m_windowManager;
    std::unique_ptr<QWidget> m_otherWindow;
    std::unique_ptr<HttpServer> m_server;
    std::unique_ptr<QTemporaryDir> m_firstFolder;
    std::unique_ptr<QTemporaryDir> m_secondFolder;
    std::unique_ptr<QProcess> m_first;
    QByteArray m_firstOutput;
    qsizetype m_reported = 0;
    QString m_firstWindow;
    QString m_foreignLock;
};

void SingleInstanceTest::initTestCase()
{
    QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs on an X server: xvfb-run");
    QVERIFY2(!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"), "runs with a runtime folder of its own: tests/isolated");
    m_windowManager.start(QStringLiteral("openbox"), {});
    QVERIFY(m_windowManager.waitForStarted());
    // The window manager is up once it names the current desktop.
    QTRY_VERIFY_WITH_TIMEOUT(!xdotool({QStringLiteral("get_desktop")}).isEmpty(), 10000);

    m_otherWindow = std::make_unique<QWidget>();
    m_otherWindow->setWindowTitle(QStringLiteral("Another program"));
    m_otherWindow->setGeometry(50, 50, 400, 300);
}

void SingleInstanceTest::cleanupTestCase()
{
    m_otherWindow.reset();
    m_windowManager.terminate();
    m_windowManager.waitForFinished(10000);
}

QProcessEnvironment SingleInstanceTest::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TARNWICK_SERVICE_ROOT"), m_server->root());
    environment.insert(QStringLiteral("TARNWICK_AUCTION_HOME"), m_server->url(QStringLiteral("/home")));
    environment.insert(m_platform);
    return environment;
}

QString SingleInstanceTest::socketPath() const
{
    return QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath(QStringLiteral("tarnwick.socket"));
}

void SingleInstanceTest::init()
{
    m_server = std::make_unique<HttpServer>();
    QVERIFY(m_server->isListening());
    m_firstFolder = std::make_unique<QTemporaryDir>();
    m_secondFolder = std::make_unique<QTemporaryDir>();
    QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/program_probe"),
                        m_firstFolder->filePath(QStringLiteral("program_probe"))));
    QVERIFY(QFile::copy(QStringLiteral(TARNWICK_PROGRAM), m_secondFolder->filePath(QStringLiteral("tarnwick"))));
    m_firstOutput.clear();
    m_platform.clear();
    m_reported = 0;
    m_firstWindow.clear();
}

void SingleInstanceTest::cleanup()
{
    if (m_first) {
        ::kill(pid_t(m_first->processId()), SIGCONT);
        m_first->terminate();
        if (!m_first->waitForFinished(kTimeout))
            m_first->kill();
        m_first.reset();
    }
    m_otherWindow->hide();
    if (!m_foreignLock.isEmpty())
        QFile::remove(m_foreignLock);
    m_foreignLock.clear();
}

void SingleInstanceTest::startFirstCopy(const QStringList &arguments, int windows)
{
    m_first = std::make_unique<QProcess>();
    m_first->setProcessEnvironment(environment());
    m_first->setProcessChannelMode(QProcess::SeparateChannels);
    connect(m_first.get(), &QProcess::readyReadStandardOutput, this,
            [this] { m_firstOutput += m_first->readAllStandardOutput(); });
    m_first->start(m_firstFolder->filePath(QStringLiteral("program_probe")),
                   QStringList{QStringLiteral("report-tabs")} + arguments);
    QVERIFY(m_first->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(m_firstOutput.contains("shown:"), kTimeout);
    if (windows == 0)
        return;
    QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(m_first->processId()).size(), windows, kWindowTimeout);
    m_firstWindow = visibleWindows(m_first->processId()).first();
    // The window manager makes a new window the active one: seen by the
    // program too before anything else happens.
    QTRY_VERIFY_WITH_TIMEOUT(m_firstOutput.contains("activated:"), kWindowTimeout);
}

void SingleInstanceTest::markReport()
{
    m_reported = m_firstOutput.lastIndexOf('\n') + 1;
}

QStringList SingleInstanceTest::reportSinceMark() const
{
    const QByteArray whole = m_firstOutput.left(m_firstOutput.lastIndexOf('\n') + 1).mid(m_reported);
    return QString::fromLocal8Bit(whole).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void SingleInstanceTest::startSecondCopy(const QStringList &arguments, QProcess &second,
                                         const QProcessEnvironment &launcher)
{
    QProcessEnvironment startedWith = environment();
    startedWith.insert(launcher);
    second.setProcessEnvironment(startedWith);
    second.start(m_secondFolder->filePath(QStringLiteral("tarnwick")), arguments);
    QVERIFY2(second.waitForStarted(), qPrintable(second.errorString()));
    // A copy that opened a window of its own, or a box saying that the
    // running copy does not answer, would still be running.
    QVERIFY2(second.waitForFinished(kTimeout),
             qPrintable(QStringLiteral("the later start did not end; its windows: ")
                        + windowNames(visibleWindows(second.processId())).join(u'|') + QStringLiteral("; it said: ")
                        + QString::fromLocal8Bit(second.readAllStandardError())));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
}

void SingleInstanceTest::activateOtherWindow()
{
    m_otherWindow->show();
    m_otherWindow->raise();
    m_otherWindow->activateWindow();
    const QString other = QString::number(m_otherWindow->winId());
    QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), other, kWindowTimeout);
    // The program knows it too (Qt reports a window's deactivation a moment
    // after the fact).
    QTRY_VERIFY_WITH_TIMEOUT(m_firstOutput.endsWith("deactivated: tab=1 auction-pane=0\n"), kWindowTimeout);
}

void SingleInstanceTest::laterStartHandsOver_data()
{
    QTest::addColumn<QString>("path"); // of the address handed over; empty for none
    QTest::addColumn<bool>("minimised");
    QTest::addColumn<QString>("report"); // the running copy's, once it is the active window

    QTest::newRow("an address, the window behind another") << "/item/1" << false << "activated: tab=2 auction-pane=1";
    QTest::newRow("an address, the window minimised") << "/item/2" << true << "activated: tab=2 auction-pane=1";
    QTest::newRow("no address, the window minimised") << QString() << true << "activated: tab=1 auction-pane=0";
}

void SingleInstanceTest::laterStartHandsOver()
{
    QFETCH(QString, path);
    QFETCH(bool, minimised);
    QFETCH(QString, report);

    startFirstCopy({});
    // Only its owner may reach the running copy.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    QVERIFY(QFileInfo::exists(socketPath()));
    QCOMPARE(QFileInfo(socketPath()).permissions() & others, QFile::Permissions());

    if (minimised) {
        xdotool({QStringLiteral("windowminimize"), m_firstWindow});
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindows(m_first->processId()).isEmpty(), kWindowTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(m_firstOutput.endsWith("deactivated: tab=1 auction-pane=0\n"), kWindowTimeout);
    } else {
        activateOtherWindow();
    }
    markReport();

    QProcess second;
    startSecondCopy(path.isEmpty() ? QStringList() : QStringList{m_server->url(path)}, second);
    // Handed over: no box saying that the running copy does not answer.
    QCOMPARE(second.exitCode(), 0);

    QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), m_firstWindow, kWindowTimeout);
    QCOMPARE(visibleWindows(m_first->processId()), QStringList{m_firstWindow});
    QCOMPARE(programWindowCount(), 1);
    QTRY_VERIFY2_WITH_TIMEOUT(reportSinceMark().contains(report), qPrintable(reportSinceMark().join(u'|')),
                              kWindowTimeout);
    if (!path.isEmpty())
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsTo(path.toLatin1()).size(), 1, kTimeout);
    // The later start read and wrote no settings beside itself.
    QCOMPARE(QDir(m_secondFolder->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("tarnwick")});
}

void SingleInstanceTest::runningCopyIgnoresOtherMessages_data()
{
    // "@" stands for the loopback server's root, "%" for its host and port.
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("not an http or https address") << QByteArray("file:///etc/passwd\n");
    QTest::newRow("an address without its scheme") << QByteArray("%/ignored\n");
    QTest::newRow("a very long message") << "@/ignored?" + QByteArray(64 * 1024, 'a') + '\n';
    QTest::newRow("a token with a control character") << QByteArray("@/ignored to\x01ken\n");
    QTest::newRow("a token too long") << "@/ignored " + QByteArray(513, 'a') + '\n';
    QTest::newRow("a field after the token") << QByteArray("@/ignored token more\n");
    QTest::newRow("nothing at all") << QByteArray();
}

void SingleInstanceTest::runningCopyIgnoresOtherMessages()
{
    QFETCH(QByteArray, message);
    message.replace("@", m_server->root().toLatin1());
    message.replace("%", QUrl(m_server->root()).authority().toLatin1());

    startFirstCopy({});
    activateOtherWindow();
    markReport();

    QLocalSocket client;
    client.connectToServer(socketPath());
    QVERIFY(client.waitForConnected(10000));
    QByteArray received;
    connect(&client, &QLocalSocket::readyRead, this, [&] { received += client.readAll(); });
    if (!message.isEmpty()) {
        client.write(message);
        // The running copy hangs up without acting on it.
        QTRY_COMPARE_WITH_TIMEOUT(client.state(), QLocalSocket::UnconnectedState, 10000);
    }

    // A real later start still gets through, with the silent client still
    // connected: the running copy waits for no one.
    QProcess second;
    startSecondCopy({m_server->url(QStringLiteral("/after"))}, second);
    QCOMPARE(second.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsTo("/after").size(), 1, kTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), m_firstWindow, kWindowTimeout);

    // Until then, nothing had changed: the later start's is the only
    // activation and the only page the running copy asked for.
    const QStringList activations = reportSinceMark().filter(QStringLiteral("activated:"));
    QCOMPARE(activations, QStringList{QStringLiteral("activated: tab=2 auction-pane=1")});
    QCOMPARE(m_server->requestsTo("/ignored").size(), 0);
    QCOMPARE(visibleWindows(m_first->processId()), QStringList{m_firstWindow});
    // The silent client is hung up on in the end.
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), QLocalSocket::UnconnectedState, 10000);
    QVERIFY2(!received.contains("ok"), received.constData());
}

void SingleInstanceTest::runningCopyTurnsAwayAnotherUser()
{
    if (::geteuid() != 0)
        QSKIP("needs root, to run a program as another user");
    startFirstCopy({});
    activateOtherWindow();
    markReport();

    // The way to the socket opened to everyone, as on a file system that
    // keeps no modes: the running copy's own check is all that is left.
    const QString runtimeFolder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QStringList folders{runtimeFolder, QFileInfo(runtimeFolder).path()};
    QList<QFile::Permissions> modes;
    for (const QString &folder : folders) {
        modes << QFile::permissions(folder);
        QVERIFY(QFile::setPermissions(folder, modes.last() | QFile::ExeOther));
    }
    // Put back before the program starts again: it wants its runtime folder
    // private.
    auto restoreModes = qScopeGuard([&] {
        for (qsizetype i = 0; i < folders.size(); ++i)
            QFile::setPermissions(folders[i], modes[i]);
    });
    QVERIFY(QFile::setPermissions(socketPath(), QFile::permissions(socketPath()) | QFile::ReadOther
                                                     | QFile::WriteOther | QFile::ExeOther));

    QProcess stranger;
    QVERIFY(startAsNobody(stranger, kStranger, {socketPath(), m_server->url(QStringLiteral("/stranger")) + u'\n'}));
    QVERIFY(stranger.waitForFinished(kTimeout));
    const QByteArray said = stranger.readAllStandardOutput() + stranger.readAllStandardError();
    // It reached the socket and was hung up on, not even greeted.
    QCOMPARE(said, QByteArray("hung up\n"));
    restoreModes.dismiss();
    for (qsizetype i = 0; i < folders.size(); ++i)
        QVERIFY(QFile::setPermissions(folders[i], modes[i]));

    // A later start of the user's own gets through; the stranger's address
    // never opened.
    QProcess second;
    startSecondCopy({m_server->url(QStringLiteral("/after"))}, second);
    QCOMPARE(second.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsTo("/after").size(), 1, kTimeout);
    QCOMPARE(m_server->requestsTo("/stranger").size(), 0);
    QCOMPARE(reportSinceMark().filter(QStringLiteral("activated:")),
             QStringList{QStringLiteral("activated: tab=2 auction-pane=1")});
}

void SingleInstanceTest::laterStartTalksOnlyToItsUser_data()
{
    QTest::addColumn<bool>("link"); // a link to it at the socket's place, or the socket itself

    QTest::newRow("a link to a socket of the same user") << true;
    QTest::newRow("a socket of another user") << false;
}

void SingleInstanceTest::laterStartTalksOnlyToItsUser()
{
    QFETCH(bool, link);

    // A program that plays the running copy, listening in a folder of its own.
    QTemporaryDir elsewhere;
    QVERIFY(QFile::setPermissions(elsewhere.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                        | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
    const QString otherSocket = elsewhere.filePath(QStringLiteral("s"));
    QProcess impostor;
    const auto endImpostor = qScopeGuard([&impostor] {
        impostor.kill();
        impostor.waitForFinished();
    });
    QByteArray impostorSaid;
    connect(&impostor, &QProcess::readyReadStandardOutput, this,
            [&] { impostorSaid += impostor.readAllStandardOutput(); });
    if (link) {
        impostor.start(QStringLiteral("perl"), {QStringLiteral("-e"), QString::fromLatin1(kImpostor), otherSocket});
        QVERIFY(impostor.waitForStarted());
    } else if (!startAsNobody(impostor, kImpostor, {otherSocket})) {
        QSKIP("needs root, to run a program as another user");
    }
    QTRY_VERIFY2_WITH_TIMEOUT(impostorSaid.contains("listening"), impostor.readAllStandardError().constData(),
                              kTimeout);
    if (link)
        QVERIFY(QFile::link(otherSocket, socketPath()));
    else
        QCOMPARE(::rename(QFile::encodeName(otherSocket).constData(), QFile::encodeName(socketPath()).constData()),
                 0);

    // The start runs as the program, with a window of its own showing its
    // address, and hands nothing to the other program.
    QProcess second;
    const auto endSecond = qScopeGuard([&second] {
        second.terminate();
        if (!second.waitForFinished(kTimeout))
            second.kill();
    });
    second.setProcessEnvironment(environment());
    second.start(m_secondFolder->filePath(QStringLiteral("tarnwick")), {m_server->url(QStringLiteral("/item/5"))});
    QVERIFY(second.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!visibleWindows(second.processId()).isEmpty() || second.state() != QProcess::Running,
                             kTimeout);
    QVERIFY2(second.state() == QProcess::Running, "it handed over and ended");
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsTo("/item/5").size(), 1, kTimeout);
    QVERIFY2(!impostorSaid.contains("got:"), impostorSaid.constData());
    if (link)
        QVERIFY2(!impostorSaid.contains("connected"), impostorSaid.constData());
    // Its own socket is in the place now.
    QVERIFY(QFileInfo::exists(socketPath()));
    QVERIFY(!QFileInfo(socketPath()).isSymLink());
}

void SingleInstanceTest::hungCopyIsReportedAndNotShared()
{
    startFirstCopy({});
    QCOMPARE(::kill(pid_t(m_first->processId()), SIGSTOP), 0);

    QProcess second;
    const auto endSecond = qScopeGuard([&second] {
        second.kill();
        second.waitForFinished();
    });
    second.setProcessEnvironment(environment());
    second.start(m_secondFolder->filePath(QStringLiteral("tarnwick")), {m_server->url(QStringLiteral("/late"))});
    QVERIFY(second.waitForStarted());
    // It says so in a window of its own: a message box, and nothing else.
    // That it waited for an answer first is what its message says below; how
    // long the wait takes is not the test's to time.
    QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(second.processId()).size(), 1, kTimeout);
    const QString box = visibleWindows(second.processId()).first();
    QCOMPARE(windowName(box), QStringLiteral("Tarnwick Auction Sniper"));
    QCOMPARE(programWindowCount(), 2);

    // Through the keyboard (XTEST), to the box made active first: a key sent
    // to the box itself would be released to a window that is gone, and stay
    // pressed for whatever window comes next.
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), box});
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    QVERIFY(second.waitForFinished(kTimeout));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 1);
    const QString errors = QString::fromLocal8Bit(second.readAllStandardError());
    QVERIFY2(errors.contains(QStringLiteral("is running already but did not answer within 2 seconds")),
             qPrintable(errors));
    QCOMPARE(QDir(m_secondFolder->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("tarnwick")});

    // Once it runs again, the running copy does not act on the address of a
    // start that has told its user that it got nowhere; the next start's
    // address, sent after it, arrives.
    QCOMPARE(::kill(pid_t(m_first->processId()), SIGCONT), 0);
    QProcess third;
    startSecondCopy({m_server->url(QStringLiteral("/after"))}, third);
    QCOMPARE(third.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsTo("/after").size(), 1, kTimeout);
    QCOMPARE(m_server->requestsTo("/late").size(), 0);
    QCOMPARE(programWindowCount(), 1);
}

void SingleInstanceTest::addressOnTheCommandLineOpensAfterSignIn()
{
    QVERIFY(writeCredentials(settingsFilePath(m_firstFolder->path(), QLatin1String(settingsfiles::kCredentials)),
                             Credentials{QStringLiteral("jo"), QStringLiteral("pw")}, CredentialCipher(kTestFold),
                             kTestKey)
                .ok());
    startFirstCopy({m_server->url(QStringLiteral("/item/3"))});
    QCOMPARE(reportSinceMark().filter(QStringLiteral("shown:")), QStringList{QStringLiteral("shown: tab=2 auction-pane=1")});
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsTo("/item/3").size(), 1, kTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsTo("/cl/logincheck.cfm").size(), 1, kTimeout);

    // The sign-in went out first, as at every start.
    QStringList order;
    for (const HttpRequest &request : m_server->requests()) {
        if (request.path() == "/cl/logincheck.cfm" || request.path() == "/item/3")
            order << QString::fromLatin1(request.method + ' ' + request.path());
    }
    QCOMPARE(order, (QStringList{QStringLiteral("POST /cl/logincheck.cfm"), QStringLiteral("GET /item/3")}));
}

void SingleInstanceTest::lockedProfileIsExplainedInTheWindow()
{
    // The profile's lock held by a copy on another machine that shares this
    // home folder: no copy here can be reached.
    const QString profileFolder =
        QDir::home().filePath(QStringLiteral(".local/share/Tarnwick/tarnwick"));
    QVERIFY(QDir().mkpath(profileFolder));
    m_foreignLock = QDir(profileFolder).filePath(QStringLiteral("profile.lock"));
    QVERIFY(putBytes(m_foreignLock, "4242\ntarnwick\nanother-machine\n"));

    // Its window, and over it a box that says why this copy keeps nothing.
    startFirstCopy({}, 0);
    QTRY_VERIFY2_WITH_TIMEOUT(visibleWindows(m_first->processId()).size() == 2,
                              qPrintable(windowNames(visibleWindows(m_first->processId())).join(u'|')),
                              kWindowTimeout);
    const QStringList names = windowNames(visibleWindows(m_first->processId()));
    QVERIFY2(names.contains(QStringLiteral("Tarnwick Auction Sniper")), qPrintable(names.join(u'|')));
    m_first->terminate();
    QVERIFY(m_first->waitForFinished(kTimeout));
    const QString errors = QString::fromLocal8Bit(m_first->readAllStandardError());
    QVERIFY2(errors.contains(QStringLiteral("Another copy of Tarnwick Auction Sniper is running on another-machine")),
             qPrintable(errors));
    m_first.reset();
}

void SingleInstanceTest::laterStartReopensAClosedWindow()
{
    // Signed in at start; the service's answer sets a cookie, which the
    // user's own profile keeps (later sign-ins set none). The answer asks for
    // an image, which shows that the cookie has been taken.
    HttpResponse signedIn;
    signedIn.body = HttpServer::page("Signed in", "<img src=\"/signed-in.png\">");
    signedIn.headers = {{"Set-Cookie", "session=kept; Path=/; Max-Age=3600"}};
    m_server->route("/cl/logincheck.cfm", signedIn);
    QVERIFY(writeCredentials(settingsFilePath(m_firstFolder->path(), QLatin1String(settingsfiles::kCredentials)),
                             Credentials{QStringLiteral("jo"), QStringLiteral("pw")}, CredentialCipher(kTestFold),
                             kTestKey)
                .ok());
    startFirstCopy({});
    const qint64 pid = m_first->processId();
    QTRY_VERIFY_WITH_TIMEOUT(!m_server->requestsTo("/signed-in.png").isEmpty(), kTimeout);
    QCOMPARE(m_server->requestsTo("/signed-in.png").first().header("Cookie"), QByteArray("session=kept"));
    m_server->route("/cl/logincheck.cfm", HttpResponse{200, "text/html", HttpServer::page("Signed in"), {}});

    // Tools › Set eBay homepage, then File › Exit, from the keyboard: the
    // main window goes, the dialog stays, and the program with it.
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_firstWindow});
    xdotool({QStringLiteral("key"), QStringLiteral("alt+t"), QStringLiteral("Down"), QStringLiteral("Return")});
    QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(pid).size(), 2, kWindowTimeout);
    const auto otherThan = [](QStringList windows, const QString &window) {
        windows.removeAll(window);
        return windows.value(0);
    };
    const QString dialog = otherThan(visibleWindows(pid), m_firstWindow);
    QCOMPARE(windowName(dialog), QStringLiteral("Set Homepage"));
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_firstWindow});
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")});
    QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(pid), QStringList{dialog}, kWindowTimeout);
    markReport();

    QProcess second;
    startSecondCopy({m_server->url(QStringLiteral("/item/4"))}, second);
    QCOMPARE(second.exitCode(), 0);

    // A main window again, in front, beside the dialog: signed in, showing
    // the address in the auction pane, on the user's own profile (the cookie
    // of the first sign-in goes with it).
    QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(pid).size(), 2, kWindowTimeout);
    const QString reopened = otherThan(visibleWindows(pid), dialog);
    QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), reopened, kWindowTimeout);
    QCOMPARE(programWindowCount(), 2);
    QTRY_VERIFY2_WITH_TIMEOUT(reportSinceMark().contains(QStringLiteral("activated: tab=2 auction-pane=1")),
                              qPrintable(reportSinceMark().join(u'|')), kWindowTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsTo("/cl/logincheck.cfm").size(), 2, kTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsTo("/item/4").size(), 1, kTimeout);
    QCOMPARE(m_server->requestsTo("/item/4").first().header("Cookie"), QByteArray("session=kept"));
}

void SingleInstanceTest::laterStartEndsItsLaunchersStartup_data()
{
    QTest::addColumn<QString>("variable"); // where the launcher put its token
    QTest::addColumn<QByteArray>("token");
    QTest::addColumn<QList<QByteArray>>("messages"); // to the root window, once the window is active

    QTest::newRow("an X11 launcher's startup id")
        << "DESKTOP_STARTUP_ID" << QByteArray("openbox/tarnwick/4242-0-host_TIME12345")
        << QList<QByteArray>{"remove: ID=\"openbox/tarnwick/4242-0-host_TIME12345\""};
    // The longest token taken.
    QTest::newRow("a long startup id") << "DESKTOP_STARTUP_ID" << QByteArray(512, 'x')
                                       << QList<QByteArray>{"remove: ID=\"" + QByteArray(512, 'x') + '"'};
    // Not passed on; the window comes to the front as without one.
    QTest::newRow("a startup id too long") << "DESKTOP_STARTUP_ID" << QByteArray(513, 'x') << QList<QByteArray>{};
    QTest::newRow("a startup id with a space")
        << "DESKTOP_STARTUP_ID" << QByteArray("my launcher/4242_TIME1") << QList<QByteArray>{};
}

// A launcher shows that a program starts (a busy pointer, a task bar entry)
// until it hears that the start is over. A later start itself never shows a
// window, so the running copy, which comes to the front for it, says so.
void SingleInstanceTest::laterStartEndsItsLaunchersStartup()
{
    QFETCH(QString, variable);
    QFETCH(QByteArray, token);
    QFETCH(QList<QByteArray>, messages);

    startFirstCopy({});
    activateOtherWindow();
    StartupMessages heard;
    QProcessEnvironment launcher;
    launcher.insert(variable, QString::fromLatin1(token));
    QProcess second;
    startSecondCopy({m_server->url(QStringLiteral("/item/7"))}, second, launcher);
    QCOMPARE(second.exitCode(), 0);

    QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), m_firstWindow, kWindowTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsTo("/item/7").size(), 1, kTimeout);
    // Sent with the request to come to the front, so there by the time the
    // window is active.
    QTRY_COMPARE_WITH_TIMEOUT(heard.received(), messages, kWindowTimeout);
}

// GNOME's compositor, headless: the launcher's token that a later start
// hands over is the one that the running copy's window is activated with.
// The compositor ends a launch's startup (its busy pointer) when a window is
// activated with its token, and gives up on it after a while otherwise.
void SingleInstanceTest::laterStartActivatesWithItsTokenOnWayland()
{
#ifndef TARNWICK_HAVE_WAYLAND
    QSKIP("built without Wayland");
#else
    if (QStandardPaths::findExecutable(QStringLiteral("mutter")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("dbus-run-session")).isEmpty())
        QSKIP("needs mutter and dbus-run-session (scripts/install-deps)");
    QTemporaryDir compositorFolder;
    QVERIFY(QFile::setPermissions(compositorFolder.path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcess compositor;
    QProcessEnvironment compositorEnvironment = QProcessEnvironment::systemEnvironment();
    compositorEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), compositorFolder.path());
    compositorEnvironment.insert(QStringLiteral("MUTTER_DEBUG"), QStringLiteral("startup,focus"));
    compositorEnvironment.remove(QStringLiteral("DISPLAY"));
    compositor.setProcessEnvironment(compositorEnvironment);
    compositor.setProcessChannelMode(QProcess::MergedChannels);
    // A process group of its own: dbus-run-session leaves its bus and mutter
    // running when it is ended alone.
    compositor.setChildProcessModifier([] { ::setsid(); });
    QByteArray said;
    connect(&compositor, &QProcess::readyRead, this, [&] { said += compositor.readAll(); });
    compositor.start(QStringLiteral("dbus-run-session"),
                     {QStringLiteral("--"), QStringLiteral("mutter"), QStringLiteral("--headless"),
                      QStringLiteral("--wayland"), QStringLiteral("--no-x11"),
                      QStringLiteral("--wayland-display=wayland-test"), QStringLiteral("--virtual-monitor"),
                      QStringLiteral("1280x1024")});
    QVERIFY(compositor.waitForStarted());
    const auto endCompositor = qScopeGuard([&] {
        if (m_first) {
            m_first->terminate();
            m_first->waitForFinished(kTimeout);
            m_first.reset();
        }
        const pid_t group = pid_t(compositor.processId());
        ::kill(-group, SIGTERM);
        compositor.waitForFinished(10000);
        if (!QTest::qWaitFor([group] { return ::kill(-group, 0) != 0; }, 10000))
            ::kill(-group, SIGKILL);
    });
    const QString socket = compositorFolder.filePath(QStringLiteral("wayland-test"));
    QTRY_VERIFY2_WITH_TIMEOUT(QFileInfo::exists(socket), said.constData(), kTimeout);

    m_platform.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    m_platform.insert(QStringLiteral("WAYLAND_DISPLAY"), socket);
    startFirstCopy({}, 0);
    // Its window is on the screen once the compositor has given it the focus.
    QTRY_VERIFY2_WITH_TIMEOUT(said.contains("Focus --> W"), said.constData(), kWindowTimeout);

    const QByteArray token = activationToken(socket);
    QVERIFY2(!token.isEmpty(), said.constData());
    QProcessEnvironment launcher;
    launcher.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QString::fromLatin1(token));
    QProcess second;
    startSecondCopy({m_server->url(QStringLiteral("/item/8"))}, second, launcher);
    QCOMPARE(second.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsTo("/item/8").size(), 1, kTimeout);

    // A token made after it and used by no one runs out; the later start's
    // did not: its startup ended as the window was activated with it.
    const QByteArray unused = activationToken(socket);
    QVERIFY(!unused.isEmpty());
    QTRY_VERIFY2_WITH_TIMEOUT(said.contains("Timed out sequence " + unused), said.constData(), kTimeout);
    QVERIFY2(!said.contains("Timed out sequence " + token), token.constData());
#endif
}

QTEST_MAIN(SingleInstanceTest)
#include "tst_singleinstance.moc"
