// The real program's command line with no display at all: --help and
// --version print and end, anything but one http or https address is refused
// with one line and exit code 2, a start says in one line that it found no
// display and ends with exit code 1; none of it starts the program: no
// window, no settings file, no browser profile.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class CommandLineTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answersWithoutStarting_data();
    void answersWithoutStarting();
    void startWithoutDisplay_data();
    void startWithoutDisplay();
};

void CommandLineTest::answersWithoutStarting_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output"); // standard output starts with it
    QTest::addColumn<QString>("error");  // the one line on standard error holds it

    const QString usage = QStringLiteral("Usage: tarnwick [options] [ADDRESS]\n");
    const QString version = QStringLiteral("tarnwick " TARNWICK_PROJECT_VERSION "\n");
    QTest::newRow("--help") << QStringList{"--help"} << 0 << usage << QString();
    QTest::newRow("-h, before an address") << QStringList{"-h", "https://www.ebay.com/"} << 0 << usage << QString();
    QTest::newRow("--version") << QStringList{"--version"} << 0 << version << QString();
    QTest::newRow("-v") << QStringList{"-v"} << 0 << version << QString();

    QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << QString() << "Unknown option 'bogus'.";
    QTest::newRow("unknown option with a line break") << QStringList{"--a\nb"} << 2 << QString()
                                                      << "Unknown option 'a?b'.";
    QTest::newRow("one of Qt's options") << QStringList{"-style", "fusion"} << 2 << QString() << "Unknown option";
    QTest::newRow("a value for --version") << QStringList{"--version=2"} << 2 << QString()
                                           << "Unexpected value after '--version'.";
    QTest::newRow("ftp") << QStringList{"ftp://example.com/file"} << 2 << QString()
                         << "\"ftp://example.com/file\" is not an http or https address.";
    QTest::newRow("file") << QStringList{"file:///etc/passwd"} << 2 << QString()
                          << "\"file:///etc/passwd\" is not an http or https address.";
    QTest::newRow("javascript") << QStringList{"javascript:alert(1)"} << 2 << QString()
                                << "is not an http or https address.";
    QTest::newRow("no scheme") << QStringList{"www.ebay.com"} << 2 << QString() << "is not an http or https address.";
    QTest::newRow("no host") << QStringList{"http://"} << 2 << QString() << "is not an http or https address.";
    QTest::newRow("empty") << QStringList{""} << 2 << QString() << "\"\" is not an http or https address.";
    // A line break and an escape sequence stay out of the one line.
    QTest::newRow("control characters") << QStringList{"http://a.test/\n\x1b[2Jx"} << 2 << QString()
                                        << "\"http://a.test/??[2Jx\" is not an http or https address.";
    QTest::newRow("two addresses") << QStringList{"https://a.test/", "https://b.test/"} << 2 << QString()
                                   << "one address at a time, not 2.";
    QTest::newRow("too long") << QStringList{"https://a.test/" + QString(9000, QLatin1Char('x'))} << 2 << QString()
                              << "the address is longer than 8192 bytes.";
}

namespace {

// The program run once from a folder and with a home of its own, to see that
// nothing is written.
struct Run
{
    QTemporaryDir folder;
    QTemporaryDir home;
    QProcess process;
    QString out;
    QString err;
};

// display: DISPLAY for the program, unset when empty.
void runProgram(Run &run, const QStringList &arguments, const QString &display = {})
{
    const QString program = run.folder.filePath(QStringLiteral("tarnwick"));
    QVERIFY(QFile::copy(QStringLiteral(TARNWICK_PROGRAM), program));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // An X display that is not there: a program that needed one would abort.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("HOME"), run.home.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), run.home.path());
    run.process.setProcessEnvironment(environment);
    run.process.start(program, arguments);
    QVERIFY(run.process.waitForFinished(30000));
    run.out = QString::fromLocal8Bit(run.process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(run.process.readAllStandardError());
    QVERIFY2(run.process.exitStatus() == QProcess::NormalExit, qPrintable(QStringLiteral("crashed, standard error: ")
                                                                              + run.err));
}

// Nothing started: no settings file beside the program, nothing in the home folder.
void nothingStarted(const Run &run)
{
    QCOMPARE(QDir(run.folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("tarnwick")});
    QCOMPARE(QDir(run.home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

} // namespace

void CommandLineTest::answersWithoutStarting()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QFETCH(QString, error);

    Run run;
    runProgram(run, arguments);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(run.process.exitCode() == exitCode, qPrintable(QStringLiteral("exit code %1, standard error: %2")
                                                               .arg(run.process.exitCode())
                                                               .arg(run.err)));
    if (exitCode == 0) {
        QVERIFY2(run.out.startsWith(output), qPrintable(run.out));
        QCOMPARE(run.err, QString());
    } else {
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.startsWith(QLatin1String("tarnwick: ")) && run.err.endsWith(QLatin1Char('\n'))
                     && run.err.count(QLatin1Char('\n')) == 1,
                 qPrintable(run.err));
        QVERIFY2(run.err.contains(error), qPrintable(run.err));
    }
    nothingStarted(run);
}

void CommandLineTest::startWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("error");

    const QString unset = QStringLiteral("tarnwick: found no display to show its window on (DISPLAY is not set).\n");
    QTest::newRow("no display") << QStringList{} << QString() << unset;
    QTest::newRow("an address, no display") << QStringList{"https://www.ebay.com/"} << QString() << unset;
    QTest::newRow("a display that is not there")
        << QStringList{"https://www.ebay.com/"} << QStringLiteral(":4087")
        << QStringLiteral("tarnwick: found no display to show its window on (could not connect to :4087).\n");
    QTest::newRow("a line break in its name")
        << QStringList{} << QStringLiteral(":40\n87")
        << QStringLiteral("tarnwick: found no display to show its window on (could not connect to :4087).\n");
}

// Started where there is no display to show the window on: one line that
// says so, and a failure status, not Qt's abort.
void CommandLineTest::startWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, display);
    QFETCH(QString, error);

    Run run;
    runProgram(run, arguments, display);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(run.process.exitCode(), 1);
    QCOMPARE(run.out, QString());
    QCOMPARE(run.err, error);
    nothingStarted(run);
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
