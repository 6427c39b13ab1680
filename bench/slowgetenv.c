// For `bench/stress.py --slow-getenv`: widens the window in which a getenv
// can race a setenv, so that such a race shows in a few starts instead of one
// in a thousand. On every thread but the main one, getenv takes the
// environment's array, waits 2 ms, and only then scans it, as the C library's
// own does without the wait. Preloaded (LD_PRELOAD) into the program only.
#define _GNU_SOURCE
#include <string.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

char *getenv(const char *name)
{
    char **entry = environ;
    if (gettid() != getpid()) {
        const struct timespec pause = {0, 2000000};
        nanosleep(&pause, NULL);
    }
    if (!entry || !name)
        return NULL;
    const size_t length = strlen(name);
    for (; *entry; ++entry) {
        if (!strncmp(*entry, name, length) && (*entry)[length] == '=')
            return *entry + length + 1;
    }
    return NULL;
}
