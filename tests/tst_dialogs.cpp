// The Save Password and Set Homepage dialogs over a program folder of their
// own: what they show, what they store, and how they fail.

#include "dialogs/form1.h"
#include "dialogs/sethomepageform.h"
#include "settings/credentials.h"
#include "settings/textfilestore.h"
#include "shell/frmweb.h"
#include "support/failurebox.h"
#include "support/fakepane.h"
#include "support/fileaccess.h"
#include "support/files.h"
#include "ui/failuremessage.h"
#include "ui/labels.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include "support/secret.h"
#include "support/testvalues.h"

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

// Stored records, enciphered by hand: each byte of the plain record XOR 0x69
// (the key byte of key 24137 and fold byte 0x5A), then CR LF.
const QByteArray kJoDoeRecord = QByteArrayLiteral( // "jo doe,s3cret i,"
    "\x03\x06\x49\x0D\x06\x0C\x45\x1A\x5A\x0A\x1B\x0C\x1D\x49\x00\x45\x0D\x0A");
// Long enough that a save enciphers more than ten characters, so the event pump runs at least once
// partway through; the reentrancy tests check that the file ends up holding exactly these bytes.
const QByteArray kLongRecord = QByteArrayLiteral( // "a-long-user-name,and-a-long-password,"
    "\x08\x44\x05\x06\x07\x0E\x44\x1C\x1A\x0C\x1B\x44\x07\x08\x04\x0C\x45\x08\x07\x0D\x44\x08\x44\x05\x06"
    "\x07\x0E\x44\x19\x08\x1A\x1A\x1E\x06\x1B\x0D\x45\x0D\x0A");
// Put in place before a failing or refused save; those tests check that the file still holds
// exactly these bytes afterwards.
const QByteArray kOldRecord = QByteArrayLiteral("\x06\x05\x0D\x45\x19\x1E\x45\x0D\x0A");                // "old,pw,"
// What a save with both boxes empty writes.
const QByteArray kEmptyFieldsRecord = QByteArrayLiteral("\x45\x45\x0D\x0A");                           // ",,"
// Its trailing CR LF is deciphered along with the rest on reading, which adds a third field that
// the split then drops.
const QByteArray kJoRecord = QByteArrayLiteral("\x03\x06\x45\x19\x1E\x45\x0D\x0A");                    // "jo,pw,"
// It has no comma, so nothing is split off and the deciphered line end stays on the user name.
const QByteArray kNoCommaRecord = QByteArrayLiteral("\x06\x07\x05\x10\x07\x08\x04\x0C\x0D\x0A");       // "onlyname"

// Finds a child widget by object name. A null window gives null instead of a dereference, and so
// does a window without that child.
template<typename T>
T *control(QWidget *window, const char *name)
{
    return window ? window->findChild<T *>(QLatin1String(name)) : nullptr;
}

} // namespace

// Each test runs against a fresh temporary program folder and fresh Save Password and Set Homepage
// dialogs, made by init and torn down by cleanup.
class DialogsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void passwordDialogLooksAsDesigned();
    void passwordSavedShowsOnReopening();
    void cancelKeepsTheStoredValues();
    void secondOpeningKeepsWhatWasTyped();
    void storedRecordFillsTheBoxes_data();
    void storedRecordFillsTheBoxes();
    void refusedCredentials_data();
    void refusedCredentials();
    void credentialsAtTheLimitAreSaved();
    void enterRightAfterOpeningSavesEmptyFields();
    void clicksDuringASaveAreHarmless();
    void failedCredentialWrite_data();
    void failedCredentialWrite();
    void failedSaveIsShownBeforeAPendingClose();
    void namesFromCaptions_data();
    void namesFromCaptions();
    void inputsAreNamedAfterTheirLabels_data();
    void inputsAreNamedAfterTheirLabels();
    void labelsShareOneFontSize_data();
    void labelsShareOneFontSize();
    void unreadableFilesOpenEmpty_data();
    void unreadableFilesOpenEmpty();

    void homepageDialogLooksAsDesigned();
    void homepageRoundTripIsUntrimmed();
    void emptyHomepageIsStored();
    void homepageOutsideTheCodePageIsPercentEncoded();
    void failedHomepageWrite();
    void homepageOpenedTwiceIsOneWindow();
    void homepageThroughALink();

    void dialogsAreAnnouncedAsDialogs_data();
    void dialogsAreAnnouncedAsDialogs();
    void dialogsOpenOverAMovedWindow();

private:
    // The path of the named settings file inside this test's own folder.
    QString file(const char *name) const { return settingsFilePath(m_dir->path(), QLatin1String(name)); }
    // These look the field up again on every call instead of keeping a pointer, so they follow
    // whatever window the dialog has at the time.
    QLineEdit *userTxt() const { return control<QLineEdit>(m_form1->window(), "userTxt"); }
    QLineEdit *passTxt() const { return control<QLineEdit>(m_form1->window(), "passTxt"); }
    QLineEdit *homepageField() const { return control<QLineEdit>(m_homepage->window(), "setHomepageTextField"); }
    // Shows the dialog, fills both boxes and clicks Save. The caller checks the outcome: a stored
    // record or a failure box.
    void saveCredentials(const QString &user, const QString &password);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Form1> m_form1;
    std::unique_ptr<setHomepageForm> m_homepage;
};

void DialogsTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_form1 = std::make_unique<Form1>(m_dir->path(), testValues());
    // A no-op pump, so a save runs straight through; the tests that click during a save replace it
    // with their own pump.
    m_form1->cipher().setEventPump([] {});
    m_homepage = std::make_unique<setHomepageForm>(m_dir->path());
}

void DialogsTest::cleanup()
{
    // The dialogs are destroyed before the folder they read from and write to.
    m_homepage.reset();
    m_form1.reset();
    // A test may have made the folder read-only; it must be writable again so the temporary folder
    // can remove its contents.
    QVERIFY(setFolderReadOnly(m_dir->path(), false));
    m_dir.reset();
}

void DialogsTest::saveCredentials(const QString &user, const QString &password)
{
    m_form1->show();
    userTxt()->setText(user);
    passTxt()->setText(password);
    QTest::mouseClick(control<QPushButton>(m_form1->window(), "save"), Qt::LeftButton);
}

// ------------------------------------------------------------- Save Password

void DialogsTest::passwordDialogLooksAsDesigned()
{
    m_form1->show();
    QWidget *window = m_form1->window();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    QCOMPARE(window->windowTitle(), QStringLiteral("Save Password"));
    QCOMPARE(window->size(), QSize(312, 213));
    // A top-level window of its own, not a child of another window.
    QVERIFY(!window->parentWidget());
    QVERIFY(!window->windowIcon().isNull());
    QCOMPARE(control<QPushButton>(window, "save")->text(), QStringLiteral("Save"));
    QCOMPARE(control<QPushButton>(window, "cancel")->text(), QStringLiteral("Cancel"));
    QCOMPARE(control<QLabel>(window, "Label1")->text(), QStringLiteral("User Name:"));
    QCOMPARE(control<QLabel>(window, "Label2")->text(), QStringLiteral("Password:"));
    QCOMPARE(control<QLabel>(window, "Label3")->text(),
             QStringLiteral("To avoid the inital Tarnwick login process, you can store your password in the "
                            "Tarnwick program. This will log you in when the program is started. "));
    // Save starts with the focus, which is what lets Enter, pressed right after opening, save the
    // empty boxes.
    QCOMPARE(QApplication::focusWidget(), control<QPushButton>(window, "save"));
    QCOMPARE(userTxt()->text(), QString());
    QCOMPARE(passTxt()->text(), QString());

    // Tab order: Save, user name, password, Cancel.
    QStringList order;
    QWidget *widget = control<QPushButton>(window, "save");
    // Walks the focus chain from Save, skipping widgets that never take focus, such as the labels,
    // and records the first four stops.
    for (int i = 0; i < 4; ++i, widget = widget->nextInFocusChain()) {
        while (widget->focusPolicy() == Qt::NoFocus)
            widget = widget->nextInFocusChain();
        order << widget->objectName();
    }
    QCOMPARE(order, (QStringList{"save", "userTxt", "passTxt", "cancel"}));
}

void DialogsTest::passwordSavedShowsOnReopening()
{
    // The password holds an 'i', which is stored as a NUL byte, so this also checks that a NUL
    // survives the write and the read.
    saveCredentials(QStringLiteral("jo doe"), QStringLiteral("s3cret i"));
    // QTRY, because the dialog closes only once the click's events have been processed.
    QTRY_VERIFY(!m_form1->isOpen());
    QCOMPARE(fileBytes(file(settingsfiles::kCredentials)), kJoDoeRecord);
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(file(settingsfiles::kCredentials)).constData(), &st), 0);
    // Only the owner may read or write the stored record.
    QCOMPARE(st.st_mode & 07777, mode_t(0600));

    m_form1->show();
    QCOMPARE(userTxt()->text(), QStringLiteral("jo doe"));
    QCOMPARE_SECRET(passTxt()->text(), QStringLiteral("s3cret i"));
    QCOMPARE(passTxt()->echoMode(), QLineEdit::Password);
    // One asterisk per character: "s3cret i" has eight.
    QCOMPARE(passTxt()->displayText(), QStringLiteral("********"));
}

void DialogsTest::cancelKeepsTheStoredValues()
{
    saveCredentials(QStringLiteral("first"), QStringLiteral("one"));
    QTRY_VERIFY(!m_form1->isOpen());
    const QByteArray stored = fileBytes(file(settingsfiles::kCredentials));

    m_form1->show();
    userTxt()->setText(QStringLiteral("second"));
    passTxt()->setText(QStringLiteral("two"));
    QTest::mouseClick(control<QPushButton>(m_form1->window(), "cancel"), Qt::LeftButton);
    QTRY_VERIFY(!m_form1->isOpen());
    // Cancel left the file exactly as the first save wrote it.
    QCOMPARE(fileBytes(file(settingsfiles::kCredentials)), stored);

    // The close box writes nothing either.
    m_form1->show();
    // Reopening shows the saved values, not the ones typed before Cancel.
    QCOMPARE(userTxt()->text(), QStringLiteral("first"));
    QCOMPARE_SECRET(passTxt()->text(), QStringLiteral("one"));
    userTxt()->setText(QStringLiteral("third"));
    m_form1->window()->close();
    QTRY_VERIFY(!m_form1->isOpen());
    QCOMPARE(fileBytes(file(settingsfiles::kCredentials)), stored);
}

