/*
 * A frame laid over a pane's bottom-right corner that turns typing, Enter, its buttons and Escape
 * into find and closed signals; it does no searching itself. Its owner calls openOver to move it
 * onto a pane, which reparents it and watches the pane's resize events so that place() keeps it in
 * the corner, and calls showResult with the counts the pane reports. The same event filter takes
 * Enter in the text, Shift choosing the direction.
 */
#include "shell/window/findbar.h"

#include "ui/labels.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>

FindBar::FindBar(QWidget *parent) : QFrame(parent), m_edit(new QLineEdit(this)), m_result(new QLabel(this))
{
    setObjectName(QStringLiteral("findBar"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);

    auto *caption = new QLabel(tr("Find:"), this);
    m_edit->setObjectName(QStringLiteral("findText"));
    m_edit->setClearButtonEnabled(true);
    // Room for about 28 characters of the current font.
    m_edit->setMinimumWidth(fontMetrics().averageCharWidth() * 28);
    nameAfterLabel(m_edit, caption);
    m_result->setObjectName(QStringLiteral("findResult"));
    // Wide enough for counts of up to three digits each, plus 8 pixels, so the row does not shift
    // as counts change.
    m_result->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("999 of 999")) + 8);

    // A picture and a tip: screen readers get a name of their own.
    auto button = [this](const char *name, const QString &spoken, const QString &tip, QStyle::StandardPixmap icon) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setAccessibleName(spoken);
        b->setToolTip(tip);
        b->setIcon(style()->standardIcon(icon));
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    QToolButton *previous =
        button("findPrevious", tr("Previous match"), tr("Previous match (Shift+F3)"), QStyle::SP_ArrowUp);
    QToolButton *next = button("findNext", tr("Next match"), tr("Next match (F3)"), QStyle::SP_ArrowDown);
    QToolButton *close = button("findClose", tr("Close"), tr("Close (Escape)"), QStyle::SP_TitleBarCloseButton);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 3, 3, 3);
    row->setSpacing(4);
    row->addWidget(caption);
    row->addWidget(m_edit);
    row->addWidget(previous);
    row->addWidget(next);
    row->addWidget(m_result);
    row->addWidget(close);

    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Every change is sent on, emptying included: an empty text is what clears the highlight,
        // and the count is cleared here at once.
        if (text.isEmpty())
            m_result->clear();
        Q_EMIT find(text, false);
    });
    connect(previous, &QToolButton::clicked, this, [this] { findAgain(true); });
    connect(next, &QToolButton::clicked, this, [this] { findAgain(false); });
    connect(close, &QToolButton::clicked, this, &FindBar::dismiss);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &FindBar::dismiss);
    // Escape works while the focus is anywhere in the bar, the text included.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    m_edit->installEventFilter(this);
    // Hidden until openOver has placed it.
    hide();
}

void FindBar::openOver(QWidget *pane)
{
    // Moving to another pane stops watching the old one; setParent hides the bar, which show()
    // below undoes.
    if (parentWidget() != pane) {
        if (QWidget *before = parentWidget())
            before->removeEventFilter(this);
        setParent(pane);
    }
    // Follows the pane's size from here on, the first pane too (installing
    // it again changes nothing).
    pane->installEventFilter(this);
    place();
    show();
    raise();
    m_edit->setFocus(Qt::ShortcutFocusReason);
    m_edit->selectAll();
}

void FindBar::place()
{
    QWidget *pane = parentWidget();
    if (!pane)
        return;
    const QSize hint = sizeHint();
    // Never wider than the pane: a 300-pixel pane and a 400-pixel hint give a bar 300 wide at x 0.
    const int width = qMin(hint.width(), pane->width());
    // At the right of the bottom edge, where the page's own controls are least likely.
    setGeometry(pane->width() - width, pane->height() - hint.height(), width, hint.height());
}

void FindBar::dismiss()
{
    // The page the bar lies over takes the keys back, not the next control
    // in line (the tab strip, whose arrows would switch tabs).
    if (QWidget *pane = parentWidget(); pane && isAncestorOf(QApplication::focusWidget()))
        pane->setFocus(Qt::OtherFocusReason);
    // Hidden only after the focus has moved, so Qt does not pick the next control itself.
    hide();
    Q_EMIT closed();
}

QString FindBar::text() const
{
    return m_edit->text();
}

void FindBar::showResult(int activeMatch, int numberOfMatches)
{
    // The text is checked when the count arrives, so a late count for a text since cleared shows
    // nothing.
    if (m_edit->text().isEmpty())
        m_result->clear();
    else if (numberOfMatches == 0)
        m_result->setText(tr("No matches"));
    else
        m_result->setText(tr("%1 of %2").arg(activeMatch).arg(numberOfMatches));
}

QString FindBar::resultText() const
{
    return m_result->text();
}

void FindBar::findAgain(bool backward)
{
    if (!m_edit->text().isEmpty())
        Q_EMIT find(m_edit->text(), backward);
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    // Only the current parent's resizes matter; openOver removes the filter from former panes.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Taken here so that Return reaches neither the line edit nor the pane; Shift+Enter
            // goes backward.
            findAgain(key->modifiers() & Qt::ShiftModifier);
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}
