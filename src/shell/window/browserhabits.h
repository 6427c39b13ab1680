#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class AddressBox;
class BrowserPane;
class FindBar;
class StatusPanels;
class TabStrip;

// The main window's parts that the habits work on, handed over by the
// window so that they need not know the window itself.
struct HabitsWindow
{
    QObject *owner = nullptr;
    AddressBox *urlbox = nullptr;
    BrowserPane *web = nullptr;
    BrowserPane *web2 = nullptr;
    TabStrip *tabStrip = nullptr;
    StatusPanels *statusPanels = nullptr;
    // Selects a tab as a click would.
    std::function<void(int index)> selectTab;
};

// What users of desktop browsers reach for, on the main window: find in
// page, zoom per pane, and moving between the address box and the page. The
// window's command table gives them their keys; the find bar is built when
// first asked for.
class BrowserHabits : public QObject
{
    Q_OBJECT

public:
    explicit BrowserHabits(HabitsWindow window);

    // The find bar, once it has been opened.
    FindBar *findBar() const;

    // The find bar over the pane; it closes when another tab is selected.
    void openFind(BrowserPane &pane);
    void findAgain(BrowserPane &pane, bool backward);
    void closeFind();

    // Zooms the pane one step in (direction > 0) or out, or back to 100 %
    // (direction 0).
    void zoom(BrowserPane &pane, int direction);
    void focusAddress();
    // From the address box to the auction page; from anywhere else to the
    // address box.
    void switchAddressAndPage();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    BrowserPane *selectedPane() const;
    BrowserPane *paneOf(QObject *object) const;
    void onTabSelected();
    void onFindFinished(BrowserPane *pane, int activeMatch, int numberOfMatches);

    const HabitsWindow m_window;
    QPointer<FindBar> m_findBar;
    QPointer<BrowserPane> m_findPane; // the pane the find bar is over
    int m_wheelDelta = 0;
};