void DialogsTest::secondOpeningKeepsWhatWasTyped()
{
    m_form1->show();
    QWidget *first = m_form1->window();
    userTxt()->setText(QStringLiteral("typed"));
    m_form1->show();
    // A second show reuses the same window instead of making a new one, so text that was typed but
    // not saved is still there.
    QCOMPARE(m_form1->window(), first);
    QCOMPARE(userTxt()->text(), QStringLiteral("typed"));
}

void DialogsTest::storedRecordFillsTheBoxes_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");

    QTest::newRow("as written") << kJoRecord << "jo" << "pw";
    QTest::newRow("two empty fields") << kEmptyFieldsRecord << "" << "";
    // The line end the store adds deciphers along with the rest ("dc").
    QTest::newRow("no comma") << kNoCommaRecord << "onlynamedc" << "";
    QTest::newRow("empty file") << QByteArray() << "" << "";
    // A record written in plain text. XOR turns each of its commas into another byte, so the
    // deciphered text has no comma and all of it becomes the user name.
    QTest::newRow("plain text, another key") << QByteArray("jo,pw,\r\n") << "\x03\x06\x45\x19\x1E\x45\x64\x63" << "";
}

void DialogsTest::storedRecordFillsTheBoxes()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, user);
    QFETCH(QString, password);

    QVERIFY(putBytes(file(settingsfiles::kCredentials), stored));
    m_form1->show();
    QVERIFY(m_form1->isOpen());
    QCOMPARE(userTxt()->text(), user);
    QCOMPARE_SECRET(passTxt()->text(), password);
}

void DialogsTest::refusedCredentials_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("field");    // the one with the focus afterwards
    QTest::addColumn<QPoint>("selection"); // start and length in it; (-1, 0): none

    // Worked example for the password row: 26 + 3 x 10913 + 3 for "abc" is 32768, one over the
    // limit. When the length is at fault, no text is selected.
    const QString tooLong = QStringLiteral(
        "%1 is too long: a sign-in can send at most 32767 characters once form-encoded (each character other than "
        "a letter, a digit, a space or * - . _ counts as three), and with this user name and password it would be "
        "%2.");
    const QString notHeld = QStringLiteral("can only hold Western European characters (Windows-1252); ");
    // The comma is at position 2 of "jo,doe", so that one character is selected. In each row the
    // first character at fault is selected.
    QTest::newRow("comma in user name") << "jo,doe" << "pw" << "The user name cannot contain a comma (,)." << "userTxt"
                                        << QPoint(2, 1);
    QTest::newRow("comma in password") << "jo" << "p,w" << "The password cannot contain a comma (,)." << "passTxt"
                                       << QPoint(1, 1);
    QTest::newRow("password outside the code page")
        << "jo" << QStringLiteral("pa\u03c0") << "The password " + notHeld + "its character 3 is not one." << "passTxt"
        << QPoint(2, 1);
    // Ж comes first, at position 0, so it is the character named and selected, ahead of the emoji.
    QTest::newRow("user name outside the code page")
        << QStringLiteral("\u0416o \U0001F600") << "pw"
        << "The user name " + notHeld + QStringLiteral("\"\u0416\" (U+0416) is not one.") << "userTxt" << QPoint(0, 1);
    // "UserLogin=jo&UserPassword=" is 26 characters; each "&" takes three.
    QTest::newRow("password one over the limit") << "jo" << QString(10913, QLatin1Char('&')) + "abc"
                                                 << tooLong.arg("The password").arg(32768) << "passTxt"
                                                 << QPoint(-1, 0);
    // Each é counts as three, so 24 characters of field names and separator, plus 3 x 11000, plus
    // 2 for "pw" make 33026.
    QTest::newRow("user name too long") << QString(11000, QChar(0xE9)) << "pw"
                                        << tooLong.arg("The user name").arg(33026) << "userTxt" << QPoint(-1, 0);
}

void DialogsTest::refusedCredentials()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, message);
    QFETCH(QString, field);
    QFETCH(QPoint, selection);

    // An old record is in place so the check below can show that a refused save leaves the file
    // untouched.
    QVERIFY(putBytes(file(settingsfiles::kCredentials), kOldRecord));
    saveCredentials(user, password);
    QWidget *window = m_form1->window();
    QVERIFY(window);
    auto *box = window->findChild<QMessageBox *>(QLatin1String(kFailureMessageName));
    QVERIFY(box);
    QCOMPARE(box->text(), message);
    // The box never repeats the password, even when the password is what is refused.
    QVERIFY(!box->text().contains(password));
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);

    // Still open as the user left it, the field at fault ready for typing.
    QVERIFY(m_form1->isOpen());
    QCOMPARE(userTxt()->text(), user);
    QCOMPARE_SECRET(passTxt()->text(), password);
    QCOMPARE(fileBytes(file(settingsfiles::kCredentials)), kOldRecord);
    // The field named by the data row, found by its object name.
    auto *expected = control<QLineEdit>(window, field.toLatin1().constData());
    // A window manager gives the dialog the keys back; here, the test does.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // QTRY, because the focus returns only once the window is active again.
    QTRY_COMPARE(QApplication::focusWidget(), expected);
    QCOMPARE(QPoint(expected->selectionStart(), expected->selectionLength()), selection);
}

