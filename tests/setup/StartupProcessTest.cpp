// Real setup programs (bare engine + appended script, oqa.lib, a 7-Zip
// resource archive, a setup database) run as processes in a sandbox.
#include "SetupTestSupport.h"
#include "engine/TMessageTable.h"
#include "platform/TFileSystem.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace ostrel;
using namespace ostrel::test;

namespace {

// This is the log of a run that goes all the way through: every stage's opening and closing tag,
// indented by nesting depth.
const std::vector<std::string> kFullTrace = {"<Ostrel>",
                                             "  <SetupSplash>",
                                             "    <StubSize>",
                                             "    </StubSize>",
                                             "    <StubData>",
                                             "    </StubData>",
                                             "    <GlobalLists>",
                                             "    </GlobalLists>",
                                             "    <SupportDir>",
                                             "    </SupportDir>",
                                             "    <ExtractArchive>",
                                             "    </ExtractArchive>",
                                             "    <ExtractResource>",
                                             "    </ExtractResource>",
                                             "    <ResourcePath>",
                                             "    </ResourcePath>",
                                             "    <Dialogs>",
                                             "    </Dialogs>",
                                             "  </SetupSplash>",
                                             "  <RunScript>",
                                             "    <Variables>",
                                             "    </Variables>",
                                             "    <CompileScript>",
                                             "    </CompileScript>",
                                             "    <BootStrap>",
                                             "    </BootStrap>",
                                             "    <qeln>",
                                             "    </qeln>",
                                             "    <ExitScript>",
                                             "    </ExitScript>",
                                             "  </RunScript>",
                                             "  <Free>",
                                             "  </Free>",
                                             "  <CachedSupportDir>",
                                             "  </CachedSupportDir>",
                                             "</Ostrel>"};

// Returns the trace up to and including `last`, which must be one of kFullTrace's lines. For
// example, "    <StubSize>" gives the first three lines.
std::vector<std::string> traceUpTo(const std::string& last, bool cleanedUp = false)
{
    auto at = std::find(kFullTrace.begin(), kFullTrace.end(), last);
    std::vector<std::string> trace(kFullTrace.begin(), at + 1);
    // An exception in start-up is reported, then clean-up runs and is traced.
    if (cleanedUp) trace.insert(trace.end(), {"  <CachedSupportDir>", "  </CachedSupportDir>", "</Ostrel>"});
    // With cleanedUp set, a cut at "    <GlobalLists>" ends in the two CachedSupportDir lines and
    // then "</Ostrel>".
    return trace;
}

// Each test works in its own temporary folder. `temp` sits inside the sandbox, which is where the
// setup creates its oqaN support folders.
class SetupProcess : public ::testing::Test {
protected:
    SetupProcess() : sandbox(t / "sandbox/"), temp(sandbox + "tmp/"), log(t / "Setup Log.txt"), out(t / "out.txt") { }

    ProcessResult run(const SetupFolder& s, std::vector<std::string> args = {"/s"},
                      std::vector<std::pair<std::string, std::string>> env = {})
    {
        // The sandbox is recreated before every run, since a test may run the setup several times.
        makeFolders(sandbox);
        args.push_back("/L=" + log);
        args.push_back("OUT=" + out);
        // OSTREL_SANDBOX confines the setup's files to `sandbox`; the support folder checks below
        // rely on this.
        env.emplace_back("OSTREL_SANDBOX", sandbox);
        // Without a display every message goes to standard error, where these tests read it.
        env.emplace_back("DISPLAY", "");
        return runProcess(s.program, args, env);
    }

    // Lists the support folders left in the sandbox temporary folder, sorted so that comparisons
    // do not depend on listing order.
    std::vector<std::string> supportFolders()
    {
        std::vector<std::string> found;
        for (const auto& n : listFolder(temp))
            if (n.rfind("oqa", 0) == 0) found.push_back(n);
        std::sort(found.begin(), found.end());
        return found;
    }

