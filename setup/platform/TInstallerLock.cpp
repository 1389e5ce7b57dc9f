#include "TInstallerLock.h"

#include "TFileSystem.h"
#include "TShellFolders.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel {

std::string TInstallerLock::lockFile(bool allUsers)
{
    auto base = allUsers ? TShellFolders::Folder::CommonAppData : TShellFolders::Folder::LocalAppData;
    return TShellFolders::path(base) + "ostrel/installer.lock";
}

TInstallerLock::TInstallerLock(bool allUsers) : path_(lockFile(allUsers))
{
    // A holder unlinks the file before closing it; a lock taken on such an
    // unlinked file is no lock, so take it again on the file now there.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // The folder also holds the all-users setup copies: every user must
        // get through it, whatever the umask of the setup that made it.
        if (makeFolders(folderOf(path_), 0755)) ::chmod(folderOf(path_).c_str(), 0755);
        int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return;
        }
        struct stat a, b;
        if (::fstat(fd, &a) == 0 && ::stat(path_.c_str(), &b) == 0 && a.st_ino == b.st_ino && a.st_dev == b.st_dev) {
            fd_ = fd;
            return;
        }
        ::close(fd);
    }
}

TInstallerLock::~TInstallerLock()
{
    if (fd_ < 0) return;
    ::unlink(path_.c_str());
    ::close(fd_);
    ::rmdir(folderOf(path_).c_str()); // only when nothing else lives there
}

} // namespace ostrel
