/*
 * Tests of the setup-script interpreter, each driven through InterpreterHarness. A script reports
 * what it saw by writing lines to $OUT$, and the test checks those lines, the outcome kind, the
 * reported line and any message boxes shown. The tests cover If comparison codes, Else If chains,
 * nesting, GoTo, the static check that runs before anything executes, and silent wizard loops.
 * They also cover command-line overrides, runtime errors, termination, persistent variables, text
 * files, translations and predefined variables.
 */
#include "InterpreterHarness.h"

#include "platform/TFileSystem.h"
#include "platform/TRegistry.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::test;
using Kind = TInterpreter::Outcome::Kind;

namespace {

// One row of the If table: the variable's value, the comparison code, the right-hand side, the
// negate text, and whether the If branch (rather than Else) should run.
struct IfCase {
    const char* left;
    int code;
    const char* right;
    const char* negate;
    bool entered;
};

// Lets gtest print a failing row readably rather than as raw bytes.
void PrintTo(const IfCase& c, std::ostream* os)
{
    *os << c.left << " code " << c.code << " " << c.right << " negate " << c.negate;
}

class IfComparison : public ::testing::TestWithParam<IfCase> { };

// Exactly one of "in" or "out" is written, so the expected output is always a single line.
TEST_P(IfComparison, EntersTheBlockExactlyWhenTheComparisonHolds)
{
    const IfCase& c = GetParam();
    InterpreterHarness h;
    auto r = h.run(std::string("Set Variable | V | ") + c.left + "\n" + "If | V | " + std::to_string(c.code) + " | " + c.right +
                   " | " + c.negate +
                   "\n"
                   "Write to Text File | $OUT$ | in\n"
                   "Else\n"
                   "Write to Text File | $OUT$ | out\n"
                   "End\n");
    ASSERT_EQ(r.outcome.kind, Kind::Finished) << r.outcome.message;
    EXPECT_EQ(r.out, std::vector<std::string>{c.entered ? "in" : "out"})
        << c.left << " code " << c.code << " " << c.right << " negate " << c.negate;
}

INSTANTIATE_TEST_SUITE_P(
    Codes, IfComparison,
    ::testing::Values(
        // whole numbers compare as numbers under codes 0-4
        IfCase{"12", 1, "2", "FALSE", false}, IfCase{"12", 0, "012", "FALSE", true}, IfCase{"-3", 4, "-03", "FALSE", true},
        IfCase{"10", 2, "9", "FALSE", true}, IfCase{"12", 3, "12", "FALSE", true},
        // text
        IfCase{"abc", 0, "abc", "FALSE", true}, IfCase{"Abc", 0, "aBC", "FALSE", false}, IfCase{"abc", 1, "b", "FALSE", true},
        IfCase{"ABC", 1, "b", "FALSE", false}, IfCase{"b", 2, "a", "FALSE", true}, IfCase{"a", 2, "b", "FALSE", false},
        IfCase{"10", 2, "9x", "FALSE", false}, // text order once one side is no number
        IfCase{"ABC", 3, "b", "FALSE", true}, IfCase{"Abc", 4, "aBC", "FALSE", true}, IfCase{"Abc", 4, "abd", "FALSE", false},
        // defined
        IfCase{"x", 5, "", "FALSE", true},
        // versions
        IfCase{"1.10.0.0", 6, "1.2.0.0", "FALSE", true}, IfCase{"1.2", 6, "1.2.0.0", "FALSE", false},
        IfCase{"1.2.0.1", 6, "1.2", "FALSE", true}, IfCase{"2.beta", 6, "1.9", "FALSE", true},
        IfCase{"1.0.0.0", 6, "1.0.0.0", "FALSE", false},
        // negation, and "-1" as a truth text
        IfCase{"a", 0, "a", "TRUE", false}, IfCase{"a", 0, "b", "true", true}, IfCase{"a", 0, "a", "-1", false},
        IfCase{"a", 0, "a", "yes", true}));

// $A$ and $TITLE$ both expand to the title, so code 0 holds. NOSUCH, written without dollars, is
// read as a variable name; it is undefined, so code 5 fails. The static check lets it through,
// since the run finishes.
TEST(Interpreter, IfReadsNamesInDollarsAndExpandsBothSides)
{
    InterpreterHarness h;
    auto r = h.run("Set Variable | A | $TITLE$\n"
                   "If | $A$ | 0 | $TITLE$ | FALSE\n"
                   "Write to Text File | $OUT$ | same\n"
                   "End\n"
                   "If | NOSUCH | 5 | | FALSE\n"
                   "Write to Text File | $OUT$ | wrong\n"
                   "End\n");
    ASSERT_EQ(r.outcome.kind, Kind::Finished) << r.outcome.message;
    EXPECT_EQ(r.out, std::vector<std::string>{"same"});
}

// Each value gets a fresh harness. V=2 takes the first matching Else If, and the later matching
// one writes nothing. V=3 matches no branch and falls to Else. "after" shows that control resumes
// past End in every case.
TEST(Interpreter, ElseIfChainsTakeTheFirstTrueBranchOnly)
{
    const char* script = "If | V | 0 | 1 | FALSE\n"
                         "Write to Text File | $OUT$ | one\n"
                         "Else If | V | 0 | 2 | FALSE\n"
                         "Write to Text File | $OUT$ | two\n"
                         "Else If | V | 1 | 2 | FALSE\n"
                         "Write to Text File | $OUT$ | two again\n"
                         "Else\n"
                         "Write to Text File | $OUT$ | other\n"
                         "End\n"
                         "Write to Text File | $OUT$ | after\n";
    for (auto [v, expected] : std::vector<std::pair<std::string, std::string>>{{"1", "one"}, {"2", "two"}, {"3", "other"}}) {
        InterpreterHarness h;
        auto r = h.run("Set Variable | V | " + v + "\n" + script);
        ASSERT_EQ(r.outcome.kind, Kind::Finished) << r.outcome.message;
        EXPECT_EQ(r.out, (std::vector<std::string>{expected, "after"})) << "V=" << v;
    }
}

// Trace with A=1. The outer If (A=2) is false, so its whole nested If/Else/End is skipped without
// running either inner branch. In the outer Else, A=3 fails, the Else If A=1 holds, and the code-5
// test on A writes "deep". If the disabled !If pushed a block, the last write would be skipped
// while waiting for an End.
TEST(Interpreter, NestedBlocksAreSkippedAndEnteredAsAWhole)
{
    InterpreterHarness h;
    auto r = h.run("Set Variable | A | 1\n"
                   "If | A | 0 | 2 | FALSE\n" // false: everything down to its End is skipped
                   "  If | A | 0 | 1 | FALSE\n"
                   "    Write to Text File | $OUT$ | inner of false\n"
                   "  Else\n"
                   "    Write to Text File | $OUT$ | else of inner\n"
                   "  End\n"
                   "Else\n"
                   "  If | A | 0 | 3 | FALSE\n"
                   "    Write to Text File | $OUT$ | wrong\n"
                   "  Else If | A | 0 | 1 | FALSE\n"
                   "    If | A | 5 | | FALSE\n"
                   "      Write to Text File | $OUT$ | deep\n"
                   "    End\n"
                   "  End\n"
                   "  Write to Text File | $OUT$ | else tail\n"
                   "End\n"
                   "!If | A | 0 | 9 | FALSE\n" // disabled: does not open a block
                   "Write to Text File | $OUT$ | end\n");
    ASSERT_EQ(r.outcome.kind, Kind::Finished) << r.outcome.message;
    EXPECT_EQ(r.out, (std::vector<std::string>{"deep", "else tail", "end"}));
}

// N grows a, aa, aaa. At aaa the jump to DONE leaves the open If without reaching its End, and the
// run still finishes cleanly.
TEST(Interpreter, GoToJumpsBackAndForwardAndLeavesBlocks)
{
    InterpreterHarness h;
    auto r = h.run("Set Variable | N | a\n"
                   "Label | top\n"
                   "Write to Text File | $OUT$ | $N$\n"
                   "If | N | 0 | aaa | FALSE\n"
                   "  GoTo Label | DONE\n" // labels are matched without case
                   "End\n"
                   "Set Variable | N | $N$a\n"
                   "GoTo Label | TOP\n"
                   "Label | done\n"
                   "Write to Text File | $OUT$ | done\n");
    ASSERT_EQ(r.outcome.kind, Kind::Finished) << r.outcome.message;
    EXPECT_EQ(r.out, (std::vector<std::string>{"a", "aa", "aaa", "done"}));
}

// The static check forbids labels inside blocks, so a jump into a block is
// only reachable with the check off; the End met at depth 0 does nothing.
TEST(Interpreter, GoToIntoABlockRunsToItsEndWithoutError)
{
    // One harness runs the script twice: first with the static check off (third argument false),
    // then with it on, where the label inside the Else makes the check fail.
    InterpreterHarness h;
    const char* script = "GoTo Label | INSIDE\n"
                         "If | X | 0 | never | FALSE\n"
                         "  Write to Text File | $OUT$ | skipped\n"
                         "Else\n"
                         "  Label | INSIDE\n"
                         "  Write to Text File | $OUT$ | inside\n"
                         "End\n"
                         "End\n" // an extra End at depth 0 is harmless too
                         "Write to Text File | $OUT$ | after\n";
    auto r = h.run(script, {}, false);
    ASSERT_EQ(r.outcome.kind, Kind::Finished) << r.outcome.message;
    EXPECT_EQ(r.out, (std::vector<std::string>{"inside", "after"}));

    auto checked = h.run(script);
    EXPECT_EQ(checked.outcome.kind, Kind::CheckFailed);
}

// A script that must fail the static check, with the exact message it must give.
struct CheckCase {
    const char* script;
    const char* message;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.message; }

class StaticCheck : public ::testing::TestWithParam<CheckCase> { };

// The line writing "ran" comes first. Its absence proves the whole script is checked before any
// command executes.
TEST_P(StaticCheck, RejectsTheScriptWithItsMessageAndRunsNothing)
{
    InterpreterHarness h;
    auto r = h.run(std::string("Write to Text File | $OUT$ | ran\n") + GetParam().script);
    EXPECT_EQ(r.outcome.kind, Kind::CheckFailed);
    EXPECT_EQ(r.outcome.message, GetParam().message);
    EXPECT_TRUE(r.out.empty()) << "nothing runs after a failed check";
    EXPECT_TRUE(r.messages.empty()) << "a failed check shows no message";
}

// Messages are compared verbatim, including the \r breaks in the Install Files text. A label
// differing only in case ("L", then "l") counts as re-defined, and both an empty name and "$$"
// count as missing.
INSTANTIATE_TEST_SUITE_P(
    Messages, StaticCheck,
    ::testing::Values(CheckCase{"If | A | 0 | 1 | FALSE\n", "Insufficient END statements"},
                      CheckCase{"Wizard Loop\nDisplay Dialog | a | WIZARD | TRUE\n", "Insufficient END statements"},
                      CheckCase{"End\n", "Too many END statements"},
                      CheckCase{"If | A | 0 | 1 | FALSE\nLabel | L\nEnd\n",
                                "LABEL statements cannot be nested inside loops/conditionals"},
                      CheckCase{"Label | L\nLabel | l\n", "LABEL re-defined: l"},
                      CheckCase{"GoTo Label | NOWHERE\n", "LABEL undefined: NOWHERE"},
                      CheckCase{"Wizard Loop\nDisplay Dialog | a | WIZARD | TRUE\nSet Variable | X | 1\nEnd\n",
                                "Statements other than DISPLAY DIALOG not allowed inside WIZARD LOOP"},
                      CheckCase{"Write to Text File | $OUT$ | $NOPE$\n", "Variable not defined: NOPE"},
                      CheckCase{"Set Variable | | x\n", "Variable required"},
                      CheckCase{"Set Variable | $$ | x\n", "Variable required"},
                      CheckCase{"If | | 0 | x | FALSE\nEnd\n", "Variable required"},
                      CheckCase{"Display Dialog | | WIZARD | TRUE\n", "Dialog name not specified"},
                      CheckCase{"Web Media Block | a:b | http://example.invalid/a.7zip | FALSE\n",
                                "Web Media Block name must be a legal file name"},
                      CheckCase{"Web Media Block | block | | FALSE\n", "Web Media Block must have at least one download URL"},
                      CheckCase{"Install Files | c:\\build\\a.exe | FALSE| | \n",
                                "A target folder must be specified for files that are being installed.\rThe value $TARGETDIR$ "
                                "represents the destination folder chosen by the user."}));

// Every line here is accepted. Disabled lines are not counted or checked. A variable used before
// its Set Variable line passes, and because it is still unset when the line runs, it is written
// literally, as are "$5" and "$$". A Comment may sit in a Wizard Loop, whose dialog leaves NEXT in
// RESULT. A Web Media Block with every field empty is not rejected.
TEST(StaticCheck, AcceptsWhatOnlyLooksSuspicious)
{
    InterpreterHarness h;
    auto r = h.run("!End\n" // disabled commands do not count
                   "!Label | L\n!Label | L\n"
                   "Write to Text File | $OUT$ | 50%$ cost: $5 $LATER$ $$\n" // written later in the script
                   "Set Variable | LATER | x\n"
                   "Wizard Loop\nComment | pages follow\nDisplay Dialog | a | RESULT | TRUE\nEnd\n"
                   "Write to Text File | $OUT$ | $RESULT$\n"
                   "Web Media Block | | | FALSE\n");
    ASSERT_EQ(r.outcome.kind, Kind::Finished) << r.outcome.message;
    EXPECT_EQ(r.out, (std::vector<std::string>{"50%$ cost: $5 $LATER$ $$", "NEXT"}));
}

// Under /s each enabled page is passed forward and records NEXT. The disabled page is skipped. The
// third page, given SKIPTHIRD and TRUE in its extra fields, leaves R3 unset, so $R3$ is written as
// it stands.
TEST(Interpreter, SilentWizardLoopRunsEveryEnabledPageForward)
{
    InterpreterHarness h;
    auto r = h.run("Set Variable | SKIPTHIRD | TRUE\n"
                   "Wizard Loop\n"
                   "Display Dialog | one | R1 | TRUE\n"
                   "!Display Dialog | disabled | R2 | TRUE\n"
                   "Display Dialog | three | R3 | TRUE | SKIPTHIRD | TRUE | TRUE\n"
                   "Display Dialog | four | R4 | TRUE\n"
                   "End\n"
                   "Write to Text File | $OUT$ | $R1$ $R3$ $R4$\n",
                   {"/s"});
    ASSERT_EQ(r.outcome.kind, Kind::Finished) << r.outcome.message;
    EXPECT_EQ(r.out, std::vector<std::string>{"NEXT $R3$ NEXT"});
}

TEST(Interpreter, WizardNavigationLeavesOnCancelAndOnBackFromTheFirstPage)
{
    const char* script = "Wizard Loop\n"
                         "Display Dialog | one | R1 | TRUE\n"
                         "Display Dialog | two | R2 | TRUE\n"
                         "Display Dialog | three | R3 | TRUE\n"
                         "End\n"
                         "Write to Text File | $OUT$ | $R1$ $R2$ $R3$\n";
    struct Case {
        const char* preset;
        const char* expected;
    };
    // In a silent setup a result given on the command line stays, so it
    // drives the navigation as a user would.
    for (const Case& c :
         {Case{"R2=CANCEL", "NEXT CANCEL $R3$"}, Case{"R1=BACK", "BACK $R2$ $R3$"}, Case{"R3=custom", "NEXT NEXT custom"}}) {
        InterpreterHarness h;
        auto r = h.run(script, {"/qn", c.preset});
        ASSERT_EQ(r.outcome.kind, Kind::Finished) << r.outcome.message;
        EXPECT_EQ(r.out, std::vector<std::string>{c.expected}) << c.preset;
    }
}

// Lowercase "targetdir" reaches TARGETDIR, so override names ignore case. With /S the command-line
// value survives the script's Set Variable; without it the script wins. NEWVAR, which the script
// never sets, takes its command-line value even when not silent, and an unset TARGETDIR expands to
// nothing.
TEST(Interpreter, CommandLineValuesWinOverTheScriptOnlyWhenSilent)
{
    const char* script = "Set Variable | TARGETDIR | C:\\Other\n"
                         "Write to Text File | $OUT$ | $TARGETDIR$\n";
    InterpreterHarness silent;
    EXPECT_EQ(silent.run(script, {"/S", "targetdir=D:\\App"}).out, std::vector<std::string>{"D:\\App"});
    InterpreterHarness loud;
    EXPECT_EQ(loud.run(script, {"targetdir=D:\\App"}).out, std::vector<std::string>{"C:\\Other"});
    InterpreterHarness unset;
    EXPECT_EQ(unset.run("Write to Text File | $OUT$ | [$TARGETDIR$] $NEWVAR$\n", {"NEWVAR=given"}).out,
              std::vector<std::string>{"[] given"});
}

TEST(Interpreter, RuntimeErrorsStopTheRunAndNameTheLine)
{
    InterpreterHarness h;
    auto r = h.run("Write to Text File | $OUT$ | before\n"
                   "Set Variable | V | x.1\n"
                   "If | V | 6 | 1.0 | FALSE\n"
                   "End\n"
                   "Write to Text File | $OUT$ | after\n");
    EXPECT_EQ(r.outcome.kind, Kind::RuntimeError);
    EXPECT_EQ(r.outcome.line, 3u);
    EXPECT_EQ(r.out, std::vector<std::string>{"before"});
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0],
              "ZelvoMap - Ostrel Wizard|Runtime error in setup script:\r\rLine 3: 'x' is not a valid integer value");

    for (const char* failing :
         {"Terminate with Exit Code | seven\n", "Read Registry | a | b | c\n", "If | V | 9 | 1 | FALSE\nEnd\n"}) {
        InterpreterHarness each;
        auto e = each.run(std::string("Set Variable | V | 1\n") + failing, {"/s"});
        EXPECT_EQ(e.outcome.kind, Kind::RuntimeError) << failing;
        EXPECT_EQ(e.outcome.line, 2u) << failing;
        EXPECT_TRUE(e.messages.empty()) << "silent runs show no message";
    }
}

