#pragma once

#include "settings/credentials.h"
#include "settings/fixedvalues.h"

#include <QObject>
#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The Save Password dialog. One instance serves the whole run: its window is
// built (and loaded from pd1.txt) each time it is shown and destroyed when it
// closes, while the instance stays to lend its cipher to the sign-in.
class Form1 : public QObject
{
    Q_OBJECT

public:
    Form1(const QString &programFolder, const FixedValues &values, QObject *parent = nullptr);
    ~Form1() override;

    // Builds and loads the window if it is not open, then brings it forward;
    // an open window keeps what the user typed.
    void show();
    // Closes the window if it is open; a save under way finishes first.
    void close();
    bool isOpen() const { return !m_window.isNull(); }
    QWidget *window() const;

    QString EncryptDecrypt(const QString &text, int key) const;
    CredentialCipher &cipher() { return m_cipher; }

    void Form_Load();
    void loadPass();
    void save_Click();
    void cancel_Click();

private:
    class Window;
    QString credentialsPath() const;
    void buildWindow();

    const QString m_programFolder;
    const FixedValues m_values;
    CredentialCipher m_cipher;
    QPointer<Window> m_window;
    bool m_saving = false;
    bool m_closeAfterSave = false;

    // The window's controls, valid while it is open.
    QPointer<QPushButton> save;
    QPointer<QLineEdit> userTxt;
    QPointer<QLineEdit> passTxt;
    QPointer<QPushButton> cancel;
};
