#pragma once

#include <thread>

// Work that the start would otherwise do on its main thread, done beforehand
// on a thread of its own while the main thread waits for the engine's helper
// processes to start: Qt's font database, with fontconfig's configuration
// and the default families that the engine's settings ask for (some twenty
// milliseconds that the engine spends on the main thread right after that
// wait), and the fallback fonts of the widgets' font. The database is
// thread-safe and keeps what it found for every thread. Then the connection
// to the session bus, which Qt shares between threads too.
//
// fontconfig reads the process environment (getenv) all through, and the
// engine writes into it (setenv) while its context is made, which is when
// this thread runs: a setenv that adds a name moves the environment's array
// and frees the old one under a getenv reading it. So the warm-up needs
// settleEngineEnvironment() to have run before the first thread started.
//
// Make it once the application object exists and no other copy of the
// program runs; it waits for its thread when it goes, before the application
// object does.
class StartupWarmUp
{
public:
    StartupWarmUp();
    ~StartupWarmUp();

    StartupWarmUp(const StartupWarmUp &) = delete;
    StartupWarmUp &operator=(const StartupWarmUp &) = delete;

private:
    std::thread m_thread;
};

// Writes now what Qt WebEngine writes into the environment when its context
// is made (force_s3tc_enable=true, on Linux, whatever the user had). The
// engine's own setenv then finds the name in place, and the C library, which
// keeps every string it made for the environment, stores the same string
// into the same slot: the environment does not change while other threads
// run. Call it while the process has one thread, before the application
// object exists.
void settleEngineEnvironment();
