/*
 * Replaces two toolbar extension icons of the application style with icons whose engine asks the
 * base style for the real icon only when one is first painted, sized or queried. Every other
 * standard icon passes straight to QProxyStyle. deferSeldomShownIcons installs the proxy over the
 * current style.
 */
#include "ui/deferredicons.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>

#include <utility>

namespace {

// Asks the style for the real icon the first time anything about it is needed.
class DeferredIconEngine final : public QIconEngine
{
public:
    DeferredIconEngine(const QStyle *style, QStyle::StandardPixmap which) : m_style(style), m_which(which) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // Every override passes the call to the real icon, which icon() fetches on the first call.
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    QString iconName() override { return icon().name(); }
    bool isNull() override { return icon().isNull(); }
    QString key() const override { return QStringLiteral("DeferredIconEngine"); }
    QIconEngine *clone() const override
    {
        // The copy keeps the fetched flag and the icon, so a clone made after the first use does
        // not fetch again.
        return new DeferredIconEngine(*this);
    }

private:
    const QIcon &icon()
    {
        // std::exchange sets m_fetched and returns its old value, so the style is asked only once.
        // If the style is deleted before the first use, the QPointer is null and the icon stays
        // null.
        if (m_style && !std::exchange(m_fetched, true))
            m_icon = m_style->standardIcon(m_which);
        return m_icon;
    }

    QPointer<const QStyle> m_style;
    QStyle::StandardPixmap m_which;
    bool m_fetched = false;
    QIcon m_icon;
};

} // namespace

DeferredIconStyle::DeferredIconStyle(QStyle *base) : QProxyStyle(base) {}

QIcon DeferredIconStyle::standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const
{
    switch (icon) {
    case SP_ToolBarHorizontalExtensionButton:
    case SP_ToolBarVerticalExtensionButton:
        // What the widget would have been given, asked for when drawn.
        return QIcon(new DeferredIconEngine(baseStyle(), icon));
    default:
        break;
    }
    return QProxyStyle::standardIcon(icon, option, widget);
}

void deferSeldomShownIcons()
{
    // The proxy takes the current style as its base and becomes the application style.
    QApplication::setStyle(new DeferredIconStyle(QApplication::style()));
}
