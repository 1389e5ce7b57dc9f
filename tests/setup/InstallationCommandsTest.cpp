// The commands that record the installation, components, message boxes,
// bitness, restarts and the plug-in call.
#include "InterpreterHarness.h"
#include "SetupTestSupport.h"
#include "text/TCommaText.h"
#include "engine/TRecordedInstallation.h"
#include "platform/TFileSystem.h"
#include "platform/TDesktopEntry.h"
#include "platform/TRegistry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

using namespace ostrel;
using namespace ostrel::test;
using Kind = TInterpreter::Outcome::Kind;

namespace {

// The header the compiler gives the command at `index`.
std::string header(size_t index)
{
    // Eight uppercase hexadecimal digits of 0xB1C50000 plus the index. Index 1 gives "B1C50001",
    // and index 10 gives "B1C5000A".
    char h[16];
    std::snprintf(h, sizeof h, "%08X", unsigned(0xB1C50000u + index));
    return h;
}

// Hexadecimal pairs with their digits swapped, each character XOR-ed with its position.
std::string scramble(const std::string& password)
{
    static const char* digits = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : password) {
        // The low nibble's digit comes before the high nibble's. 's' (0x73), for example, gives
        // "37".
        hex += digits[c & 15];
        hex += digits[c >> 4];
    }
    // Each digit is XOR-ed with its index modulo 256. "37" becomes "36", because '7' (0x37) XOR 1
    // is '6'.
    for (size_t i = 0; i < hex.size(); ++i) hex[i] = char(hex[i] ^ (i % 256));
    return hex;
}

TEST(InstallationCommands, RecordTheirHeadersPropertiesAndComponents)
{
    InterpreterHarness h;
    auto r = h.run("@component Main 4096\n"
                   "Set Variable | TARGETDIR | /opt/Tervanis\\\\ZelvoMap\n" // 3
                   "Create Folder | $TARGETDIR$\\data\n"                    // 4
                   "Create Shortcut | $TARGETDIR$\\ZelvoMap | Launch $TITLE$ | /menu | Starts it | -x | /w | i.png | | 0\n"
                   "Install Files | c:\\build\\ZelvoMap.exe | \"FALSE|\" | $TARGETDIR$\n" // 6
                   "Set Variable | TWO | a$NEWLINE$b\n"
                   "Create Folder | $TWO$\n" // 8
                   "Define Component | Main | TRUE | The editor\n"
                   "Set Component State | main | FALSE\n"
                   "Get Component State | MAIN | MAINSTATE\n"
                   "Get Component State | QELN-PREDEF-COMPONENT | $PRESTATE$\n"
                   "Write to Text File | $OUT$ | $MAINSTATE$ $PRESTATE$\n");
    ASSERT_EQ(r.outcome.kind, Kind::Finished) << r.outcome.message;
    // "main" and "MAIN" both reach the component defined as "Main", so its state reads FALSE. The
    // variable named by $PRESTATE$ receives TRUE for the predefined component.
    EXPECT_EQ(r.out, std::vector<std::string>{"FALSE TRUE"});
    const TRecordedInstallation& rec = r.recorded;
    // Commands count from 0 after the three lines of the harness's header.
    EXPECT_EQ(rec.property("A" + header(1)), "TRUE");
    // The doubled backslash in the script text comes out as one in the recorded parameter, and
    // $TARGETDIR$ is expanded before recording.
    EXPECT_EQ(rec.property("P" + header(1) + "_1"), "/opt/Tervanis\\ZelvoMap\\data");
    const std::vector<std::string> shortcut{
        "/menu", "/opt/Tervanis\\ZelvoMap\\ZelvoMap", "Launch ZelvoMap", "Starts it", "-x", "/w", "i.png", "", "0"};
    for (size_t n = 0; n < shortcut.size(); ++n)
        EXPECT_EQ(rec.property("P" + header(2) + "_" + std::to_string(n + 1)), shortcut[n]) << n + 1;
    EXPECT_EQ(rec.property("P" + header(3) + "_1"), "/opt/Tervanis\\ZelvoMap");
    // The recorded parameter is the value of $TWO$ as stored, with its own "$NEWLINE$" left
    // unexpanded.
    EXPECT_EQ(rec.property("P" + header(5) + "_1"), "a$NEWLINE$b");
    // Only the commands that record a header appear here. Command 0, the Set Variable, does not.
    EXPECT_EQ(rec.executedCommands(), (std::vector<size_t>{1, 2, 3, 5}));
    EXPECT_FALSE(rec.executed(0));

    std::vector<std::string> records = rec.parameterRecords();
    // Name and value alternate, so the list holds two entries per property, starting with the "A"
    // property of command 1.
    ASSERT_EQ(records.size(), rec.properties().size() * 2);
    EXPECT_EQ(records[0], "A" + header(1));
    EXPECT_EQ(records[1], "TRUE");

    ASSERT_EQ(rec.components().size(), 2u);
    // The predefined component comes before any defined one and is selected.
    EXPECT_EQ(rec.components()[0].name, TRecordedInstallation::predefinedComponent);
    EXPECT_TRUE(rec.components()[0].selected);
    EXPECT_EQ(rec.components()[1].name, "Main");
    EXPECT_FALSE(rec.components()[1].selected);
    EXPECT_EQ(rec.components()[1].description, "The editor");
    // The size comes from the "@component Main 4096" line, while the description comes from Define
    // Component.
    EXPECT_EQ(rec.components()[1].size, 4096);

    auto unknown = h.run("Get Component State | Nothing | S\n");
    // Asking for a component that was never defined ends the run with a runtime error naming it.
    EXPECT_EQ(unknown.outcome.kind, Kind::RuntimeError);
    EXPECT_EQ(unknown.outcome.message, "Component not defined: Nothing");
}

