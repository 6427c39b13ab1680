/*
 * A rich-text label that lies over a pane as its sibling, lists steps as links, and reports the
 * chosen one through stepChosen with the link's action name. It watches the pane's move, resize,
 * show and hide events and copies its geometry and visibility each time. dismiss stops watching,
 * hands back the focus and deletes the label later.
 */
#include "shell/window/firststartguide.h"

#include <QFocusEvent>

FirstStartGuide::FirstStartGuide(QWidget *pane, const QString &title, const QList<Step> &steps,
                                 const QString &afterwards)
    : QLabel(pane->parentWidget()), m_pane(pane)
{
    setObjectName(QStringLiteral("firstStartGuide"));
    // Every piece is HTML-escaped, so a < or & in a title, item or name shows as text and cannot
    // break the markup or the links.
    QString text = QStringLiteral("<h2>%1</h2><ol>").arg(title.toHtmlEscaped());
    for (const Step &step : steps) {
        text += QStringLiteral("<li><p><a href=\"%1\">%2</a>: %3</p></li>")
                    .arg(step.actionName.toHtmlEscaped(), step.item.toHtmlEscaped(), step.explanation.toHtmlEscaped());
    }
    text += QStringLiteral("</ol><p>%1</p>").arg(afterwards.toHtmlEscaped());
    setTextFormat(Qt::RichText);
    setText(text);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A margin of two text lines on every side.
    setMargin(fontMetrics().height() * 2);
    // The page's colours of the desktop's theme, light or dark.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setForegroundRole(QPalette::Text);
    // Links reached with Tab and pressed with Enter, as in a page.
    setTextInteractionFlags(Qt::TextBrowserInteraction);
    connect(this, &QLabel::linkActivated, this, &FirstStartGuide::stepChosen);

    pane->installEventFilter(this);
    raise();
    followPane();
}

void FirstStartGuide::followPane()
{
    setGeometry(m_pane->geometry());
    // isHidden reads the pane's own hidden flag, which holds even before the window is shown.
    setVisible(!m_pane->isHidden());
}

bool FirstStartGuide::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_pane) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            followPane();
            break;
        default:
            break;
        }
    }
    return QLabel::eventFilter(watched, event);
}

void FirstStartGuide::focusInEvent(QFocusEvent *event)
{
    QLabel::focusInEvent(event);
    // Tab lands on a link at once, as in a page, not on the text around them.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        QLabel::focusNextPrevChild(event->reason() == Qt::TabFocusReason);
}

void FirstStartGuide::dismiss()
{
    if (hasFocus())
        m_pane->setFocus(Qt::OtherFocusReason);
    m_pane->removeEventFilter(this);
    hide();
    // Deleted later, so a dismiss called from a handler of its own signal leaves the label alive
    // until that handler returns.
    deleteLater();
}
