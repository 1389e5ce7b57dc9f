#pragma once

#include <string>

namespace ostrel {

// The one installation at a time: a lock file of the machine (all-users runs)
// or of the user. A second run finds it held and reports 1618; the file is
// removed when the holder lets go, so an idle system keeps no trace of it.
class TInstallerLock {
public:
    explicit TInstallerLock(bool allUsers);
    ~TInstallerLock();
    TInstallerLock(const TInstallerLock&) = delete;
    TInstallerLock& operator=(const TInstallerLock&) = delete;

    bool held() const { return fd_ >= 0; }
    static std::string lockFile(bool allUsers);

private:
    std::string path_;
    int fd_ = -1;
};

} // namespace ostrel