TEST(InstallationCommands, WebMediaBlocksRecordTheirArchiveAndUnscrambledPassword)
{
    InterpreterHarness h;
    auto r = h.run("@buildmode 2\n"
                   "@mediapassword Extras " +
                   scramble("s3cret pass") +
                   "\n"
                   "@mediapassword offline " +
                   scramble("fallback") +
                   "\n"
                   "Web Media Block | Extras | http://127.0.0.1/extras.7zip | FALSE\n"
                   "Install Files | c:\\build\\a.exe | \"FALSE|\" | /target/a\n"
                   "Web Media Block | Other | http://127.0.0.1/other.7zip | FALSE\n"
                   "Install Files | c:\\build\\b.exe | \"FALSE|\" | /target/b\n"
                   "Web Media Block | | | FALSE\n"
                   "Install Files | c:\\build\\c.exe | \"FALSE|\" | /target/c\n");
    ASSERT_EQ(r.outcome.kind, Kind::Finished) << r.outcome.message;
    const auto& blocks = r.recorded.mediaBlocks();
    // Only "Extras" and "Other" are recorded. The block with an empty name yields no third entry.
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].name, "Extras");
    // The archive path is built from the block's name under the harness's data folder, not from
    // its URL.
    EXPECT_EQ(blocks[0].archive, h.folder / "data/Extras.7zip");
    EXPECT_EQ(blocks[0].password, "s3cret pass");
    // The target folder is taken from the Install Files line that follows the block.
    EXPECT_EQ(blocks[0].targetFolder, "/target/a");
    EXPECT_EQ(blocks[1].password, "fallback") << "a block without a password takes the offline one";

    std::string password;
    // Three characters cannot form whole hexadecimal pairs, so the input is refused.
    EXPECT_FALSE(unscrambleMediaPassword("odd", password));
    // scramble("x") is "86", and its first character plus "Z" gives "8Z". Once the second
    // character is XOR-ed with 1 it becomes '[', which is not a hexadecimal digit, so the input is
    // refused.
    EXPECT_FALSE(unscrambleMediaPassword(scramble("x").substr(0, 1) + "Z", password));
    // An empty input is accepted and yields an empty password.
    EXPECT_TRUE(unscrambleMediaPassword("", password));
    EXPECT_EQ(password, "");
}

