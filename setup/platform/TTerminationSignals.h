#pragma once

#include <string>

namespace ostrel {

// SIGTERM, SIGINT and SIGHUP end the setup the way a failed run ends: an
// installation in progress is undone first, the support folder is removed,
// then the process dies of the signal. Programs the setup started without
// waiting keep running (they get their own signal mask and are not
// signalled).
class TTerminationSignals {
public:
    // Blocks the three signals in the calling thread and starts the thread
    // that takes them. Call before any other thread exists, so that every
    // thread inherits the block. A signal the parent had ignored (nohup)
    // stays ignored.
    static void install();

    // The folder to remove when a signal arrives; empty for none. Waits for
    // a removal in progress.
    static void setCleanupFolder(const std::string& folder);

    // A signal has arrived: whatever changes the system stops and undoes
    // what it did.
    static bool requested();

    // While one exists, a signal waits for it to end (the work it guards sees
    // requested() and undoes itself) before the process ends.
    class Hold {
    public:
        Hold();
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
    };
};

} // namespace ostrel
