/*
 * Starts other programs with fork and execv and lists running programs from /proc. A close-on-exec
 * pipe carries a failed chdir or exec back to the parent, which then reports `notStarted` rather
 * than an exit code. Programs not waited for go into a mutex-guarded list, which each later `run`
 * call reaps without blocking.
 */
#include "TProcesses.h"

#include "TFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <sys/wait.h>
#include <unistd.h>

namespace ostrel {

namespace {

// Programs started without waiting: reaped later so they leave no zombies.
std::mutex backgroundLock;
std::vector<pid_t> background;

void reapBackground()
{
    std::lock_guard<std::mutex> guard(backgroundLock);
    for (size_t i = 0; i < background.size();) {
        int status;
        // waitpid gives the pid once the program ended and -1 once it is no longer a child; either
        // drops the entry. Only 0 (still running) keeps it.
        if (waitpid(background[i], &status, WNOHANG) != 0) background.erase(background.begin() + long(i));
        else ++i;
    }
}

// Closes every descriptor from `first` on except `keep`; async-signal-safe.
void closeDescriptorsFrom(int first, int keep)
{
    // Closes the range on each side of `keep`: with first 3 and keep 7, it closes 3 to 6, then 8
    // upward. When `keep` is below `first`, only the second call runs, from `first`.
    if (keep > first) close_range(unsigned(first), unsigned(keep - 1), 0);
    close_range(unsigned(std::max(first, keep + 1)), ~0u, 0);
}

int exitCodeOf(int status)
{
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A program killed by signal 9 gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return TProcesses::notStarted;
}

} // namespace

int TProcesses::run(const Launch& launch)
{
    reapBackground();
    if (launch.program.empty() || access(launch.program.c_str(), X_OK) != 0 || !fileExists(launch.program)) return notStarted;
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return notStarted;
    // argv is built before fork because the child may make only async-signal-safe calls, and
    // allocation is not one of them.
    std::vector<char*> argv{const_cast<char*>(launch.program.c_str())};
    for (const auto& a : launch.arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid < 0) {
        close(report[0]);
        close(report[1]);
        return notStarted;
    }
    if (pid == 0) {
        // Only async-signal-safe calls from here on.
        if (!launch.workingFolder.empty() && chdir(launch.workingFolder.c_str()) != 0) {
            int e = errno;
            (void)!write(report[1], &e, sizeof e);
            _exit(127);
        }
        if (launch.hidden) {
            int null = open("/dev/null", O_RDWR | O_CLOEXEC);
            if (null >= 0) {
                dup2(null, 0);
                dup2(null, 1);
                dup2(null, 2);
            }
        }
        // A started program gets its standard streams and nothing else, even
        // from libraries that open descriptors without close-on-exec; the
        // error pipe closes itself on a successful exec.
        closeDescriptorsFrom(3, report[1]);
        sigset_t none;
        sigemptyset(&none);
        // The started program should not inherit this process's blocked signals.
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execv(launch.program.c_str(), argv.data());
        int e = errno;
        (void)!write(report[1], &e, sizeof e);
        _exit(127);
    }
    // The parent must close its write end, or read would never see end-of-file after a successful
    // exec.
    close(report[1]);
    int childError = 0;
    ssize_t n;
    // Reads 0 bytes when exec succeeded and the pipe closed itself, or the child's errno when
    // chdir or exec failed.
    do n = read(report[0], &childError, sizeof childError);
    while (n < 0 && errno == EINTR);
    close(report[0]);

    int status = 0;
    if (n > 0) {
        // Reaps the failed child so that it leaves no zombie.
        waitpid(pid, &status, 0);
        return notStarted;
    }
    if (launch.wait) {
        pid_t r;
        do r = waitpid(pid, &status, 0);
        while (r < 0 && errno == EINTR);
        return r == pid ? exitCodeOf(status) : notStarted;
    }
    // A program that already ended reports its exit code rather than `stillRunning`.
    if (waitpid(pid, &status, WNOHANG) == pid) return exitCodeOf(status);
    std::lock_guard<std::mutex> guard(backgroundLock);
    background.push_back(pid);
    return stillRunning;
}

std::vector<std::string> TProcesses::runningProgramNames()
{
    std::vector<std::string> names;
    for (const std::string& entry : listFolder("/proc")) {
        if (entry.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string base = "/proc/" + entry + "/";
        char target[PATH_MAX];
        // One byte is left spare; readlink adds no terminator, so `n` gives the length.
        ssize_t n = readlink((base + "exe").c_str(), target, sizeof target - 1);
        std::string path;
        if (n > 0) {
            path.assign(target, size_t(n));
            const std::string deleted = " (deleted)";
            // The kernel appends " (deleted)" to an executable whose file was replaced or removed.
            if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
                path.resize(path.size() - deleted.size());
        } else {
            std::string commandLine;
            if (!readWholeFile(base + "cmdline", commandLine) || commandLine.empty()) continue; // kernel threads
            // The command line is NUL-separated; the first field is the program.
            path = commandLine.substr(0, commandLine.find('\0'));
        }
        std::string name = fileNameOf(path);
        if (!name.empty()) names.push_back(name);
    }
    return names;
}

} // namespace ostrel
