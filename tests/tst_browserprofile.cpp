// Why a copy of the program falls back to a private browser profile: another
// running copy, or a profile folder that cannot be made or used. The user is
// told which.

#include "shell/pane/browserprofile.h"
#include "support/files.h"
#include "support/warnings.h"

#include <QDir>
#include <QLockFile>
#include <QTemporaryDir>
#include <QWebEngineProfile>

#include <QtTest>

class BrowserProfileTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fallbackSaysWhy_data();
    void fallbackSaysWhy();
};

void BrowserProfileTest::fallbackSaysWhy_data()
{
    QTest::addColumn<QString>("storage"); // "@" stands for a fresh temporary folder
    QTest::addColumn<QString>("reason");

    QTest::newRow("another copy runs") << "@" << "Another copy of Tarnwick Auction Sniper is running";
    // Its lock file, as a copy on another machine that shares the home folder writes it.
    QTest::newRow("another copy runs on another machine")
        << "@/elsewhere" << "Another copy of Tarnwick Auction Sniper is running on another-machine (or ended "
                             "there without removing @/elsewhere/profile.lock)";
    QTest::newRow("a file in the folder's place")
        << "@/file" << "The browser profile folder @/file cannot be made (Not a directory)";
    QTest::newRow("a file on the folder's path")
        << "@/file/profile" << "The browser profile folder @/file/profile cannot be made (Not a directory)";
    // No one, not even root, may make a file in /sys.
    QTest::newRow("permission denied") << "/sys" << "The browser profile folder /sys cannot be used (permission denied)";
}

void BrowserProfileTest::fallbackSaysWhy()
{
    QFETCH(QString, storage);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QVERIFY(putBytes(dir.filePath(QStringLiteral("file")), "in the way"));
    storage.replace(QLatin1Char('@'), dir.path());
    reason.replace(QLatin1Char('@'), dir.path());
    // The other copy, where there is one.
    QLockFile otherCopy(dir.filePath(QStringLiteral("profile.lock")));
    if (storage == dir.path())
        QVERIFY(otherCopy.tryLock(0));
    if (storage == dir.filePath(QStringLiteral("elsewhere"))) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("elsewhere")));
        QVERIFY(putBytes(dir.filePath(QStringLiteral("elsewhere/profile.lock")), "4242\ntarnwick\nanother-machine\n"));
    }

    CapturedWarnings captured("tarnwick.profile");
    BrowserProfile profile(storage);
    const QStringList warnings = captured.lines();
    QVERIFY(profile.isPrivate());
    QVERIFY(profile.profile()->isOffTheRecord());
    const QString notice = reason + ": this copy uses a private browser profile, so its sign-in and cookies are not "
                                    "kept.";
    QCOMPARE(warnings, QStringList{notice});
    // The window tells the user the same.
    QCOMPARE(profile.fallbackNotice(), notice);
}

QTEST_MAIN(BrowserProfileTest)
#include "tst_browserprofile.moc"
