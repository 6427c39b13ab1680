#pragma once

#include <QObject>
#include <QPointer>

class QLineEdit;
class QPushButton;
class QWidget;

// The Set Homepage dialog: the auction pane's start page for the next start.
// One instance; its window is built and loaded when shown and destroyed when
// closed.
class setHomepageForm : public QObject
{
    Q_OBJECT

public:
    explicit setHomepageForm(const QString &programFolder, QObject *parent = nullptr);
    ~setHomepageForm() override;

    void show();
    void close();
    bool isOpen() const { return !m_window.isNull(); }
    QWidget *window() const { return m_window; }

    void Form_Load();
    void loadHomepage();
    void Command1_Click();

private:
    QString homepagePath() const;
    void buildWindow();

    const QString m_programFolder;
    QPointer<QWidget> m_window;
    QPointer<QLineEdit> setHomepageTextField;
    QPointer<QPushButton> Command1;
};
