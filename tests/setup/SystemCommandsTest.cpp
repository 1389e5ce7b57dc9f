// Registry, folder, system and program commands, run by real setup programs
// (silent, sandboxed).
#include "SetupTestSupport.h"
#include "platform/TFileSystem.h"
#include "platform/TRegistry.h"
#include "platform/TSystem.h"

#include <gtest/gtest.h>

#include <csignal>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ostrel;
using namespace ostrel::test;

namespace {

// Registry values are written straight into the sandbox's store, then read back by a script
// through Read Registry and Check Registry.
TEST(SystemCommands, RegistryCommandsReadValuesAndTellWhyThereIsNone)
{
    TempFolder t;
    {
        // The variable is scoped to the block, so only these writes use the sandbox; it is
        // restored before the script runs.
        ScopedEnvironment sandbox("OSTREL_SANDBOX", t / "sandbox");
        using R = TRegistry::Root;
        using T = TRegistry::Type;
        const std::string key = "SOFTWARE\\Tervanis\\Values";
        TRegistry::write(R::CurrentUser, key, "Text", {T::String, "plain text"});
        TRegistry::write(R::CurrentUser, key, "Expand", {T::ExpandString, "%HOME%\\x"});
        // "-1" stored as a number reads back as the unsigned 32-bit 4294967295.
        TRegistry::write(R::CurrentUser, key, "Count", {T::Number, "-1"});
        TRegistry::write(R::CurrentUser, key, "Blob", {T::Binary, std::string("\x01\x02", 2)});
        TRegistry::write(R::CurrentUser, key, "Odd", {T::Other, "x"});
        TRegistry::write(R::LocalMachine, "SOFTWARE\\Tervanis\\Views", "Which", {T::String, "32-bit"}, TRegistry::View::Bits32);
        TRegistry::write(R::LocalMachine, "SOFTWARE\\Tervanis\\Views", "Which", {T::String, "64-bit"}, TRegistry::View::Bits64);
        // The CurrentConfig store gets a header line but no trailer, so it is damaged.
        writeFile(TRegistry::storeFile(R::CurrentConfig), "OSTREL-REGISTRY\t1\nno trailer: damaged\n");
    }
    std::string body;
    std::vector<std::string> expected;
    // Both variables are reset to "unset" before each read. An empty expected value therefore
    // shows that the command cleared the variable.
    auto both = [&](const char* root, const std::string& key, const std::string& name, const std::string& read,
                    const std::string& check) {
        // Read Registry gives the value or nothing. Check Registry gives the value or a reason
        // such as NO$KEY or BINARY$VALUE.
        body += "Set Variable | R | unset\nSet Variable | C | unset\n"
                "Read Registry | R | " +
                std::string(root) + " | " + key + " | " + name +
                "\n"
                "Check Registry | C | " +
                root + " | " + key + " | " + name +
                "\n"
                "Write to Text File | $OUT$ | [$R$] [$C$]\n";
        expected.push_back("[" + read + "] [" + check + "]");
    };
    // The key is written with doubled backslashes here; the script collapses them to single ones.
    const std::string key = "SOFTWARE\\\\Tervanis\\\\Values"; // doubled backslashes are made single
    both("1", key, "Text", "plain text", "plain text");
    // The lower-case "text" still finds "Text", so value names match regardless of case.
    both("1", key, "text", "plain text", "plain text");
    both("1", key, "Expand", "%HOME%\\x", "%HOME%\\x");
    both("1", key, "Count", "4294967295", "4294967295");
    both("1", key, "Blob", "", "BINARY$VALUE");
    both("1", key, "Odd", "", "UNKNOWN$TYPE");
    both("1", key, "Missing", "", "NO$VALUE");
    both("1", "SOFTWARE\\Tervanis\\Nothing", "Text", "", "NO$KEY");
    // Roots 4 and 7 both give READ$ERROR instead of a value.
    both("4", "Any", "Thing", "", "READ$ERROR");
    both("7", "Any", "Thing", "", "READ$ERROR");
    // The engine reads the machine's 32-bit view until "Set 64 Bit Mode" says otherwise.
    both("2", "SOFTWARE\\Tervanis\\Views", "Which", "32-bit", "32-bit");
    body += "Set 64 Bit Mode | x64\n";
    both("2", "SOFTWARE\\Tervanis\\Views", "Which", "64-bit", "64-bit");
    // Seeded on first use: this system's folders.
    both("2", "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir", t / "sandbox/opt", t / "sandbox/opt");

    // runScript's defaults apply: silent, with OUT pointing at the folder's out.txt.
    ScriptRun r = runScript(t, body);
    ASSERT_EQ(r.process.exitCode, 0) << r.process.err;
    EXPECT_EQ(r.out, expected);
}

TEST(SystemCommands, GetFolderLocationAnswersEveryCodeFromTheSandboxOrLeavesTheVariable)
{
    TempFolder t;
    // Expected folders are built from the sandbox: a home inside it and system folders below it.
    const std::string sandbox = t / "sandbox/";
    const std::string home = sandbox + "home/";
    struct Case {
        int code;
        bool allUsers;
        std::string expected; // "kept": the variable keeps its value
    };
    // Each case gives a folder code and the all-users flag with the expected path. Codes with no
    // answer on this system leave the variable unchanged.
    const std::vector<Case> cases = {
        {0, false, home + ".cache"},
        {0, true, sandbox + "var/cache"},
        {1, false, "kept"},
        {2, false, home + "Documents"},
        {2, true, home + "Public"},
        {3, false, "kept"},
        {4, false, home + "Music"},
        {5, false, home + "Pictures"},
        {6, false, home + "Videos"},
        {7, false, "kept"},
        {8, false, "kept"},
        {9, false, sandbox + "boot"},
        {10, false, "kept"},
        {11, false, "kept"},
        {12, false, home + ".local/share/applications"},
        {12, true, sandbox + "usr/share/applications"},
        {13, false, home + ".config/autostart"},
        {13, true, sandbox + "etc/xdg/autostart"},
        {14, false, home + ".local/share/applications"},
        {14, true, sandbox + "usr/share/applications"},
        {15, false, home + ".local/share"},
        {15, true, sandbox + "var/lib"},
        {16, false, "kept"},
        {17, false, home + "Desktop"},
        {17, true, "kept"},
        {18, false, home + ".local/share/fonts"},
        {18, true, sandbox + "usr/local/share/fonts"},
        {19, false, sandbox + "home"},
        {19, true, t / "sandbox"},
        {20, false, sandbox + "opt"},
        {20, true, sandbox + "usr/local/lib"},
        {21, false, "kept"},
        {22, false, "kept"},
        {23, false, sandbox + "usr/lib"},
        {24, false, home + "Templates"},
        {24, true, "kept"},
        {25, false, sandbox + "usr"},
        {26, false, "kept"},
        {27, false, "kept"}, // no web server
        {28, false, "kept"},
        {200, true, "kept"},
    };
    std::string body;
    std::vector<std::string> expected;
    // F is reset to "kept" before every lookup, so an unanswered code prints "kept" and not a
    // leftover path.
    for (const Case& c : cases) {
        body += "Set Variable | F | kept\nGet Folder Location | F | " + std::to_string(c.code) + " | " +
                (c.allUsers ? "TRUE" : "FALSE") + "\nWrite to Text File | $OUT$ | " + std::to_string(c.code) + " $F$\n";
        expected.push_back(std::to_string(c.code) + " " + c.expected);
    }
    ScriptRun r = runScript(t, body);
    ASSERT_EQ(r.process.exitCode, 0) << r.process.err;
    ASSERT_EQ(r.out.size(), expected.size());
    // Lines are compared one by one so that a failure names the code that differs.
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(r.out[i], expected[i]);

    // The web root comes from the web server's settings, environment references expanded.
    {
        // The web server setting is written to the sandbox registry in the 32-bit view, where code
        // 27 looks.
        ScopedEnvironment sandboxed("OSTREL_SANDBOX", sandbox);
        TRegistry::write(TRegistry::Root::LocalMachine, "SOFTWARE\\Microsoft\\InetStp", "PathWWWRoot",
                         {TRegistry::Type::ExpandString, "%ZELVO_WEB%/root"}, TRegistry::View::Bits32);
    }
    // ZELVO_WEB is passed to the setup process so that it can expand %ZELVO_WEB% in the stored
    // root.
    ScriptRun web = runScript(t, "Get Folder Location | WEB | 27 | FALSE\nWrite to Text File | $OUT$ | $WEB$\n", {"/s"}, {},
                              {{"ZELVO_WEB", "/srv/www"}});
    EXPECT_EQ(web.out, std::vector<std::string>{"/srv/www/root"});
}

TEST(SystemCommands, SystemSettingsAnswerWhatThisSystemCanTell)
{
    TempFolder t;
    // getpwuid can return null; code 60 then expects an empty name.
    const passwd* pw = getpwuid(getuid());
    char host[256] = {};
    // The buffer is zeroed and gethostname gets one byte less, so the name always ends in a zero.
    gethostname(host, sizeof host - 1);
    utsname u;
    uname(&u);
    // Codes 65 and 75 are expected only on x86_64 machines.
    const bool x64 = std::string(u.machine) == "x86_64";
    struct Case {
        int code;
        std::string expected;
    };
    std::vector<Case> cases = {
        {1, "TRUE"},  // at least 30 MB of memory
        {8, "FALSE"}, // no screen without a display
        {13, "FALSE"},
        {17, "FALSE"},
        {18, "TRUE"},
        {19, "FALSE"},
        {26, "FALSE"},
        {27, "FALSE"},
        {37, "FALSE"},
        {69, "FALSE"},
        {76, "FALSE"},
        {33, "1031"},
        {34, "German"},
        {36, ""},
        {53, "FALSE"},
        {73, "FALSE"},
        {59, ""},
        {60, pw ? pw->pw_name : ""},
        {61, std::string(host).substr(0, 15)},
        {64, "-1"},
        {66, "FALSE"},
        {67, "FALSE"},
        {77, geteuid() == 0 ? "TRUE" : "FALSE"},
        {78, "FALSE"},
    };
    // On x86_64 the 64-bit flag is TRUE and the processor name is AMD64.
    if (x64) cases.insert(cases.end(), {{65, "TRUE"}, {75, "AMD64"}});
    // Code 0 and the ADMIN answer to code 63 are checked only when running as root.
    if (getuid() == 0) cases.insert(cases.end(), {{0, "TRUE"}, {63, "ADMIN"}});
    std::string body;
    // Each answer goes into its own S<code> variable and is written in brackets, so an empty
    // answer still gives a line "[]".
    for (const Case& c : cases)
        body += "Get System Settings | S" + std::to_string(c.code) + " | " + std::to_string(c.code) +
                "\nWrite to Text File | $OUT$ | [$S" + std::to_string(c.code) + "$]\n";
    // The owner answer (code 35) is read into $OWNER$. The OS name and service pack level come
    // next, expected as "UNKNOWN 0".
    body += "Get System Settings | $OWNER$ | 35\nGet OS or SP Level | NAME | TRUE\nGet OS or SP Level | SP | FALSE\n"
            "Write to Text File | $OUT$ | $NAME$ $SP$\n"
            "Write to Text File | $OUT$ | [$OWNER$]\n";
    ScriptRun r = runScript(t, body, {"/s"}, {}, {{"LANG", "de_DE.UTF-8"}, {"LC_ALL", ""}, {"LANGUAGE", ""}});
    ASSERT_EQ(r.process.exitCode, 0) << r.process.err;
    // One line per case, then the OS line and the owner line.
    ASSERT_EQ(r.out.size(), cases.size() + 2);
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(r.out[i], "[" + cases[i].expected + "]") << "code " << cases[i].code;
    EXPECT_EQ(r.out[cases.size()], "UNKNOWN 0");
    EXPECT_NE(r.out[cases.size() + 1], "[]") << "the registered owner is seeded with the user's name";

    // A non-numeric code is a script runtime error, which exits with 11.
    ScriptRun bad = runScript(t, "Get System Settings | S | eighteen\n");
    EXPECT_EQ(bad.process.exitCode, 11);
}

TEST(SystemCommands, ScreenSettingsComeFromTheDisplay)
{
    const char* display = std::getenv("DISPLAY");
    // The test compares against this process's display, so it needs one.
    if (!display || !*display) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    TSystem::Screen screen = TSystem::screen();
    ASSERT_TRUE(screen.present);
    TempFolder t;
    ScriptRun r = runScript(t,
                            "Get System Settings | SMALL | 8\nGet System Settings | HUGE | 12\n"
                            "Get System Settings | COLOURS | 13\nGet System Settings | DPI | 64\n"
                            "Write to Text File | $OUT$ | $SMALL$ $HUGE$ $COLOURS$ $DPI$\n",
                            {"/s"}, {}, {{"DISPLAY", display}});
    ASSERT_EQ(r.process.exitCode, 0) << r.process.err;
    // Either orientation counts. A 1024 x 768 screen gives TRUE for 800 x 600 but FALSE for 1920 x
    // 1440.
    auto atLeast = [&](int w, int h) {
        return (screen.width >= w && screen.height >= h) || (screen.width >= h && screen.height >= w) ? "TRUE" : "FALSE";
    };
    EXPECT_EQ(r.out, std::vector<std::string>{std::string(atLeast(800, 600)) + " " + atLeast(1920, 1440) + " " +
                                              (screen.depth >= 8 ? "TRUE" : "FALSE") + " " + std::to_string(screen.dotsPerInch)});
}

TEST(SystemCommands, RunProgramWaitsForTheExitCodeOrLetsTheScriptGoOn)
{
    TempFolder t;
    // exit7.sh writes its working folder and its second and third arguments to the file named
    // first, then exits with 7.
    writeFile(t / "bin/exit7.sh", "#!/bin/sh\npwd > \"$1\"\necho \"$2|$3\" >> \"$1\"\nexit 7\n");
    writeFile(t / "bin/talk.sh", "#!/bin/sh\necho visible\necho also >&2\nexit 3\n");
    // later.sh waits until its first argument exists, then writes "ran" to the second. It can only
    // finish after the script has run on past it.
    writeFile(t / "bin/later.sh", "#!/bin/sh\nwhile [ ! -f \"$1\" ]; do sleep 0.05; done\necho ran > \"$2\"\n");
    writeFile(t / "bin/plain.txt", "not a program");
    // plain.txt stays non-executable, so running it fails like the missing program.
    for (const char* f : {"bin/exit7.sh", "bin/talk.sh", "bin/later.sh"}) chmod((t / f).c_str(), 0755);
    // Fields are program, hidden, parameters, wait and result variable. Results are an exit code
    // when waited for, -1 when the program cannot start, and 259 when not waited for.
    ScriptRun r = runScript(t,
                            "Run Program | $BASE$bin\\exit7.sh | FALSE | $BASE$where.txt \"two words\" third | TRUE | CODE\n"
                            "Run Program | $BASE$bin\\talk.sh | TRUE | | TRUE | HIDDEN\n"
                            "Run Program | $BASE$bin\\talk.sh | FALSE | | TRUE | SHOWN\n"
                            "Run Program | $BASE$bin\\missing | FALSE | | TRUE | MISSING\n"
                            "Run Program | $BASE$bin\\plain.txt | FALSE | | TRUE | PLAIN\n"
                            "Run Program | $BASE$bin\\later.sh | TRUE | $BASE$go $BASE$finished | FALSE | LATER\n"
                            "Run Program | $BASE$bin\\exit7.sh | TRUE | $BASE$ignored.txt | TRUE |\n"
                            "Write to Text File | $OUT$ | $CODE$ $HIDDEN$ $SHOWN$ $MISSING$ $PLAIN$ $LATER$\n"
                            "Write to Text File | $BASE$go | now\n",
                            {"/s", "BASE=" + t.path()});
    ASSERT_EQ(r.process.exitCode, 0) << r.process.err;
    EXPECT_EQ(r.out, std::vector<std::string>{"7 3 3 -1 -1 259"});
    // The program's working folder is its own folder, and the quoted "two words" arrives as one
    // argument.
    EXPECT_EQ(readLines(t / "where.txt"), (std::vector<std::string>{t / "bin", "two words|third"}))
        << "the program runs in its own folder with its parameters";
    // Only the shown talk.sh reaches the setup's standard output; the hidden run's "visible" goes
    // nowhere.
    EXPECT_EQ(r.process.out, "visible\n") << "a hidden program's output goes nowhere";
    EXPECT_TRUE(fileExists(t / "ignored.txt")) << "no result variable: the program still runs";
    // The program started without waiting ran on after the script wrote "go".
    // The shell makes the file before it writes the line: wait for the line.
    for (int i = 0; i < 600 && readLines(t / "finished").empty(); ++i) usleep(50000);
    EXPECT_EQ(readLines(t / "finished"), std::vector<std::string>{"ran"});
}

TEST(SystemCommands, CheckProcessFindsARunningProgramByItsBareName)
{
    TempFolder t;
    // A copy of sleep under an unusual name ensures that only this process can match.
    writeFile(t / "ZelvoSleeper", readFile("/bin/sleep"));
    chmod((t / "ZelvoSleeper").c_str(), 0755);
    int pid = startProcess(t / "ZelvoSleeper", {"120"});
    // A and B match the bare name regardless of case. The full path (C), a shortened name (D) and
    // an empty name (E) find nothing.
    ScriptRun r = runScript(t, "Check Process | zelvosleeper | A\n"
                               "Check Process | ZELVOSLEEPER | B\n"
                               "Check Process | " +
                                   t.path() +
                                   "ZelvoSleeper | C\n"
                                   "Check Process | ZelvoSleep | D\n"
                                   "Check Process | | E\n"
                                   "Write to Text File | $OUT$ | $A$ $B$ $C$ $D$ $E$\n");
    // The sleeper is killed and reaped before the assertions, so a failing check does not leave it
    // running.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    ASSERT_EQ(r.process.exitCode, 0) << r.process.err;
    EXPECT_EQ(r.out, std::vector<std::string>{"TRUE TRUE FALSE FALSE FALSE"});
}

} // namespace
