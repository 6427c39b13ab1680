#include "shell/pane/resendbar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include <utility>

ResendBar::ResendBar(QWidget *focusAfter, QWidget *parent)
    : QFrame(parent),
      m_yes(new QPushButton(tr("Yes"), this)),
      m_no(new QPushButton(tr("No"), this)),
      m_focusAfter(focusAfter)
{
    setObjectName(QStringLiteral("resendQuestion"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);

    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("resendPicture"));
    auto *text = new QLabel(tr("This page was sent as a form. Send it again?"), this);
    text->setObjectName(QStringLiteral("resendText"));
    text->setWordWrap(true);
    m_yes->setObjectName(QStringLiteral("resendYes"));
    m_no->setObjectName(QStringLiteral("resendNo"));
    // A screen reader announces the button that takes the focus with its question.
    m_yes->setAccessibleDescription(text->text());
    m_no->setAccessibleDescription(text->text());
    // Enter answers with the button that has the focus, as in a dialog.
    m_yes->setAutoDefault(true);
    m_no->setAutoDefault(true);
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("resendClose"));
    m_close->setToolTip(tr("Close (Escape)"));
    m_close->setAccessibleName(tr("Close"));
    m_close->setAutoRaise(true);
    m_close->setFocusPolicy(Qt::NoFocus);
    // Tab from the page's side reaches No first, the answer that sends nothing.
    setTabOrder(m_no, m_yes);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 3, 3, 3);
    row->setSpacing(6);
    row->addWidget(m_picture);
    row->addWidget(text, 1);
    row->addWidget(m_yes);
    row->addWidget(m_no);
    row->addWidget(m_close);

    connect(m_yes, &QPushButton::clicked, this, [this] { answer(true); });
    connect(m_no, &QPushButton::clicked, this, [this] { answer(false); });
    connect(m_close, &QToolButton::clicked, this, [this] { answer(false); });
    QFrame::hide();
}

void ResendBar::ask(bool takeFocus)
{
    m_asking = true;
    showPictures();
    show();
    if (takeFocus && isVisible())
        m_no->setFocus(Qt::OtherFocusReason);
}

void ResendBar::showPictures()
{
    // The style's pictures come from the icon theme, whose first look-up
    // costs the start of the program more than the rest of the bar: they are
    // fetched once the bar is first asked for.
    if (std::exchange(m_picturesShown, true))
        return;
    const int size = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    m_picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this).pixmap(size));
    m_close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton, nullptr, this));
}

void ResendBar::withdraw()
{
    if (std::exchange(m_asking, false))
        leave();
}

void ResendBar::answer(bool yes)
{
    if (!std::exchange(m_asking, false))
        return;
    leave();
    Q_EMIT answered(yes);
}

void ResendBar::leave()
{
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    hide();
    if (hadFocus && m_focusAfter)
        m_focusAfter->setFocus(Qt::OtherFocusReason);
}

void ResendBar::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        answer(false);
        return;
    }
    QFrame::keyPressEvent(event);
}

void ResendBar::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    // Closed by other means than the buttons (close(), a parent hidden does
    // not count: the question waits for its pane to come back).
    if (m_asking && !event->spontaneous() && isHidden())
        answer(false);
}
