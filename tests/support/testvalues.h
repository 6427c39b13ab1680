#pragma once

#include "settings/fixedvalues.h"

#include <QString>

// The cipher's key and fold byte in every test: their key byte is 0x69.
inline constexpr int kTestKey = 24137;
inline constexpr int kTestFold = 0x5A;

// Fixed values for a window under test, pointing at the given service and
// auction site (by default names that no one resolves).
inline FixedValues testValues(const QString &serviceRoot = QStringLiteral("http://service.test"),
                              const QString &auctionHome = QStringLiteral("http://auction.test/"))
{
    return FixedValues{serviceRoot, auctionHome, kTestKey, kTestFold};
}
