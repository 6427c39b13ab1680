#pragma once

#include "dialogs/lazywindow.h"
#include "settings/credentials.h"
#include "settings/fixedvalues.h"

class QLineEdit;
class QPushButton;

// The Save Password dialog. Its instance also lends its cipher to the sign-in
// at start, without the window ever being shown.
class Form1 : public LazyWindow
{
    Q_OBJECT

public:
    Form1(const QString &programFolder, const FixedValues &values, QObject *parent = nullptr);

    CredentialCipher &cipher() { return m_cipher; }

Q_SIGNALS:
    // The credentials are stored and the dialog has closed.
    void saved();

protected:
    QWidget *buildWindow() override;
    QWidget *firstFocus() const override;

private:
    // Handlers, run by the window and its controls.
    void Form_Load() override;
    void loadPass();
    void save_Click();
    void cancel_Click();

    class Window;
    QString credentialsPath() const;
    void refuse(const CredentialsProblem &problem);

    const QString m_programFolder;
    const FixedValues m_values;
    CredentialCipher m_cipher;
    bool m_saving = false;
    bool m_closeAfterSave = false;

    // The window's controls, valid while it is open.
    QPointer<QPushButton> save;
    QPointer<QLineEdit> userTxt;
    QPointer<QLineEdit> passTxt;
    QPointer<QPushButton> cancel;
};
