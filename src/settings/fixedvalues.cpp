/*
 * Builds the program's fixed values from the build's defaults, which are range-checked at compile
 * time, and then applies environment overrides for the two site addresses and the credential key.
 * Each override is validated before it replaces the default; the fold's initial byte is never
 * overridden here. A rejected override logs one warning under lcSettings and keeps the default.
 * defaultServiceAddress derives the service pane's start address from whichever root won.
 */
#include "settings/fixedvalues.h"
#include "settings/logging.h"

#include "fixedvalues_defaults.h"

#include <QUrl>
#include <QtGlobal>

// The build fails when a configured default is out of range; the key's bounds are the same as
// isCredentialKey's run-time check.
static_assert(TARNWICK_DEFAULT_CREDENTIAL_KEY >= 10000 && TARNWICK_DEFAULT_CREDENTIAL_KEY <= 32767,
              "TARNWICK_CREDENTIAL_KEY must be a five-digit number up to 32767");
static_assert(TARNWICK_DEFAULT_FOLD_INITIAL_BYTE >= 0 && TARNWICK_DEFAULT_FOLD_INITIAL_BYTE <= 255,
              "TARNWICK_FOLD_INITIAL_BYTE must be a byte");

namespace {

// An address with a scheme and a host, such as "https://www.example.com".
bool isSiteAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty();
}

// A five-digit key that a 16-bit signed integer holds.
bool isCredentialKey(int key)
{
    return key >= 10000 && key <= 32767;
}

} // namespace

FixedValues FixedValues::defaults()
{
    return FixedValues{QStringLiteral(TARNWICK_DEFAULT_SERVICE_ROOT),
                       QStringLiteral(TARNWICK_DEFAULT_AUCTION_HOME),
                       TARNWICK_DEFAULT_CREDENTIAL_KEY, TARNWICK_DEFAULT_FOLD_INITIAL_BYTE};
}

FixedValues FixedValues::fromEnvironment()
{
    FixedValues values = defaults();

    // A variable that is set but empty still counts: the empty text is no address, so it is warned
    // about and the default stays.
    auto overrideAddress = [&](const char *name, QString *value) {
        if (!qEnvironmentVariableIsSet(name))
            return;
        const QString text = qEnvironmentVariable(name);
        if (isSiteAddress(text))
            *value = text;
        else
            qCWarning(lcSettings).noquote()
                << QStringLiteral("%1=\"%2\" is not an address with a scheme and a host; using %3")
                       .arg(QLatin1String(name), text, *value);
    };
    overrideAddress(kServiceRootVariable, &values.serviceRoot);
    overrideAddress(kAuctionHomeVariable, &values.auctionSiteHome);

    if (qEnvironmentVariableIsSet(kCredentialKeyVariable)) {
        const QString text = qEnvironmentVariable(kCredentialKeyVariable);
        bool ok = false;
        // toInt alone would accept "012345" or "+12345" as 12345; comparing the text with
        // QString::number(key) keeps only canonical digits.
        const int key = text.toInt(&ok);
        // Only plain digits: the key's decimal text is part of the cipher.
        if (ok && isCredentialKey(key) && text == QString::number(key))
            values.credentialKey = key;
        else
            // The key is a secret of sorts: neither value is echoed.
            qCWarning(lcSettings).noquote()
                << QStringLiteral("%1 is not a number from 10000 to 32767; using the built-in key")
                       .arg(QLatin1String(kCredentialKeyVariable));
    }
    return values;
}

QString FixedValues::defaultServiceAddress() const
{
    return serviceRoot + QStringLiteral("?source=program");
}
