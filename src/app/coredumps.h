#pragma once

// The main process holds the service password (the stored credentials, the
// sign-in form the engine posts), and so would a core dump of it, which the
// system may keep on disk or hand to a crash reporter. Makes the process not
// dumpable, which also keeps other programs of the user from reading its
// memory or attaching a debugger to it, unless the user asks for cores with
// TARNWICK_ALLOW_CORE_DUMPS=1.
void keepSecretsOutOfCoreDumps();
