// Start-up of the editor's setup to its first wizard page, against the same
// setup started silently, in the same run. The first page is shown modeless
// and the script ends right after it, so both runs do the same engine work;
// the difference is the window system, the page builds and the first paint.
// Needs a display (run under xvfb-run).
#include "platform/TFileSystem.h"
#include "../../tools/zelvosetup-compile/TScriptSourceCompiler.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace ostrel;
using Clock = std::chrono::steady_clock;

namespace {

// Runs the program; `cpuMs` gets its user + system time (the X server's share is not in it).
int runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& sandbox,
               double* cpuMs = nullptr)
{
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        setenv("OSTREL_SANDBOX", sandbox.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (cpuMs)
        *cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Figures {
    double wallMs, cpuMs; // medians
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Medians of `runs` runs (after one warm-up run).
Figures medianMilliseconds(const std::string& program, const std::vector<std::string>& args, const std::string& sandbox, int runs)
{
    runProgram(program, args, sandbox);
    std::vector<double> times, cpu;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        double cpuMs = 0;
        int code = runProgram(program, args, sandbox, &cpuMs);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        cpu.push_back(cpuMs);
        if (code != 0) {
            std::fprintf(stderr, "%s %s exited with %d\n", program.c_str(), args.empty() ? "" : args[0].c_str(), code);
            std::exit(1);
        }
    }
    return {median(times), median(cpu)};
}

} // namespace

int main()
{
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) {
        std::fprintf(stderr, "needs a display: run under xvfb-run\n");
        return 1;
    }
    char pattern[] = "/tmp/zelvo-wizard-bench-XXXXXX";
    const std::string folder = withTrailingSlash(mkdtemp(pattern));
    const std::string app = folder + "app/";
    makeFolders(app);
    makeFolders(folder + "sandbox");
    // The editor's seven pages are built at start-up; the first one shows.
    std::string script = "@title ZelvoMap\n@variable PROGRAMFILES = /opt\n"
                         "Set Variable | TARGETDIR | $PROGRAMFILES$\\ZelvoMap\n"
                         "Display Dialog | welcome | WIZARD | FALSE\n"
                         "Terminate Install\n";
    for (const char* page : {"prereq", "progressprereq", "startinstallation", "maintenance", "progress", "finish"})
        script += std::string("Display Dialog | ") + page + " | WIZARD | TRUE\n";
    std::string engine, lib;
    readWholeFile(std::string(ZELVO_SETUP_BIN) + "/ZelvoMapSetup", engine);
    readWholeFile(std::string(ZELVO_SETUP_BIN) + "/oqa.lib", lib);
    writeFileAtomically(app + "setup", engine + TScriptSourceCompiler::compileToStored(script), 0755);
    writeFileAtomically(app + "oqa.lib", lib, 0755);
    writeFileAtomically(app + "setup.msi", "setup database");
    const std::string pack = "cd '" ZELVO_PRODUCT_DIR "' && 7z a -bd -bso0 -bsp0 '" + app + "setup.res' . >/dev/null";
    if (std::system(pack.c_str()) != 0) {
        std::fprintf(stderr, "7z failed\n");
        return 1;
    }
    const int runs = 15;
    const Figures silent = medianMilliseconds(app + "setup", {"/s"}, folder + "sandbox", runs);
    const Figures shown = medianMilliseconds(app + "setup", {}, folder + "sandbox", runs);
    std::printf("silent start of the editor's setup (engine baseline): %.1f ms wall, %.1f ms CPU\n", silent.wallMs, silent.cpuMs);
    std::printf("start-up to the first page shown (7 pages built, no splash): %.1f ms wall = %.1fx the silent start; "
                "%.1f ms CPU = %.1fx\n",
                shown.wallMs, shown.wallMs / silent.wallMs, shown.cpuMs, shown.cpuMs / std::max(0.1, silent.cpuMs));
    std::printf("target: first page within 300 ms: %s\n", shown.wallMs <= 300.0 ? "met" : "NOT met");
    // Wall time waits for the X server: on a loaded machine it says more about the load than the setup.
    std::string load;
    readWholeFile("/proc/loadavg", load);
    std::printf("load average while measuring: %s", load.c_str());
    removeFolderTree(folder);
    return 0;
}