void DialogsTest::credentialsAtTheLimitAreSaved()
{
    // 26 + 3 x 10913 + 2: exactly what a sign-in can send.
    saveCredentials(QStringLiteral("jo"), QString(10913, QLatin1Char('&')) + QStringLiteral("ab"));
    // An empty string means no failure box was shown.
    QCOMPARE(takeFailureMessage(m_form1->window()), QString());
    QTRY_VERIFY(!m_form1->isOpen());
    // One byte per character: 2 for "jo", a comma, 10913 ampersands and "ab", a comma, then CR LF.
    QCOMPARE(fileBytes(file(settingsfiles::kCredentials)).size(), 2 + 1 + 10913 + 2 + 1 + 2);
}

void DialogsTest::enterRightAfterOpeningSavesEmptyFields()
{
    m_form1->show();
    QVERIFY(QTest::qWaitForWindowActive(m_form1->window()));
    // Return goes to the widget with the focus, which is Save, so the empty boxes are saved.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(!m_form1->isOpen());
    QCOMPARE(fileBytes(file(settingsfiles::kCredentials)), kEmptyFieldsRecord);

    // Enter in a text box presses nothing.
    m_form1->show();
    QVERIFY(QTest::qWaitForWindowActive(m_form1->window()));
    userTxt()->setFocus();
    QTest::keyClick(userTxt(), Qt::Key_Return);
    // Escape does not close the dialog either.
    QTest::keyClick(userTxt(), Qt::Key_Escape);
    QVERIFY(m_form1->isOpen());
}

void DialogsTest::clicksDuringASaveAreHarmless()
{
    // The cipher lets events run every tenth character; click Save again and
    // then Cancel from inside it.
    int pumps = 0;
    // Only the first pump acts; later pumps return at once, so the clicks happen only once, while
    // the save is still under way.
    m_form1->cipher().setEventPump([&] {
        if (++pumps > 1)
            return;
        QTest::mouseClick(control<QPushButton>(m_form1->window(), "save"), Qt::LeftButton);
        QTest::mouseClick(control<QPushButton>(m_form1->window(), "cancel"), Qt::LeftButton);
        m_form1->window()->close();
        QCoreApplication::processEvents();
        // Runs deferred deletions now, so anything the close scheduled for deletion is gone before
        // the save resumes; the save must still finish and write the whole record.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    saveCredentials(QStringLiteral("a-long-user-name"), QStringLiteral("and-a-long-password"));
    QVERIFY(pumps >= 1);
    QTRY_VERIFY(!m_form1->isOpen());
    QCOMPARE(fileBytes(file(settingsfiles::kCredentials)), kLongRecord);
}

void DialogsTest::failedCredentialWrite_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("reason");
    // Each row names how the write is made to fail and the reason the message must give.
    QTest::newRow("read-only folder") << "read-only" << "Permission denied";
    QTest::newRow("read-only pd1.txt") << "read-only file" << "Permission denied";
    QTest::newRow("full disk") << "full" << "File too large";
    QTest::newRow("pd1.txt is a folder") << "folder" << "Is a directory";
}

void DialogsTest::failedCredentialWrite()
{
    QFETCH(QString, how);
    QFETCH(QString, reason);

    const QByteArray old = kOldRecord;
    // When pd1.txt is a folder there is no old record, so this case skips the content check below.
    if (how == QLatin1String("folder"))
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("pd1.txt")));
    else
        QVERIFY(putBytes(file(settingsfiles::kCredentials), old));

    m_form1->show();
    userTxt()->setText(QStringLiteral("new user"));
    passTxt()->setText(QStringLiteral("new password"));
    auto *save = control<QPushButton>(m_form1->window(), "save");
    if (how == QLatin1String("read-only")) {
        QVERIFY(setFolderReadOnly(m_dir->path(), true));
        // Lives only for this branch's scope, so it covers the click and ends before the checks
        // below.
        AsUnprivilegedUser unprivileged;
        QTest::mouseClick(save, Qt::LeftButton);
    } else if (how == QLatin1String("read-only file")) {
        QVERIFY(QFile::setPermissions(file(settingsfiles::kCredentials), QFileDevice::ReadOwner | QFileDevice::ReadGroup
                                                                              | QFileDevice::ReadOther));
        QTest::mouseClick(save, Qt::LeftButton);
    } else if (how == QLatin1String("full")) {
        // In force only for the click; the message for this case must give File too large.
        FileSizeLimit fullDisk(4);
        QTest::mouseClick(save, Qt::LeftButton);
    } else {
        QTest::mouseClick(save, Qt::LeftButton);
    }

    // Takes the failure message that was shown over the dialog.
    const QString message = takeFailureMessage(m_form1->window());
    QVERIFY2(message.contains(file(settingsfiles::kCredentials)), qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));
    // The message names the file and the reason, but never the typed password.
    QVERIFY(!message.contains(QStringLiteral("new password")));
    // Still open with both boxes as typed, so the user can try again.
    QVERIFY(m_form1->isOpen());
    QCOMPARE(userTxt()->text(), QStringLiteral("new user"));
    QCOMPARE_SECRET(passTxt()->text(), QStringLiteral("new password"));
    if (how != QLatin1String("folder"))
        QCOMPARE(fileBytes(file(settingsfiles::kCredentials)), old);
    if (how == QLatin1String("read-only file")) {
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(file(settingsfiles::kCredentials)).constData(), &st), 0);
        // The failed save left the read-only file's permissions as they were.
        QCOMPARE(st.st_mode & 07777, mode_t(0444));
    }
}