// One harness runs both scripts. Terminate Install stops with no exit code set, while Terminate
// with Exit Code uses its expanded argument, 42. Nothing after either command runs.
TEST(Interpreter, TerminateCommandsEndTheRun)
{
    InterpreterHarness h;
    auto plain = h.run("Write to Text File | $OUT$ | a\nTerminate Install\nWrite to Text File | $OUT$ | b\n");
    EXPECT_EQ(plain.outcome.kind, Kind::Terminated);
    EXPECT_FALSE(plain.outcome.exitCodeSet);
    EXPECT_EQ(plain.out, std::vector<std::string>{"a"});

    auto coded = h.run("Set Variable | CODE | 42\nTerminate with Exit Code | $CODE$\nWrite to Text File | $OUT$ | b\n");
    EXPECT_TRUE(coded.outcome.exitCodeSet);
    EXPECT_EQ(coded.outcome.exitCode, 42);
    EXPECT_TRUE(coded.out.empty());
}

// In the variable field, the text after $QELN$QELN$ decides persistence: TRUE keeps the variable
// and FALSE does not. The name part may itself be written in dollars, as $OTHER$ is. OVERRIDECACHE
// moves the engine cache into the temporary folder, where setup.dat under the revision code's
// folder holds the name line followed by its value line.
TEST(Interpreter, SetVariableMarksPersistentVariablesAndSavesThemInTheEngineCache)
{
    InterpreterHarness h;
    auto r = h.run("Set Variable | MYVAR$QELN$QELN$TRUE | kept $TITLE$\n"
                   "Set Variable | $OTHER$$QELN$QELN$FALSE | not kept\n"
                   "Set Variable | OVERRIDECACHE | " +
                   h.folder.path() +
                   "cache\n"
                   "Write to Text File | $OUT$ | $MYVAR$ / $OTHER$\n");
    ASSERT_EQ(r.outcome.kind, Kind::Finished) << r.outcome.message;
    EXPECT_EQ(r.out, std::vector<std::string>{"kept ZelvoMap / not kept"});
    auto saved = readLines(h.folder / "cache/{87654321-0000-0000-0000-000000000000}/setup.dat");
    auto at = std::find(saved.begin(), saved.end(), "MYVAR");
    ASSERT_NE(at, saved.end());
    EXPECT_EQ(*(at + 1), "kept ZelvoMap");
    EXPECT_EQ(std::find(saved.begin(), saved.end(), "OTHER"), saved.end());
}

