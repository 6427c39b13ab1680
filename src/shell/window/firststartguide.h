#pragma once

#include <QLabel>

// What to do first, shown over the service pane while it has nothing to show
// (the very first start: no start address, no stored password). It is the
// program's own text, so nothing is sent anywhere to show it. Its links name
// the menu items and run them; it goes for good once the pane starts to load
// a page.
class FirstStartGuide final : public QLabel
{
    Q_OBJECT

public:
    // The steps, each a link that runs the menu item of that object name.
    struct Step
    {
        QString item;        // "Tools › Store Tarnwick password"
        QString explanation; // what the item does
        QString actionName;  // "mnuTarnwickPassword"
    };

    // Lies over the pane, beside it rather than in it (a screen reader sees
    // only a stack's pages), and follows its place, size and visibility.
    FirstStartGuide(QWidget *pane, const QString &title, const QList<Step> &steps, const QString &afterwards);

    // Goes, handing the keys to the pane if it had them.
    void dismiss();

Q_SIGNALS:
    void stepChosen(const QString &actionName);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void followPane();

    QWidget *m_pane;
};