TEST(InstallationCommands, AScriptWithoutCommandHeadersStopsAtTheFirstCommandThatNeedsOne)
{
    TempFolder t;
    TScriptLists script = parseStoredScript(compileSource("@title ZelvoMap\nWrite to Text File | $OUT$ | before\n"
                                                          "Create Folder | /x\nWrite to Text File | $OUT$ | after\n"));
    // Dropping the folder identifiers before writing the script back leaves the compiled script
    // without the command headers the run looks for.
    script.folderIdentifiers.clear();
    SetupParts parts{writeStoredScript(script)};
    SetupFolder s = makeSetup(t / "app", parts);
    makeFolders(t / "sandbox");
    ProcessResult r = runProcess(s.program, {"/s", "OUT=" + t / "out.txt"}, {{"OSTREL_SANDBOX", t / "sandbox"}});
    EXPECT_EQ(r.exitCode, 11);
    EXPECT_NE(r.err.find("Line 2: Unable to obtain command headers. Please rebuild your project."), std::string::npos) << r.err;
    EXPECT_EQ(readLines(t / "out.txt"), std::vector<std::string>{"before"});
}

TEST(InstallationCommands, MessageBoxAnswersIntoItsVariableAndASilentSetupShowsNone)
{
    const std::string script = "Set Variable | ANSWER | before\n"
                               "MessageBox | Question | Install $TITLE$? | 1 | 5 | ANSWER\n"
                               "Write to Text File | $OUT$ | $ANSWER$\n"
                               "MessageBox | Retry | Again? | 3 | 3 | SECOND\n"
                               "Write to Text File | $OUT$ | $SECOND$\n";
    TempFolder t;
    // runScript with no argument list runs silently. ANSWER keeps "before", SECOND is never set so
    // its reference stays literal, and nothing is written to standard error.
    ScriptRun silent = runScript(t, script);
    ASSERT_EQ(silent.process.exitCode, 0) << silent.process.err;
    EXPECT_EQ(silent.out, (std::vector<std::string>{"before", "$SECOND$"}));
    EXPECT_TRUE(silent.process.err.empty()) << silent.process.err;

    // Without a display the box goes to standard error and takes the first button.
    ScriptRun loud = runScript(t, script, {});
    ASSERT_EQ(loud.process.exitCode, 0) << loud.process.err;
    // YES and RETRY are the first buttons of the two boxes.
    EXPECT_EQ(loud.out, (std::vector<std::string>{"YES", "RETRY"}));
    EXPECT_NE(loud.process.err.find("[Question] Install ZelvoMap?"), std::string::npos) << loud.process.err;

    InterpreterHarness h;
    // The harness hands out these answers in order, one per box, and records each box as
    // "title|text" in `messages`.
    h.answers = {TMessageBox::Answer::Cancel, TMessageBox::Answer::Ignore};
    auto answered = h.run(script);
    ASSERT_EQ(answered.outcome.kind, Kind::Finished) << answered.outcome.message;
    EXPECT_EQ(answered.out, (std::vector<std::string>{"CANCEL", "IGNORE"}));
    EXPECT_EQ(answered.messages, (std::vector<std::string>{"Question|Install ZelvoMap?", "Retry|Again?"}));
}

TEST(InstallationCommands, SixtyFourBitModeIsSavedWithThePersistentVariables)
{
    InterpreterHarness h;
    // The variable named with the KEEP prefix is a persistent variable. OVERRIDECACHE moves the
    // saved file under the harness's folder.
    auto r = h.run("Set Variable | KEEP$QELN$QELN$TRUE | kept\n"
                   "Set Variable | OVERRIDECACHE | " +
                   h.folder.path() +
                   "cache\n"
                   "Set 64 Bit Mode | x64\n");
    ASSERT_EQ(r.outcome.kind, Kind::Finished) << r.outcome.message;
    // The saved file lists names and values on consecutive lines, so the line after "QELN64WOW"
    // holds its value.
    auto saved = readLines(h.folder / "cache/{87654321-0000-0000-0000-000000000000}/setup.dat");
    auto at = std::find(saved.begin(), saved.end(), "QELN64WOW");
    ASSERT_NE(at, saved.end());
    EXPECT_EQ(*(at + 1), "TRUE");
}

