// The benchmarks' credentials tool: what it writes, the program reads back.

#include "settings/credentials.h"
#include "settings/fixedvalues.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Runs the credentials tool as a separate process and checks both sides: rows it accepts must
// produce a file that readCredentials decodes back to the same fields, and rows it refuses must
// exit with a set code, print an error and leave no file.
class WriteCredentialsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesWhatTheProgramReads_data();
    void writesWhatTheProgramReads();
    void refuses_data();
    void refuses();

private:
    struct Run
    {
        // Stays -1 when the tool times out or does not exit normally, so such a run fails every
        // row: success rows expect 0 and refusal rows expect 1 or 2.
        int exitCode = -1;
        QByteArray errors;
    };
    static Run runTool(const QStringList &arguments, const QString &password, const QString &keyOverride = {});
};

WriteCredentialsTest::Run WriteCredentialsTest::runTool(const QStringList &arguments, const QString &password,
                                                        const QString &keyOverride)
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Dropped first so a key set in the test's own environment cannot leak into the tool; it is
    // put back only when a row supplies an override.
    environment.remove(QLatin1String(kCredentialKeyVariable));
    if (!keyOverride.isEmpty())
        environment.insert(QLatin1String(kCredentialKeyVariable), keyOverride);
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(TARNWICK_WRITE_CREDENTIALS), arguments);
    // The password goes in on standard input, ended by a newline, and closing the channel lets the
    // tool see end of input instead of waiting.
    tool.write(password.toUtf8() + '\n');
    tool.closeWriteChannel();
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit)
        return {};
    return Run{tool.exitCode(), tool.readAllStandardError()};
}

void WriteCredentialsTest::writesWhatTheProgramReads_data()
{
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("keyOverride");
    QTest::newRow("plain") << QStringLiteral("sniper") << QStringLiteral("hunter2") << QString();
    QTest::newRow("form characters") << QStringLiteral("jo doe") << QStringLiteral("p w&+%i=") << QString();
    QTest::newRow("upper half") << QStringLiteral("J\u00fcrgen") << QStringLiteral("\u20acuro") << QString();
    // Empty user name and password must still round-trip as empty strings.
    QTest::newRow("empty fields") << QString() << QString() << QString();
    QTest::newRow("key from the environment") << QStringLiteral("sniper") << QStringLiteral("hunter2")
                                              << QStringLiteral("12345");
}

void WriteCredentialsTest::writesWhatTheProgramReads()
{
    QFETCH(QString, userName);
    QFETCH(QString, password);
    QFETCH(QString, keyOverride);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pd1.txt"));
    const Run run = runTool({userName, path}, password, keyOverride);
    QVERIFY2(run.exitCode == 0, run.errors.constData());

    // Mirrors the tool's choice of key: the default credential key unless the row set the
    // environment variable, so the "key from the environment" row decrypts with 12345.
    const int key = keyOverride.isEmpty() ? FixedValues::defaults().credentialKey : keyOverride.toInt();
    const auto read = readCredentials(path, CredentialCipher(FixedValues::defaults().foldInitialByte, [] {}), key);
    QVERIFY(read.ok());
    QCOMPARE(read.value(), (Credentials{userName, password}));
}

void WriteCredentialsTest::refuses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("exitCode");
    // A comma in the password or a user name outside Windows-1252 gives exit code 1, while a
    // password given as an argument gives 2.
    QTest::newRow("comma in the password") << QStringList{QStringLiteral("u")} << QStringLiteral("a,b") << 1;
    QTest::newRow("outside Windows-1252") << QStringList{QStringLiteral("\u0416")} << QStringLiteral("p") << 1;
    QTest::newRow("password on the command line")
        << QStringList{QStringLiteral("u"), QStringLiteral("pw")} << QStringLiteral("pw") << 2;
}

void WriteCredentialsTest::refuses()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, password);
    QFETCH(int, exitCode);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pd1.txt"));
    // The path is appended last, so the third row calls the tool with "u", "pw" and the path.
    const Run run = runTool(arguments << path, password);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY(!run.errors.isEmpty());
    // A refusal must not leave a partly written file behind.
    QVERIFY(!QFile::exists(path));
}

QTEST_GUILESS_MAIN(WriteCredentialsTest)
#include "tst_writecredentials.moc"
