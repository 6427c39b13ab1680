#pragma once

#include <QStatusBar>

class QLabel;

// The main window's five status panels: the latest report (with a small
// picture), the connection text, and the NUM, CAPS and INS indicators, which
// follow the keyboard by themselves.
class StatusPanels : public QStatusBar
{
    Q_OBJECT

public:
    explicit StatusPanels(QWidget *parent = nullptr);

    static constexpr int kPanelCount = 5;

    // Panels are 1-based.
    QString panelText(int panel) const;
    void setPanelText(int panel, const QString &text);

    // An indicator panel (3, 4 or 5) is drawn active while its state is on,
    // dimmed while it is off or unknown.
    void setIndicator(int panel, bool on);
    bool indicatorOn(int panel) const;

    QLabel *panel(int panel) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshKeyboardPanels();
    void updateAccessibleName(int panel);

    QLabel *m_panels[kPanelCount] = {};
    bool m_insertMode = false;
};
