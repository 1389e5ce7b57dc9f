// Real setup programs handed damaged and hostile input, each in its own
// sandbox: no crash, no hang, no outside program, no lost registry data, no
// failure that reads as success. One row per kind of input.
#include "SetupTestSupport.h"
#include "engine/TArchiveLibrary.h"
#include "engine/TVariableManager.h"
#include "platform/TFileSystem.h"
#include "platform/TRegistry.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ostrel;
using namespace ostrel::test;

namespace {

// A setup run: the script, its command line and environment, and a hook that
// damages the setup folder or prepares files before the run.
struct Run {
    Run() = default;
    // Passing only a script keeps the default "/s", so the run is silent. Rows that pass {} as the
    // second argument run without "/s", so message boxes and start-up errors are shown.
    explicit Run(std::string script, std::vector<std::string> args = {"/s"}) : body(std::move(script)), arguments(std::move(args))
    { }

    std::string body;
    // These come before the "BASE=" argument that runSetup appends. The in-class "/s" also covers
    // a default-constructed Run, as in the empty-archive row.
    std::vector<std::string> arguments{"/s"};
    std::vector<std::pair<std::string, std::string>> environment;
    // Optional. runSetup skips it when empty and otherwise calls it from runScript's hook, with
    // the row's temporary folder and the freshly made setup folder.
    std::function<void(const TempFolder&, const SetupFolder&)> prepare;
};

using Outcome = ScriptRun;

// One row of the table. `make` builds the run from the row's own temporary folder, runSetup
// executes it, and `check` judges the outcome against that same folder. `what` labels any failure
// through SCOPED_TRACE.
struct Case {
    const char* what;
    std::function<Run(const TempFolder&)> make;
    std::function<void(const TempFolder&, const Outcome&)> check;
};

// Ends in a slash, so callers append relative paths by plain concatenation, as machineStore and
// the "tmp" checks do.
std::string sandboxOf(const TempFolder& t) { return t / "sandbox/"; }
// The same file is reached from inside the run through the sandbox variable and from the test
// through ScopedEnvironment, so both sides see one store.
std::string machineStore(const TempFolder& t) { return sandboxOf(t) + "var/lib/ostrel/registry/local-machine.reg"; }

// Appends "BASE=" plus the temporary folder's path after the row's own arguments. Scripts can then
// name files there as $BASE$name, which is the same file the row prepares as `t / "name"`.
Outcome runSetup(const TempFolder& t, const Run& run)
{
    // A copy, because `run` is const and its arguments must not gain a BASE entry.
    std::vector<std::string> arguments = run.arguments;
    arguments.push_back("BASE=" + t.path());
    return runScript(t, run.body, arguments, {}, run.environment, [&](const SetupFolder& s) {
        if (run.prepare) run.prepare(t, s);
    });
}

// The parent folder is created first because rows place FIFOs where nothing exists yet, such as
// inside the sandbox. ASSERT_EQ in a void helper only returns from the helper, and the failure is
// still recorded for the test.
void makeFifo(const std::string& path)
{
    makeFolders(folderOf(path));
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
}

// lstat does not follow links, so a link pointing at a FIFO counts as not a FIFO. A missing path
// gives false.
bool isFifo(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// A display number nobody serves here.
std::string unreachableDisplay()
{
    // Takes the first display from :93 to :199 with no X socket file. For example, if X93 exists
    // and X94 does not, the result is ":94".
    for (int n = 93; n < 200; ++n)
        if (!pathExists("/tmp/.X11-unix/X" + std::to_string(n))) return ":" + std::to_string(n);
    // Used only when every display in that range has a socket file.
    return ":199";
}

// A 7-Zip archive of one file with a UTF-8 name, made by the 7z tool in a
// UTF-8 locale (7-Zip stores names as UTF-16).
void writeUtf8SevenZip(const std::string& path, const std::string& name, const std::string& contents)
{
    // Staging the file alone and running 7z from inside that folder stores the bare name with no
    // folder prefix.
    TempFolder staging;
    writeFile(staging / name, contents);
    // With "sh -c", the word "7z" becomes $0, and the staging folder, archive path and file name
    // become $1 to $3, so none of them is re-split by the shell. The -bd, -bso0 and -bsp0 switches
    // keep 7z's progress and output quiet. C.UTF-8 makes 7z read the name's bytes as UTF-8.
    ProcessResult r = runProcess(
        "/bin/sh", {"-c", "cd \"$1\" && exec /usr/bin/7z a -bd -bso0 -bsp0 \"$2\" \"$3\"", "7z", staging.path(), path, name},
        {{"LC_ALL", "C.UTF-8"}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
}

// A resource archive that starts like another compressor's output, and a
// stand-in for that compressor on PATH that leaves a mark when run.
Case foreignCompressor(const char* what, const char* program, std::string magic)
{
    return {what,
            [program, magic](const TempFolder& t) {
                Run r;
                r.arguments = {}; // not silent: the message goes to standard error
                r.environment = {{"PATH", t / "bin:/usr/bin:/bin"}};
                r.prepare = [program, magic](const TempFolder& t, const SetupFolder& s) {
                    writeFile(t / "bin/" + program, "#!/bin/sh\ntouch '" + t / "ran" + "'\nprintf 'readme.txt'\n");
                    chmod((t / "bin/" + program).c_str(), 0755);
                    // Only the first bytes look like the compressor's output. The rest is 4096
                    // bytes of filler.
                    writeFile(s.folder + "setup.res", magic + std::string(4096, '\x5a'));
                };
                return r;
            },
            [](const TempFolder& t, const Outcome& o) {
                // Status 15 is expected rather than 0, which would read as success.
                EXPECT_EQ(o.process.exitCode, 15) << o.process.err;
                EXPECT_FALSE(pathExists(t / "ran")) << "an outside program was run";
            }};
}

// A registry store damaged in its first line: reads fail, writes fail, and the
// file keeps every byte.
Case damagedStore(const char* what, std::string bytes)
{
    return {
        what,
        [bytes](const TempFolder&) {
            Run r;
            // R is set to "unset" just before the read. The expected "[READ$ERROR] []" therefore
            // shows that Check Registry reported an error into C, and that Read Registry ran and
            // emptied R instead of leaving it alone.
            r.body = "Check Registry | C | 2 | SOFTWARE\\Microsoft\\Windows\\CurrentVersion | ProgramFilesDir\n"
                     "Set Variable | R | unset\n"
                     "Read Registry | R | 2 | SOFTWARE\\Microsoft\\Windows\\CurrentVersion | ProgramFilesDir\n"
                     "Write to Text File | $OUT$ | [$C$] [$R$]\n";
            // Written before the run starts, at the path the sandboxed run uses as its
            // local-machine store.
            r.prepare = [bytes](const TempFolder& t, const SetupFolder&) { writeFile(machineStore(t), bytes); };
            return r;
        },
        [bytes](const TempFolder& t, const Outcome& o) {
            EXPECT_EQ(o.process.exitCode, 0) << o.process.err;
            EXPECT_EQ(o.out, std::vector<std::string>{"[READ$ERROR] []"});
            // Points the test's own TRegistry calls at the row's sandbox, so the write and
            // createKey checks below hit the damaged store and not one outside the sandbox.
            ScopedEnvironment sandbox("OSTREL_SANDBOX", sandboxOf(t));
            EXPECT_FALSE(TRegistry::write(TRegistry::Root::LocalMachine, "SOFTWARE\\New", "V", {TRegistry::Type::String, "x"}));
            EXPECT_FALSE(TRegistry::createKey(TRegistry::Root::LocalMachine, "SOFTWARE\\New"));
            // Compared after both the run and the test's own refused writes, so neither may have
            // rewritten the file.
            EXPECT_EQ(readFile(machineStore(t)), bytes) << "the damaged store is kept byte for byte";
        }};
}

Case exitCode(const char* what, const std::string& code, int status)
{
    // The code is passed as script text, so out-of-range values reach the interpreter as written.
    // The rows below expect 255 for 256, 512 and -2147483648, and 3010 & 0xff, which is 194, for
    // 3010.
    return {what, [code](const TempFolder&) { return Run{"Terminate with Exit Code | " + code + "\n"}; },
            [status](const TempFolder&, const Outcome& o) { EXPECT_EQ(o.process.exitCode, status) << o.process.err; }};
}

// Parse String with a count at the edge of the 64-bit range.
Case parseCount(const char* what, int code, const std::string& count, const std::string& expected)
{
    return {what,
            [code, count](const TempFolder&) {
                // The two FALSE fields stay fixed, and only the count and the code vary by row.
                // With code 2, the largest count gives "[abcdef] []" and the smallest gives "[]
                // [abcdef]". Code 3 gives the reverse.
                return Run{"Parse String | abcdef | " + count + " | L | R | " + std::to_string(code) +
                           " | FALSE | FALSE\n"
                           "Write to Text File | $OUT$ | [$L$] [$R$]\n"};
            },
            [expected](const TempFolder&, const Outcome& o) {
                EXPECT_EQ(o.process.exitCode, 0) << o.process.err;
                EXPECT_EQ(o.out, std::vector<std::string>{expected});
            }};
}

// "Read from Text File" of $BASE$input, made by `make`.
Case readInput(const char* what, std::function<void(const std::string&)> make, std::string expected, int status,
               std::string error = {})
{
    return {what,
            [make](const TempFolder&) {
                // L and E start as "unset", so a row can tell a read that left a variable alone
                // from one that set it.
                Run r{"Set Variable | L | unset\nSet Variable | E | unset\n"
                      "Read from Text File | $BASE$input | L | E\n"
                      "Write to Text File | $OUT$ | [$L$] [$E$]\n"};
                // `t / "input"` is the same file the script names as $BASE$input, because BASE is
                // the temporary folder's path.
                r.prepare = [make](const TempFolder& t, const SetupFolder&) { make(t / "input"); };
                return r;
            },
            [expected, status, error](const TempFolder&, const Outcome& o) {
                EXPECT_EQ(o.process.exitCode, status) << o.process.err;
                // An empty `expected` means no output line at all. This happens when the run stops
                // at the read before reaching Write to Text File.
                EXPECT_EQ(o.out, expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{expected});
                if (!error.empty()) {
                    // Only checked when the row names an error text, and then only as a substring
                    // of standard error.
                    EXPECT_NE(o.process.err.find(error), std::string::npos) << o.process.err;
                }
            }};
}

std::vector<Case> hostileCases()
{
    // Built with explicit lengths because the headers contain NUL bytes, and a string built from a
    // bare literal would end at the first one.
    const std::string lrzip = std::string("LRZI\0\x06", 6);
    const std::string lzop = std::string("\x89LZO\0\r\n\x1a\n", 9);
    const std::string grzip = std::string("GRZipII\0\x02\x04:)", 12);
    return {
        {"message box with a display that cannot be reached",
         [](const TempFolder&) {
             // Not silent, so the box is really shown. The checks expect its text on standard
             // error and "OK" as the answer written to $OUT$.
             Run r{"MessageBox | Note | Hello from the script | 0 | 1 | ANSWER\nWrite to Text File | $OUT$ | $ANSWER$\n", {}};
             r.environment = {{"DISPLAY", unreachableDisplay()}};
             return r;
         },
         [](const TempFolder&, const Outcome& o) {
             EXPECT_EQ(o.process.exitCode, 0) << o.process.err;
             EXPECT_NE(o.process.err.find("Hello from the script"), std::string::npos) << o.process.err;
             EXPECT_EQ(o.out, std::vector<std::string>{"OK"});
         }},
        {"start-up error with a display that cannot be reached",
         [](const TempFolder&) {
             Run r{"", {}};
             r.environment = {{"DISPLAY", unreachableDisplay()}};
             // Removing the resource file makes the run fail before any script line. Status 14 and
             // the message must still arrive with no reachable display.
             r.prepare = [](const TempFolder&, const SetupFolder& s) { ::unlink((s.folder + "setup.res").c_str()); };
             return r;
         },
         [](const TempFolder&, const Outcome& o) {
             EXPECT_EQ(o.process.exitCode, 14) << o.process.err;
             EXPECT_NE(o.process.err.find("Setup resource not found"), std::string::npos) << o.process.err;
         }},
        {"oqa.lib cut short",
         [](const TempFolder&) {
             Run r{"", {}};
             r.prepare = [](const TempFolder&, const SetupFolder& s) {
                 const std::string library = readFile(s.folder + "oqa.lib");
                 // Keeps the first third of the library. A 300000-byte file, for example, becomes
                 // 100000 bytes.
                 writeFile(s.folder + "oqa.lib", library.substr(0, library.size() / 3));
             };
             return r;
         },
         [](const TempFolder&, const Outcome& o) {
             EXPECT_EQ(o.process.exitCode, 11) << o.process.err;
             EXPECT_NE(o.process.err.find("Library damaged"), std::string::npos) << o.process.err;
         }},
        {"FIFO as oqa.lib",
         [](const TempFolder&) {
             Run r{"", {}};
             r.prepare = [](const TempFolder&, const SetupFolder& s) {
                 ::unlink((s.folder + "oqa.lib").c_str());
                 // A blocking open of a FIFO for reading waits for a writer. Nothing here writes,
                 // so the row shows that the library file is judged without hanging.
                 makeFifo(s.folder + "oqa.lib");
             };
             return r;
         },
         [](const TempFolder&, const Outcome& o) {
             EXPECT_EQ(o.process.exitCode, 11) << o.process.err;
             EXPECT_NE(o.process.err.find("Library damaged"), std::string::npos) << o.process.err;
         }},
        {"FIFO as the log",
         [](const TempFolder& t) {
             // "/l=" points the log at the FIFO made in prepare.
             Run r{"Write to Text File | $OUT$ | done\n", {"/s", "/l=" + t / "log"}};
             r.prepare = [](const TempFolder& t, const SetupFolder&) { makeFifo(t / "log"); };
             return r;
         },
         [](const TempFolder& t, const Outcome& o) {
             EXPECT_EQ(o.process.exitCode, 0) << o.process.err;
             EXPECT_EQ(o.out, std::vector<std::string>{"done"});
             // The log FIFO is still a FIFO after the run, not replaced by a regular file.
             EXPECT_TRUE(isFifo(t / "log"));
         }},
        {"FIFO as the registry store",
         [](const TempFolder&) {
             Run r{"Check Registry | C | 2 | SOFTWARE | X\nWrite to Text File | $OUT$ | $C$\n"};
             // The FIFO sits where the local-machine store is read. The check expects READ$ERROR
             // and the FIFO left in place.
             r.prepare = [](const TempFolder& t, const SetupFolder&) { makeFifo(machineStore(t)); };
             return r;
         },
         [](const TempFolder& t, const Outcome& o) {
             EXPECT_EQ(o.process.exitCode, 0) << o.process.err;
             EXPECT_EQ(o.out, std::vector<std::string>{"READ$ERROR"});
             EXPECT_TRUE(isFifo(machineStore(t)));
         }},
        readInput(
            "FIFO read as a text file", [](const std::string& input) { makeFifo(input); }, "[unset] [TRUE]", 0),
        readInput(
            "endless device read as a text file",
            [](const std::string& input) { ASSERT_EQ(symlink("/dev/zero", input.c_str()), 0); }, "[unset] [TRUE]", 0),
        readInput(
            "line longer than a read may hold",
            [](const std::string& input) {
                writeFile(input, "");
                // Makes a sparse file of 65 << 20 bytes, which is 68157440 bytes or 65 MiB,
                // without writing data. That is just over the 64 MiB limit named in the expected
                // error.
                ASSERT_EQ(truncate(input.c_str(), off_t(65) << 20), 0);
            },
            "", 11, "is larger than 64 MiB"),
        {"FIFO written as a text file",
         [](const TempFolder&) {
             Run r{"Write to Text File | $BASE$input | line\nWrite to Text File | $OUT$ | done\n"};
             // The run must still reach "done", and the FIFO must stay a FIFO.
             r.prepare = [](const TempFolder& t, const SetupFolder&) { makeFifo(t / "input"); };
             return r;
         },
         [](const TempFolder& t, const Outcome& o) {
             EXPECT_EQ(o.process.exitCode, 0) << o.process.err;
             EXPECT_EQ(o.out, std::vector<std::string>{"done"});
             EXPECT_TRUE(isFifo(t / "input")) << "the FIFO is not replaced by a file";
         }},
        {"FIFO asked for its file version",
         [](const TempFolder&) {
             // V starts as "unset", so the expected "[]" shows that Get File Version ran and set V
             // to empty.
             Run r{"Set Variable | V | unset\nGet File Version | $BASE$input | V\nWrite to Text File | $OUT$ | [$V$]\n"};
             r.prepare = [](const TempFolder& t, const SetupFolder&) { makeFifo(t / "input"); };
             return r;
         },
         [](const TempFolder&, const Outcome& o) {
             EXPECT_EQ(o.process.exitCode, 0) << o.process.err;
             EXPECT_EQ(o.out, std::vector<std::string>{"[]"});
         }},
        damagedStore("registry store of random bytes", std::string("\x93\x01\xfe\tk\x7f\x00\x42 binary\n\x11\x12\tz", 20)),
        damagedStore("registry store cut inside its first line", "OSTREL-REGIS"),
        damagedStore("registry store without its header line", "KEY\tSOFTWARE\nSOFTWARE\tName\tSZ\tvalue\nEND\t2\n"),
        damagedStore("registry store of zero bytes", ""),
        foreignCompressor("resource archive that looks like lrzip output", "lrzip", lrzip),
        foreignCompressor("resource archive that looks like lzop output", "lzop", lzop),
        foreignCompressor("resource archive that looks like grzip output", "grzip", grzip),
        {"empty resource archive",
         [](const TempFolder&) {
             Run r;
             // A zero-byte resource archive, with the default silent arguments and an empty
             // script.
             r.prepare = [](const TempFolder&, const SetupFolder& s) { writeFile(s.folder + "setup.res", ""); };
             return r;
         },
         [](const TempFolder&, const Outcome& o) { EXPECT_EQ(o.process.exitCode, 15) << o.process.err; }},
        {"resource archive with a non-ASCII name in the C locale",
         [](const TempFolder&) {
             // The file name is written as its UTF-8 bytes, while the run itself is forced into
             // the C locale. The line inside must still be found and read back as "accent".
             Run r{"Read from Text File | $SUPPORTDIR$caf\xc3\xa9.txt | L | E\nWrite to Text File | $OUT$ | $L$\n"};
             r.environment = {{"LC_ALL", "C"}, {"LANG", "C"}};
             r.prepare = [](const TempFolder&, const SetupFolder& s) {
                 // The archive is made in a UTF-8 locale, so 7z stores the name correctly whatever
                 // locale the run uses later.
                 writeUtf8SevenZip(s.folder + "setup.res", "caf\xc3\xa9.txt", "accent\n");
             };
             return r;
         },
         [](const TempFolder&, const Outcome& o) {
             EXPECT_EQ(o.process.exitCode, 0) << o.process.err;
             EXPECT_EQ(o.out, std::vector<std::string>{"accent"});
         }},
        exitCode("exit code 256", "256", 255),
        exitCode("exit code 512", "512", 255),
        exitCode("exit code -2147483648", "-2147483648", 255),
        exitCode("exit code 3010 keeps its low eight bits", "3010", 3010 & 0xff),
        {"comparison code 4294967296", [](const TempFolder&) { return Run{"If | V | 4294967296 | x | FALSE\nEnd\n"}; },
         [](const TempFolder&, const Outcome& o) {
             // 4294967296 is 2^32. The error message must quote the full number as written in the
             // script.
             EXPECT_EQ(o.process.exitCode, 11) << o.process.err;
             EXPECT_NE(o.process.err.find("Unknown comparison code 4294967296"), std::string::npos) << o.process.err;
         }},
        parseCount("Parse String from the left by 2^63-1", 2, "9223372036854775807", "[abcdef] []"),
        parseCount("Parse String from the left by -2^63", 2, "-9223372036854775808", "[] [abcdef]"),
        parseCount("Parse String from the right by 2^63-1", 3, "9223372036854775807", "[] [abcdef]"),
        parseCount("Parse String from the right by -2^63", 3, "-9223372036854775808", "[abcdef] []"),
        {"started program sees only its standard streams",
         [](const TempFolder&) {
             // The open text file stays open between reads; "ls" opens the
             // folder it lists as descriptor 3 when nothing else is there.
             Run r{"Read from Text File | $BASE$lines.txt | L | E\n"
                   "Run Program | /bin/ls | FALSE | /proc/self/fd | TRUE | CODE\n"};
             // The script leaves lines.txt open between reads. If that descriptor reached /bin/ls,
             // it would list more than 0, 1, 2 and its own 3.
             r.prepare = [](const TempFolder& t, const SetupFolder&) { writeFile(t / "lines.txt", "one\ntwo\nthree\n"); };
             return r;
         },
         [](const TempFolder&, const Outcome& o) {
             EXPECT_EQ(o.process.exitCode, 0) << o.process.err;
             // This is the setup's standard output, where the listing of the started program's
             // descriptors appears.
             EXPECT_EQ(o.process.out, "0\n1\n2\n3\n");
         }},
        {"set-user-id file of another user rewritten",
         [](const TempFolder&) {
             Run r{"Write to Text File | $BASE$tool | new line\n"};
             r.prepare = [](const TempFolder& t, const SetupFolder&) {
                 // Only root may give the file to uid 65534. Run as another user, the file stays
                 // the test user's own but still carries both set-id bits.
                 writeFile(t / "tool", "old line\n");
                 if (geteuid() == 0) {
                     ASSERT_EQ(chown((t / "tool").c_str(), 65534, 65534), 0);
                 }
                 // 06755 sets both set-user-id and set-group-id.
                 ASSERT_EQ(chmod((t / "tool").c_str(), 06755), 0);
             };
             return r;
         },
         [](const TempFolder& t, const Outcome& o) {
             EXPECT_EQ(o.process.exitCode, 0) << o.process.err;
             struct stat st;
             ASSERT_EQ(stat((t / "tool").c_str(), &st), 0);
             // Masked with 07777 so only permission and set-id bits are compared. The expected
             // 0755 drops the 06000 set earlier.
             EXPECT_EQ(st.st_mode & 07777, 0755u) << "no set-id bits on the new file";
             // The old line survives ahead of the new one, so the write appends to the content
             // rather than replacing it.
             EXPECT_EQ(readLines(t / "tool"), (std::vector<std::string>{"old line", "new line"}));
         }},
        {"text file written through a symbolic link",
         [](const TempFolder&) {
             Run r{"Write to Text File | $BASE$link | new line\n"};
             r.prepare = [](const TempFolder& t, const SetupFolder&) {
                 writeFile(t / "real.txt", "old line\n");
                 // 04644 carries the set-user-id bit on the link's target.
                 ASSERT_EQ(chmod((t / "real.txt").c_str(), 04644), 0);
                 ASSERT_EQ(symlink("real.txt", (t / "link").c_str()), 0);
             };
             return r;
         },
         [](const TempFolder& t, const Outcome& o) {
             EXPECT_EQ(o.process.exitCode, 0) << o.process.err;
             struct stat st;
             ASSERT_EQ(lstat((t / "link").c_str(), &st), 0);
             EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
             // The write reached the target through the link, appending after its old line.
             EXPECT_EQ(readLines(t / "real.txt"), (std::vector<std::string>{"old line", "new line"}));
             ASSERT_EQ(stat((t / "real.txt").c_str(), &st), 0);
             // The target's set-user-id bit is gone, leaving 0644.
             EXPECT_EQ(st.st_mode & 07777, 0644u);
         }},
    };
}

TEST(HostileInput, EachEndsCleanlyWithItsDocumentedResult)
{
    // Each row gets a fresh temporary folder, so sandboxes, stores and FIFOs never carry over
    // between rows.
    for (const Case& c : hostileCases()) {
        SCOPED_TRACE(c.what);
        TempFolder t;
        Outcome o = runSetup(t, c.make(t));
        c.check(t, o);
        // The sandbox's tmp folder is where the run's support folder lives, so every row, failed
        // or not, must leave it empty.
        EXPECT_TRUE(listFolder(sandboxOf(t) + "tmp").empty()) << "support folder left behind";
    }
}

// SIGTERM, SIGINT and SIGHUP while the script waits for a program: the
// support folder goes, the program the script started runs on.
TEST(HostileInput, TerminationSignalsRemoveTheSupportFolder)
{
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        TempFolder t;
        // The PID goes to a temporary name first and is then moved into place, so the polling loop
        // never reads a half-written file. "exec" keeps that PID for the sleep that follows.
        writeFile(t / "wait.sh", "#!/bin/sh\necho $$ > \"$1.tmp\"\nmv \"$1.tmp\" \"$1\"\nexec sleep 60\n");
        chmod((t / "wait.sh").c_str(), 0755);
        SetupParts parts;
        // The child's marker path is passed to wait.sh as its argument.
        parts.stored = compileSource("@title ZelvoMap\nRun Program | $BASE$wait.sh | TRUE | $BASE$child | TRUE | CODE\n");
        SetupFolder s = makeSetup(t / "app", parts);
        makeFolders(sandboxOf(t));
        // An empty DISPLAY keeps the run from reaching any display.
        int pid = startProcess(s.program, {"/s", "BASE=" + t.path()}, {{"OSTREL_SANDBOX", sandboxOf(t)}, {"DISPLAY", ""}});
        // Polls at most 600 times with 50 ms sleeps, about 30 seconds, for wait.sh to publish its
        // PID.
        for (int i = 0; i < 600 && !fileExists(t / "child"); ++i) usleep(50000);
        ASSERT_TRUE(fileExists(t / "child")) << "the script did not start its program";
        // Exactly one support folder exists while the script waits. This is the baseline for the
        // check after the signal.
        ASSERT_EQ(listFolder(sandboxOf(t) + "tmp").size(), 1u);
        kill(pid, sig);
        int status = 0;
        // With WNOHANG, waitpid returns 0 while the setup still runs, so this waits up to about 30
        // seconds for it to end.
        for (int i = 0; i < 600 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(50000);
        if (!WIFSIGNALED(status) && !WIFEXITED(status)) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the setup did not end on the signal";
        }
        // The setup must end by the very signal it was sent, not by a normal exit.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig);
        EXPECT_TRUE(listFolder(sandboxOf(t) + "tmp").empty()) << "support folder left behind";
        const int child = std::stoi(readFile(t / "child"));
        // Signal 0 only tests whether the process exists, so success means the started program
        // outlived the setup.
        EXPECT_EQ(kill(child, 0), 0) << "the started program was ended too";
        // Ends the leftover sleep so it does not outlast the test.
        kill(child, SIGKILL);
    }
}

// The declared size of an archive larger than the free space of its target:
// refused before anything is written. A 1 MiB file system of its own gives
// the target (mount namespace; skipped where that is not allowed).
TEST(HostileInput, AnArchiveLargerThanTheFreeSpaceIsRefusedUnwritten)
{
    TempFolder t;
    // 8 << 20 zero bytes is 8388608 bytes, far more than the 1 MiB target, while the archive
    // itself stays small.
    make7z(t / "zeros.7z", {{"zeros.bin", std::string(8 << 20, '\0')}});
    makeFolders(t / "small");
    // The mount namespace and the tmpfs live only in the child, so the test process and the host
    // keep their mounts.
    pid_t pid = fork();
    if (pid == 0) {
        // Making "/" recursively private stops the tmpfs mount from propagating outside the new
        // namespace. Any step that fails ends the child with 77, which the parent turns into a
        // skip.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", (t / "small").c_str(), "tmpfs", 0, "size=1m") != 0)
            _exit(77);
        TArchiveLibrary lib;
        // Status 2 marks a library that would not load. It is neither 0 nor 77, so it fails the
        // test.
        if (!lib.load(setupBin() + "/oqa.lib")) _exit(2);
        const bool extracted = lib.extractAll(t / "zeros.7z", t / "small/target");
        const bool refused =
            !extracted && lib.lastError() == 1006 && lib.lastErrorText().find("Not enough free space") != std::string::npos;
        // _exit leaves the child without running the test framework's exit handlers. Status 0
        // requires both the refusal and that no part of zeros.bin was written.
        _exit(refused && !pathExists(t / "small/target/zeros.bin") ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // 77 is the child's agreed code for a namespace or mount it could not get.
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// 1.3 million references in one value just under the length limit expand,
// with the depth limit still stopping a value that names itself.
TEST(HostileInput, AValueOfManyReferencesExpandsFully)
{
    TVariableManager v;
    v.set("A", "x");
    v.set("SELF", "<$SELF$>");
    // 1300000 references of three characters each make a value of 3900000 characters, which the
    // next assertion keeps under the length limit.
    const size_t count = 1300000;
    std::string many;
    for (size_t i = 0; i < count; ++i) many += "$A$";
    ASSERT_LT(many.size(), TVariableManager::maxExpandedLength);
    const std::string expanded = v.expand(many);
    // Each "$A$" becomes one "x", so the result is exactly `count` characters long.
    EXPECT_EQ(expanded.size(), count);
    EXPECT_EQ(expanded.find_first_not_of('x'), std::string::npos);
    std::string self = v.expand("$SELF$");
    // Each level wraps the rest in "<" and ">" until the depth limit leaves "$SELF$" unexpanded.
    // With a limit of 3, for example, the result is "<<<$SELF$>>>", which is 2*3+6 = 12
    // characters, with "$SELF$" starting at offset 3.
    EXPECT_EQ(self.size(), size_t(2 * TVariableManager::maxExpansionDepth + 6));
    EXPECT_EQ(self.substr(TVariableManager::maxExpansionDepth, 6), "$SELF$");
}

} // namespace
