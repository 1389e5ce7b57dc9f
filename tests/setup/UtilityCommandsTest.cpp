// The commands that act at once on variables, strings, numbers, files and
// the environment, run by real setup programs (silent, sandboxed).
#include "SetupTestSupport.h"
#include "platform/TFileSystem.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace ostrel;
using namespace ostrel::test;

namespace {

// One script line (or a few) and the line it writes to $OUT$.
struct Case {
    // One or more script lines, run in order, that must write exactly one line to $OUT$.
    std::string commands;
    std::string expected;
};

// Runs every case in one setup program and compares its line with the case.
void runCases(const std::vector<Case>& cases, const std::vector<std::string>& arguments = {"/s"},
              std::vector<std::pair<std::string, std::string>> environment = {})
{
    TempFolder t;
    std::string body;
    // All cases run in one script, so a variable, file or generator state set by one case is still
    // there for the later cases.
    for (const Case& c : cases) body += c.commands + "\n";
    ScriptRun r = runScript(t, body, arguments, {}, environment);
    ASSERT_EQ(r.process.exitCode, 0) << r.process.err;
    // The line count is checked first, so the indexed comparison below stays in range and a case
    // that writes no line or two lines is caught.
    ASSERT_EQ(r.out.size(), cases.size()) << r.process.err;
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(r.out[i], cases[i].expected) << cases[i].commands;
}

// The text goes inside quotes in the script, so an empty result still makes a line.
std::string write(const std::string& text) { return "Write to Text File | $OUT$ | \"" + text + "\""; }

Case extract(const std::string& path, int code, const std::string& expected)
{
    // The brackets make an empty result show up as "[]".
    return {"Set Variable | P | " + path + "\nExtract Path | P | " + std::to_string(code) + "\n" + write("[$P$]"),
            "[" + expected + "]"};
}

TEST(UtilityCommands, ExtractPathTakesThePartOfEachCode)
{
    // The codes, as the rows show: 0 gives the name, 1 the name without its last extension, 2 the
    // extension, 3 the folder with its trailing separator, 4 the folder above that ("/home/ada/"
    // gives "/home/"), and 5 the root, drive or UNC share. Codes 6 and 7 turn the doubled
    // backslashes of the script text into single ones. In these C++ literals, "\\" is one
    // backslash of script text.
    runCases({
        extract("C:\\Data\\song.wav", 0, "song.wav"),
        extract("C:\\Data\\song.wav", 1, "song"),
        extract("C:\\Data\\song.wav", 2, "wav"),
        extract("C:\\Data\\song.wav", 3, "C:\\Data\\"),
        extract("C:\\Data\\song.wav", 4, "C:\\"),
        extract("C:\\song.wav", 4, "C:\\"),
        extract("C:\\Data\\song.wav", 5, "C:\\"),
        extract("C:\\\\Data\\\\song.wav", 6, "C:\\Data\\song.wav"),
        extract("C:\\\\Data\\song.wav", 7, "C:\\Data\\song.wav"),
        extract("/home/ada/song.tar.gz", 1, "song.tar"),
        extract("/home/ada/song.tar.gz", 2, "gz"),
        extract("/home/ada/song.tar.gz", 4, "/home/"),
        extract("/home/ada/song.tar.gz", 5, "/"),
        extract("/song.wav", 4, "/"),
        extract("\\\\server\\share\\dir\\f.txt", 5, "\\\\server\\share\\"),
        extract("\\\\server\\share\\dir\\f.txt", 3, "\\\\server\\share\\dir\\"),
        extract("song", 2, ""),
        // an empty folder or drive stays empty
        extract("song.wav", 3, ""),
        extract("song.wav", 4, ""),
        extract("song.wav", 5, ""),
        {"Extract Path | NEVERSET | 0\n" + write("[$NEVERSET$]"), "[]"},
    });
}

Case parse(const std::string& source, const std::string& separator, int mode, const std::string& expected,
           const char* trim = "FALSE", const char* ignoreCase = "FALSE")
{
    // L and R are preset to "unset"; since no expected value contains "unset", every row proves
    // that the command wrote both sides, even when it wrote them empty.
    return {"Set Variable | L | unset\nSet Variable | R | unset\n"
            "Parse String | \"" +
                source + "\" | \"" + separator + "\" | L | R | " + std::to_string(mode) + " | " + trim + " | " + ignoreCase +
                "\n" + write("$L$|$R$"),
            expected};
}

TEST(UtilityCommands, ParseStringSplitsByEachMode)
{
    // Mode 0 splits at the first separator and mode 1 at the last. In modes 2 and 3 the separator
    // is a count of characters taken from the left or from the right. A count of 0 leaves the left
    // side empty, and a count above the length puts everything on one side.
    runCases({
        parse("a=b=c", "=", 0, "a|b=c"),
        parse("a=b=c", "=", 1, "a=b|c"),
        parse("a::b::c", "::", 1, "a::b|c"),
        parse("abcdef", "3", 2, "abc|def"),
        parse("abcdef", "2", 3, "abcd|ef"),
        parse("abcdef", "0", 2, "|abcdef"),
        parse("abc", "5", 2, "abc|"),
        parse("abc", "5", 3, "|abc"),
        // a separator that does not occur
        parse("abc", "x", 0, "abc|"),
        parse("abc", "x", 1, "|abc"),
        parse("abc", "x", 7, "|"),
        parse("  a , b ", ",", 0, "a|b", "TRUE"),
        parse("  a , b ", ",", 0, "  a | b "),
        parse("KeyXvalue", "x", 0, "KeyXvalue|"),
        parse("KeyXvalue", "x", 0, "Key|value", "FALSE", "TRUE"),
        // an empty variable name stores nothing
        {"Set Variable | R | kept\nParse String | a-b | - | L | | 0\n" + write("$L$ $R$"), "a kept"},
    });
}

Case math(const std::string& x, const std::string& y, const std::string& code, const std::string& expected)
{
    // The brackets make an empty result visible.
    return {"Set Variable | M | unset\nMathematics | \"" + x + "\" | \"" + y + "\" | " + code + " | M\n" + write("[$M$]"),
            "[" + expected + "]"};
}

TEST(UtilityCommands, MathematicsComputesInSixtyFourBitsAndNeverEndsTheSetup)
{
    // The rows use these codes: 0 to 4 for add, subtract, multiply, divide and remainder; 5 to 7
    // for and, or and xor; 8 for shift left; 9 for shift right with zero fill; 10 for not; 11 for
    // a character to its code; and 12 for a code to its character. A leading "$" marks
    // hexadecimal, and overflow wraps in 64 bits, so the maximum plus 1 gives the minimum.
    runCases({
        math("7", "5", "0", "12"),
        math("7", "12", "1", "-5"),
        math("-3", "4", "2", "-12"),
        math("-7", "2", "3", "-3"), // truncated toward zero
        math("-7", "2", "4", "-1"), // the remainder has the sign of x
        math("12", "10", "5", "8"),
        math("12", "10", "6", "14"),
        math("12", "10", "7", "6"),
        math("1", "62", "8", "4611686018427387904"),
        math("-1", "60", "9", "15"), // zero fill
        math("0", "", "10", "-1"),
        math("A", "", "11", "65"),
        math("66", "", "12", "B"),
        math("$FF", "1", "0", "256"),
        math("$FFFFFFFFFFFFFFFF", "0", "0", "-1"),
        math("9223372036854775807", "1", "0", "-9223372036854775808"),
        math("-9223372036854775808", "-1", "3", "-9223372036854775808"),
        math("1", "64", "8", "0"),
        // no defined result: the empty text, and the run goes on
        math("7", "0", "3", ""),
        math("7", "0", "4", ""),
        math("seven", "1", "0", ""),
        math("7", "", "0", ""),
        math("", "", "11", ""),
        math("300", "", "12", ""),
        math("7", "1", "16", ""),
        math("7", "1", "add", ""),
        // the number generator: v = A * S + C, S = v mod 32767, result v mod x
        math("3", "5", "13", "8"),
        math("7", "", "14", "7"),
        math("100", "", "15", "26"),
        math("100", "", "15", "83"),
        math("0", "", "15", ""),
        math("1000", "", "15", "767"),
    });
}

TEST(UtilityCommands, ReplaceAndConvertCaseEditTheVariable)
{
    runCases({
        {"Set Variable | V | a-b-a-b\nReplace String | V | a | x | FALSE | FALSE\n" + write("$V$"), "x-b-a-b"},
        {"Set Variable | V | a-b-a-b\nReplace String | $V$ | a | xy | FALSE | TRUE\n" + write("$V$"), "xy-b-xy-b"},
        {"Set Variable | V | A-a\nReplace String | V | a | x | TRUE | TRUE\n" + write("$V$"), "x-x"},
        {"Set Variable | V | A-a\nReplace String | V | a | x | FALSE | TRUE\n" + write("$V$"), "A-x"},
        {"Set Variable | V | aaa\nReplace String | V | | x | FALSE | TRUE\n" + write("$V$"), "aaa"},
        {"Set Variable | V | aaa\nReplace String | V | a | aa | FALSE | TRUE\n" + write("$V$"), "aaaaaa"},
        {"Set Variable | V | abc-\xC3\xA9\nConvert Case | V | TRUE\n" + write("$V$"), "ABC-\xC3\x89"},
        {"Set Variable | V | ABC-\xC3\x89\nConvert Case | V | FALSE\n" + write("$V$"), "abc-\xC3\xA9"},
        {"Set Variable | V | C:\\\\Dir\\\\x\nConvert Case | V | -1\n" + write("$V$"), "C:\\DIR\\X"},
        {"Convert Case | NOTSET | TRUE\n" + write("[$NOTSET$]"), "[]"},
    });
}

TEST(UtilityCommands, GetEnvironmentReadsOneEntryOrTheWholeBlock)
{
    TempFolder t;
    // The target may be given as "$G$" or as a bare name. An empty entry name reads the whole
    // environment block into ALL.
    ScriptRun r = runScript(t,
                            "Get Environment | ZELVO_GREETING | $G$\n"
                            "Get Environment | ZELVO_NO_SUCH_ENTRY | U\n"
                            "Write to Text File | $OUT$ | $G$ $U$\n"
                            "Get Environment | | ALL\n"
                            "Write to Text File | $OUT$ | $ALL$\n",
                            {"/s"}, {}, {{"ZELVO_GREETING", "hello there"}});
    ASSERT_EQ(r.process.exitCode, 0) << r.process.err;
    ASSERT_GE(r.out.size(), 3u);
    // A missing entry yields its name between percent signs rather than an empty value.
    EXPECT_EQ(r.out[0], "hello there %ZELVO_NO_SUCH_ENTRY%");
    // Written out, the "$NEWLINE$" between entries becomes a line break: one
    // entry per line, none empty.
    std::vector<std::string> entries(r.out.begin() + 1, r.out.end());
    EXPECT_NE(std::find(entries.begin(), entries.end(), "ZELVO_GREETING=hello there"), entries.end());
    // The sandboxed run exposes its sandbox folder in OSTREL_SANDBOX, so that entry must appear in
    // the block.
    EXPECT_NE(std::find(entries.begin(), entries.end(), "OSTREL_SANDBOX=" + t / "sandbox"), entries.end());
    for (const auto& e : entries) EXPECT_NE(e.find('='), std::string::npos) << e;
}

TEST(UtilityCommands, FileCommandsTestFilesAndFoldersAndMakeTemporaryFiles)
{
    TempFolder t;
    writeFile(t / "data/f.txt", "x");
    // As the rows show, a last field of TRUE asks for a file and FALSE asks for a folder, so
    // asking about the data folder as a file gives FALSE. Backslashes, even doubled ones, work as
    // path separators.
    ScriptRun r = runScript(t,
                            "Does File/Folder Exist | A | $BASE$\\data\\\\f.txt | TRUE\n"
                            "Does File/Folder Exist | B | $BASE$/data/f.txt | FALSE\n"
                            "Does File/Folder Exist | C | $BASE$\\data | FALSE\n"
                            "Does File/Folder Exist | D | $BASE$\\data | TRUE\n"
                            "Does File/Folder Exist | E | $BASE$\\missing.txt | TRUE\n"
                            "Write to Text File | $OUT$ | $A$ $B$ $C$ $D$ $E$\n"
                            "Get Temporary File | $TMP1$\n"
                            "Get Temporary File | TMP2\n"
                            "Write to Text File | $OUT$ | $TMP1$\n"
                            "Write to Text File | $OUT$ | $TMP2$\n",
                            {"/s", "BASE=" + t.path()});
    ASSERT_EQ(r.process.exitCode, 0) << r.process.err;
    ASSERT_EQ(r.out.size(), 3u);
    EXPECT_EQ(r.out[0], "TRUE FALSE TRUE FALSE FALSE");
    // Each temporary file is created, empty, under the sandbox's tmp folder with the "oqa" prefix,
    // and the two files differ.
    const std::string temp = t / "sandbox/tmp/";
    for (const std::string& made : {r.out[1], r.out[2]}) {
        EXPECT_EQ(made.rfind(temp + "oqa", 0), 0u) << made;
        struct stat st;
        ASSERT_EQ(stat(made.c_str(), &st), 0) << made;
        EXPECT_EQ(st.st_size, 0);
    }
    EXPECT_NE(r.out[1], r.out[2]);
}

TEST(UtilityCommands, ReadFromTextFileReadsLineByLineAndStartsAgainAfterTheEnd)
{
    TempFolder t;
    writeFile(t / "lines.txt", "one\r\ntwo\nthree");
    writeFile(t / "LINES.txt", "upper\r\n");
    writeFile(t / "empty.txt", "");
    const std::string read = "Read from Text File | $BASE$\\lines.txt | L | E\nWrite to Text File | $OUT$ | $L$ $E$\n";
    // Each read gives the next line, with E FALSE until the last line sets it TRUE, and a read
    // after the end starts again. #READALL joins the rest with line breaks, so its one write gives
    // the two lines "two" and "three TRUE". Opening another file, or writing to this one, restarts
    // lines.txt from its first line.
    ScriptRun r = runScript(t,
                            read + read + read + read +                                       // one two three, one again
                                "Read from Text File | #READALL\\$BASE$\\lines.txt | L | E\n" // the rest, joined
                                "Write to Text File | $OUT$ | $L$ $E$\n" +
                                read +                                             // from the start
                                "Read from Text File | $BASE$/LINES.txt | L | E\n" // another file
                                "Write to Text File | $OUT$ | $L$ $E$\n" +
                                read +                                              // lines.txt again, from its start
                                "Write to Text File | $BASE$\\lines.txt | four\n" + // closes the open file
                                read +
                                "Set Variable | L | kept\n"
                                "Read from Text File | $BASE$\\missing.txt | L | E\n"
                                "Write to Text File | $OUT$ | $L$ $E$\n"
                                "Read from Text File | $BASE$\\empty.txt | L | E\n"
                                "Write to Text File | $OUT$ | $L$ $E$\n"
                                "Read from Text File | $BASE$\\lines.txt | FRESH |\n"
                                "Write to Text File | $OUT$ | $FRESH$\n",
                            {"/s", "BASE=" + t.path()});
    ASSERT_EQ(r.process.exitCode, 0) << r.process.err;
    EXPECT_EQ(r.out,
              (std::vector<std::string>{"one FALSE", "two FALSE", "three TRUE", "one FALSE", "two", "three TRUE", "one FALSE",
                                        "upper TRUE", "one FALSE", "one FALSE", "kept TRUE", "kept TRUE", "one"}));
    // The write rewrites the file with CRLF after every line, the last one included.
    EXPECT_EQ(readFile(t / "lines.txt"), "one\r\ntwo\r\nthree\r\nfour\r\n");
}

// A minimal PE image with one version resource.
std::string peWithVersion(uint16_t major, uint16_t minor, uint16_t release, uint16_t build)
{
    std::string f(0x200, '\0');
    auto put16 = [](std::string& s, size_t at, uint32_t v) {
        s[at] = char(v & 0xFF);
        s[at + 1] = char(v >> 8);
    };
    auto put32 = [&](std::string& s, size_t at, uint32_t v) {
        put16(s, at, v & 0xFFFF);
        put16(s, at + 2, v >> 16);
    };
    f[0] = 'M';
    f[1] = 'Z';
    put32(f, 0x3C, 0x40);
    f.replace(0x40, 4, std::string("PE\0\0", 4));
    put16(f, 0x44, 0x14C); // i386
    put16(f, 0x46, 1);     // one section
    put16(f, 0x54, 224);   // optional header size
    const size_t optional = 0x58;
    put16(f, optional, 0x10B);
    // In a PE32 optional header, the count of data directories is at offset 92 and the directories
    // start at 96, 8 bytes each; index 2 is the resource directory.
    put32(f, optional + 92, 16);          // data directories
    put32(f, optional + 96 + 16, 0x1000); // resources
    std::string rsrc(0x58, '\0');
    put16(rsrc, 14, 1);
    put32(rsrc, 16, 16);
    put32(rsrc, 20, 0x80000000u | 0x18);
    put16(rsrc, 0x18 + 14, 1);
    put32(rsrc, 0x18 + 16, 1);
    put32(rsrc, 0x18 + 20, 0x80000000u | 0x30);
    put16(rsrc, 0x30 + 14, 1);
    put32(rsrc, 0x30 + 16, 1033);
    put32(rsrc, 0x30 + 20, 0x48);
    std::string info(40 + 52, '\0');
    put16(info, 0, uint32_t(info.size()));
    put16(info, 2, 52);
    const char* key = "VS_VERSION_INFO";
    // The UTF-16 key starts after the three 16-bit fields (length, value length, type); with its
    // terminator it ends at 38 and is padded to 40, where the fixed part begins.
    for (size_t i = 0; key[i]; ++i) info[6 + 2 * i] = key[i];
    put32(info, 40, 0xFEEF04BD);
    put32(info, 44, 0x10000);
    put32(info, 48, uint32_t(major) << 16 | minor);
    put32(info, 52, uint32_t(release) << 16 | build);
    // The data entry's RVA points just past the 0x58-byte tree, where info is appended.
    put32(rsrc, 0x48, 0x1000 + 0x58);
    put32(rsrc, 0x4C, uint32_t(info.size()));
    rsrc += info;
    put32(f, optional + 96 + 20, uint32_t(rsrc.size()));
    // The section header follows the 224-byte optional header and gives the virtual size, the RVA
    // 0x1000, the raw size and the raw offset 0x200.
    const size_t section = optional + 224;
    f.replace(section, 5, ".rsrc");
    put32(f, section + 8, uint32_t(rsrc.size()));
    put32(f, section + 12, 0x1000);
    put32(f, section + 16, uint32_t(rsrc.size()));
    put32(f, section + 20, 0x200);
    return f + rsrc;
}

TEST(UtilityCommands, GetFileVersionReadsTheVersionResourceOfPeFilesOnly)
{
    TempFolder t;
    const std::string pe = peWithVersion(1, 2, 0, 15);
    writeFile(t / "tool.exe", pe);
    // The copy cut at 0x220 keeps the headers but loses most of the resource tree.
    writeFile(t / "cut.exe", pe.substr(0, 0x220));
    writeFile(t / "text.exe", "MZ but nothing else");
    ScriptRun r = runScript(t,
                            "Get File Version | $BASE$\\tool.exe | $V1$\n"
                            "Get File Version | $BASE$\\cut.exe | V2\n"
                            "Get File Version | $BASE$\\text.exe | V3\n"
                            "Get File Version | $BASE$\\missing.exe | V4\n"
                            "Get File Version | " +
                                setupBin() +
                                "/ZelvoMapSetup | V5\n"
                                "Write to Text File | $OUT$ | $V1$ [$V2$] [$V3$] [$V4$] [$V5$]\n",
                            {"/s", "BASE=" + t.path()});
    ASSERT_EQ(r.process.exitCode, 0) << r.process.err;
    // Only the complete PE gives a version. The truncated one, the bare "MZ" text, the missing
    // file and the setup binary itself all leave their variables empty.
    EXPECT_EQ(r.out, std::vector<std::string>{"1.2.0.15 [] [] [] []"});
}

} // namespace
