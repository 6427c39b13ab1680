#pragma once

#include <thread>

// Work that the start would otherwise do on its main thread, done beforehand
// on a thread of its own while the main thread waits for the engine's helper
// processes to start: Qt's font database, with fontconfig's configuration
// and the default families that the engine's settings ask for (some twenty
// milliseconds that the engine spends on the main thread right after that
// wait), and the fallback fonts of the widgets' font. The database is
// thread-safe and keeps what it found for every thread.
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
