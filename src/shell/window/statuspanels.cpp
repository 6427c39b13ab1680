/*
 * Builds the main window's status bar from five labels kept in m_panels. Panel 1 sits with the
 * program icon in a stretching container, panel 2 has a fixed width, and panels 3 to 5 are
 * indicators whose on or off state is shown as the label's enabled state. The public methods take
 * 1-based panel numbers, and panel() maps them to the array, giving null outside 1 to 5. An event
 * filter on the whole application re-reads the lock keys from readKeyboardLocks and toggles the
 * insert mode. Every change of text or state also renews the panel's accessible name.
 */
#include "shell/window/statuspanels.h"

#include "shell/window/keyboardstate.h"
#include "ui/imagelist.h"
#include "ui/twips.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>

StatusPanels::StatusPanels(QWidget *parent) : QStatusBar(parent)
{
    setSizeGripEnabled(true);

    // Panel 1 stretches with the window; a long report is cut, it never
    // widens the window.
    auto *first = new QWidget(this);
    auto *row = new QHBoxLayout(first);
    row->setContentsMargins(2, 0, 2, 0);
    row->setSpacing(4);
    auto *picture = new QLabel(first);
    picture->setObjectName(QStringLiteral("StatusBar1_Picture"));
    picture->setPixmap(programIcon().pixmap(20, 20));
    picture->setFixedSize(20, 20);
    row->addWidget(picture);
    m_panels[0] = new QLabel(first);
    m_panels[0]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_panels[0]->setTextFormat(Qt::PlainText);
    row->addWidget(m_panels[0], 1);
    addWidget(first, 1);

    m_panels[1] = new QLabel(this);
    // 1440 twips is one inch, turned into pixels for this screen.
    m_panels[1]->setFixedWidth(twipsToPixels(1440));
    addPermanentWidget(m_panels[1]);

    // QT_TR_NOOP only marks the captions for translation; tr() translates them in the loop below.
    const char *indicators[] = {QT_TR_NOOP("NUM"), QT_TR_NOOP("CAPS"), QT_TR_NOOP("INS")};
    for (int i = 0; i < 3; ++i) {
        auto *label = new QLabel(tr(indicators[i]), this);
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumWidth(twipsToPixels(540));
        // Each indicator starts dimmed; refreshKeyboardPanels at the end of the constructor sets
        // its real state.
        label->setEnabled(false);
        m_panels[2 + i] = label;
        addPermanentWidget(label);
    }

    for (int i = 0; i < kPanelCount; ++i) {
        // This gives the names StatusBar1_Panel1 to StatusBar1_Panel5, so every panel has an
        // accessible name before any text is set.
        m_panels[i]->setObjectName(QStringLiteral("StatusBar1_Panel%1").arg(i + 1));
        updateAccessibleName(i + 1);
    }

    // Keys reach whatever widget has the focus; the indicators watch them all.
    qApp->installEventFilter(this);
    // This runs after the filter is installed, so the indicators show the present lock state from
    // the start. Insert mode starts off.
    refreshKeyboardPanels();
}

QLabel *StatusPanels::panel(int panel) const
{
    // For example, panel(1) is m_panels[0], while panel(0) and panel(6) are null. The other
    // methods use this null to ignore bad numbers.
    return panel >= 1 && panel <= kPanelCount ? m_panels[panel - 1] : nullptr;
}

QString StatusPanels::panelText(int panel) const
{
    const QLabel *label = this->panel(panel);
    return label ? label->text() : QString();
}

void StatusPanels::setPanelText(int panel, const QString &text)
{
    if (QLabel *label = this->panel(panel)) {
        label->setText(text);
        updateAccessibleName(panel);
    }
}

void StatusPanels::setIndicator(int panel, bool on)
{
    // Panels 1 and 2 are text, not indicators, and are ignored here. A number above 5 finds no
    // label.
    if (panel >= 3)
        if (QLabel *label = this->panel(panel)) {
            label->setEnabled(on);
            updateAccessibleName(panel);
        }
}

void StatusPanels::updateAccessibleName(int panel)
{
    // What each panel is for, then what it says: a screen reader reads a
    // label's name and nothing else, and "NUM" alone says little.
    static const char *const purposes[kPanelCount] = {QT_TR_NOOP("Status"), QT_TR_NOOP("Connection"),
                                                      QT_TR_NOOP("Num Lock"), QT_TR_NOOP("Caps Lock"),
                                                      QT_TR_NOOP("Insert")};
    QLabel *label = this->panel(panel);
    if (!label)
        return;
    // panel - 1 stays in range, since a non-null label means panel is 1 to 5.
    const QString purpose = tr(purposes[panel - 1]);
    QString name;
    // An indicator reads as its purpose plus on or off, for example "Caps Lock: on". An empty text
    // panel is just its purpose, such as "Status".
    if (panel >= 3)
        name = tr("%1: %2").arg(purpose, label->isEnabled() ? tr("on") : tr("off"));
    else
        name = label->text().isEmpty() ? purpose : tr("%1: %2").arg(purpose, label->text());
    // The name is set only when it differs, so repeated refreshes with the same state change
    // nothing.
    if (label->accessibleName() != name)
        label->setAccessibleName(name);
}

bool StatusPanels::indicatorOn(int panel) const
{
    const QLabel *label = this->panel(panel);
    return panel >= 3 && label && label->isEnabled();
}

void StatusPanels::refreshKeyboardPanels()
{
    const KeyboardLocks locks = readKeyboardLocks();
    // An unknown lock state, as on Wayland, is shown dimmed just like off.
    setIndicator(3, locks.numLock.value_or(false));
    setIndicator(4, locks.capsLock.value_or(false));
    setIndicator(5, m_insertMode);
}

bool StatusPanels::eventFilter(QObject *watched, QEvent *event)
{
    // A key event passes the filter once for every object on its way; count
    // it where it was sent, at the focus widget.
    const bool keyEvent = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    // An event sent to another object in the chain is skipped. If no widget has the focus,
    // focusWidget() is null and no key is counted.
    if (keyEvent && watched == QApplication::focusWidget()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Auto-repeat is skipped, so holding Insert toggles the mode only once.
        if (key->type() == QEvent::KeyPress && key->key() == Qt::Key_Insert && !key->isAutoRepeat()) {
            m_insertMode = !m_insertMode;
            refreshKeyboardPanels();
        } else if (key->type() == QEvent::KeyRelease
                   && (key->key() == Qt::Key_NumLock || key->key() == Qt::Key_CapsLock)) {
            // Num Lock and Caps Lock are not tracked here; their state is read again from the
            // platform.
            refreshKeyboardPanels();
        }
    } else if (event->type() == QEvent::ActivationChange && watched == window() && window()->isActiveWindow()) {
        // The locks may have changed while another window had the keyboard.
        refreshKeyboardPanels();
    }
    // The filter never swallows an event, so keys still reach their widgets.
    return QStatusBar::eventFilter(watched, event);
}
