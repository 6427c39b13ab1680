#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class BrowserPane;
class FindBar;
class QKeySequence;
class frmWeb;

// What users of desktop browsers reach for, on the main window: find in
// page, zoom per pane, and the usual keys for the address box, refresh, back
// and forward. The keys are window shortcuts that no menu shows; the find bar
// is built when first asked for.
class BrowserHabits : public QObject
{
    Q_OBJECT

public:
    explicit BrowserHabits(frmWeb *window);

    // The find bar, once it has been opened.
    FindBar *findBar() const;

    void openFind();
    void findAgain(bool backward);
    void closeFind();

    // Zooms the selected tab's pane one step in (direction > 0) or out, or
    // back to 100 % (direction 0).
    void zoom(int direction);
    void focusAddress();
    // From the address box to the auction page; from anywhere else to the
    // address box.
    void switchAddressAndPage();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addShortcut(const QKeySequence &keys, const std::function<void()> &run);
    void addShortcut(const QKeySequence &keys, const char *menuItem);
    BrowserPane *selectedPane() const;
    BrowserPane *paneOf(QObject *object) const;
    void zoomPane(BrowserPane *pane, int direction);
    void onTabSelected();
    void onFindFinished(BrowserPane *pane, int activeMatch, int numberOfMatches);

    frmWeb *m_window;
    QPointer<FindBar> m_findBar;
    QPointer<BrowserPane> m_findPane; // the pane the find bar is over
    int m_wheelDelta = 0;
};
