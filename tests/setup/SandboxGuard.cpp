// Every setup test runs its setups in a sandbox. This guard checks, around
// each test binary run, that the user's XDG folders and the machine folders
// the setup would use outside a sandbox are exactly as they were.
#include "SetupTestSupport.h"
#include "platform/TFileSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sys/stat.h>

using namespace ostrel;
using namespace ostrel::test;

namespace {

using Snapshot = std::map<std::string, std::string>; // path -> size and modification time

void record(const std::string& path, int depth, Snapshot& snapshot)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return;
    snapshot[path] =
        std::to_string(st.st_size) + "@" + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    if (!S_ISDIR(st.st_mode) || depth == 0) return;
    for (const std::string& name : listFolder(path)) record(joinPath(path, name), depth - 1, snapshot);
}

Snapshot take()
{
    const char* h = std::getenv("HOME");
    const std::string home = withTrailingSlash(h && *h ? h : "/root");
    Snapshot s;
    for (const char* folder :
         {"Desktop", "Documents", "Music", "Pictures", "Videos", "Templates", "Public", "Downloads", ".local/share/applications",
          ".local/share/fonts", ".local/share/ostrel", ".local/opt", ".config/autostart", ".cache/ostrel"})
        record(home + folder, 3, s);
    for (const char* folder :
         {"/var/lib/ostrel", "/usr/share/applications", "/etc/xdg/autostart", "/opt", "/usr/local/lib", "/usr/local/share/fonts"})
        record(folder, 2, s);
    return s;
}

class NothingOutsideTheSandbox : public ::testing::Environment {
public:
    void SetUp() override { before_ = take(); }
    void TearDown() override
    {
        Snapshot after = take();
        for (const auto& [path, state] : after) {
            auto it = before_.find(path);
            EXPECT_TRUE(it != before_.end() && it->second == state) << path << " changed outside the sandbox";
        }
        for (const auto& [path, state] : before_) EXPECT_TRUE(after.count(path)) << path << " removed outside the sandbox";
    }

private:
    Snapshot before_;
};

const auto* const guard = ::testing::AddGlobalTestEnvironment(new NothingOutsideTheSandbox);

} // namespace