    TempFolder t;
    std::string sandbox, temp, log, out;
};

// The script writes three lines: the support folder, the command line, and the silent flag
// followed by the temporary folder.
const char* const kScript = "@title ZelvoMap\n"
                            "Write to Text File | $OUT$ | $SUPPORTDIR$\n"
                            "Write to Text File | $OUT$ | $CMDLINE$\n"
                            "Write to Text File | $OUT$ | $SILENT$ $TEMPDIR$\n";

TEST_F(SetupProcess, ASuccessfulRunTracesEveryTagInOrderAndRemovesItsSupportFolder)
{
    SetupFolder s = makeSetup(t / "app", {compileSource(kScript)});
    // "/S" in capitals still counts as silent. "NAME=a b" contains a space, so it is quoted when
    // the command line is rebuilt.
    ProcessResult r = run(s, {"/S", "NAME=a b"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readLines(log), kFullTrace);
    auto lines = readLines(out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], temp + "oqa1/");
    // The log path is quoted because "Setup Log.txt" contains a space; the out.txt path has none
    // and stays bare.
    EXPECT_EQ(lines[1], "/S \"NAME=a b\" \"/L=" + log + "\" OUT=" + out);
    EXPECT_EQ(lines[2], "TRUE " + temp);
    // The support folder oqa1 used during the run is removed afterwards.
    EXPECT_TRUE(supportFolders().empty());
    EXPECT_TRUE(r.err.empty()) << r.err;
}

// With oqa1 and oqa2 already present the run takes oqa3. It removes only its own folder and leaves
// the other two in place.
TEST_F(SetupProcess, TakesTheFirstFreeSupportFolderNumber)
{
    makeFolders(temp + "oqa1");
    makeFolders(temp + "oqa2");
    SetupFolder s = makeSetup(t / "app", {compileSource(kScript)});
    ASSERT_EQ(run(s).exitCode, 0);
    EXPECT_EQ(readLines(out).at(0), temp + "oqa3/");
    EXPECT_EQ(supportFolders(), (std::vector<std::string>{"oqa1", "oqa2"}));
}

// Each case removes or damages one part and expects a specific exit code, the trace up to the
// stage where start-up stopped, and the message shown on a non-silent run.
TEST_F(SetupProcess, ExitCodesOfStartUpEndTheTraceWhereTheyStopped)
{
    const std::string script = compileSource(kScript);
    struct Case {
        const char* what;
        SetupParts parts;
        int exitCode;
        const char* lastTag;
        const char* message; // shown when not silent
    };
    SetupParts noScript;
    SetupParts noArchive{script};
    noArchive.withArchive = false;
    SetupParts brokenArchive{script};
    // The bytes begin with the 7-Zip signature but hold no archive. This yields the decompression
    // failure (15) rather than "not found" (14).
    brokenArchive.archiveBytes = "7z\xbc\xaf\x27\x1c this is no archive";
    SetupParts noDatabase{script};
    noDatabase.withDatabase = false;
    // Keeping only the first half of the stored script damages it.
    SetupParts damagedScript{script.substr(0, script.size() / 2)};
    SetupParts noLibrary{script};
    noLibrary.withLibrary = false;
    // An If without a matching End fails the script check, with code 314. The process exit status
    // keeps only 314 & 0xff = 58.
    SetupParts failsCheck{compileSource("@title ZelvoMap\nIf | A | 0 | 1 | FALSE\n")};
    // 3010 = 11 × 256 + 194, so the process exits with 194.
    SetupParts exitCode{compileSource("@title ZelvoMap\nTerminate with Exit Code | 3010\n")};
    // "soon" is not a number, so the script fails while running, after start-up has finished. The
    // trace is then complete.
    SetupParts runtimeError{compileSource("@title ZelvoMap\nTerminate with Exit Code | soon\n")};
    const std::vector<Case> cases = {
        {"no script", noScript, 13, "    <StubSize>", "For internal use only"},
        {"no resource archive", noArchive, 14, "    <ExtractArchive>", "Setup resource not found"},
        {"broken resource archive", brokenArchive, 15, "    <ExtractArchive>", "Setup resource decompression failure"},
        {"no setup database", noDatabase, 16, "    <ExtractResource>", "Setup database not found"},
        {"damaged script", damagedScript, 11, "    <GlobalLists>", "Runtime error in install: The stored setup script"},
        {"no archive library", noLibrary, 11, "    <ExtractArchive>", "Runtime error in install: Library not found"},
        // A process exit status keeps the low eight bits of the code.
        {"script fails the check", failsCheck, 314 & 0xff, "    <CompileScript>", nullptr},
        {"script's own exit code", exitCode, 3010 & 0xff, "</Ostrel>", nullptr},
        {"runtime error", runtimeError, 11, "</Ostrel>", "Runtime error in setup script:\n\nLine 1: 'soon'"},
    };
    // `n` gives each case its own setup folder, app0, app1 and so on.
    int n = 0;
    for (const Case& c : cases) {
        SetupFolder s = makeSetup(t / ("app" + std::to_string(n++)), c.parts);
        ProcessResult silent = run(s);
        EXPECT_EQ(silent.exitCode, c.exitCode) << c.what << ": " << silent.err;
        // Clean-up lines are expected only for exit code 11 raised during start-up. An 11 from the
        // script itself already ends at "</Ostrel>".
        EXPECT_EQ(readLines(log), traceUpTo(c.lastTag, c.exitCode == 11 && std::string(c.lastTag) != "</Ostrel>")) << c.what;
        EXPECT_EQ(silent.err.find("["), std::string::npos) << c.what << ": silent runs show no message: " << silent.err;
        EXPECT_TRUE(supportFolders().empty()) << c.what;

        // An empty argument list drops "/s", so messages are shown. With DISPLAY empty they go to
        // standard error.
        ProcessResult loud = run(s, {});
        EXPECT_EQ(loud.exitCode, c.exitCode) << c.what;
        if (c.message) {
            EXPECT_NE(loud.err.find(c.message), std::string::npos) << c.what << ": " << loud.err;
        } else if (c.exitCode == (314 & 0xff)) {
            EXPECT_NE(loud.err.find("Insufficient END statements"), std::string::npos) << loud.err;
        }
    }
}

TEST_F(SetupProcess, MessagesUseTheProductCaptionAndAPatchReplacesTheDatabase)
{
    SetupParts parts{compileSource(kScript)};
    parts.withArchive = false;
    ProcessResult r = run(makeSetup(t / "app", parts), {});
    // The caption joins the script's @title with the wizard name from the message table.
    EXPECT_NE(r.err.find("[ZelvoMap - Ostrel Wizard] Setup resource not found"), std::string::npos) << r.err;

    SetupParts patchOnly{compileSource(kScript)};
    patchOnly.withDatabase = false;
    SetupFolder s = makeSetup(t / "patch", patchOnly);
    writeFile(s.folder + "setup.msp", "patch");
    // A setup.msp patch in place of the database lets start-up succeed.
    EXPECT_EQ(run(s).exitCode, 0);
}

TEST_F(SetupProcess, OnlyEnabledDialogsAreBuiltFromTheResources)
{
    // The "!" prefix disables the readme page, so its missing form is never needed. $WIZARD$
    // receives the welcome page's result.
    SetupParts parts{compileSource("@title ZelvoMap\n"
                                   "Display Dialog | welcome | WIZARD | TRUE\n"
                                   "!Display Dialog | readme | WIZARD | TRUE\n"
                                   "Write to Text File | $OUT$ | $WIZARD$\n")};
    // Only welcome.dfm is packed; no readme.dfm exists in the resources.
    parts.resources = {{"welcome.dfm", "object welcome"}};
    ASSERT_EQ(run(makeSetup(t / "one", parts)).exitCode, 0);
    EXPECT_EQ(readLines(out), std::vector<std::string>{"NEXT"});

    // Enabled, the second page's missing form stops start-up while building pages.
    parts.stored = compileSource("@title ZelvoMap\nDisplay Dialog | welcome | WIZARD | TRUE\n"
                                 "Display Dialog | readme | WIZARD | TRUE\n");
    // The enabled readme page has no form, so start-up fails with 11. The message names the
    // missing file and the trace stops at Dialogs with clean-up.
    ProcessResult r = run(makeSetup(t / "two", parts), {});
    EXPECT_EQ(r.exitCode, 11);
    EXPECT_NE(r.err.find("readme.dfm"), std::string::npos) << r.err;
    EXPECT_EQ(readLines(log), traceUpTo("    <Dialogs>", true));
}

// The language source holds the English texts, then a language name ("German"), then that
// language's texts. Only ResourceNotFound differs from English.
TEST_F(SetupProcess, LanguageTailOfTheArchiveLibraryTranslatesEngineMessages)
{
    std::string tail;
    for (int i = 0; i < TMessageTable::count; ++i) tail += std::string(TMessageTable::englishDefault(i)) + "\r\n";
    tail += "German\r\n";
    for (int i = 0; i < TMessageTable::count; ++i)
        tail += (i == TMessageTable::ResourceNotFound ? std::string("Setup-Ressource nicht gefunden")
                                                      : std::string(TMessageTable::englishDefault(i))) +
                "\r\n";
    writeFile(t / "lang.src", tail);
    // The setup compiler turns the text source into the binary tail that is appended to oqa.lib
    // below.
    ProcessResult compiled = runProcess(ZELVO_SETUP_COMPILER, {"--language", t / "lang.src", t / "lang.bin"});
    ASSERT_EQ(compiled.exitCode, 0) << compiled.err;
    tail = readFile(t / "lang.bin");
    SetupParts parts{compileSource(kScript)};
    parts.withArchive = false;
    SetupFolder s = makeSetup(t / "app", parts);
    // The engine finds its translations in the tail appended to the archive library.
    writeFile(s.folder + "oqa.lib", readFile(setupBin() + "/oqa.lib") + tail);

    // LC_ALL and LANGUAGE are emptied so that LANG alone chooses German. The missing archive then
    // provokes exit 14 with the translated message.
    ProcessResult german = run(s, {}, {{"LANG", "de_DE.UTF-8"}, {"LC_ALL", ""}, {"LANGUAGE", ""}});
    EXPECT_EQ(german.exitCode, 14);
    EXPECT_NE(german.err.find("Setup-Ressource nicht gefunden"), std::string::npos) << german.err;
    // The tail has no French block, so messages fall back to English.
    ProcessResult french = run(s, {}, {{"LANG", "fr_FR.UTF-8"}, {"LC_ALL", ""}, {"LANGUAGE", ""}});
    EXPECT_NE(french.err.find("Setup resource not found"), std::string::npos) << french.err;

    // The library with its tail still loads and unpacks.
    SetupParts full{compileSource(kScript)};
    // The appended tail must not stop the library from unpacking the resource archive.
    SetupFolder withArchive = makeSetup(t / "full", full);
    writeFile(withArchive.folder + "oqa.lib", readFile(setupBin() + "/oqa.lib") + tail);
    EXPECT_EQ(run(withArchive).exitCode, 0);
}

TEST_F(SetupProcess, TheSandboxHoldsEveryFileTheSetupKeeps)
{
    // The Set Variable line marks KEEP as a value to save; the test then expects a line "KEEP" in
    // setup.dat inside the engine cache.
    SetupParts parts{compileSource("@title ZelvoMap\n@revisioncode {0000000A-0000-0000-0000-000000000000}\n"
                                   "Set Variable | KEEP$QELN$QELN$TRUE | kept\n"
                                   "Write to Text File | $OUT$ | $ENGINECACHE$\n")};
    SetupFolder s = makeSetup(t / "app", parts);
    const std::string home = t / "home/", tmp = t / "tmp/";
    makeFolders(home);
    makeFolders(tmp);
    // HOME, TMPDIR and XDG_DATA_HOME point at empty folders outside the sandbox. They must still
    // be empty afterwards.
    ProcessResult r = run(s, {"/s"}, {{"HOME", home}, {"TMPDIR", tmp}, {"XDG_DATA_HOME", home + ".local/share"}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string cache = readLines(out).at(0);
    // The engine cache path must begin with the sandbox path.
    EXPECT_EQ(cache.rfind(sandbox, 0), 0u) << cache;
    auto saved = readLines(cache + "setup.dat");
    EXPECT_NE(std::find(saved.begin(), saved.end(), "KEEP"), saved.end());
    EXPECT_TRUE(listFolder(home).empty());
    EXPECT_TRUE(listFolder(tmp).empty());
}

TEST_F(SetupProcess, SilentCommandLineValuesOverrideTheScript)
{
    SetupParts parts{compileSource("@title ZelvoMap\nSet Variable | TARGETDIR | C:\\Other\n"
                                   "Write to Text File | $OUT$ | $TARGETDIR$\n")};
    SetupFolder s = makeSetup(t / "app", parts);
    // With "/qn" the run is silent, and the command-line TARGETDIR wins over the script's Set
    // Variable.
    ASSERT_EQ(run(s, {"/qn", "TARGETDIR=D:\\App"}).exitCode, 0);
    EXPECT_EQ(readLines(out), std::vector<std::string>{"D:\\App"});
    ::unlink(out.c_str());
    ASSERT_EQ(run(s, {"TARGETDIR=D:\\App"}).exitCode, 0);
    // Without a silent switch, the script's own value replaces the command-line one.
    EXPECT_EQ(readLines(out), std::vector<std::string>{"C:\\Other"});
}

} // namespace
