// Where the settings files live: beside a program whose folder the user may
// write, in the user's ~/.config/tarnwick for one they may not (a package's).
// The rule on its own, then the real program in such folders.

#include "settings/credentials.h"
#include "settings/settingsfolder.h"
#include "settings/textfilestore.h"
#include "support/files.h"
#include "support/httpserver.h"
#include "support/testvalues.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

constexpr int kTimeout = 60000;

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// The folder's permission bits, as ls shows them in octal; -1 when missing.
int modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

class SettingsFolderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void rule_data();
    void rule();
    void realProgram_data();
    void realProgram();

private:
    // Starts the copy of the program; it runs until stopProgram().
    void startProgram(const QProcessEnvironment &extra);
    void stopProgram();

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QTemporaryDir> m_programFolder;
    std::unique_ptr<HttpServer> m_server;
    std::unique_ptr<QProcess> m_program;
};

void SettingsFolderTest::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    m_programFolder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid() && m_programFolder->isValid());
    m_server = std::make_unique<HttpServer>();
}

void SettingsFolderTest::cleanup()
{
    stopProgram();
    if (m_programFolder)
        QVERIFY(setFolderReadOnly(m_programFolder->path(), false));
}

void SettingsFolderTest::rule_data()
{
    QTest::addColumn<QString>("programFolder"); // "<temporary>": a folder of the test's own
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("besideTheProgram");

    QTest::newRow("a folder the user may write") << "<temporary>" << false << true;
    // Also for root, whom the mode does not stop: as with read-only settings files.
    QTest::newRow("a read-only folder") << "<temporary>" << true << false;
    // Root may write there; nobody should at run time.
    QTest::newRow("a package's folder under /usr") << "/usr/lib" << false << false;
    QTest::newRow("/usr itself") << "/usr" << false << false;
    QTest::newRow("a folder that is not there") << "/nonexistent/tarnwick" << false << false;
}

void SettingsFolderTest::rule()
{
    QFETCH(QString, programFolder);
    QFETCH(bool, readOnly);
    QFETCH(bool, besideTheProgram);

    if (programFolder == QLatin1String("<temporary>"))
        programFolder = m_programFolder->path();
    if (readOnly)
        QVERIFY(setFolderReadOnly(programFolder, true));
    const QString configHome = m_home->filePath(QStringLiteral(".config"));

    QCOMPARE(chooseSettingsFolder(programFolder, configHome),
             besideTheProgram ? programFolder : m_home->filePath(QStringLiteral(".config/tarnwick")));
    // Choosing makes nothing.
    QCOMPARE(entries(m_home->path()), QStringList());
}

void SettingsFolderTest::realProgram_data()
{
    QTest::addColumn<bool>("readOnly");             // the program's folder
    QTest::addColumn<QString>("configHome");        // XDG_CONFIG_HOME under the home folder; empty: not set
    QTest::addColumn<QString>("expectedFolder");    // under the home folder; empty: the program's folder
    QTest::addColumn<QStringList>("madeOwnerOnly"); // folders under the home folder made 0700

    QTest::newRow("writable folder: beside the program") << false << QString() << QString() << QStringList();
    QTest::newRow("read-only folder: ~/.config/tarnwick")
        << true << QString() << ".config/tarnwick" << QStringList{".config", ".config/tarnwick"};
    QTest::newRow("read-only folder: $XDG_CONFIG_HOME/tarnwick")
        << true << "settings/of/mine" << "settings/of/mine/tarnwick"
        << QStringList{"settings", "settings/of", "settings/of/mine", "settings/of/mine/tarnwick"};
}

// As a user has it: the first start writes setInit.txt in the settings
// folder; with pd1.txt stored there, the next start signs in from it. The
// program's folder gets nothing when it is not the settings folder.
void SettingsFolderTest::realProgram()
{
    QFETCH(bool, readOnly);
    QFETCH(QString, configHome);
    QFETCH(QString, expectedFolder);
    QFETCH(QStringList, madeOwnerOnly);

    const QString program = m_programFolder->filePath(QStringLiteral("tarnwick"));
    QVERIFY(QFile::copy(QStringLiteral(TARNWICK_PROGRAM), program));
    if (readOnly)
        QVERIFY(setFolderReadOnly(m_programFolder->path(), true));
    const QString folder = expectedFolder.isEmpty() ? m_programFolder->path() : m_home->filePath(expectedFolder);
    QProcessEnvironment extra;
    if (!configHome.isEmpty())
        extra.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home->filePath(configHome));

    startProgram(extra);
    const QString serviceStart = settingsFilePath(folder, QLatin1String(settingsfiles::kServiceStart));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(serviceStart), kTimeout);
    QCOMPARE(fileBytes(serviceStart), (m_server->root() + QStringLiteral("?source=program\r\n")).toLatin1());
    stopProgram();
    for (const QString &made : madeOwnerOnly)
        QCOMPARE(modeOf(m_home->filePath(made)), 0700);
    if (!expectedFolder.isEmpty())
        QCOMPARE(entries(m_programFolder->path()), QStringList{"tarnwick"});
    else
        QVERIFY(!QFile::exists(m_home->filePath(QStringLiteral(".config/tarnwick"))));

    QVERIFY(writeCredentials(settingsFilePath(folder, QLatin1String(settingsfiles::kCredentials)),
                             Credentials{QStringLiteral("jo"), QStringLiteral("secret")}, CredentialCipher(kTestFold),
                             kTestKey)
                .ok());
    startProgram(extra);
    QTRY_VERIFY_WITH_TIMEOUT(!m_server->requestsTo("/cl/logincheck.cfm").isEmpty(), kTimeout);
    QCOMPARE(m_server->requestsTo("/cl/logincheck.cfm").first().body,
             QByteArray("UserLogin=jo&UserPassword=secret"));
}

void SettingsFolderTest::startProgram(const QProcessEnvironment &extra)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_home->path());
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    environment.insert(QStringLiteral("TARNWICK_SERVICE_ROOT"), m_server->root());
    environment.insert(QStringLiteral("TARNWICK_CREDENTIAL_KEY"), QString::number(kTestKey));
    environment.insert(extra);
    m_program = std::make_unique<QProcess>();
    m_program->setProcessEnvironment(environment);
    m_program->setWorkingDirectory(m_home->path());
    m_program->start(m_programFolder->filePath(QStringLiteral("tarnwick")), QStringList());
    QVERIFY(m_program->waitForStarted());
}

void SettingsFolderTest::stopProgram()
{
    if (!m_program || m_program->state() == QProcess::NotRunning)
        return;
    // As a logout ends it: File > Exit, exit code 0.
    m_program->terminate();
    QVERIFY(m_program->waitForFinished(kTimeout));
    QCOMPARE(m_program->exitCode(), 0);
}

QTEST_GUILESS_MAIN(SettingsFolderTest)
#include "tst_settingsfolder.moc"
