#pragma once

#include <QFrame>

class QLabel;
class QLineEdit;

// A small find bar laid over the bottom edge of a pane. It searches as the
// user types; Enter and F3 go to the next match, Shift with either to the
// previous one, and Escape closes it.
class FindBar : public QFrame
{
    Q_OBJECT

public:
    explicit FindBar(QWidget *parent = nullptr);

    // Lays the bar over the bottom edge of the widget and shows it, the
    // text selected, with the focus in it.
    void openOver(QWidget *pane);
    // Puts the bar back over the bottom edge of its pane.
    void place();

    QString text() const;
    // "3 of 17", "No matches", or nothing while there is no text.
    void showResult(int activeMatch, int numberOfMatches);
    QString resultText() const;
    // The next (or previous) match of the text, if there is a text.
    void findAgain(bool backward);

    QLineEdit *edit() const { return m_edit; }

Q_SIGNALS:
    // Find the text, forward or backward; an empty text clears the highlight.
    void find(const QString &text, bool backward);
    // The bar was closed by the user; the highlight should go.
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Closed by the user: hidden, the focus back in the page.
    void dismiss();

    QLineEdit *m_edit;
    QLabel *m_result;
};
