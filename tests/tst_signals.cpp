// A logout, Ctrl+C or kill sent to the real program: it ends as File > Exit
// does, with exit code 0 and its browser profile written, so the service's
// persistent cookie from the sign-in is there at the next start.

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

private:
    static QProcessEnvironment environmentFor(const QString &home, const HttpServer &server);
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
    const QString program = folder.filePath(QStringLiteral("program_probe"));
    QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/program_probe"), program));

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

QTEST_GUILESS_MAIN(SignalsTest)
#include "tst_signals.moc"
