/*
 * Gives the main window find in page, zoom per pane and moves between the address box and the
 * page, working only through the parts handed over in HabitsWindow. One find bar is made on first
 * use and moves to whichever pane asks for it. m_findPane names that pane, so search results,
 * closing and clearing reach only it, and selecting a tab that shows another pane closes the bar.
 * Zoom runs through zoom(), from the command keys and from an application-wide event filter that
 * takes Ctrl+wheel over either pane.
 */
#include "shell/window/browserhabits.h"

#include "shell/pane/browserpane.h"
#include "shell/window/addressbox.h"
#include "shell/window/findbar.h"
#include "shell/window/statuspanels.h"
#include "shell/window/tabstrip.h"
#include "shell/window/zoom.h"

#include <QApplication>
#include <QLineEdit>
#include <QShortcut>
#include <QWheelEvent>

namespace {

// How long the zoom note stays in the status bar, in milliseconds.
constexpr int kZoomMessageMs = 2500;

} // namespace

BrowserHabits::BrowserHabits(HabitsWindow window) : QObject(window.owner), m_window(std::move(window))
{
    // Escape while typing an address puts back the page's own; an open list
    // of suggestions or addresses closes first, as it would without us.
    // (The box keeps the focus and hands its keys to its text.)
    AddressBox *box = m_window.urlbox;
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), box, box, [this, box] {
        if (QWidget *list = QApplication::activePopupWidget()) {
            list->close();
            return;
        }
        box->putBackPageAddress(m_window.web->LocationURL());
        box->lineEdit()->selectAll();
    });
    // Only while the box itself has the focus, so Escape in the find bar or a page keeps its own
    // meaning there.
    escape->setContext(Qt::WidgetShortcut);

    connect(m_window.tabStrip, &TabStrip::Click, this, &BrowserHabits::onTabSelected);
    for (BrowserPane *pane : {m_window.web, m_window.web2})
        connect(pane, &BrowserPane::FindTextFinished, this,
                [this, pane](int active, int count) { onFindFinished(pane, active, count); });
    // Wheel events go to the widget under the pointer, which may be any descendant of a pane's
    // widget, so the whole application is watched and paneOf finds the pane.
    qApp->installEventFilter(this);
}

FindBar *BrowserHabits::findBar() const
{
    return m_findBar;
}

BrowserPane *BrowserHabits::selectedPane() const
{
    // Tab 1 shows web2, tab 2 shows web; no selection gives null, and onTabSelected then closes
    // any open find.
    switch (m_window.tabStrip->SelectedItem()) {
    case 1:
        return m_window.web2;
    case 2:
        return m_window.web;
    default:
        return nullptr;
    }
}

// ----------------------------------------------------------------------- find

void BrowserHabits::openFind(BrowserPane &pane)
{
    // Made once, parented to the first pane; openOver reparents it later. The lambdas read
    // m_findPane when they fire, so they follow the bar from pane to pane.
    if (!m_findBar) {
        m_findBar = new FindBar(pane.widget());
        connect(m_findBar, &FindBar::find, this, [this](const QString &text, bool backward) {
            if (m_findPane)
                m_findPane->FindText(text, backward);
        });
        connect(m_findBar, &FindBar::closed, this, [this] {
            if (m_findPane)
                m_findPane->FindText(QString(), false);
            m_findPane = nullptr;
        });
    }
    // Clears the highlight in the pane left behind before the bar moves on.
    if (m_findPane && m_findPane != &pane)
        closeFind();
    m_findPane = &pane;
    m_findBar->openOver(pane.widget());
    // Text kept from an earlier search is searched again at once, so the new pane shows its
    // matches and count.
    if (!m_findBar->text().isEmpty())
        pane.FindText(m_findBar->text(), false);
}

void BrowserHabits::findAgain(BrowserPane &pane, bool backward)
{
    // With no bar shown, or the bar over another pane, this opens it rather than searching.
    if (!m_findBar || !m_findBar->isVisible() || m_findPane != &pane) {
        openFind(pane);
        return;
    }
    m_findBar->findAgain(backward);
}

void BrowserHabits::closeFind()
{
    if (!m_findBar || !m_findPane)
        return;
    m_findBar->hide();
    m_findPane->FindText(QString(), false);
    m_findPane = nullptr;
}

void BrowserHabits::onTabSelected()
{
    if (m_findPane && m_findPane != selectedPane())
        closeFind();
}

void BrowserHabits::onFindFinished(BrowserPane *pane, int activeMatch, int numberOfMatches)
{
    // Counts from a pane the bar has left are dropped.
    if (m_findBar && pane == m_findPane)
        m_findBar->showResult(activeMatch, numberOfMatches);
}

// ----------------------------------------------------------------------- zoom

void BrowserHabits::zoom(BrowserPane &pane, int direction)
{
    // Whole percent: a factor of 1.1 gives 110. When after equals before, as with direction 0 at
    // 100, nothing changes and no note is shown.
    const int before = qRound(pane.zoomFactor() * 100);
    const int after = direction == 0 ? kDefaultZoom : nextZoomStep(before, direction);
    if (after == before)
        return;
    pane.setZoomFactor(after / 100.0);
    // A passing note over panel 1: the pane's latest report shows again after it.
    m_window.statusPanels->showMessage(zoomText(after), kZoomMessageMs);
}

BrowserPane *BrowserHabits::paneOf(QObject *object) const
{
    // Walks up from the watched object to each pane's widget; web is tried first.
    for (BrowserPane *pane : {m_window.web, m_window.web2}) {
        for (QObject *o = object; o; o = o->parent()) {
            if (o == pane->widget())
                return pane;
        }
    }
    return nullptr;
}

bool BrowserHabits::eventFilter(QObject *watched, QEvent *event)
{
    // Ctrl+wheel over a page zooms in the same steps as the keys; the engine's
    // own wheel zoom would take steps of its own.
    if (event->type() == QEvent::Wheel) {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            if (BrowserPane *pane = paneOf(watched)) {
                // The remainder carries over between events: with 120 a step, deltas of 40, 40 and
                // 50 make one step at 130 and keep 10.
                m_wheelDelta += wheel->angleDelta().y();
                // One step a notch; a touchpad's small movements add up to one.
                while (qAbs(m_wheelDelta) >= QWheelEvent::DefaultDeltasPerStep) {
                    const int direction = m_wheelDelta > 0 ? 1 : -1;
                    m_wheelDelta -= direction * QWheelEvent::DefaultDeltasPerStep;
                    zoom(*pane, direction);
                }
                // Taken even when no whole step is reached, so the engine never zooms by itself.
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

// ----------------------------------------------------------------------- keys

void BrowserHabits::focusAddress()
{
    // The address box is shown only on tab 2, so that tab is selected first.
    if (m_window.tabStrip->SelectedItem() != 2)
        m_window.selectTab(2);
    AddressBox *box = m_window.urlbox;
    box->setFocus(Qt::ShortcutFocusReason);
    box->lineEdit()->selectAll();
}

void BrowserHabits::switchAddressAndPage()
{
    AddressBox *box = m_window.urlbox;
    const QWidget *focus = QApplication::focusWidget();
    // The box hands its keys to its line edit, so the focus may be a child of it. The way back
    // always goes to web, never web2.
    if (focus && (focus == box || box->isAncestorOf(focus)))
        m_window.web->widget()->setFocus(Qt::ShortcutFocusReason);
    else
        focusAddress();
}
