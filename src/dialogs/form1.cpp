#include "dialogs/form1.h"

#include "service/formpost.h"
#include "settings/textfilestore.h"
#include "ui/failuremessage.h"
#include "ui/imagelist.h"
#include "ui/labels.h"
#include "ui/twips.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

// The dialog's window. A close asked for while a save is under way waits for
// the save, so the window is never destroyed beneath its own handler.
class Form1::Window final : public DialogWindow
{
public:
    explicit Window(Form1 *form) : m_form(form) {}

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (m_form && m_form->m_saving) {
            m_form->m_closeAfterSave = true;
            event->ignore();
            return;
        }
        QWidget::closeEvent(event);
    }

private:
    QPointer<Form1> m_form;
};

Form1::Form1(const QString &programFolder, const FixedValues &values, QObject *parent)
    : LazyWindow(parent), m_programFolder(programFolder), m_values(values), m_cipher(values.foldInitialByte)
{
}

QString Form1::credentialsPath() const
{
    return settingsFilePath(m_programFolder, QLatin1String(settingsfiles::kCredentials));
}

QWidget *Form1::firstFocus() const
{
    return save;
}

QWidget *Form1::buildWindow()
{
    auto *w = new Window(this);
    w->setObjectName(QStringLiteral("Form1"));
    w->setWindowTitle(tr("Save Password"));
    w->setWindowIcon(programIcon());
    w->setFixedSize(twipsToPixels(4680), twipsToPixels(3195));

    // Made in tab order: Save first, so it has the focus when the window opens.
    save = new QPushButton(tr("Save"), w);
    save->setObjectName(QStringLiteral("save"));
    save->setGeometry(twipsRect(1080, 2520, 1575, 375));
    userTxt = new QLineEdit(w);
    userTxt->setObjectName(QStringLiteral("userTxt"));
    userTxt->setGeometry(twipsRect(1080, 1440, 3135, 285));
    passTxt = new QLineEdit(w);
    passTxt->setObjectName(QStringLiteral("passTxt"));
    passTxt->setGeometry(twipsRect(1080, 1920, 3135, 285));
    passTxt->setEchoMode(QLineEdit::Password);
    passTxt->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    cancel = new QPushButton(tr("Cancel"), w);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setGeometry(twipsRect(2760, 2520, 1575, 375));

    // Enter on a focused button presses it; Enter in a text box and Esc
    // press nothing, as there is no default or cancel button.
    save->setAutoDefault(true);
    cancel->setAutoDefault(true);
    QWidget::setTabOrder(save, userTxt);
    QWidget::setTabOrder(userTxt, passTxt);
    QWidget::setTabOrder(passTxt, cancel);

    auto *label1 = new QLabel(tr("User Name:"), w);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setGeometry(twipsRect(120, 1440, 975, 375));
    label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *label2 = new QLabel(tr("Password:"), w);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setGeometry(twipsRect(120, 1920, 975, 375));
    label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *label3 = new QLabel(tr("To avoid the inital Tarnwick login process, you can store your password in "
                                             "the Tarnwick program. This will log you in when the program is started. "),
                              w);
    label3->setObjectName(QStringLiteral("Label3"));
    label3->setWordWrap(true);
    label3->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label3->setGeometry(twipsRect(600, 360, 3855, 855));
    nameAfterLabel(userTxt, label1);
    nameAfterLabel(passTxt, label2);
    // The two field labels end where their text boxes start.
    fitLabelFonts({{label1, QSize(userTxt->x() - label1->x() - 2, label1->height())},
                   {label2, QSize(passTxt->x() - label2->x() - 2, label2->height())},
                   {label3, label3->size()}});

    connect(save, &QPushButton::clicked, this, &Form1::save_Click);
    connect(cancel, &QPushButton::clicked, this, &Form1::cancel_Click);
    return w;
}

void Form1::Form_Load()
{
    if (File_Exists(credentialsPath()))
        loadPass();
}

void Form1::loadPass()
{
    // A damaged, empty or foreign record fills the boxes as far as it goes.
    const Credentials stored = readCredentials(credentialsPath(), m_cipher, m_values.credentialKey).valueOr({});
    userTxt->setText(stored.userName);
    passTxt->setText(stored.password);
}

void Form1::save_Click()
{
    if (m_saving || !isOpen())
        return;
    const Credentials credentials{userTxt->text(), passTxt->text()};
    // Refused too are credentials that read back the same but could never be
    // sent: the next start would sign in with nothing.
    std::optional<CredentialsProblem> problem = findCredentialsProblem(credentials);
    if (!problem)
        problem = signInProblem(credentials);
    if (problem) {
        refuse(*problem);
        return;
    }

    // The cipher lets other events run: a second Save is ignored above, and
    // a Cancel or close waits until the record is written.
    m_saving = true;
    const Status written = writeCredentials(credentialsPath(), credentials, m_cipher, m_values.credentialKey);
    m_saving = false;

    const bool closeAsked = std::exchange(m_closeAfterSave, false);
    if (!written) {
        QMessageBox *box = showFailure(window(), written.failure().message());
        // A close asked for during the save still happens, once the user
        // has read why the save failed.
        if (closeAsked)
            connect(box, &QDialog::finished, this, &Form1::close);
        return;
    }
    close();
    Q_EMIT saved();
}

void Form1::refuse(const CredentialsProblem &problem)
{
    // The field at fault has the focus when the message is gone, its
    // character at fault selected.
    QLineEdit *field = problem.field == CredentialsProblem::Field::UserName ? userTxt : passTxt;
    field->setFocus(Qt::OtherFocusReason);
    if (problem.position >= 0)
        field->setSelection(int(problem.position), int(problem.length));
    showFailure(window(), problem.message);
}

void Form1::cancel_Click()
{
    close();
}