// Both the doubled and the single backslash reach notes/list.txt. FALSE appends, first completing
// the unterminated last line with CR LF, and TRUE inserts at the top. Every written line ends in
// CR LF, so $NEWLINE$ in a new file yields two.
TEST(Interpreter, WriteToTextFileAppendsInsertsAndTakesWindowsPaths)
{
    InterpreterHarness h;
    writeFile(h.folder / "notes/list.txt", "first\r\nsecond"); // last line without CR LF
    auto r = h.run("Set Variable | DIR | " + h.folder.path() +
                   "notes\n"
                   "Write to Text File | $DIR$\\\\list.txt | appended | FALSE\n"
                   "Write to Text File | $DIR$\\list.txt | on top | TRUE\n"
                   "Write to Text File | $DIR$\\new.txt | $NEWLINE$ | FALSE\n");
    ASSERT_EQ(r.outcome.kind, Kind::Finished) << r.outcome.message;
    EXPECT_EQ(readFile(h.folder / "notes/list.txt"), "on top\r\nfirst\r\nsecond\r\nappended\r\n");
    EXPECT_EQ(readFile(h.folder / "notes/new.txt"), "\r\n\r\n");
}

TEST(Interpreter, ParametersAreTranslatedWhileALanguageIsInForce)
{
    InterpreterHarness h;
    const std::string support = h.folder / "support/";
    makeFolders(support);
    writeFile(support + "translations.Original", "Hello\r\n\r\nGoodbye from $TITLE$\r\nHello\r\n");
    writeFile(support + "translations.de", "Hallo\r\nunused\r\nAuf Wiedersehen von $TITLE$\r\nServus");
    auto r = h.run("Write to Text File | $OUT$ | Hello\n"
                   "Set Variable | LANGUAGE | de\n"
                   "Write to Text File | $OUT$ | Hello\n"                // the first line of a text wins
                   "Write to Text File | $OUT$ | Goodbye from $TITLE$\n" // translated, then expanded
                   "Write to Text File | $OUT$ | Not in the tables\n"
                   "Set Variable | LANGUAGE | fr\n" // no tables for it
                   "Write to Text File | $OUT$ | Hello\n"
                   "Set Variable | LANGUAGE | ../support/translations.de\n"
                   "Write to Text File | $OUT$ | Hello\n");
    ASSERT_EQ(r.outcome.kind, TInterpreter::Outcome::Kind::Finished) << r.outcome.message;
    EXPECT_EQ(r.out, (std::vector<std::string>{"Hello", "Hallo", "Auf Wiedersehen von ZelvoMap", "Not in the tables", "Hello",
                                               "Hello"}));
}

