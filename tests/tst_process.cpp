// The real program as a process among others: the folder it cleans up at
// start, a save on a disk whose flush fails, and whether a core dump of it
// could hold the password.

#include "settings/credentials.h"
#include "settings/textfilestore.h"
#include "support/files.h"
#include "support/httpserver.h"
#include "support/testvalues.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/time.h>

namespace {

constexpr int kTimeout = 60000;

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

[[nodiscard]] bool makeOld(const QString &path)
{
    const time_t twoMinutesAgo = time_t(QDateTime::currentDateTime().addSecs(-120).toSecsSinceEpoch());
    const timeval times[2] = {{twoMinutesAgo, 0}, {twoMinutesAgo, 0}};
    return ::utimes(QFile::encodeName(path).constData(), times) == 0;
}

} // namespace

class ProcessTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void startUpCleansTheProgramsFolderOnly();
    void failedFlushKeepsTheStoredPassword_data();
    void failedFlushKeepsTheStoredPassword();
    void coreDumpsOnlyWhenAsked_data();
    void coreDumpsOnlyWhenAsked();

private:
    // Runs the probe with the scenario to its end; its standard output.
    QString runProbe(const QString &scenario, const QProcessEnvironment &extra = {},
                     const QString &workingFolder = QString());

    std::unique_ptr<QTemporaryDir> m_folder; // the program's: it keeps its settings beside itself
    std::unique_ptr<HttpServer> m_server;
};

void ProcessTest::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/program_probe"),
                        m_folder->filePath(QStringLiteral("program_probe"))));
    m_server = std::make_unique<HttpServer>();
}

QString ProcessTest::runProbe(const QString &scenario, const QProcessEnvironment &extra, const QString &workingFolder)
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TARNWICK_SERVICE_ROOT"), m_server->root());
    environment.remove(QStringLiteral("TARNWICK_ALLOW_CORE_DUMPS"));
    environment.insert(extra);
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(workingFolder.isEmpty() ? m_folder->path() : workingFolder);
    program.start(m_folder->filePath(QStringLiteral("program_probe")), {scenario});
    if (!program.waitForStarted() || !program.waitForFinished(kTimeout))
        return QStringLiteral("<the program did not end>");
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    if (program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0)
        return QStringLiteral("<the program failed: %1>").arg(errors);
    return QString::fromLocal8Bit(program.readAllStandardOutput());
}

// The tests run with the program's folder as the working folder; a user
// seldom does.
void ProcessTest::startUpCleansTheProgramsFolderOnly()
{
    QTemporaryDir workingFolder;
    const QString leftover = QStringLiteral(".pd1.txt.tmp-1x9z"); // of an earlier version's cut-short save
    const QString backup = QStringLiteral("pd1.txt.backup");
    for (const QString &path : {m_folder->filePath(leftover), m_folder->filePath(backup), workingFolder.filePath(leftover)}) {
        QVERIFY(putBytes(path, "x"));
        QVERIFY(makeOld(path));
    }

    QCOMPARE(runProbe(QStringLiteral("exit-at-once"), {}, workingFolder.path()), QString());

    const QStringList inProgramFolder = entries(m_folder->path());
    QVERIFY2(!inProgramFolder.contains(leftover), qPrintable(inProgramFolder.join(QLatin1Char(' '))));
    QVERIFY(inProgramFolder.contains(backup));
    QCOMPARE(entries(workingFolder.path()), QStringList{leftover});
}

void ProcessTest::failedFlushKeepsTheStoredPassword_data()
{
    QTest::addColumn<bool>("flushFails");
    QTest::newRow("flush fails") << true;
    QTest::newRow("flush works") << false;
}

// The fault is real: a library preloaded into the program makes fsync() and
// fdatasync() fail in the program's folder, as a failing disk would.
void ProcessTest::failedFlushKeepsTheStoredPassword()
{
    QFETCH(bool, flushFails);

    const QString credentials = settingsFilePath(m_folder->path(), QLatin1String(settingsfiles::kCredentials));
    QVERIFY(writeCredentials(credentials, Credentials{QStringLiteral("jo"), QStringLiteral("old")},
                             CredentialCipher(kTestFold), kTestKey)
                .ok());
    const QByteArray before = fileBytes(credentials);
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TARNWICK_FAILSYNC));
    if (flushFails)
        extra.insert(QStringLiteral("TARNWICK_TEST_FAIL_SYNC_IN"), QFileInfo(m_folder->path()).canonicalFilePath());

    const QString output = runProbe(QStringLiteral("save-password"), extra);

    if (flushFails) {
        QCOMPARE(output, QStringLiteral("after save: password=1 failure=Could not write %1: Input/output error\n")
                             .arg(credentials));
        QCOMPARE(fileBytes(credentials), before);
    } else {
        QCOMPARE(output, QStringLiteral("after save: password=0 failure=\n"));
        QVERIFY(fileBytes(credentials) != before);
    }
    // No temporary file is left beside it either. Start-up's rewrite of
    // setInit.txt met the same disk.
    QStringList expected{QStringLiteral("pd1.txt"), QStringLiteral("program_probe")};
    if (!flushFails)
        expected << QStringLiteral("setInit.txt");
    QCOMPARE(entries(m_folder->path()), expected);
}

void ProcessTest::coreDumpsOnlyWhenAsked_data()
{
    QTest::addColumn<QString>("allowCoreDumps"); // the variable's value; empty: not set
    QTest::addColumn<QString>("output");
    QTest::newRow("by default") << QString() << "dumpable=0\n";
    QTest::newRow("TARNWICK_ALLOW_CORE_DUMPS=1") << "1" << "dumpable=1\n";
    QTest::newRow("TARNWICK_ALLOW_CORE_DUMPS=0") << "0" << "dumpable=0\n";
}

// Asked once the program runs: the engine, started since, must not have
// undone it. The sign-in has run, so the password is in the process.
void ProcessTest::coreDumpsOnlyWhenAsked()
{
    QFETCH(QString, allowCoreDumps);
    QFETCH(QString, output);

    QVERIFY(writeCredentials(settingsFilePath(m_folder->path(), QLatin1String(settingsfiles::kCredentials)),
                             Credentials{QStringLiteral("jo"), QStringLiteral("secret")}, CredentialCipher(kTestFold),
                             kTestKey)
                .ok());
    QProcessEnvironment extra;
    if (!allowCoreDumps.isEmpty())
        extra.insert(QStringLiteral("TARNWICK_ALLOW_CORE_DUMPS"), allowCoreDumps);
    QCOMPARE(runProbe(QStringLiteral("report-dumpable"), extra), output);
}

QTEST_GUILESS_MAIN(ProcessTest)
#include "tst_process.moc"
