#include "TTestPause.h"

#include "TSandbox.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

namespace ostrel {

void pauseForTest(const char* step)
{
    const char* wanted = std::getenv("OSTREL_PAUSE_AT");
    if (!wanted || std::strcmp(wanted, step) != 0 || !TSandbox::active()) return;
    static std::mutex lock;
    static std::set<std::string> reached;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!reached.insert(step).second) return;
    }
    std::raise(SIGSTOP);
}

} // namespace ostrel
