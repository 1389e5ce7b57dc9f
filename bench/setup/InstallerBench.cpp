// Installing the editor from its setup database, against msiextract of the
// same database into an empty folder, in the same run. The figures that
// matter are the ratios: the installer alone (target: within 1.5x of
// msiextract) also resolves folders and conditions, writes registry values,
// launchers and its record, and journals every change so that it can be
// undone; the whole silent setup as a user starts it (target: within 3x)
// also checks the editor's Debian packages, unpacks its resources, runs its
// script and copies itself into its engine cache.
#include "platform/TFileSystem.h"
#include "platform/TInstaller.h"
#include "platform/TMsiDatabase.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

class Quiet : public ostrel::TInstallerObserver {
public:
    void progress(long long, long long, const std::string&) override { }
    bool cancelRequested() override { return false; }
    void log(const std::string&) override { }
};

// What the carried script records: every command's rows on ("A" properties)
// and its folder and target values.
std::vector<std::pair<std::string, std::string>> recordedProperties(const std::string& package, const std::string& target)
{
    std::vector<std::pair<std::string, std::string>> properties;
    std::string error;
    auto db = ostrel::TMsiDatabase::open(package, false, error);
    std::vector<ostrel::TMsiDatabase::Row> rows;
    if (!db || !db->select("SELECT `Condition` FROM `Component`", rows, error)) return properties;
    for (const auto& row : rows) {
        if (row[0].size() < 2 || row[0][0] != 'A') continue;
        const std::string header = row[0].substr(1);
        properties.emplace_back("A" + header, "TRUE");
        properties.emplace_back("P" + header + "_1", target + header + "/");
        properties.emplace_back("P" + header + "_2", target + "ZelvoMap");
    }
    return properties;
}

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Runs a program with its output discarded; true when it exits with 0.
bool quietly(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return failed == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool msiextract(const std::string& package, const std::string& into) { return quietly({"msiextract", "-C", into, package}); }

void InstallEditorAgainstMsiextract(benchmark::State& state)
{
    const std::string package = ZELVO_DIST "/ZelvoMapSetup.msi";
    char pattern[] = "/tmp/zelvo-installer-bench-XXXXXX";
    const std::string root = ostrel::withTrailingSlash(mkdtemp(pattern));
    setenv("OSTREL_SANDBOX", (root + "sandbox").c_str(), 1);
    Quiet quiet;
    const auto properties = recordedProperties(package, root + "target/");
    if (properties.empty()) state.SkipWithError("the database has no command components");
    double extract = 0, install = 0;
    size_t installedFiles = 0;
    for (auto _ : state) {
        const std::string into = root + "extracted";
        ostrel::makeFolders(into);
        auto a = Clock::now();
        if (!msiextract(package, into)) state.SkipWithError("msiextract failed (package msitools)");
        auto b = Clock::now();
        int code = ostrel::TInstaller::run({package, "ADDLOCAL=ALL TARGETDIR=" + root + "target", properties}, quiet);
        auto c = Clock::now();
        if (code != 0) state.SkipWithError("the install failed");
        state.SetIterationTime(seconds(b, c));
        extract += seconds(a, b);
        install += seconds(b, c);
        state.PauseTiming();
        for (const std::string& folder : ostrel::listFolder(root + "target"))
            installedFiles += ostrel::listFolder(root + "target/" + folder).size();
        if (ostrel::TInstaller::run({package, "REMOVE=ALL", properties}, quiet) != 0) state.SkipWithError("the removal failed");
        ostrel::removeFolderTree(into);
        state.ResumeTiming();
    }
    state.counters["msiextract_ms"] = extract * 1000 / double(state.iterations());
    state.counters["install_ms"] = install * 1000 / double(state.iterations());
    state.counters["install_per_msiextract"] = install / extract;
    state.counters["installed_per_run"] = double(installedFiles) / double(state.iterations());
    ostrel::removeFolderTree(root);
    unsetenv("OSTREL_SANDBOX");
}

// The silent setup as a user runs it ("ZelvoMapSetup /s", per user), against
// msiextract of its database, the two side by side in each iteration.
void SilentSetupAgainstMsiextract(benchmark::State& state)
{
    const std::string dist = ZELVO_DIST;
    char pattern[] = "/tmp/zelvo-setup-bench-XXXXXX";
    const std::string root = ostrel::withTrailingSlash(mkdtemp(pattern));
    setenv("OSTREL_SANDBOX", (root + "sandbox").c_str(), 1);
    const std::string cache = root + "sandbox/home/.local/share/ostrel/{F1C0A5E2-7B3D-4C8E-9A16-2D5B7E9C0A12}/ZelvoMapSetup";
    double extract = 0, setup = 0;
    for (auto _ : state) {
        const std::string into = root + "extracted";
        ostrel::makeFolders(into);
        auto a = Clock::now();
        if (!msiextract(dist + "/ZelvoMapSetup.msi", into)) state.SkipWithError("msiextract failed (package msitools)");
        auto b = Clock::now();
        if (!quietly({dist + "/ZelvoMapSetup", "/s", "ALLUSERS=FALSE"})) state.SkipWithError("the silent setup failed");
        auto c = Clock::now();
        state.SetIterationTime(seconds(b, c));
        extract += seconds(a, b);
        setup += seconds(b, c);
        state.PauseTiming();
        if (!quietly({cache, "/s", "ALLUSERS=FALSE", "REMOVE=TRUE", "MODIFY=FALSE"})) state.SkipWithError("the removal failed");
        ostrel::removeFolderTree(into);
        state.ResumeTiming();
    }
    state.counters["msiextract_ms"] = extract * 1000 / double(state.iterations());
    state.counters["setup_ms"] = setup * 1000 / double(state.iterations());
    state.counters["setup_per_msiextract"] = setup / extract;
    ostrel::removeFolderTree(root);
    unsetenv("OSTREL_SANDBOX");
}

} // namespace

BENCHMARK(InstallEditorAgainstMsiextract)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(SilentSetupAgainstMsiextract)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