TEST(InstallationCommands, RestartsEndTheRunAndAreOnlyRequestedInASandbox)
{
    TempFolder t;
    // Reboot Computer ends the run at once, so "after" is never written. In the sandbox, the
    // request only leaves the marker file.
    ScriptRun plain = runScript(t, "Write to Text File | $OUT$ | before\nReboot Computer\nWrite to Text File | $OUT$ | after\n");
    EXPECT_EQ(plain.process.exitCode, 0) << plain.process.err;
    EXPECT_EQ(plain.out, std::vector<std::string>{"before"});
    EXPECT_TRUE(fileExists(t / "sandbox/restart-requested"));

    TempFolder u;
    ScriptRun resume = runScript(u,
                                 "@productcode {ABCDEF12-0000-0000-0000-000000000000}\nReboot and Resume\n"
                                 "Write to Text File | $OUT$ | after\n",
                                 {"/s", "NAME=value"});
    EXPECT_EQ(resume.process.exitCode, 0) << resume.process.err;
    EXPECT_TRUE(resume.out.empty());
    EXPECT_TRUE(fileExists(u / "sandbox/restart-requested"));
    ScopedEnvironment sandbox("OSTREL_SANDBOX", u / "sandbox");
    std::string entry;
    for (auto root : {TRegistry::Root::LocalMachine, TRegistry::Root::CurrentUser})
        entry += TRegistry::readString(root, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", "ABCDEF12");
    // The quoted program path comes first, then the run's own arguments, including the OUT
    // argument runScript adds.
    EXPECT_EQ(entry, "\"" + u / "app/setup" + "\" /s NAME=value OUT=" + u / "out.txt");
    // This system runs it at the next login through an autostart entry, gone
    // once that run starts.
    // (all users when the tests run as root, as the Run entry above)
    std::string autostart = TDesktopEntry::resumeEntryFile("{ABCDEF12-0000-0000-0000-000000000000}", false);
    if (!pathExists(autostart)) autostart = TDesktopEntry::resumeEntryFile("{ABCDEF12-0000-0000-0000-000000000000}", true);
    const std::string text = readFile(autostart);
    EXPECT_NE(text.find("Exec=" + u / "app/setup" + " /s NAME=value OUT=" + u / "out.txt" + "\n"), std::string::npos)
        << autostart << ": " << text;
    // The next run with the same product code is the resumed one. It writes normally and removes
    // the autostart entry.
    ScriptRun next = runScript(u, "@productcode {ABCDEF12-0000-0000-0000-000000000000}\nWrite to Text File | $OUT$ | resumed\n");
    EXPECT_EQ(next.out, std::vector<std::string>{"resumed"});
    EXPECT_FALSE(pathExists(autostart));
}

TEST(PluginCall, CommaTextCarriesAnyValueThereAndBack)
{
    const std::vector<std::vector<std::string>> lists = {
        {"NAME", "plain"}, {"A", "", "B", ""}, {""}, {"with blank", "with,comma", "with \"quote\"", "two\r\nlines", "\""}, {},
    };
    for (const auto& list : lists) EXPECT_EQ(splitCommaText(joinCommaText(list)), list) << joinCommaText(list);
    // A blank inside an item makes the join quote it, while "c" stays bare.
    EXPECT_EQ(joinCommaText({"a b", "c"}), "\"a b\",c");
    // What plug-ins write by hand: unquoted items keep their blanks.
    EXPECT_EQ(splitCommaText("X,hello world,\"q\"\"\""), (std::vector<std::string>{"X", "hello world", "q\""}));
}

// The echo plug-in arrives with the setup's resources, as plug-ins do.
SetupParts withEchoPlugin()
{
    SetupParts parts;
    // The plug-in is stored under its bare name among the resources, which the script reaches both
    // as "plugins\echoplugin.so" and as "echoplugin.so".
    parts.resources = {{"echoplugin.so", readFile(setupBin() + "/plugins/echoplugin.so")}};
    return parts;
}

TEST(PluginCall, TheEchoPluginEditsVariablesThroughBothCalls)
{
    TempFolder t;
    ScriptRun r =
        runScript(t,
                  "@plugin Echo Action\n"
                  "Set Variable | GREETING | hello, \"world\"\n"
                  "Echo Action | \"set:MADE=made here,copy:GREETING:COPIED,upper:GREETING,progress:40:working\" | "
                  "plugins\\echoplugin.so\n"
                  "Write to Text File | $OUT$ | \"$MADE$|$COPIED$|$GREETING$|$QELN_thProgress$|$QELN_thProgressText$\"\n"
                  "Write to Text File | $OUT$ | $ECHO_COUNT$\n"
                  "Set Variable | ECHO_COUNT | untouched\n"
                  "Echo Action | set:GREETING=lost,fail | echoplugin.so\n"
                  "Echo Action | set:GREETING=lost,throw | echoplugin.so\n"
                  "Write to Text File | $OUT$ | $GREETING$ $ECHO_COUNT$\n"
                  "Echo Action | set:GREETING=lost | missing\\nothing.so\n"
                  "Write to Text File | $OUT$ | skipped\n"
                  "Echo Action | empty | echoplugin.so\n"
                  "Write to Text File | $OUT$ | not reached\n"
                  // never reached: only tells the check that these names exist
                  "Set Variable | MADE |\nSet Variable | COPIED |\n",
                  {"/s"}, withEchoPlugin());
    // The final "Echo Action | empty" ends the run with status 11, so "not reached" is never
    // written.
    EXPECT_EQ(r.process.exitCode, 11) << r.process.err;
    ASSERT_EQ(r.out.size(), 4u) << r.process.err;
    // set, copy and upper act in order, so COPIED keeps the original text while GREETING itself is
    // uppercased. The progress action fills the two progress variables.
    EXPECT_EQ(r.out[0], "made here|hello, \"world\"|HELLO, \"WORLD\"|40|working");
    EXPECT_GE(std::stoi(r.out[1]), 60) << "the plug-in was given the whole variable table";
    // Both "fail" and "throw" leave GREETING as before and ECHO_COUNT at "untouched", even though
    // their "set:" comes first.
    EXPECT_EQ(r.out[2], "HELLO, \"WORLD\" untouched") << "a failing plug-in changes nothing";
    // A library that cannot be found skips the action, and the script goes on to write "skipped".
    EXPECT_EQ(r.out[3], "skipped");
    EXPECT_NE(r.process.err.find("General setup failure"), std::string::npos) << r.process.err;
}

TEST(PluginCall, AMissingLibraryIsReportedAndSkipped)
{
    InterpreterHarness h;
    auto r = h.run("@plugin Echo\nEcho | set:X=1 | plugins\\none.so\n"
                   "If | X | 5 | | TRUE\nWrite to Text File | $OUT$ | X stays undefined\nEnd\n");
    ASSERT_EQ(r.outcome.kind, Kind::Finished) << r.outcome.message;
    EXPECT_EQ(r.out, std::vector<std::string>{"X stays undefined"});
    EXPECT_EQ(r.messages, std::vector<std::string>{"ZelvoMap - Ostrel Wizard|Unable to load plug-in library. Please rebuild "
                                                   "your project and make sure all required plug-ins are installed.\r\rAction "
                                                   "skipped"});
}

TEST(PluginCall, ACancelledCallIsLeftBehindAndChangesNothing)
{
    InterpreterHarness h;
    // Placed in the harness's support folder, where the bare name "echoplugin.so" in the script is
    // found.
    writeFile(h.folder / "support/echoplugin.so", readFile(setupBin() + "/plugins/echoplugin.so"));
    // Lets the thread stop if the run ends before the plug-in ever reports "waiting".
    std::atomic<bool> ended{false};
    std::thread canceller([&] {
        // The plug-in reports progress while it waits; then the user cancels.
        while (!ended && h.variables.get("QELN_thProgressText") != "waiting") std::this_thread::yield();
        // `running` may be empty if the run has already ended, and then no cancel is sent.
        if (TInterpreter* run = h.running.load()) run->requestCancel();
    });
    auto r = h.run("@plugin Echo\n"
                   "Echo | \"set:X=changed,wait-for-cancel\" | echoplugin.so\n"
                   "Write to Text File | $OUT$ | $QELN_thCancelled$ $ABORT$\n"
                   "If | X | 5 | | TRUE\nWrite to Text File | $OUT$ | X stays undefined\nEnd\n");
    // Set only after the run returns, so the canceller's loop either has already cancelled or now
    // exits.
    ended = true;
    canceller.join();
    ASSERT_EQ(r.outcome.kind, Kind::Finished) << r.outcome.message;
    // The cancelled call reports TRUE in both QELN_thCancelled and ABORT. Its "set:X=changed" is
    // discarded, so X stays undefined.
    EXPECT_EQ(r.out, (std::vector<std::string>{"TRUE TRUE", "X stays undefined"}));
}

} // namespace
