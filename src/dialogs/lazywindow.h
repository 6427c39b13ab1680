#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

// A dialog's top-level window. It keeps the keys of a plain window (Enter and
// Esc press no button of their own accord) yet is announced to screen
// readers as a dialog, as QDialog would be.
class DialogWindow : public QWidget
{
    Q_OBJECT

public:
    DialogWindow();
};

// A dialog with one instance for the whole run, its window made lazily: built, and
// loaded, each time it is shown, and destroyed when it closes; showing it
// while it is open only brings it forward, keeping what the user typed. The
// window is modeless and has no owner; it opens over the window it was asked
// from, on that window's screen and wholly on it.
class LazyWindow : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~LazyWindow() override;

    void show(const QWidget *over = nullptr);
    void close();
    bool isOpen() const { return !m_window.isNull(); }
    QWidget *window() const { return m_window; }

protected:
    // A new top-level window with its controls.
    virtual QWidget *buildWindow() = 0;
    // Fills the controls when the window is built.
    virtual void Form_Load() = 0;
    // The control that has the focus when the window opens.
    virtual QWidget *firstFocus() const = 0;

private:
    QPointer<QWidget> m_window;
};
