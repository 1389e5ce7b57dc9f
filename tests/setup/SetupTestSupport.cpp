/*
 * Helpers shared by the setup tests: temporary folders removed on destruction, file read and write
 * wrappers, and child processes either run to completion with captured output or started in the
 * background. They also provide scoped environment variables, 7z archive building, and assembly of
 * a runnable setup by appending a stored script to the engine program. runScript ties these
 * together. It compiles a script body, builds the setup inside the test's folder, points
 * OSTREL_SANDBOX at a sandbox there, and returns the process result with the lines the script
 * wrote to out.txt.
 */
#include "SetupTestSupport.h"

#include "platform/TFileSystem.h"
#include "text/TText.h"
#include "../../tools/zelvosetup-compile/TScriptSourceCompiler.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace ostrel::test {

TempFolder::TempFolder()
{
    const char* base = std::getenv("TMPDIR");
    // TMPDIR is used only when set and non-empty; mkdtemp replaces the XXXXXX in place.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zelvo-setup-test-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    // The stored path ends in "/".
    path_ = pattern + "/";
}

// The whole tree goes, including anything a test or its child processes left inside.
TempFolder::~TempFolder() { removeFolderTree(path_); }

std::string readFile(const std::string& path)
{
    std::string bytes;
    readWholeFile(path, bytes);
    return bytes;
}

void writeFile(const std::string& path, const std::string& bytes)
{
    // Parent folders are made first; a failed write throws instead of returning.
    makeFolders(folderOf(path));
    if (!writeFileAtomically(path, bytes, 0644)) throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> readLines(const std::string& path) { return splitLines(readFile(path)); }

std::string compileSource(const std::string& source) { return TScriptSourceCompiler::compileToStored(source); }

std::string setupBin() { return ZELVO_SETUP_BIN; }

namespace {

// In a forked child: the program replaces it, or it ends with 127.
[[noreturn]] void execWith(const std::string& program, const std::vector<std::string>& arguments,
                           const std::vector<std::pair<std::string, std::string>>& environment)
{
    // Runs only in the child, so the test process's own environment is untouched; overwrite 1
    // replaces inherited values.
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // _exit avoids running the parent's atexit handlers and flushing its copied stdio buffers in
    // the child.
    _exit(127);
}

} // namespace

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::pair<std::string, std::string>>& environment, int timeoutSeconds)
{
    int outPipe[2], errPipe[2];
    // The child's dup2 copies on 1 and 2 do not carry O_CLOEXEC, so only standard output and
    // standard error stay open across exec.
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid == 0) {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        execWith(program, arguments, environment);
    }
    // Without closing the parent's write ends, read would never return 0 and the loop would only
    // end at the timeout.
    close(outPipe[1]);
    close(errPipe[1]);
    ProcessResult result;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (open > 0) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        // Whole seconds are compared with ">", so a timeout of 10 fires once the second counts
        // differ by 11.
        if (now.tv_sec - start.tv_sec > timeoutSeconds) {
            kill(pid, SIGKILL);
            ADD_FAILURE() << program << " did not finish within " << timeoutSeconds << " s";
            break;
        }
        // The 200 ms poll rechecks the deadline even when the child is silent.
        if (poll(fds, 2, 200) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            // POLLHUP counts, so a pipe closed with no data left reads 0 and is closed; the count
            // of open pipes then drops.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[4096];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? result.out : result.err).append(buffer, size_t(n));
            }
        }
    }
    // After a timeout break, some read ends may still be open.
    for (auto& f : fds)
        if (f.fd >= 0) close(f.fd);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal, including the timeout kill, gives -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The child's output is discarded and the caller must reap the returned pid with waitpid.
int startProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::vector<std::pair<std::string, std::string>>& environment)
{
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        execWith(program, arguments, environment);
    }
    // Checked only after the child branch, since the child never returns from execWith.
    if (pid < 0) throw std::runtime_error("fork failed");
    return pid;
}

// Whether the variable existed is recorded separately, so the destructor can unset it rather than
// set it to empty.
ScopedEnvironment::ScopedEnvironment(const char* name, const std::string& value) : name_(name)
{
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (old) old_ = old;
    setenv(name, value.c_str(), 1);
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (had_) setenv(name_.c_str(), old_.c_str(), 1);
    else unsetenv(name_.c_str());
}

void make7z(const std::string& archive, const std::vector<std::pair<std::string, std::string>>& files,
            const std::vector<std::string>& extraArguments)
{
    TempFolder staging;
    // -bd, -bso0 and -bsp0 keep 7z quiet, and the archive path comes before any extra arguments
    // and file names.
    std::vector<std::string> args{"a", "-bd", "-bso0", "-bsp0", archive};
    for (const auto& a : extraArguments) args.push_back(a);
    for (const auto& [name, contents] : files) {
        writeFile(staging / name, contents);
        args.push_back(name);
    }
    // 7z takes the names relative to its working folder.
    std::string script = "cd '" + staging.path() + "' && exec /usr/bin/7z";
    // "$@" passes each argument to 7z as one word whatever it contains; "7z" fills $0.
    std::vector<std::string> shellArgs{"-c", script + " \"$@\"", "7z"};
    shellArgs.insert(shellArgs.end(), args.begin(), args.end());
    ProcessResult r = runProcess("/bin/sh", shellArgs);
    if (r.exitCode != 0) throw std::runtime_error("7z failed: " + r.err + r.out);
}

SetupFolder makeSetup(const std::string& folder, const SetupParts& parts)
{
    SetupFolder s{withTrailingSlash(folder), withTrailingSlash(folder) + "setup"};
    makeFolders(s.folder);
    // The setup program is the engine's bytes followed directly by the stored script.
    std::string engine = readFile(setupBin() + "/ZelvoMapSetup");
    if (engine.empty()) throw std::runtime_error("engine program missing");
    writeFile(s.program, engine + parts.stored);
    chmod(s.program.c_str(), 0755);
    if (parts.withLibrary) writeFile(s.folder + "oqa.lib", readFile(setupBin() + "/oqa.lib"));
    if (parts.withArchive) {
        // Given archive bytes take precedence over building one from resources.
        if (!parts.archiveBytes.empty()) writeFile(s.folder + "setup.res", parts.archiveBytes);
        else make7z(s.folder + "setup.res", parts.resources);
    }
    if (parts.withDatabase) writeFile(s.folder + "setup.msi", "setup database");
    return s;
}

ScriptRun runScript(const TempFolder& folder, const std::string& body, std::vector<std::string> arguments, SetupParts parts,
                    std::vector<std::pair<std::string, std::string>> environment,
                    const std::function<void(const SetupFolder&)>& prepare)
{
    const std::string out = folder / "out.txt";
    ::unlink(out.c_str());
    makeFolders(folder / "sandbox");
    // Every script gets the title ZelvoMap ahead of its body.
    parts.stored = compileSource("@title ZelvoMap\n" + body);
    SetupFolder s = makeSetup(folder / "app", parts);
    // The hook runs after the setup folder is built and before the program starts.
    if (prepare) prepare(s);
    arguments.push_back("OUT=" + out);
    environment.emplace_back("OSTREL_SANDBOX", folder / "sandbox");
    // Without a display every message goes to standard error; a test that
    // wants the display names it.
    bool display = false;
    for (const auto& entry : environment) display = display || entry.first == "DISPLAY";
    // An empty DISPLAY is set explicitly so an inherited display is not used.
    if (!display) environment.emplace_back("DISPLAY", "");
    ScriptRun r;
    r.process = runProcess(s.program, arguments, environment);
    r.out = readLines(out);
    return r;
}

} // namespace ostrel::test
