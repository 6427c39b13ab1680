#pragma once

#include "dialogs/lazywindow.h"

class QLineEdit;
class QPushButton;

// The Set Homepage dialog: the auction pane's start page for the next start.
class setHomepageForm : public LazyWindow
{
    Q_OBJECT

public:
    explicit setHomepageForm(const QString &programFolder, QObject *parent = nullptr);

protected:
    QWidget *buildWindow() override;
    QWidget *firstFocus() const override;

private:
    // Handlers, run by the window and its controls.
    void Form_Load() override;
    void loadHomepage();
    void Command1_Click();

    QString homepagePath() const;

    const QString m_programFolder;
    QPointer<QLineEdit> setHomepageTextField;
    QPointer<QPushButton> Command1;
};
