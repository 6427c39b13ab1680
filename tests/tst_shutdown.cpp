// The program's end, as a separate process: which windows an Exit or the
// close box leaves, and that the program then ends cleanly.

#include "settings/textfilestore.h"
#include "support/httpserver.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class ShutdownTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void programEndsCleanly_data();
    void programEndsCleanly();
};

void ShutdownTest::programEndsCleanly_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("windowsLeft"); // printed by the probe while a dialog keeps it running

    QTest::newRow("Exit") << "exit" << QString();
    // The program ends by itself only if Exit closed the dialog as well.
    QTest::newRow("Exit closes the password dialog") << "exit-with-password" << QString();
    QTest::newRow("Exit leaves the homepage dialog") << "exit-with-homepage"
                                                      << "after exit: main=0 password=0 homepage=1";
    QTest::newRow("close box leaves the password dialog") << "close-box-with-password"
                                                           << "after close: main=0 password=1 homepage=0";
}

void ShutdownTest::programEndsCleanly()
{
    QFETCH(QString, scenario);
    QFETCH(QString, windowsLeft);

    // A program folder of its own: the probe writes its settings beside itself.
    QTemporaryDir folder;
    const QString probe = folder.filePath(QStringLiteral("program_probe"));
    QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/program_probe"), probe));
    HttpServer server;
    QVERIFY(WriteTextFileContents(server.url(QStringLiteral("/service")),
                                  settingsFilePath(folder.path(), QLatin1String(settingsfiles::kServiceStart)), false)
                .ok());
    QVERIFY(WriteTextFileContents(server.url(QStringLiteral("/auction")),
                                  settingsFilePath(folder.path(), QLatin1String(settingsfiles::kAuctionStart)), false)
                .ok());

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TARNWICK_SERVICE_ROOT"), server.root());
    program.setProcessEnvironment(environment);
    QSignalSpy finished(&program, &QProcess::finished);
    program.start(probe, {scenario});
    QVERIFY(program.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);

    const QString output = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY2(!errors.contains(QStringLiteral("Release of profile requested")), qPrintable(errors));
    QVERIFY2(!errors.contains(QStringLiteral("still not deleted")), qPrintable(errors));
    QVERIFY2(!errors.contains(QStringLiteral("QObject::")), qPrintable(errors));
    if (!windowsLeft.isEmpty())
        QVERIFY2(output.contains(windowsLeft), qPrintable(output));
    // The window closed with both pages in it (the probe waits for them).
    QVERIFY(!server.requestsTo("/service").isEmpty());
    QVERIFY(!server.requestsTo("/auction").isEmpty());
}

QTEST_GUILESS_MAIN(ShutdownTest)
#include "tst_shutdown.moc"
