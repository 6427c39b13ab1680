/*
 * Draws a QTabBar at the top-left with a tab-widget frame painted below it, and turns the bar's
 * signals into one Click signal. Indices are 1-based to callers and 0-based in the bar. A click on
 * the selected tab and any change of the current tab both raise Click. Adding tabs never does.
 */
#include "shell/window/tabstrip.h"

#include <QPainter>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

TabStrip::TabStrip(QWidget *parent) : QWidget(parent), m_tabBar(new QTabBar(this))
{
    // The frame drawn in paintEvent serves as the tabs' base line.
    m_tabBar->setDrawBase(false);
    m_tabBar->setExpanding(false);
    // A click on the selected tab changes no index but is a click all the same.
    connect(m_tabBar, &QTabBar::tabBarClicked, this, [this](int index) {
        // The index must equal the current one, so a click on another tab raises Click only
        // through currentChanged.
        if (index >= 0 && index == m_tabBar->currentIndex())
            Q_EMIT Click();
    });
    connect(m_tabBar, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0)
            Q_EMIT Click();
    });
}

int TabStrip::SelectedItem() const
{
    // With no tab selected, currentIndex() is -1, which gives 0.
    return m_tabBar->currentIndex() + 1;
}

void TabStrip::selectItem(int index)
{
    // An index outside 1 to count() is ignored and raises nothing.
    if (index < 1 || index > m_tabBar->count())
        return;
    if (m_tabBar->currentIndex() == index - 1)
        Q_EMIT Click();
    else
        m_tabBar->setCurrentIndex(index - 1);
}

int TabStrip::addTab(const QString &caption, const QString &toolTip)
{
    // The first tab added becomes current, and without the blocker currentChanged would raise
    // Click.
    const QSignalBlocker blocker(m_tabBar);
    const int index = m_tabBar->addTab(caption);
    m_tabBar->setTabToolTip(index, toolTip);
    m_tabBar->resize(m_tabBar->sizeHint());
    return index + 1;
}

void TabStrip::paintEvent(QPaintEvent *)
{
    QStyleOptionTabWidgetFrame option;
    option.initFrom(this);
    // The frame starts one pixel above the tab bar's lower edge, so the tabs overlap its top line.
    option.rect = rect().adjusted(0, m_tabBar->height() - 1, 0, 0);
    option.shape = QTabBar::RoundedNorth;
    option.tabBarSize = m_tabBar->size();
    option.tabBarRect = m_tabBar->geometry();
    option.selectedTabRect = m_tabBar->tabRect(m_tabBar->currentIndex()).translated(m_tabBar->pos());
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &option, &painter, this);
}

void TabStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The bar keeps its hinted size but is cut to the strip's width.
    m_tabBar->setGeometry(0, 0, qMin(width(), m_tabBar->sizeHint().width()), m_tabBar->sizeHint().height());
}
