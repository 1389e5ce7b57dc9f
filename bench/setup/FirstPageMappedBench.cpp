// The built setup (dist/ZelvoMapSetup) from its start to its first wizard
// page mapped on the display, as the X server reports it (MapNotify of a
// top-level window named "ZelvoMap Setup"), against the same setup's silent
// run in the same sandbox layout, in the same run. Each run has a fresh
// sandbox; the page run is ended with SIGTERM once the page is up (the setup
// then removes its support folder). Needs a display (run under xvfb-run).
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

const char* const kPageName = "ZelvoMap Setup";

pid_t start(const std::string& program, const std::vector<std::string>& args, const std::string& sandbox, bool display)
{
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        setenv("OSTREL_SANDBOX", sandbox.c_str(), 1);
        if (!display) unsetenv("DISPLAY");
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

std::string freshSandbox(int n)
{
    char name[] = "/tmp/zelvo-firstpage-XXXXXX";
    std::string root = mkdtemp(name) ? name : "/tmp";
    (void)n;
    return root;
}

void removeTree(const std::string& path)
{
    pid_t pid = fork();
    if (pid == 0) {
        execlp("rm", "rm", "-rf", path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    waitpid(pid, nullptr, 0);
}

// The window's title as the desktop shows it (_NET_WM_NAME, else WM_NAME).
bool isPage(Display* x, Window w)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    bool page = false;
    for (Atom name : {XInternAtom(x, "_NET_WM_NAME", False), Atom(XA_WM_NAME)}) {
        if (XGetWindowProperty(x, w, name, 0, 256, False, AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
            data) {
            page = std::string(reinterpret_cast<char*>(data), count) == kPageName;
            XFree(data);
            data = nullptr;
            if (page) break;
        }
    }
    return page;
}

// Milliseconds from the start of the setup to the map of its first page; < 0 when none came.
double firstPageMs(Display* x, const std::string& program)
{
    const std::string sandbox = freshSandbox(0);
    XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);
    XSync(x, True);
    const auto t0 = Clock::now();
    pid_t pid = start(program, {"ALLUSERS=FALSE"}, sandbox, true);
    double ms = -1;
    while (ms < 0 && std::chrono::duration<double>(Clock::now() - t0).count() < 20) {
        while (XPending(x)) {
            XEvent e;
            XNextEvent(x, &e);
            if (e.type == MapNotify && isPage(x, e.xmap.window)) {
                ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                break;
            }
        }
        if (ms < 0) usleep(200);
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    XSelectInput(x, DefaultRootWindow(x), NoEventMask);
    removeTree(sandbox);
    return ms;
}

double silentMs(const std::string& program)
{
    const std::string sandbox = freshSandbox(0);
    const auto t0 = Clock::now();
    pid_t pid = start(program, {"/s", "ALLUSERS=FALSE"}, sandbox, false);
    int status = 0;
    waitpid(pid, &status, 0);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    removeTree(sandbox);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const std::string program = std::string(ZELVO_DIST) + "/ZelvoMapSetup";
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    Display* x = XOpenDisplay(nullptr);
    if (!x) {
        std::printf("no display: run under xvfb-run\n");
        return 0;
    }
    std::vector<double> page, silent;
    firstPageMs(x, program); // warm-up: caches of the program, fonts and the X server
    silentMs(program);
    for (int i = 0; i < runs; ++i) {
        const double p = firstPageMs(x, program), s = silentMs(program);
        if (p < 0 || s < 0) {
            std::printf("run %d: %s\n", i, p < 0 ? "no page was mapped" : "the silent run failed");
            return 1;
        }
        page.push_back(p);
        silent.push_back(s);
    }
    const double p = median(page), s = median(silent);
    std::printf("first page mapped   %8.1f ms wall (median of %d; target under 300 ms)\n", p, runs);
    std::printf("silent install run  %8.1f ms wall (median of %d, the baseline)\n", s, runs);
    std::printf("ratio page / silent %8.2f\n", p / s);
    XCloseDisplay(x);
    return 0;
}
