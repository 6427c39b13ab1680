#pragma once

#include <QRect>
#include <QtMath>

// Window measures are kept in twips; 15 twips are one logical pixel (Qt
// scales logical pixels on high-DPI screens).
inline constexpr int kTwipsPerPixel = 15;

inline int twipsToPixels(double twips)
{
    return qRound(twips / kTwipsPerPixel);
}

inline double pixelsToTwips(int pixels)
{
    return double(pixels) * kTwipsPerPixel;
}

inline QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}
