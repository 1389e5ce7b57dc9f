/*
 * These tests cover reading the stored script form with parseStoredScript, writing it back with
 * writeStoredScript, and compiling the text source form with TScriptSourceCompiler, both in
 * process and through the compiler tool. A helper assembles stored scripts from line lists, so
 * each test can vary one section while the rest stays valid. Results are checked through
 * TScriptLists fields and its parameter(command, n) lookup. Damaged input must throw
 * ScriptFormatError or TScriptSourceCompiler::Error with a message that names the problem.
 */
#include "SetupTestSupport.h"
#include "engine/TScriptLists.h"
#include "../../tools/zelvosetup-compile/TScriptSourceCompiler.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::test;

namespace {

// Builds a stored script by hand: sections given as line lists.
std::string stored(std::vector<std::string> names, std::vector<std::string> keys, std::vector<std::string> params,
                   std::vector<std::string> flags, std::vector<std::string> media = {})
{
    // One empty media entry per command keeps the media count equal to the command count, which
    // the parser requires.
    if (media.empty()) media.assign(names.size(), "");
    std::string s;
    auto list = [&](const std::vector<std::string>& l) {
        // Every line ends in CRLF, and a lone "$" line closes each list section.
        for (const auto& x : l) s += x + "\r\n";
        s += "$\r\n";
    };
    list(names);
    list(keys);
    list(params);
    list(flags);
    // Product code and title are single lines, not sections.
    s += "{PRODUCT}\r\nTitle\r\n";
    list({"Plug-in"});
    s += "Company\r\nPublisher\r\nhttp://info\r\nhttp://update\r\nLegal\r\n1.2.3\r\n$\r\n"; // empty password list
    list(media);
    // This single "1" line is the build mode, which the parser reads as buildMode 1.
    s += "1\r\n";
    // Component sizes are stored as alternating name and size lines, so this gives two entries.
    list({"ZelvoMap", "3074560"});
    s += "{REVISION}\r\n";
    list({"OFFLINE", "E722B53E\\ZelvoMap.exe", "OFFLINE\\B1C5D90F\\E722B53E\\"});
    s += "TRUE\r\nEnglish\r\n";
    list({"E722B53E", "3"});
    // Compile variables are name and value lines in turn: BUILDMODE=SFX and TITLE=Title, four
    // lines in all.
    list({"BUILDMODE", "SFX", "TITLE", "Title"});
    return s;
}

TEST(StoredScript, ReadsEverySectionInOrder)
{
    TScriptLists s = parseStoredScript(stored({"Set Variable", "Comment"}, {"{K1}", "{K2}"},
                                              {"{K1}", "NAME", "value", "{K2}", "note"}, {"", "C"}, {"OFFLINE\\", ""}));
    EXPECT_EQ(s.commandNames, (std::vector<std::string>{"Set Variable", "Comment"}));
    EXPECT_EQ(s.commandFlags, (std::vector<std::string>{"", "C"}));
    // The flag "C" on command 1 marks it disabled.
    EXPECT_TRUE(s.isDisabled(1));
    EXPECT_EQ(s.productCode, "{PRODUCT}");
    EXPECT_EQ(s.title, "Title");
    EXPECT_EQ(s.pluginNames, std::vector<std::string>{"Plug-in"});
    EXPECT_EQ(s.version, "1.2.3");
    EXPECT_TRUE(s.webMediaPasswords.empty());
    EXPECT_EQ(s.commandMedia[0], "OFFLINE\\");
    EXPECT_EQ(s.buildMode, 1);
    EXPECT_EQ(s.componentSizes.size(), 2u);
    EXPECT_EQ(s.revisionCode, "{REVISION}");
    EXPECT_EQ(s.mediaFiles.size(), 3u);
    EXPECT_TRUE(s.languagePrompt);
    EXPECT_EQ(s.defaultLanguage, "English");
    EXPECT_EQ(s.folderIdentifiers.size(), 2u);
    EXPECT_EQ(s.compileVariables.size(), 4u);
    // Index 0 is the command's key line, which opens its block in the parameters section; indexes
    // 1 and up are the lines after it.
    EXPECT_EQ(s.parameter(0, 0), "{K1}");
    EXPECT_EQ(s.parameter(0, 1), "NAME");
    EXPECT_EQ(s.parameter(0, 2), "value");
    EXPECT_EQ(s.parameter(1, 1), "note");
}

TEST(StoredScript, ParameterLookupFollowsTheStoredBlocks)
{
    TScriptLists s = parseStoredScript(stored({"A", "B", "C", "D"}, {"{A}", "{B}", "{C}", "{D}"},
                                              {"{A}", "a1", "{B}", "b1", "{A}", "second block"}, {"", "", "", ""}));
    EXPECT_EQ(s.parameter(0, 1), "a1");  // first block wins over the duplicate
    EXPECT_EQ(s.parameter(0, 2), "{B}"); // reading past a block runs into the next
    EXPECT_EQ(s.parameter(0, 3), "b1");
    // Counting from {B}'s line, index 3 lands past the second {A} line: the lookup counts lines
    // from the block start and does not stop at the next block.
    EXPECT_EQ(s.parameter(1, 3), "second block");
    EXPECT_EQ(s.parameter(1, 4), ""); // past the end: empty
    EXPECT_EQ(s.parameter(2, 1), ""); // no block at all
    EXPECT_EQ(s.parameter(99, 1), "");
}

TEST(StoredScript, DollarParametersSurviveTheRoundTrip)
{
    // A bare "$" line would end the section, so a parameter that is only "$" is stored as a
    // whole-line $DOLLAR$ or $WILD_DOLLAR$ token.
    TScriptLists s = parseStoredScript(stored({"A"}, {"{A}"}, {"{A}", "$DOLLAR$", "$WILD_DOLLAR$", "a$b", "x$DOLLAR$"}, {""}));
    EXPECT_EQ(s.parameter(0, 1), "$");
    EXPECT_EQ(s.parameter(0, 2), "$");
    EXPECT_EQ(s.parameter(0, 3), "a$b");
    EXPECT_EQ(s.parameter(0, 4), "x$DOLLAR$"); // only whole lines are turned back
    TScriptLists again = parseStoredScript(writeStoredScript(s));
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(again.parameter(0, n), s.parameter(0, n));
    // Both tokens read as "$", so the written text has to be stable across a second round trip and
    // not merely equal in content.
    EXPECT_EQ(writeStoredScript(again), writeStoredScript(s));
}

TEST(StoredScript, ToleratesLineEndsOtherThanCrLf)
{
    std::string text = stored({"A"}, {"{A}"}, {"{A}", "p"}, {""});
    ASSERT_EQ(text.substr(text.size() - 3), "$\r\n");
    // Drops the final CRLF, leaving the last "$" line unterminated; the last section must still be
    // complete.
    TScriptLists noFinalBreak = parseStoredScript(text.substr(0, text.size() - 2));
    EXPECT_EQ(noFinalBreak.compileVariables.size(), 4u);
    std::string lf;
    // Removes every CR, leaving LF-only line ends.
    for (char c : text)
        if (c != '\r') lf += c;
    EXPECT_EQ(parseStoredScript(lf).parameter(0, 1), "p");
}

TEST(StoredScript, DamagedScriptsGiveAClearError)
{
    std::string good = stored({"A"}, {"{A}"}, {"{A}", "p"}, {""});
    struct Case {
        std::string text;
        const char* mentions;
    };
    // The cases are: empty input, a cut before the title, and a cut of the last 5 bytes (the
    // closing "\r\n$\r\n"). Then come two commands with one key, and two media entries for one
    // command.
    const Case cases[] = {
        {"", "ends early"},
        {good.substr(0, good.find("Title")), "ends early"},
        {good.substr(0, good.size() - 5), "ends early"},
        {stored({"A", "B"}, {"{A}"}, {}, {"", ""}), "2 commands but 1 keys"},
        {stored({"A"}, {"{A}"}, {}, {""}, {"x", "y"}), "media"},
    };
    for (const Case& c : cases) {
        try {
            parseStoredScript(c.text);
            ADD_FAILURE() << "accepted: " << c.text.substr(0, 40);
        } catch (const ScriptFormatError& e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
        }
    }
    std::string badMode = good;
    // Offset 15 goes past "1.2.3\r\n" (7 bytes), "$\r\n" (3), the empty media line "\r\n" (2) and
    // its "$\r\n" (3), landing on the build-mode "1". That character is replaced with a
    // non-number.
    badMode.replace(badMode.find("1.2.3\r\n$\r\n\r\n$\r\n1\r\n") + 15, 1, "x");
    EXPECT_THROW(parseStoredScript(badMode), ScriptFormatError);
}

TEST(StoredScript, OnlyEnabledDialogsCount)
{
    TScriptLists s = TScriptSourceCompiler::compile("Display Dialog | welcome | WIZARD | TRUE\n"
                                                    "!Display Dialog | readme | WIZARD | TRUE\n"
                                                    "Comment | Display Dialog\n"
                                                    "Display Dialog | finish | WIZARD | TRUE\n");
    // The "!" line is disabled, and a Comment whose parameter reads "Display Dialog" is not a
    // dialog, so 2 of the 4 commands count.
    EXPECT_EQ(countEnabledDialogs(s), 2u);
    TScriptLists none = TScriptSourceCompiler::compile("!Display Dialog | a | WIZARD | TRUE\n");
    EXPECT_EQ(countEnabledDialogs(none), 0u);
}

TEST(SourceCompiler, ParametersQuotingAndErrors)
{
    // Fields are split on "|" and trimmed; quotes keep spaces and "|", and a doubled quote inside
    // quotes is one literal quote. A field that is only "$" must survive the stored form. An empty
    // last field gives "", and @variable adds a name and value pair.
    TScriptLists s = TScriptSourceCompiler::compile("# comment\n"
                                                    "  Set Variable |  PATH  | C:\\Program Files\\$TITLE$ \n"
                                                    "Set Variable | Q | \"  a | b \"\"q\"\" \"\n"
                                                    "Set Variable | D | $\n"
                                                    "Set Variable | E |\n"
                                                    "@variable BUILDMODE = SFX\n");
    EXPECT_EQ(s.parameter(0, 1), "PATH");
    EXPECT_EQ(s.parameter(0, 2), "C:\\Program Files\\$TITLE$");
    EXPECT_EQ(s.parameter(1, 2), "  a | b \"q\" ");
    EXPECT_EQ(parseStoredScript(writeStoredScript(s)).parameter(2, 2), "$");
    EXPECT_EQ(s.parameter(3, 2), "");
    EXPECT_EQ(s.compileVariables, (std::vector<std::string>{"BUILDMODE", "SFX"}));

    for (const char* bad :
         {"Set Varible | X | 1\n", "Set Variable | \"open\n", "@nonsense x\n", "@buildmode two\n", "Set Variable | \"a\" b\n"}) {
        EXPECT_THROW(TScriptSourceCompiler::compile(bad), TScriptSourceCompiler::Error) << bad;
    }
}

TEST(SourceCompiler, ToolWritesTheStoredForm)
{
    TempFolder t;
    writeFile(t / "script.src", "@title Tool\nTerminate Install\n");
    auto ok = runProcess(ZELVO_SETUP_COMPILER, {t / "script.src", t / "script.bin"});
    EXPECT_EQ(ok.exitCode, 0) << ok.err;
    EXPECT_EQ(parseStoredScript(readFile(t / "script.bin")).title, "Tool");

    writeFile(t / "bad.src", "Nonsense Command\n");
    // On a source error the tool exits with 1, names the line on standard error, and creates no
    // output file.
    auto bad = runProcess(ZELVO_SETUP_COMPILER, {t / "bad.src", t / "bad.bin"});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.err.find("line 1: unknown command"), std::string::npos) << bad.err;
    EXPECT_FALSE(pathExists(t / "bad.bin"));
}

} // namespace
