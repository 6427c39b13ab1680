#include "app/coredumps.h"

#include <QtGlobal>

#include <sys/prctl.h>

void keepSecretsOutOfCoreDumps()
{
    if (qEnvironmentVariableIntValue("TARNWICK_ALLOW_CORE_DUMPS") == 1)
        return;
    // Cannot fail for this value. It covers this process only: the engine's
    // helper processes are programs of their own, dumpable again from their
    // start (readable by the user's other programs, the sandbox on or off),
    // and the service pane's renderer keeps the sign-in form it sent.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}
