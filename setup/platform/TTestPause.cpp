/*
 * Test hooks that act only when a sandbox is active: pauseForTest stops the process the first time
 * a named step is reached, and delayForTest slows every step by a fixed time.
 */
#include "TTestPause.h"

#include "TSandbox.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace ostrel {

void pauseForTest(const char* step)
{
    const char* wanted = std::getenv("OSTREL_PAUSE_AT");
    if (!wanted || std::strcmp(wanted, step) != 0 || !TSandbox::active()) return;
    static std::mutex lock;
    static std::set<std::string> reached;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Each step pauses only once per process, even when several threads reach it.
        if (!reached.insert(step).second) return;
    }
    std::raise(SIGSTOP);
}

void delayForTest()
{
    static const long delayMs = [] {
        const char* text = std::getenv("OSTREL_STEP_DELAY_MS");
        return text && TSandbox::active() ? std::max(0L, std::atol(text)) : 0L;
    }();
    if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
}

} // namespace ostrel
