// A logout, Ctrl+C or kill sent to the real program: it ends as File > Exit
// does, with exit code 0 and its browser profile written, so the service's
// persistent cookie from the sign-in is there at the next start; also while
// it starts, and a hang-up that nohup made it ignore stays ignored.

#include "settings/credentials.h"
#include "settings/textfilestore.h"
#include "support/httpserver.h"
#include "support/testvalues.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

constexpr int kTimeout = 60000;

} // namespace

class SignalsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void signalEndsTheProgramLikeExit_data();
    void signalEndsTheProgramLikeExit();
    void signalDuringStartUpEndsTheProgram_data();
    void signalDuringStartUpEndsTheProgram();
    void signalIgnoredAtStartStaysIgnored();

private:
    static QProcessEnvironment environmentFor(const QString &home, const HttpServer &server);
    static QString copyProbeInto(const QTemporaryDir &folder);
};

QProcessEnvironment SignalsTest::environmentFor(const QString &home, const HttpServer &server)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A home of its own, so that the profile is this row's alone.
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    environment.insert(QStringLiteral("TARNWICK_SERVICE_ROOT"), server.root());
    return environment;
}

QString SignalsTest::copyProbeInto(const QTemporaryDir &folder)
{
    const QString program = folder.filePath(QStringLiteral("program_probe"));
    if (!QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/program_probe"), program))
        return QString();
    return program;
}

void SignalsTest::signalEndsTheProgramLikeExit_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QString>("scenario"); // of program_probe; empty: the program alone
    QTest::addColumn<QByteArray>("cookie");

    QTest::newRow("SIGTERM") << int(SIGTERM) << QString() << QByteArray("kept=term");
    QTest::newRow("SIGINT") << int(SIGINT) << QString() << QByteArray("kept=int");
    // Exit would leave the Set Homepage dialog open; a program asked to end ends.
    QTest::newRow("SIGHUP with both dialogs open") << int(SIGHUP) << QStringLiteral("dialogs-open")
                                                   << QByteArray("kept=hup");
}

void SignalsTest::signalEndsTheProgramLikeExit()
{
    QFETCH(int, signalNumber);
    QFETCH(QString, scenario);
    QFETCH(QByteArray, cookie);

    QTemporaryDir home;
    QTemporaryDir folder; // the program's folder: it keeps its settings beside itself
    const QString program = copyProbeInto(folder);
    QVERIFY(!program.isEmpty());

    HttpServer server;
    // The sign-in sets a cookie that lasts a day; the page it answers with
    // asks for an image, which shows that the cookie has been taken.
    server.route("/cl/logincheck.cfm",
                 HttpResponse{200, "text/html", HttpServer::page("Signed in", "<img src=\"/signed-in.png\">"),
                              {{"Set-Cookie", cookie + "; Max-Age=86400; Path=/"}}});
    const QString credentials = settingsFilePath(folder.path(), QLatin1String(settingsfiles::kCredentials));
    QVERIFY(writeCredentials(credentials, Credentials{QStringLiteral("jo"), QStringLiteral("pw")},
                             CredentialCipher(kTestFold), kTestKey)
                .ok());

    QProcess first;
    first.setProcessEnvironment(environmentFor(home.path(), server));
    QSignalSpy firstEnded(&first, &QProcess::finished);
    first.start(program, scenario.isEmpty() ? QStringList() : QStringList{scenario});
    QVERIFY(first.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!server.requestsTo("/signed-in.png").isEmpty(), kTimeout);
    QCOMPARE(server.requestsTo("/signed-in.png").first().header("Cookie"), cookie);

    QCOMPARE(::kill(pid_t(first.processId()), signalNumber), 0);
    QTRY_COMPARE_WITH_TIMEOUT(firstEnded.count(), 1, kTimeout);
    const QString errors = QString::fromLocal8Bit(first.readAllStandardError());
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);
    QVERIFY2(!errors.contains(QStringLiteral("Release of profile requested")), qPrintable(errors));

    // The next start, without a sign-in, opens the service with the cookie.
    QVERIFY(QFile::remove(credentials));
    server.clearRequests();
    QProcess second;
    second.setProcessEnvironment(environmentFor(home.path(), server));
    QSignalSpy secondEnded(&second, &QProcess::finished);
    second.start(program, QStringList());
    QVERIFY(second.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!server.requestsTo("/").isEmpty(), kTimeout);
    QCOMPARE(server.requestsTo("/").first().target, QByteArray("/?source=program"));
    QCOMPARE(server.requestsTo("/").first().header("Cookie"), cookie);
    second.terminate();
    QTRY_COMPARE_WITH_TIMEOUT(secondEnded.count(), 1, kTimeout);
}

