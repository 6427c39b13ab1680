/*
 * Checks that FixedValues::fromEnvironment yields built-in defaults when no override variables are
 * set, and that each override is either taken or rejected with exactly one warning. Each test
 * starts from a cleared environment, sets at most one variable and captures warnings on the
 * settings category while the values are read. It then clears the environment again before
 * comparing. A rejected override leaves its default in place, and its warning must start with the
 * variable name, stay on one line and never contain the key.
 */
#include "settings/fixedvalues.h"
#include "support/warnings.h"

#include <QtTest>

class FixedValuesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void defaults();
    void overrides_data();
    void overrides();

private:
    // Removes all three override variables so that no value set by one row carries into the next
    // test.
    void clearEnvironment();
};

void FixedValuesTest::clearEnvironment()
{
    qunsetenv(kServiceRootVariable);
    qunsetenv(kAuctionHomeVariable);
    qunsetenv(kCredentialKeyVariable);
}

// QtTest calls init before every test function and every data row, so each one begins with no
// overrides set.
void FixedValuesTest::init()
{
    clearEnvironment();
}

void FixedValuesTest::defaults()
{
    // Capture starts before the values are read, so any warning raised by fromEnvironment is
    // recorded; with no overrides set, none is expected.
    CapturedWarnings captured("tarnwick.settings");
    const FixedValues values = FixedValues::fromEnvironment();
    const QStringList warnings = captured.lines();
    QCOMPARE(values.serviceRoot, QStringLiteral("https://www.tarnwick.com"));
    QCOMPARE(values.auctionSiteHome, QStringLiteral("https://www.ebay.com/"));
    QCOMPARE(values.credentialKey, 24137);
    QCOMPARE(values.foldInitialByte, 0x5A);
    // The default address is the service root with a source query appended.
    QCOMPARE(values.defaultServiceAddress(), QStringLiteral("https://www.tarnwick.com?source=program"));
    QVERIFY(warnings.isEmpty());
}

void FixedValuesTest::overrides_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("serviceRoot");
    QTest::addColumn<QString>("auctionHome");
    // The key column holds the expected credential key, and warned says whether exactly one
    // warning is expected.
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("warned");

    const QString root = QStringLiteral("https://www.tarnwick.com");
    const QString home = QStringLiteral("https://www.ebay.com/");
    QTest::newRow("service on loopback") << QByteArray(kServiceRootVariable) << QByteArray("http://127.0.0.1:8080")
                                         << QStringLiteral("http://127.0.0.1:8080") << home << 24137 << false;
    // An address is taken only with both a scheme and a host: a bare host name, a file URL and an
    // empty value all fall back to the default.
    QTest::newRow("service without scheme") << QByteArray(kServiceRootVariable) << QByteArray("www.tarnwick.com")
                                            << root << home << 24137 << true;
    QTest::newRow("service without host") << QByteArray(kServiceRootVariable) << QByteArray("file:///tmp/x")
                                          << root << home << 24137 << true;
    QTest::newRow("empty service") << QByteArray(kServiceRootVariable) << QByteArray("") << root << home << 24137
                                   << true;
    QTest::newRow("auction home") << QByteArray(kAuctionHomeVariable) << QByteArray("https://www.ebay.de/") << root
                                  << QStringLiteral("https://www.ebay.de/") << 24137 << false;
    QTest::newRow("auction home not an address") << QByteArray(kAuctionHomeVariable) << QByteArray("ebay")
                                                 << root << home << 24137 << true;
    // These rows bound the key: 10000 is accepted, while 9999 and 32768 fall back to the default,
    // as does a leading plus sign.
    QTest::newRow("key") << QByteArray(kCredentialKeyVariable) << QByteArray("10000") << root << home << 10000
                         << false;
    QTest::newRow("key too small") << QByteArray(kCredentialKeyVariable) << QByteArray("9999") << root << home
                                   << 24137 << true;
    QTest::newRow("key beyond 16 bits") << QByteArray(kCredentialKeyVariable) << QByteArray("32768") << root << home
                                        << 24137 << true;
    QTest::newRow("key with a sign") << QByteArray(kCredentialKeyVariable) << QByteArray("+12345") << root << home
                                     << 24137 << true;
    QTest::newRow("key not a number") << QByteArray(kCredentialKeyVariable) << QByteArray("key") << root << home
                                      << 24137 << true;
}

void FixedValuesTest::overrides()
{
    QFETCH(QByteArray, variable);
    QFETCH(QByteArray, value);
    QFETCH(QString, serviceRoot);
    QFETCH(QString, auctionHome);
    QFETCH(int, key);
    QFETCH(bool, warned);

    // The variable must be set before the capture and the read, since fromEnvironment reads the
    // environment when it is called.
    qputenv(variable.constData(), value);
    CapturedWarnings captured("tarnwick.settings");
    const FixedValues values = FixedValues::fromEnvironment();
    const QStringList warnings = captured.lines();
    // Clearing before the comparisons removes the variable even when a failing comparison ends the
    // test early.
    clearEnvironment();

    QCOMPARE(values.serviceRoot, serviceRoot);
    QCOMPARE(values.auctionSiteHome, auctionHome);
    QCOMPARE(values.credentialKey, key);
    QCOMPARE(warnings.size(), warned ? 1 : 0);
    if (warned) {
        // A warning names the variable it rejects at its start.
        QVERIFY(warnings.first().startsWith(QLatin1String(variable)));
        QVERIFY(!warnings.first().contains(QLatin1Char('\n')));
        // A key is never echoed, good or bad.
        QVERIFY(!warnings.first().contains(QStringLiteral("24137")));
    }
}

// The tests run with a non-GUI application object.
QTEST_GUILESS_MAIN(FixedValuesTest)
#include "tst_fixedvalues.moc"
