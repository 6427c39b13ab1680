#pragma once

#include <QString>

// The program's fixed values. The defaults come from the build; the
// environment may override each one, so that tests and benchmarks can point
// the program at a server on 127.0.0.1.
struct FixedValues
{
    QString serviceRoot;     // scheme and host of the service, no trailing path
    QString auctionSiteHome; // the auction site's home address
    int credentialKey = 0;   // key number of the credential cipher
    int foldInitialByte = 0; // initial byte of the cipher's key fold

    static FixedValues defaults();

    // The defaults with the environment's overrides. An override that is not
    // usable is a warning of tarnwick.settings, one line each, and the default
    // is kept.
    static FixedValues fromEnvironment();

    // The service pane's start address written at every start.
    QString defaultServiceAddress() const;
};

inline constexpr char kServiceRootVariable[] = "TARNWICK_SERVICE_ROOT";
inline constexpr char kAuctionHomeVariable[] = "TARNWICK_AUCTION_HOME";
inline constexpr char kCredentialKeyVariable[] = "TARNWICK_CREDENTIAL_KEY";
