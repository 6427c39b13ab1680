/*
 * Lays a rich-text guide over a pane: a heading, a numbered list of steps whose links carry each
 * step's action name, and a closing line. An event filter on the pane keeps the label covering it
 * after every resize, a chosen link passes its href out through stepChosen, and dismiss hides the
 * guide and deletes it later.
 */
#include "shell/firststartguide.h"

#include <QEvent>

FirstStartGuide::FirstStartGuide(QWidget *pane, const QString &title, const QList<Step> &steps,
                                 const QString &afterwards)
    : QLabel(pane)
{
    setObjectName(QStringLiteral("firstStartGuide"));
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
    setMargin(fontMetrics().height() * 2);
    // The page's colours of the desktop's theme, light or dark.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setForegroundRole(QPalette::Text);
    // Links reached with Tab and pressed with Enter, as in a page.
    setTextInteractionFlags(Qt::TextBrowserInteraction);
    connect(this, &QLabel::linkActivated, this, &FirstStartGuide::stepChosen);

    setGeometry(pane->rect());
    pane->installEventFilter(this);
    raise();
    show();
}

bool FirstStartGuide::eventFilter(QObject *watched, QEvent *event)
{
    // Only resizes of the pane count; the label then takes the pane's whole rectangle again.
    if (event->type() == QEvent::Resize && watched == parent())
        setGeometry(parentWidget()->rect());
    return QLabel::eventFilter(watched, event);
}

void FirstStartGuide::dismiss()
{
    // Focus is handed to the pane before hiding, so it stays in the pane rather than wherever Qt
    // would move it next.
    if (hasFocus())
        parentWidget()->setFocus(Qt::OtherFocusReason);
    hide();
    deleteLater();
}