void DialogsTest::failedSaveIsShownBeforeAPendingClose()
{
    QVERIFY(putBytes(file(settingsfiles::kCredentials), kOldRecord));
    // Readable by the owner only, so the save's write fails with Permission denied.
    QVERIFY(QFile::setPermissions(file(settingsfiles::kCredentials), QFileDevice::ReadOwner));

    // Cancel, and then the close box, while the record is being enciphered.
    bool clicked = false;
    m_form1->cipher().setEventPump([&] {
        // std::exchange returns the old value and sets clicked to true, so the clicks run on the
        // first pump only.
        if (std::exchange(clicked, true))
            return;
        QTest::mouseClick(control<QPushButton>(m_form1->window(), "cancel"), Qt::LeftButton);
        m_form1->window()->close();
    });
    saveCredentials(QStringLiteral("a-long-user-name"), QStringLiteral("and-a-long-password"));
    QVERIFY(clicked);

    // The dialog waits with the failure in view.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(m_form1->isOpen());
    QVERIFY(m_form1->window()->isVisible());
    auto *box = m_form1->window()->findChild<QMessageBox *>();
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QCOMPARE(box->text(), QStringLiteral("Could not write %1: Permission denied").arg(file(settingsfiles::kCredentials)));
    QCOMPARE(fileBytes(file(settingsfiles::kCredentials)), kOldRecord);

    // Read, the failure goes, and the dialog with it as the user asked.
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    QTRY_VERIFY(!m_form1->isOpen());
}

void DialogsTest::namesFromCaptions_data()
{
    // The rows give the naming rules. A closing colon is dropped, a single & is dropped, &&
    // becomes &, a trailing & with nothing after it is kept, the text is cut at the first ".", "?"
    // or "!" that ends a sentence, and surrounding spaces are trimmed.
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("name");
    QTest::newRow("closing colon") << "User Name:" << "User Name";
    QTest::newRow("mnemonic") << "&Address:" << "Address";
    QTest::newRow("mnemonic inside") << "Pass&word:" << "Password";
    QTest::newRow("shown ampersand") << "Bid && Win:" << "Bid & Win";
    QTest::newRow("ampersand at the end") << "Tools &" << "Tools &";
    QTest::newRow("first sentence") << "Set it. Then save." << "Set it";
    QTest::newRow("question") << "Sure? Say so." << "Sure";
    QTest::newRow("exclamation before a line break") << "Careful!\nRead on" << "Careful";
    QTest::newRow("full stop inside a word") << "Open www.ebay.com now" << "Open www.ebay.com now";
    QTest::newRow("full stop at the end") << "Find." << "Find";
    QTest::newRow("spaces around") << "  Find:  " << "Find";
}

void DialogsTest::namesFromCaptions()
{
    QFETCH(QString, caption);
    QFETCH(QString, name);
    QCOMPARE(nameFromCaption(caption), name);
}

void DialogsTest::inputsAreNamedAfterTheirLabels_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption"); // its label's, unchanged
    QTest::newRow("user name") << "Form1" << "userTxt" << "User Name" << "User Name:";
    QTest::newRow("password") << "Form1" << "passTxt" << "Password" << "Password:";
    QTest::newRow("home page") << "setHomepageForm" << "setHomepageTextField" << "Set your eBay homepage"
                               << "Set your eBay homepage. International users can choose a national eBay site "
                                  "below instead of www.ebay.com.";
}

