/*
 * Checks the form encoding and POST building that carry sign-in and auction requests to the
 * service. formEncode turns one value into form-urlencoded text over the Windows-1252 code page.
 * BuildPostData turns a whole form string into request-body bytes, within kMaxFormLength
 * characters. signInPost and auctionPost put both together with a target address and
 * formPostHeader. Each table row pairs an input with its exact expected output, so a change in any
 * single escape fails its own row.
 */
#include "service/formpost.h"

#include "support/secret.h"

#include <QtTest>

class FormPostTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void encoding_data();
    void encoding();
    void buildPostData_data();
    void buildPostData();
    void header();
    void signIn();
    void auction();
    void overlongAuctionIsRefusedWhole();
};

void FormPostTest::encoding_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("encoded");
    // A space becomes a plus, so a literal plus has to be escaped or it would read back as a
    // space.
    QTest::newRow("space") << QStringLiteral("a b") << QStringLiteral("a+b");
    QTest::newRow("plus") << QStringLiteral("a+b") << QStringLiteral("a%2Bb");
    QTest::newRow("ampersand") << QStringLiteral("&") << QStringLiteral("%26");
    QTest::newRow("equals") << QStringLiteral("=") << QStringLiteral("%3D");
    QTest::newRow("percent") << QStringLiteral("%") << QStringLiteral("%25");
    QTest::newRow("question mark") << QStringLiteral("?") << QStringLiteral("%3F");
    // Letters, digits and the four marks * - . _ pass unescaped; every other mark in these rows is
    // escaped, the tilde included.
    QTest::newRow("kept as is") << QStringLiteral("AZaz09*-._") << QStringLiteral("AZaz09*-._");
    QTest::newRow("tilde") << QStringLiteral("~") << QStringLiteral("%7E");
    // Characters the Windows-1252 code page has are escaped as their one byte there, not as UTF-8:
    // é is E9, the euro sign 80.
    QTest::newRow("e acute") << QStringLiteral("é") << QStringLiteral("%E9");
    QTest::newRow("euro") << QStringLiteral("€") << QStringLiteral("%80");
    // A character the code page lacks goes as an HTML numeric reference, which is then encoded: Ж
    // is code point 1046, so "&#1046;" becomes %26%231046%3B.
    QTest::newRow("outside the code page") << QStringLiteral("Ж") << QStringLiteral("%26%231046%3B");
    // The surrogate pair is taken as one code point, 128512, not as two references to its halves.
    QTest::newRow("surrogate pair") << QStringLiteral("\U0001F600") << QStringLiteral("%26%23128512%3B");
    QTest::newRow("controls") << QStringLiteral("\r\n\t") << QStringLiteral("%0D%0A%09");
    // An empty value encodes to empty text.
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("address") << QStringLiteral("http://h/item?id=1&b=2")
                             << QStringLiteral("http%3A%2F%2Fh%2Fitem%3Fid%3D1%26b%3D2");
}

void FormPostTest::encoding()
{
    QFETCH(QString, value);
    QFETCH(QString, encoded);
    QCOMPARE(formEncode(value), encoded);
}

