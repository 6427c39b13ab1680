// tarnwick-write-credentials USER PATH < PASSWORD
//
// Writes a credentials record exactly as the program's password dialog
// would, so that benchmarks and soak runs start signed in. The key and the
// fold come from the build and the environment, as in the program. The
// password comes on standard input (one line, UTF-8), never on the command
// line, where every user of the machine could read it.

#include "settings/credentials.h"
#include "settings/fixedvalues.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: tarnwick-write-credentials USER PATH < PASSWORD\n");
        return 2;
    }
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly)) {
        std::fprintf(stderr, "tarnwick-write-credentials: cannot read the password from standard input\n");
        return 2;
    }
    QString password = QString::fromUtf8(input.readAll());
    if (password.endsWith(QLatin1Char('\n')))
        password.chop(password.endsWith(QStringLiteral("\r\n")) ? 2 : 1);

    // An unusable override is a warning of the settings: one line, as the tool's own.
    qSetMessagePattern(QStringLiteral("tarnwick-write-credentials: %{message}"));
    const FixedValues values = FixedValues::fromEnvironment();
    const Credentials credentials{args.at(1), password};
    // The program would refuse these in its dialog; they would not read back.
    if (const QString problem = credentialsProblem(credentials); !problem.isNull()) {
        std::fprintf(stderr, "tarnwick-write-credentials: %s\n", qPrintable(problem));
        return 1;
    }
    const Status written =
        writeCredentials(args.at(2), credentials, CredentialCipher(values.foldInitialByte), values.credentialKey);
    if (!written) {
        std::fprintf(stderr, "tarnwick-write-credentials: %s\n", qPrintable(written.failure().message()));
        return 1;
    }
    return 0;
}