void DialogsTest::inputsAreNamedAfterTheirLabels()
{
    QFETCH(QString, dialog);
    QFETCH(QString, input);
    QFETCH(QString, name);
    QFETCH(QString, caption);

    // With text in them: a screen reader reads the name, not the contents.
    QVERIFY(putBytes(file(settingsfiles::kCredentials), kJoRecord));
    QVERIFY(putBytes(file(settingsfiles::kAuctionStart), "https://www.ebay.de/\r\n"));
    // The cast gives both branches of ?: the same type.
    LazyWindow *instance = dialog == QLatin1String("Form1") ? static_cast<LazyWindow *>(m_form1.get())
                                                                : m_homepage.get();
    instance->show();
    auto *field = control<QLineEdit>(instance->window(), input.toLatin1().constData());
    QVERIFY(field);
    QVERIFY(!field->text().isEmpty());
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(field);
    QVERIFY(accessible);
    // The name follows the naming rules above applied to the label's caption, not the field's
    // text.
    QCOMPARE(accessible->text(QAccessible::Name), name);
    // The label names it, and its caption stays as it is.
    const auto labels = accessible->relations(QAccessible::Label);
    // Exactly one label relation, whose text is the caption unchanged.
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first().first->text(QAccessible::Name), caption);
}

void DialogsTest::labelsShareOneFontSize_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("Save Password") << "Form1" << QStringList{"Label1", "Label2", "Label3"};
    QTest::newRow("Set Homepage") << "setHomepageForm" << QStringList{"Label1", "Label2"};
}

// One size for every label of a window, and every label's text within its
// place: a one-line label within its width (the field labels up to their text
// boxes), a wrapped one within its width and height.
void DialogsTest::labelsShareOneFontSize()
{
    QFETCH(QString, dialog);
    QFETCH(QStringList, labels);

    LazyWindow *instance = dialog == QLatin1String("Form1") ? static_cast<LazyWindow *>(m_form1.get())
                                                                : m_homepage.get();
    instance->show();
    QWidget *window = instance->window();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    // Label1's size is the reference every other label must match; it may be smaller than the
    // application font, but never larger.
    const qreal size = control<QLabel>(window, "Label1")->font().pointSizeF();
    QVERIFY(size <= QApplication::font().pointSizeF());
    for (const QString &name : labels) {
        auto *label = window->findChild<QLabel *>(name);
        QVERIFY(label);
        QCOMPARE(label->font().pointSizeF(), size);

        const QFontMetrics metrics(label->font());
        if (label->wordWrap()) {
            // A height of 10000 leaves only the label's width to constrain the wrap, so the result
            // is the height the text needs.
            const QRect needed = metrics.boundingRect(QRect(0, 0, label->width(), 10000), Qt::TextWordWrap, label->text());
            QVERIFY2(needed.height() <= label->height(), qPrintable(name));
            continue;
        }
        int room = label->width();
        // On the Save Password dialog, a field label only has room up to the left edge of its text
        // box.
        if (dialog == QLatin1String("Form1"))
            room = (name == QLatin1String("Label1") ? userTxt() : passTxt())->x() - label->x();
        QVERIFY2(metrics.horizontalAdvance(label->text()) <= room, qPrintable(name));
    }
}

void DialogsTest::unreadableFilesOpenEmpty_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    // In each row the named settings file is something a plain read of its whole content would not
    // handle: an endless device, a file over the size the row names, or a named pipe.
    QTest::newRow("pd1.txt linked to /dev/zero") << "pd1.txt" << "/dev/zero";
    QTest::newRow("setHomepage.txt linked to /dev/zero") << "setHomepage.txt" << "/dev/zero";
    QTest::newRow("pd1.txt over 1 MiB") << "pd1.txt" << "large";
    QTest::newRow("setHomepage.txt over 1 MiB") << "setHomepage.txt" << "large";
    QTest::newRow("setHomepage.txt a named pipe") << "setHomepage.txt" << "fifo";
}

void DialogsTest::unreadableFilesOpenEmpty()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);

    const QString path = settingsFilePath(m_dir->path(), name);
    if (kind == QLatin1String("large"))
        QVERIFY(putBytes(path, QByteArray(2 * 1024 * 1024, 'a')));
    else if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        QCOMPARE(::symlink(QFile::encodeName(kind).constData(), QFile::encodeName(path).constData()), 0);

    // Either dialog must still open, with its field or fields empty.
    if (name == QLatin1String("pd1.txt")) {
        m_form1->show();
        QVERIFY(m_form1->isOpen());
        QCOMPARE(userTxt()->text(), QString());
        QCOMPARE(passTxt()->text(), QString());
    } else {
        m_homepage->show();
        QVERIFY(m_homepage->isOpen());
        QCOMPARE(homepageField()->text(), QString());
    }
}

// -------------------------------------------------------------- Set Homepage

void DialogsTest::homepageDialogLooksAsDesigned()
{
    m_homepage->show();
    QWidget *window = m_homepage->window();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    QCOMPARE(window->windowTitle(), QStringLiteral("Set Homepage"));
    QCOMPARE(window->size(), QSize(312, 206));
    QVERIFY(!window->parentWidget());
    QCOMPARE(control<QPushButton>(window, "Command1")->text(), QStringLiteral("Set Homepage"));
    QVERIFY(control<QLabel>(window, "Label1")->text().startsWith(QStringLiteral("Set your eBay homepage.")));
    QVERIFY(control<QLabel>(window, "Label2")->text().startsWith(QStringLiteral("(Example: ")));
    // Unlike Save Password, this dialog starts with the focus in its text field.
    QCOMPARE(QApplication::focusWidget(), homepageField());
    QCOMPARE(homepageField()->text(), QString());

    // Enter in the field presses nothing.
    homepageField()->setText(QStringLiteral("https://www.ebay.de/"));
    QTest::keyClick(homepageField(), Qt::Key_Return);
    QVERIFY(m_homepage->isOpen());
    // Nothing was written; the settings file still does not exist.
    QVERIFY(!QFile::exists(file(settingsfiles::kAuctionStart)));
}

