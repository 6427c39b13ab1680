#pragma once

#include "core/result.h"
#include "settings/credentials.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The application/x-www-form-urlencoded form of one field value, over
// Windows-1252: letters, digits and "*-._" stay, a space becomes "+", every
// other byte "%XX". A character the code page cannot hold is sent as a
// numeric character reference "&#N;", as browsers do in a legacy-encoded form.
QString formEncode(const QString &value);

// The longest form string a post may carry.
inline constexpr qsizetype kMaxFormLength = 32767;

// The body bytes of a form string, one byte per character. A longer string
// than kMaxFormLength is refused whole; nothing is ever half-built.
Result<QByteArray> BuildPostData(const QString &formString);

// The one header sent with every form post, ending in CR LF.
QString formPostHeader();

struct FormPost
{
    QString target;
    QByteArray body;
    QString headers;
};

inline constexpr char kSignInPath[] = "/cl/logincheck.cfm";
inline constexpr char kSubmissionPath[] = "/cl/SUpdate.cfm";

// "UserLogin=…&UserPassword=…" to the service's sign-in page.
Result<FormPost> signInPost(const QString &serviceRoot, const Credentials &credentials);

// Why these credentials could never be sent: their sign-in form would be
// longer than a post may carry. The field at fault is the one whose encoded
// form is the longer.
std::optional<CredentialsProblem> signInProblem(const Credentials &credentials);

// "AuctionURL=…" to the service's submission page.
Result<FormPost> auctionPost(const QString &serviceRoot, const QString &auctionAddress);
