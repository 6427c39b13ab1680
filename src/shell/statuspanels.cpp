/*
 * Builds the window's status bar and gives callers 1-based access to its five labels. The labels
 * are a stretching text panel shown beside the program's picture, a fixed-width second panel, and
 * three NUM, CAPS and INS indicators. panel() turns a number into the stored label or null, and
 * every text and indicator call goes through it, so an out-of-range number is ignored or reads as
 * empty.
 */
#include "shell/statuspanels.h"

#include "ui/imagelist.h"
#include "ui/twips.h"

#include <QHBoxLayout>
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
    // The stretch factor of 1 gives the label all of the row's spare width beside the fixed
    // 20-pixel picture.
    row->addWidget(m_panels[0], 1);
    addWidget(first, 1);

    m_panels[1] = new QLabel(this);
    m_panels[1]->setFixedWidth(twipsToPixels(1440));
    addPermanentWidget(m_panels[1]);

    const char *indicators[] = {"NUM", "CAPS", "INS"};
    for (int i = 0; i < 3; ++i) {
        auto *label = new QLabel(QLatin1String(indicators[i]), this);
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumWidth(twipsToPixels(540));
        // Each indicator starts greyed out until setIndicator turns it on.
        label->setEnabled(false);
        m_panels[2 + i] = label;
        addPermanentWidget(label);
    }

    for (int i = 0; i < kPanelCount; ++i)
        m_panels[i]->setObjectName(QStringLiteral("StatusBar1_Panel%1").arg(i + 1));
}

QLabel *StatusPanels::panel(int panel) const
{
    // For example, panel(3) gives m_panels[2] (NUM), while panel(0) gives null.
    return panel >= 1 && panel <= kPanelCount ? m_panels[panel - 1] : nullptr;
}

QString StatusPanels::panelText(int panel) const
{
    const QLabel *label = this->panel(panel);
    return label ? label->text() : QString();
}

void StatusPanels::setPanelText(int panel, const QString &text)
{
    if (QLabel *label = this->panel(panel))
        label->setText(text);
}

void StatusPanels::setIndicator(int panel, bool on)
{
    // Only panels 3 and up are indicators, so setIndicator(2, true) leaves the second text panel
    // as it is.
    if (panel >= 3)
        if (QLabel *label = this->panel(panel))
            label->setEnabled(on);
}

bool StatusPanels::indicatorOn(int panel) const
{
    const QLabel *label = this->panel(panel);
    // Panels 1 and 2 always read as off here, even though their labels are enabled.
    return panel >= 3 && label && label->isEnabled();
}
