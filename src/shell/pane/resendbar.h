#pragma once

#include <QFrame>

#include <QPointer>

class QLabel;
class QPushButton;
class QToolButton;

// The question before a page that came from a form is sent again, shown as a
// bar above the page rather than as a box: the rest of the window (the other
// tab, the menus, the address box) stays usable while it waits, and whatever
// the page does cannot hold the window with it.
class ResendBar final : public QFrame
{
    Q_OBJECT

public:
    // Once answered, the focus goes back to focusAfter if the bar had it.
    ResendBar(QWidget *focusAfter, QWidget *parent);

    // Shows the question, once however often it is asked. With takeFocus,
    // the keyboard goes to it, on No, as the user's own action asked it.
    void ask(bool takeFocus);
    bool isAsking() const { return m_asking; }
    // The page it asked about is gone: hides it, sending nothing.
    void withdraw();

Q_SIGNALS:
    // Yes, or No (No, Escape, the close button, or closing the bar).
    void answered(bool yes);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void answer(bool yes);
    void leave();
    void showPictures();

    QPushButton *m_yes;
    QPushButton *m_no;
    QLabel *m_picture;
    QToolButton *m_close;
    bool m_picturesShown = false;
    QPointer<QWidget> m_focusAfter;
    bool m_asking = false;
};
