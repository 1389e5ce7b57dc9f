#include "TTerminationSignals.h"

#include "TFileSystem.h"

#include <csignal>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace ostrel {

namespace {

std::mutex folderLock;
std::string cleanupFolder;

[[noreturn]] void takeSignals(sigset_t set)
{
    int sig = SIGTERM;
    while (sigwait(&set, &sig) != 0) {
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

} // namespace ostrel
