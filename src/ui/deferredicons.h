#pragma once

#include <QProxyStyle>

// The application's style, with the standard icons that widgets ask for as
// they are made but seldom show (the » button of a toolbar or a menu bar too
// narrow for its items) fetched from the style only when first drawn. Made at
// once, each would cost the start an icon-theme look-up and the loading of
// Qt's image plugins.
class DeferredIconStyle final : public QProxyStyle
{
public:
    // Takes over the given style, as QProxyStyle does.
    explicit DeferredIconStyle(QStyle *base);

    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const override;
};

// Puts DeferredIconStyle over the application's current style, before the
// first widget is made.
void deferSeldomShownIcons();