void DialogsTest::homepageRoundTripIsUntrimmed()
{
    QVERIFY(putBytes(file(settingsfiles::kAuctionStart), "https://www.ebay.de/\r\n"));
    m_homepage->show();
    // The stored CR LF is read back into the field unchanged.
    QCOMPARE(homepageField()->text(), QStringLiteral("https://www.ebay.de/\r\n"));
    QTest::mouseClick(control<QPushButton>(m_homepage->window(), "Command1"), Qt::LeftButton);
    QTRY_VERIFY(!m_homepage->isOpen());
    // The field's CR LF is saved as it stands, and the store adds its own line end after it.
    QCOMPARE(fileBytes(file(settingsfiles::kAuctionStart)), QByteArray("https://www.ebay.de/\r\n\r\n"));
}

void DialogsTest::emptyHomepageIsStored()
{
    QVERIFY(putBytes(file(settingsfiles::kAuctionStart), "https://www.ebay.de/\r\n"));
    m_homepage->show();
    homepageField()->clear();
    QTest::mouseClick(control<QPushButton>(m_homepage->window(), "Command1"), Qt::LeftButton);
    QTRY_VERIFY(!m_homepage->isOpen());
    // An empty field still writes the line end, replacing the old address.
    QCOMPARE(fileBytes(file(settingsfiles::kAuctionStart)), QByteArray("\r\n"));
}

void DialogsTest::homepageOutsideTheCodePageIsPercentEncoded()
{
    m_homepage->show();
    homepageField()->setText(QStringLiteral("https://www.ebay.de/b/Müll/€/Ж"));
    QTest::mouseClick(control<QPushButton>(m_homepage->window(), "Command1"), Qt::LeftButton);
    QTRY_VERIFY(!m_homepage->isOpen());
    // ü and € are stored as their single Windows-1252 bytes; Ж has no such byte, so its UTF-8
    // bytes are percent-encoded.
    QCOMPARE(fileBytes(file(settingsfiles::kAuctionStart)), QByteArray("https://www.ebay.de/b/M\xFCll/\x80/%D0%96\r\n"));
}

void DialogsTest::failedHomepageWrite()
{
    QVERIFY(putBytes(file(settingsfiles::kAuctionStart), "https://www.ebay.de/\r\n"));
    m_homepage->show();
    homepageField()->setText(QStringLiteral("https://www.ebay.fr/"));
    QVERIFY(setFolderReadOnly(m_dir->path(), true));
    {
        AsUnprivilegedUser unprivileged;
        QTest::mouseClick(control<QPushButton>(m_homepage->window(), "Command1"), Qt::LeftButton);
    }
    const QString message = takeFailureMessage(m_homepage->window());
    QVERIFY2(message.contains(file(settingsfiles::kAuctionStart)), qPrintable(message));
    QVERIFY(message.contains(QStringLiteral("Permission denied")));
    QVERIFY(m_homepage->isOpen());
    QCOMPARE(homepageField()->text(), QStringLiteral("https://www.ebay.fr/"));
    // The failed save left the old address in the file and the typed one in the field.
    QCOMPARE(fileBytes(file(settingsfiles::kAuctionStart)), QByteArray("https://www.ebay.de/\r\n"));
}

void DialogsTest::homepageOpenedTwiceIsOneWindow()
{
    m_homepage->show();
    QWidget *first = m_homepage->window();
    homepageField()->setText(QStringLiteral("typed"));
    m_homepage->show();
    QCOMPARE(m_homepage->window(), first);
    QCOMPARE(homepageField()->text(), QStringLiteral("typed"));
    // Counts top-level widgets with the dialog's object name, so a second window would make the
    // count 2.
    int windows = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        windows += widget->objectName() == QLatin1String("setHomepageForm") ? 1 : 0;
    QCOMPARE(windows, 1);
}

void DialogsTest::homepageThroughALink()
{
    // The settings are kept in a synced folder; the program's file links there.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("synced")));
    QVERIFY(putBytes(m_dir->filePath(QStringLiteral("synced/home.txt")), "https://www.ebay.de/\r\n"));
    // A relative link target, resolved against the program folder where the link sits.
    QCOMPARE(::symlink("synced/home.txt", QFile::encodeName(file(settingsfiles::kAuctionStart)).constData()), 0);

    m_homepage->show();
    QCOMPARE(homepageField()->text(), QStringLiteral("https://www.ebay.de/\r\n"));
    homepageField()->setText(QStringLiteral("https://www.ebay.at/"));
    QTest::mouseClick(control<QPushButton>(m_homepage->window(), "Command1"), Qt::LeftButton);
    QTRY_VERIFY(!m_homepage->isOpen());

    // The save wrote through the link: the link is still a link, and its target holds the new
    // address.
    QVERIFY(QFileInfo(file(settingsfiles::kAuctionStart)).isSymLink());
    QCOMPARE(fileBytes(m_dir->filePath(QStringLiteral("synced/home.txt"))), QByteArray("https://www.ebay.at/\r\n"));
}