void SignalsTest::signalDuringStartUpEndsTheProgram_data()
{
    QTest::addColumn<QString>("step"); // of start-up, as the program marks it
    QTest::addColumn<bool>("windowMade");

    QTest::newRow("before the window, once the profile is made") << "browser profile made" << false;
    QTest::newRow("while the main window is made") << "main window's controls made" << true;
    // The sign-in's cipher lets events run before there is an event loop.
    QTest::newRow("while the sign-in's cipher lets events run") << "first events" << true;
    QTest::newRow("as the event loop starts") << "event loop running" << true;
}

// The probe sends SIGTERM to itself at that step; the program must end, as
// Exit does once the window exists, and at once before.
void SignalsTest::signalDuringStartUpEndsTheProgram()
{
    QFETCH(QString, step);
    QFETCH(bool, windowMade);

    QTemporaryDir home;
    QTemporaryDir folder;
    const QString program = copyProbeInto(folder);
    QVERIFY(!program.isEmpty());
    HttpServer server;
    // Long enough for the cipher to let events run (at every tenth character).
    QVERIFY(writeCredentials(settingsFilePath(folder.path(), QLatin1String(settingsfiles::kCredentials)),
                             Credentials{QStringLiteral("jo.smith@example.com"), QStringLiteral("pw")},
                             CredentialCipher(kTestFold), kTestKey)
                .ok());

    QProcess probe;
    QProcessEnvironment environment = environmentFor(home.path(), server);
    environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                       QStringLiteral("tarnwick.startup.info=true;qt.webenginecontext.info=false"));
    probe.setProcessEnvironment(environment);
    QSignalSpy ended(&probe, &QProcess::finished);
    probe.start(program, {QStringLiteral("signal-at"), step});
    QVERIFY(probe.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kTimeout);

    const QString errors = QString::fromLocal8Bit(probe.readAllStandardError());
    const QString output = QString::fromLocal8Bit(probe.readAllStandardOutput());
    QVERIFY2(errors.contains(QLatin1String("  ") + step), qPrintable(errors));
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 0);
    QCOMPARE(output.contains(QLatin1String("main window made")), windowMade);
    QVERIFY2(!errors.contains(QStringLiteral("Release of profile requested")), qPrintable(errors));
}

// Started as nohup starts it, the program keeps running through a hang-up,
// and still ends on the other signals.
void SignalsTest::signalIgnoredAtStartStaysIgnored()
{
    QTemporaryDir home;
    QTemporaryDir folder;
    const QString program = copyProbeInto(folder);
    QVERIFY(!program.isEmpty());
    HttpServer server;
    QVERIFY(WriteTextFileContents(server.url(QStringLiteral("/start")),
                                  settingsFilePath(folder.path(), QLatin1String(settingsfiles::kServiceStart)), false)
                .ok());

    QProcess probe;
    probe.setProcessEnvironment(environmentFor(home.path(), server));
    probe.setChildProcessModifier([] { ::signal(SIGHUP, SIG_IGN); });
    QSignalSpy ended(&probe, &QProcess::finished);
    probe.start(program, QStringList());
    QVERIFY(probe.waitForStarted());
    // The program asks for its start page once its signal handlers are set.
    QTRY_VERIFY_WITH_TIMEOUT(!server.requestsTo("/start").isEmpty(), kTimeout);

    // What the system does with each signal: a hang-up is ignored, a
    // termination is caught.
    QFile status(QStringLiteral("/proc/%1/status").arg(probe.processId()));
    QVERIFY(status.open(QIODevice::ReadOnly));
    quint64 ignored = 0;
    quint64 caught = 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigIgn:"))
            ignored = line.mid(7).trimmed().toULongLong(nullptr, 16);
        else if (line.startsWith("SigCgt:"))
            caught = line.mid(7).trimmed().toULongLong(nullptr, 16);
    }
    QVERIFY(ignored & (quint64(1) << (SIGHUP - 1)));
    QVERIFY(!(caught & (quint64(1) << (SIGHUP - 1))));
    QVERIFY(caught & (quint64(1) << (SIGTERM - 1)));

    QCOMPARE(::kill(pid_t(probe.processId()), SIGHUP), 0);
    // A program that took the hang-up as a request to end would be gone by now.
    QVERIFY(!probe.waitForFinished(3000));
    QCOMPARE(::kill(pid_t(probe.processId()), SIGTERM), 0);
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kTimeout);
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 0);
}

QTEST_GUILESS_MAIN(SignalsTest)
#include "tst_signals.moc"