void FormPostTest::buildPostData_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QByteArray>("body"); // empty when refused
    QTest::addColumn<bool>("ok");
    // An empty form is accepted and gives an empty body.
    QTest::newRow("empty") << QString() << QByteArray() << true;
    QTest::newRow("one character") << QStringLiteral("a") << QByteArray("a") << true;
    // BuildPostData does not escape again: the %2B already in the form string passes through as
    // typed.
    QTest::newRow("form string") << QStringLiteral("UserLogin=jo&UserPassword=p%2Bw")
                                 << QByteArray("UserLogin=jo&UserPassword=p%2Bw") << true;
    // Each space turns into a plus, so two spaces give two pluses; nothing else in the string is
    // escaped.
    QTest::newRow("a space becomes a plus") << QStringLiteral("AuctionURL=a b  c") << QByteArray("AuctionURL=a+b++c")
                                            << true;
    // Each character becomes its one Windows-1252 byte: é E9, € 80, ™ 99.
    QTest::newRow("Windows-1252 bytes") << QStringLiteral("x=\u00E9\u20AC\u2122") << QByteArray("x=\xE9\x80\x99")
                                        << true;
    // kMaxFormLength characters are the most accepted; one more is refused, with no body at all.
    QTest::newRow("32767 characters") << QString(kMaxFormLength, QLatin1Char('x')) << QByteArray(32767, 'x') << true;
    QTest::newRow("32768 characters") << QString(kMaxFormLength + 1, QLatin1Char('x')) << QByteArray() << false;
    QTest::newRow("far beyond") << QString(100000, QLatin1Char('x')) << QByteArray() << false;
}

void FormPostTest::buildPostData()
{
    QFETCH(QString, form);
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    const auto built = BuildPostData(form);
    // On refusal only the failure's message is checked, for the words "too long".
    QCOMPARE(built.ok(), ok);
    if (ok)
        QCOMPARE(built.value(), body);
    else
        QVERIFY(built.failure().message().contains(QStringLiteral("too long")));
}

void FormPostTest::header()
{
    QCOMPARE(formPostHeader(), QStringLiteral("Content-Type: application/x-www-form-urlencoded\r\n"));
}

void FormPostTest::signIn()
{
    // The space in the user name becomes a plus, and each of & + % = in the password is escaped,
    // so none of them can split a field or start a new one.
    const auto post = signInPost(QStringLiteral("http://127.0.0.1:1"),
                                 Credentials{QStringLiteral("Jo Doe"), QStringLiteral("a b&c+d%e=f")});
    QVERIFY(post.ok());
    QCOMPARE(post.value().target, QStringLiteral("http://127.0.0.1:1/cl/logincheck.cfm"));
    QCOMPARE_SECRET(post.value().body, QByteArray("UserLogin=Jo+Doe&UserPassword=a+b%26c%2Bd%25e%3Df"));
    QCOMPARE(post.value().headers, formPostHeader());

    // Empty credentials still give both fields, each with an empty value.
    const auto empty = signInPost(QStringLiteral("http://h"), Credentials{});
    QVERIFY(empty.ok());
    QCOMPARE(empty.value().body, QByteArray("UserLogin=&UserPassword="));
}

void FormPostTest::auction()
{
    // The auction address is escaped as one value, so its own ? & = stay inside the single
    // AuctionURL field.
    const auto post = auctionPost(QStringLiteral("http://h"), QStringLiteral("http://a/item?id=1&b=2"));
    QVERIFY(post.ok());
    QCOMPARE(post.value().target, QStringLiteral("http://h/cl/SUpdate.cfm"));
    QCOMPARE(post.value().body, QByteArray("AuctionURL=http%3A%2F%2Fa%2Fitem%3Fid%3D1%26b%3D2"));

    const auto empty = auctionPost(QStringLiteral("http://h"), QString());
    QVERIFY(empty.ok());
    QCOMPARE(empty.value().body, QByteArray("AuctionURL="));
}

void FormPostTest::overlongAuctionIsRefusedWhole()
{
    // "AuctionURL=" is 11 characters; each "&" triples in the encoding.
    const QString fits = QString((kMaxFormLength - 11) / 3, QLatin1Char('&'));
    // With kMaxFormLength at 32767 this is 10918 ampersands: 32754 encoded characters, 32765 with
    // the name. One more makes 32768, and the post is refused rather than cut short.
    QVERIFY(auctionPost(QStringLiteral("http://h"), fits).ok());
    const auto refused = auctionPost(QStringLiteral("http://h"), fits + QLatin1Char('&'));
    QVERIFY(!refused.ok());
}

QTEST_GUILESS_MAIN(FormPostTest)
#include "tst_formpost.moc"
