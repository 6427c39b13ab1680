#include "app/coredumps.h"

#include <QtGlobal>

#include <sys/prctl.h>

void keepSecretsOutOfCoreDumps()
{
    if (qEnvironmentVariableIntValue("TARNWICK_ALLOW_CORE_DUMPS") == 1)
        return;
    // Cannot fail for this value. The engine's helper processes are programs
    // of their own: its sandbox makes them not dumpable.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}
