#include "TTerminationSignals.h"

#include "TFileSystem.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace ostrel {

namespace {

std::mutex folderLock;
std::string cleanupFolder;

std::atomic<bool> signalled{false};
std::mutex holdLock;
std::condition_variable holdsChanged;
int holds = 0;

// An undo that hangs (a stopped file system) must not keep the process
// alive for ever: the journal lets the next setup finish it.
constexpr auto kLongestUndo = std::chrono::seconds(60);

[[noreturn]] void takeSignals(sigset_t set)
{
    int sig = SIGTERM;
    while (sigwait(&set, &sig) != 0) { }
    {
        std::unique_lock<std::mutex> guard(holdLock);
        signalled = true;
        holdsChanged.wait_for(guard, kLongestUndo, [] { return holds == 0; });
    }
    {
        std::lock_guard<std::mutex> guard(folderLock);
        if (!cleanupFolder.empty()) removeFolderTree(cleanupFolder);
        // Held to the end: nobody names a new folder to keep.
        std::signal(sig, SIG_DFL);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, sig);
        pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
        raise(sig); // the default action ends the whole process
    }
    _exit(128 + sig);
}

} // namespace

void TTerminationSignals::install()
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction old;
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaddset(&set, sig);
    }
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread(takeSignals, set).detach();
}

void TTerminationSignals::setCleanupFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> guard(folderLock);
    cleanupFolder = folder;
}

bool TTerminationSignals::requested() { return signalled; }

TTerminationSignals::Hold::Hold()
{
    std::lock_guard<std::mutex> guard(holdLock);
    ++holds;
}

TTerminationSignals::Hold::~Hold()
{
    std::unique_lock<std::mutex> guard(holdLock);
    --holds;
    holdsChanged.notify_all();
    // The process is about to end of the signal: nothing more may start.
    if (signalled) holdsChanged.wait(guard, [] { return false; });
}

} // namespace ostrel
