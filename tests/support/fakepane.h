#pragma once

#include "shell/pane/browserpane.h"

#include <QStringList>
#include <QWidget>

// A pane that records what it is asked to do and raises events on demand.
// Like the real one, it refuses an empty address.
class FakePane : public BrowserPane
{
    Q_OBJECT

public:
    FakePane(PaneRole role, QWidget *parent);

    QWidget *widget() const override { return m_widget; }
    Status Navigate(const QString &address) override;
    Status Navigate2(const QString &address, const QByteArray &postData, const QString &headers) override;
    Status GoBack() override { return record(QStringLiteral("GoBack")); }
    Status GoForward() override { return record(QStringLiteral("GoForward")); }
    Status Stop() override { return record(QStringLiteral("Stop")); }
    Status Refresh() override { return record(QStringLiteral("Refresh")); }
    Status ExecWBPrint() override { return record(QStringLiteral("ExecWBPrint")); }
    void setSilent(bool silent) override;
    bool silent() const override { return m_silent; }
    QString LocationName() const override { return m_title; }
    QString LocationURL() const override { return m_url; }
    qreal zoomFactor() const override { return m_zoom; }
    void setZoomFactor(qreal factor) override { m_zoom = factor; }
    void FindText(const QString &text, bool backward) override;
    void setLinkSniping(bool on) override { linkSniping = on; }

    // The page the next events are about.
    void setLocation(const QString &url, const QString &title);

    const PaneRole role;
    // "Navigate <address>", "Navigate2 <address>|<body>|<headers>", "GoBack", ...
    QStringList calls;
    // The next operation of this name fails with this message.
    QString failNext;
    bool linkSniping = false;

private:
    Status record(const QString &call);

    QWidget *m_widget;
    bool m_silent = false;
    QString m_url;
    QString m_title;
    qreal m_zoom = 1.0;
};

// Makes fake panes and keeps hold of them.
struct FakePanes
{
    FakePane *service = nullptr;
    FakePane *auction = nullptr;
    PaneFactory factory();
};