void DialogsTest::dialogsAreAnnouncedAsDialogs_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("controls"); // object name|role|name
    QTest::newRow("Save Password") << "Form1" << "Save Password"
                                   << QStringList{"save|Button|Save", "userTxt|EditableText|User Name",
                                                  "passTxt|EditableText|Password", "cancel|Button|Cancel"};
    QTest::newRow("Set Homepage") << "setHomepageForm" << "Set Homepage"
                                  << QStringList{"setHomepageTextField|EditableText|Set your eBay homepage",
                                                 "Command1|Button|Set Homepage"};
}

void DialogsTest::dialogsAreAnnouncedAsDialogs()
{
    QFETCH(QString, dialog);
    QFETCH(QString, title);
    QFETCH(QStringList, controls);

    LazyWindow *instance = dialog == QLatin1String("Form1") ? static_cast<LazyWindow *>(m_form1.get())
                                                                : m_homepage.get();
    instance->show();
    QWidget *window = instance->window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(window);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Dialog);
    QCOMPARE(accessible->text(QAccessible::Name), title);
    QCOMPARE(window->windowTitle(), title);

    // Maps a role value to its enum key, such as Button, to compare with the middle part of a row.
    const QMetaEnum roles = QMetaEnum::fromType<QAccessible::Role>();
    for (const QString &row : controls) {
        // Each row splits at '|' into object name, role key and accessible name.
        const QStringList parts = row.split(QLatin1Char('|'));
        auto *widget = control<QWidget>(window, parts.at(0).toLatin1().constData());
        QVERIFY2(widget, qPrintable(parts.at(0)));
        QAccessibleInterface *child = QAccessible::queryAccessibleInterface(widget);
        QCOMPARE(QLatin1String(roles.valueToKey(child->role())), parts.at(1));
        QCOMPARE(child->text(QAccessible::Name), parts.at(2));
        // A child of the dialog, as a screen reader walks the tree.
        QCOMPARE(accessible->indexOfChild(child) >= 0, true);
    }

    // Still the keys of a plain window: Esc closes nothing, Enter in a text box presses nothing.
    QWidget *field = control<QWidget>(window, dialog == QLatin1String("Form1") ? "userTxt" : "setHomepageTextField");
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Escape);
    QTest::keyClick(field, Qt::Key_Return);
    // Neither Escape nor Return in the text field closed the dialog.
    QVERIFY(instance->isOpen());
}

// ------------------------------------------------------------------ Both

// The user has moved the main window aside: each Tools dialog opens over it,
// not in the middle of the screen.
void DialogsTest::dialogsOpenOverAMovedWindow()
{
    FakePanes panes;
    // The main window shares this test's folder and both dialogs, so its Tools menu opens the same
    // dialogs checked below.
    frmWeb window(ShellContext{m_dir->path(), testValues()}, panes.factory(), *m_form1, *m_homepage);
    window.show();
    // Once it has its place, fitted to the window manager's frame, the user
    // moves it.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Delivers queued events so the window's own placement settles before the test moves it.
    QCoreApplication::sendPostedEvents();
    const QRect area = window.screen()->availableGeometry();
    window.resize(500, 380);
    window.move(area.topLeft());
    // A window manager moves it in its own time.
    QTRY_COMPARE(window.frameGeometry().topLeft(), area.topLeft());
    QTRY_COMPARE(window.size(), QSize(500, 380));
    // At least 100 pixels left of the screen's centre, so a dialog centred on the screen would
    // fail the check below.
    QVERIFY(window.frameGeometry().center().x() < area.center().x() - 100);

    for (const char *item : {"mnuTarnwickPassword", "mnuSetHomepage"}) {
        // Triggered through its object name, as choosing the menu item would.
        window.findChild<QAction *>(QLatin1String(item))->trigger();
        LazyWindow *form = item == QByteArray("mnuSetHomepage") ? static_cast<LazyWindow *>(m_homepage.get())
                                                                : m_form1.get();
        QWidget *dialog = form->window();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // Its middle on the window's middle, frames included, once they are known.
        const auto centred = [&] {
            const QPoint off = dialog->frameGeometry().center() - window.frameGeometry().center();
            // Within one pixel, to allow for rounding when an odd size is halved.
            return qAbs(off.x()) <= 1 && qAbs(off.y()) <= 1;
        };
        QTRY_VERIFY2(centred(), qPrintable(QString::fromLatin1(item) + QDebug::toString(dialog->frameGeometry())
                                           + QDebug::toString(window.frameGeometry())));
        // Closed before the next dialog opens, so each dialog is checked on its own.
        form->close();
        QTRY_VERIFY(!form->isOpen());
    }
}

// QTEST_MAIN makes a full widget application, which these window tests need.
QTEST_MAIN(DialogsTest)
#include "tst_dialogs.moc"
