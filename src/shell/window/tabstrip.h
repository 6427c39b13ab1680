#pragma once

#include <QWidget>

class QTabBar;

// A tab row over a framed area, like a classic tab strip: the panes lie on
// top of the area, so only the tabs show. Selecting a tab from code always
// raises Click, also when that tab is already selected.
class TabStrip : public QWidget
{
    Q_OBJECT

public:
    explicit TabStrip(QWidget *parent = nullptr);

    // 1-based; 0 when no tab is selected.
    int SelectedItem() const;
    void selectItem(int index);

    QTabBar *tabBar() const { return m_tabBar; }
    int addTab(const QString &caption, const QString &toolTip = QString());

Q_SIGNALS:
    void Click();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QTabBar *m_tabBar;
};
