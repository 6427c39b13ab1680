// tarnwick-write-credentials USER PASSWORD PATH
//
// Writes a credentials record exactly as the program's password dialog
// would, so that benchmarks and soak runs start signed in. The key and the
// fold come from the build and the environment, as in the program.

#include "settings/credentials.h"
#include "settings/fixedvalues.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: tarnwick-write-credentials USER PASSWORD PATH\n");
        return 2;
    }

    const FixedValues values = FixedValues::fromEnvironment(
        [](const QString &line) { std::fprintf(stderr, "tarnwick-write-credentials: %s\n", qPrintable(line)); });
    const Credentials credentials{args.at(1), args.at(2)};
    // The program would refuse these in its dialog; they would not read back.
    if (const QString problem = credentialsProblem(credentials); !problem.isNull()) {
        std::fprintf(stderr, "tarnwick-write-credentials: %s\n", qPrintable(problem));
        return 1;
    }
    const Status written =
        writeCredentials(args.at(3), credentials, CredentialCipher(values.foldInitialByte), values.credentialKey);
    if (!written) {
        std::fprintf(stderr, "tarnwick-write-credentials: %s\n", qPrintable(written.failure().message()));
        return 1;
    }
    return 0;
}
