#pragma once

#include <QtTest>

// Like QCOMPARE, but a failure does not print the values: they hold a
// password, and passwords never reach printed output.
#define QCOMPARE_SECRET(actual, expected)                                                                          \
    QVERIFY2((actual) == (expected), "the values differ (not printed: they hold a password)")