// The owner written to the sandboxed registry becomes $USERNAME$. With /S, SILENT is TRUE and
// WIZARD is NEXT. STARTMENU falls back to the title, and SUPPORTDIR and EXEDIR come from the
// harness's context. The second line shows the prepended codes and the defaults 100, OK, an empty
// TARGETDIR and FALSE.
TEST(Interpreter, PredefinedVariablesComeFromTheRunAndThePlatform)
{
    InterpreterHarness h;
    TRegistry::write(TRegistry::Root::LocalMachine, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "RegisteredOwner",
                     {TRegistry::Type::String, "Ada Owner"});
    auto r =
        h.run("Write to Text File | $OUT$ | \"$SILENT$|$WIZARD$|$TITLE$|$STARTMENU$|$SUPPORTDIR$|$EXEDIR$|$USERNAME$\"\n"
              "Write to Text File | $OUT$ | \"$PRODUCTCODE$|$REVISIONCODE$|$QELN_thMax$|$REBOOTNOW$|[$TARGETDIR$]|$ABORT$\"\n",
              {"/S", "/l=" + h.folder.path() + "Log.TXT"});
    ASSERT_EQ(r.outcome.kind, Kind::Finished) << r.outcome.message;
    ASSERT_EQ(r.out.size(), 2u);
    EXPECT_EQ(r.out[0], "TRUE|NEXT|ZelvoMap|ZelvoMap|" + h.folder.path() + "support/|" + h.folder.path() + "|Ada Owner");
    EXPECT_EQ(r.out[1], "{12345678-0000-0000-0000-000000000000}|{87654321-0000-0000-0000-000000000000}|100|OK|[]|FALSE");
    // /m is split into SFXPATH, keeping its trailing slash, and SFXFILE; /g yields only its folder
    // as GPOPATH.
    auto paths = h.run("Write to Text File | $OUT$ | $SFXPATH$ $SFXFILE$ $GPOPATH$\n",
                       {"/m=/media/Disc/Pack.run", "/g=/srv/policy/x.gpo"});
    EXPECT_EQ(paths.out, std::vector<std::string>{"/media/Disc/ Pack.run /srv/policy/"});
    // The interpreter's trace goes to the log given on the command line, its case kept.
    EXPECT_EQ(readLines(h.folder / "Log.TXT").front(), "    <Variables>");
}

// Setting SILENT to FALSE brings message boxes back despite /s, and the renamed TITLE already
// heads the caption of the box for the invalid exit code.
TEST(Interpreter, ScriptChangesToSilentAndTitleTakeEffectAtOnce)
{
    InterpreterHarness h;
    auto r = h.run("Set Variable | TITLE | Renamed\n"
                   "Set Variable | SILENT | FALSE\n"
                   "Terminate with Exit Code | x\n",
                   {"/s"});
    ASSERT_EQ(r.outcome.kind, Kind::RuntimeError);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].substr(0, r.messages[0].find('|')), "Renamed - Ostrel Wizard");
}

} // namespace
