// Setup engine figures: interpreter throughput on a loop of Set Variable
// (with expansion), If and GoTo Label, and the time a real setup program
// takes from process start to its first command. Prints its figures.
#include "../../tools/zelvosetup-compile/TScriptSourceCompiler.h"
#include "engine/TInterpreter.h"
#include "platform/TFileSystem.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

using namespace ostrel;
using Clock = std::chrono::steady_clock;

namespace {

// Converts the difference b - a into seconds as a double.
double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Counts with a successor table: T := "$N_$I$$" gives "$N_5$", and I := "$T$"
// expands that again to "6". Five counted commands per inner round.
std::string loopScript(int outerRounds)
{
    // "$N_$" opens a nested reference; the compile-time entry tells the check so.
    std::string s = "@title Bench\n@variable N_ = nested\n";
    // The table has 1001 entries, N_0 to N_1000, each holding its successor, so N_5 is 6; every
    // counter value from 0 to 1000 has an entry to look up.
    for (int k = 0; k <= 1000; ++k) s += "Set Variable | N_" + std::to_string(k) + " | " + std::to_string(k + 1) + "\n";
    s += "Set Variable | I | 0\nSet Variable | J | 0\nSet Variable | T | 0\n"
         "Label | LOOP\n"
         "Set Variable | T | $N_$I$$\n"
         "Set Variable | I | $T$\n"
         "Set Variable | MSG | step $I$ of $J$ in $TITLE$\n"
         "If | I | 0 | 1000 | FALSE\n"
         "  Set Variable | I | 0\n"
         "  Set Variable | T | $N_$J$$\n"
         "  Set Variable | J | $T$\n"
         "  If | J | 0 | " +
         std::to_string(outerRounds) +
         " | FALSE\n"
         "    Terminate Install\n"
         "  End\n"
         "End\n"
         "GoTo Label | LOOP\n";
    // When the If on J holds, Terminate Install ends the run, and runLoop accepts only that
    // outcome.
    return s;
}

// One interpreter run: the commands it reports and the wall time of run() alone.
struct LoopFigures {
    uint64_t commands;
    double seconds;
};

// Builds a fresh silent context and variable set for each run, so no variable from an earlier
// round carries over.
LoopFigures runLoop(const TScriptLists& script, const std::string& folder)
{
    TSetupContext context;
    context.programPath = folder + "setup";
    context.setupFolder = folder;
    context.setupName = "setup";
    context.supportFolder = folder + "support/";
    // main writes support/setup.msi before any run, so this path names an existing file.
    context.databaseCopy = context.supportFolder + "setup.msi";
    context.silent = true;
    TVariableManager variables;
    TInterpreter interpreter(script, variables, context);
    // Only run() is timed; building the interpreter is outside the measurement.
    auto start = Clock::now();
    TInterpreter::Outcome outcome = interpreter.run();
    auto end = Clock::now();
    // Any outcome other than Terminated means the script did not finish its rounds, so the program
    // exits with 1 instead of printing a figure from it.
    if (outcome.kind != TInterpreter::Outcome::Kind::Terminated) {
        std::fprintf(stderr, "loop script ended unexpectedly: %s\n", outcome.message.c_str());
        std::exit(1);
    }
    return {outcome.commandsExecuted, seconds(start, end)};
}

// Baseline: the same number of plain hash-map assignments of short strings.
double mapAssignmentsPerSecond(uint64_t count)
{
    // Three keys, the variables the loop assigns, cycled in turn; values are 0 to 999, like the
    // counter strings.
    std::unordered_map<std::string, std::string> map;
    std::string keys[3] = {"T", "I", "MSG"};
    auto start = Clock::now();
    // For i = 4 the key is "I" and the value "4"; each pass builds one short string and assigns
    // it.
    for (uint64_t i = 0; i < count; ++i) map[keys[i % 3]] = std::to_string(i % 1000);
    auto end = Clock::now();
    // The check reads the map after timing, so its contents are used; with three keys the size is
    // always 3.
    if (map.size() != 3) std::abort();
    return double(count) / seconds(start, end);
}

// Runs program with args in a child process and returns its exit code, or -1 when it did not exit
// normally.
int runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& sandbox)
{
    // The child sends its stdout and stderr to /dev/null and sets OSTREL_SANDBOX only in its own
    // environment before execv.
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", 1);
        dup2(null, 1);
        dup2(null, 2);
        setenv("OSTREL_SANDBOX", sandbox.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // _exit(127) ends a child whose execv failed, so the parent sees 127.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal yields -1, which no expected exit code matches.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Mean wall time per run in milliseconds, fork, exec and wait included; one untimed run comes
// first.
double averageMilliseconds(const std::string& program, const std::vector<std::string>& args, const std::string& sandbox, int runs,
                           int expectedExit)
{
    runProgram(program, args, sandbox); // warm the page cache
    auto start = Clock::now();
    for (int i = 0; i < runs; ++i) {
        int code = runProgram(program, args, sandbox);
        // A single run with the wrong exit code aborts the whole benchmark, so no average mixes in
        // failed runs.
        if (code != expectedExit) {
            std::fprintf(stderr, "%s exited with %d, expected %d\n", program.c_str(), code, expectedExit);
            std::exit(1);
        }
    }
    // Total time over all runs divided by runs; 40 runs taking 800 ms give 20 ms.
    return seconds(start, Clock::now()) * 1000.0 / runs;
}

// A script of 259 commands shaped like a product's: pages (some disabled),
// comments, conditions, labels. Its first command ends the run, so a run's
// time is start-up to the first command plus the clean-up.
std::string startupScript()
{
    // Terminate Install comes first, so the engine ends at its first command and the rest of the
    // script is only loaded.
    std::string s = "@title ZelvoMap\n@version 1.0.0\nTerminate Install\n";
    const char* pages[] = {"prereq", "progressprereq", "welcome", "startinstallation", "maintenance", "progress", "finish"};
    for (const char* p : pages) s += std::string("Display Dialog | ") + p + " | WIZARD | TRUE\n";
    for (const char* p : {"readme", "setuptype", "componentstree", "destination", "startmenu"})
        s += std::string("!Display Dialog | ") + p + " | WIZARD | TRUE\n";
    // 1 Terminate Install + 7 pages + 5 disabled pages = 13 commands so far.
    int count = 1 + 7 + 5;
    // Each block adds 7 commands; 13 + 35 × 7 = 258, so 35 blocks fit and a 36th would pass 259.
    for (int i = 0; count + 7 <= 259; ++i, count += 7) {
        s += "Comment | block " + std::to_string(i) + "\n";
        s += "Set Variable | V" + std::to_string(i) + " | $TITLE$ $PROGRAMFILES$\\$TITLE$\n";
        s += "If | V" + std::to_string(i) + " | 3 | zelvo | FALSE\n";
        s += "Set Variable | W | $V" + std::to_string(i) + "$\n";
        s += "Else\n";
        s += "Set Variable | W | none\n";
        s += "End\n";
    }
    // Pads with comments up to exactly 259; after the 35 blocks this adds one line.
    while (count < 259) {
        s += "Comment | filler\n";
        ++count;
    }
    // A header directive, not a command, so it is outside the count; it defines the PROGRAMFILES
    // the block lines expand.
    s = "@variable PROGRAMFILES = /opt\n" + s;
    return s;
}

// Seconds to expand a value of `count` references to a one-letter variable
// (best of three).
double expansionSeconds(size_t count)
{
    // The value of A is one character, so a full expansion is exactly count characters long.
    TVariableManager v;
    v.set("A", "x");
    std::string text;
    for (size_t i = 0; i < count; ++i) text += "$A$";
    // Starts far above any real time, so the first round always sets best.
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        auto start = Clock::now();
        std::string out = v.expand(text);
        best = std::min(best, seconds(start, Clock::now()));
        // A shorter output means not every reference was replaced; it is reported but the time is
        // still kept.
        if (out.size() != count) std::fprintf(stderr, "expansion stopped early\n");
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    // Outer rounds of the loop script, 200 by default; atoi turns text that is not a number into
    // 0.
    int outer = argc > 1 ? std::atoi(argv[1]) : 200;
    char pattern[] = "/tmp/zelvo-setup-bench-XXXXXX";
    // mkdtemp replaces the six X's with a unique suffix and creates the folder.
    std::string folder = withTrailingSlash(mkdtemp(pattern));
    // Set for this process, so the in-process interpreter runs use a sandbox inside the temporary
    // folder.
    setenv("OSTREL_SANDBOX", (folder + "sandbox").c_str(), 1);
    makeFolders(folder + "support");
    writeFileAtomically(folder + "support/setup.msi", "db");

    // 1. Interpreter loop.
    TScriptLists loop = TScriptSourceCompiler::compile(loopScript(outer));
    // Keeps the fastest of three rounds; starting at 1e9 seconds makes the first round always
    // replace it.
    LoopFigures best{0, 1e9};
    for (int round = 0; round < 3; ++round) {
        LoopFigures f = runLoop(loop, folder);
        if (f.seconds < best.seconds) best = f;
    }
    double perSecond = double(best.commands) / best.seconds;
    // Times as many plain map assignments as the interpreter ran commands.
    double baseline = mapAssignmentsPerSecond(best.commands);
    std::printf("interpreter loop: %llu commands in %.3f s = %.0f commands/s (%.0f ns per command)\n",
                (unsigned long long)best.commands, best.seconds, perSecond, 1e9 / perSecond);
    // baseline / perSecond is how many map assignments cost as much as one command; 40,000,000 /s
    // against 2,000,000 /s gives 20.0.
    std::printf("baseline, plain hash-map assignments: %.0f /s; interpreter command costs %.1f assignments\n", baseline,
                baseline / perSecond);
    std::printf("target >= 1,000,000 commands/s: %s\n", perSecond >= 1e6 ? "met" : "NOT met");

    // 2. Start-up of a real setup program to its first command.
    std::string app = folder + "app/";
    makeFolders(app + "res");
    // The script in its stored form, appended below to the engine binary to make a setup program.
    std::string stored = TScriptSourceCompiler::compileToStored(startupScript());
    size_t commands = parseStoredScript(stored).commandCount();
    std::string engine;
    readWholeFile(std::string(ZELVO_SETUP_BIN) + "/ZelvoMapSetup", engine);
    // setup is the engine followed by the script; bare is the engine alone.
    writeFileAtomically(app + "setup", engine + stored, 0755);
    writeFileAtomically(app + "bare", engine, 0755);
    std::string lib;
    readWholeFile(std::string(ZELVO_SETUP_BIN) + "/oqa.lib", lib);
    writeFileAtomically(app + "oqa.lib", lib, 0755);
    // A 100,000-byte database file beside the programs.
    writeFileAtomically(app + "setup.msi", std::string(100000, 'm'));
    // Writes seven 20,000-byte files of random data, one per page, and packs them into
    // app/setup.res with 7z.
    std::string archiveCommand = "cd '" + app +
                                 "res' && for p in prereq progressprereq welcome startinstallation "
                                 "maintenance progress finish; do head -c 20000 /dev/urandom > $p.dfm; done && "
                                 "7z a -bd -bso0 -bsp0 ../setup.res . >/dev/null";
    if (std::system(archiveCommand.c_str()) != 0) {
        std::fprintf(stderr, "7z failed\n");
        return 1;
    }
    const int runs = 40;
    // The cost of starting and waiting for a process that does nothing.
    double processBaseline = averageMilliseconds("/bin/true", {}, folder + "sandbox", runs, 0);
    // The bare engine finds no script; 13 is the exit code it must give, checked on every run.
    double bare = averageMilliseconds(app + "bare", {"/s"}, folder + "sandbox", runs, 13);
    // The full setup must exit with 0 on every run.
    double full = averageMilliseconds(app + "setup", {"/s"}, folder + "sandbox", runs, 0);
    std::printf("start-up, %zu-command script, 7 pages in a 7-Zip archive: %.2f ms per run to the first command "
                "(clean-up and exit included)\n",
                commands, full);
    std::printf("baselines: /bin/true %.2f ms, bare engine (stops at the missing script) %.2f ms; "
                "setup run = %.1fx bare engine, %.1fx /bin/true\n",
                processBaseline, bare, full / bare, full / processBaseline);
    std::printf("target < 50 ms to the first command: %s\n", full < 50.0 ? "met" : "NOT met");

    // 3. Expansion grows with the value: ten times the references, about
    // ten times the time (a quadratic expansion would take a hundred).
    double small = expansionSeconds(130000), large = expansionSeconds(1300000);
    std::printf("expansion: 130,000 references %.4f s, 1,300,000 references %.4f s: %.1fx for 10x the value "
                "(linear: about 10x)\n",
                small, large, large / small);

    // Deletes the temporary folder with everything the benchmark wrote into it.
    removeFolderTree(folder);
    return 0;
}
