/*
 * Pins the byte-level behaviour of the text helpers: trimming, ASCII-only case folding and
 * comparison, line splitting, escaping, tab and comma fields, and quoted reading. Most tests run a
 * table of cases in a loop, with SCOPED_TRACE naming the input, so a failure shows which row
 * broke. Several tests compare directly against the C library (strcasecmp, isspace, isblank,
 * toupper, tolower), so the helpers must agree with it on every char value.
 */
#include "text/TCommaText.h"
#include "text/TText.h"

#include <gtest/gtest.h>

#include <cctype>
#include <strings.h>

using namespace ostrel;

namespace {

using Lines = std::vector<std::string>;

// Each trim keeps what its own callers must see: a script source keeps a
// stray CR (the compiler refuses it as a line break), a form file drops it,
// and "Parse String" drops control characters as well.
TEST(Text, TrimVariantsDropTheirOwnBytes)
{
    // Each row is one input followed by what trimmedBlanks, trimmedWhitespace and
    // trimmedSpaceAndControls must each return for it.
    struct Case {
        std::string in, blanks, whitespace, spaceAndControls;
    };
    const std::vector<Case> cases = {
        {"", "", "", ""},
        {" \t a b \t ", "a b", "a b", "a b"},
        {"value\r", "value\r", "value", "value"},
        {"\r\n x \n", "\r\n x \n", "x", "x"},
        {"\v\fx\f", "\v\fx\f", "x", "x"},
        {std::string("\x01x\x1f"), std::string("\x01x\x1f"), std::string("\x01x\x1f"), "x"},
        {std::string("\0x\0", 3), std::string("\0x\0", 3), std::string("\0x\0", 3), "x"},
        {"\xc3\xa9 \xa0", "\xc3\xa9 \xa0", "\xc3\xa9 \xa0", "\xc3\xa9 \xa0"}, // UTF-8 and a lone byte above 127 stay
        {"   ", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.in));
        EXPECT_EQ(trimmedBlanks(c.in), c.blanks);
        EXPECT_EQ(trimmedWhitespace(c.in), c.whitespace);
        EXPECT_EQ(trimmedSpaceAndControls(c.in), c.spaceAndControls);
    }
}

TEST(Text, CaseFoldingIsAsciiOnly)
{
    // Bytes above 127 pass through both casings unchanged, so the UTF-8 é stays lower case and É
    // stays upper case.
    EXPECT_EQ(upperCased("TargetDir_1 \xc3\xa9\xe4"), "TARGETDIR_1 \xc3\xa9\xe4");
    EXPECT_EQ(lowerCased("TargetDir_1 \xc3\x89\xc4"), "targetdir_1 \xc3\x89\xc4");
    struct Case {
        std::string a, b;
        bool equal;
    };
    const std::vector<Case> cases = {
        {"TARGETDIR", "targetDir", true},
        {"", "", true},
        {"a", "", false},
        {"\xc3\xa9", "\xc3\x89", false},
        {"[", "{", false},
        {"@", "`", false},
        {std::string("a\0b", 3), std::string("A\0B", 3), true},
        {std::string("a\0b", 3), "a", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.a) + " " + testing::PrintToString(c.b));
        EXPECT_EQ(equalsIgnoringCase(c.a, c.b), c.equal);
        EXPECT_EQ(compareIgnoringCase(c.a, c.b) == 0, c.equal);
    }
}

// The page kinds are looked up in a map ordered as strcasecmp orders in the
// C locale: lower-cased bytes, so "_" (0x5f) sorts before letters.
TEST(Text, CompareIgnoringCaseOrdersAsTheCLibrary)
{
    // Mixes '_', '[', '{', a byte above 127, prefixes and the empty string, so every pair checks
    // the order. For example, "t_label" sorts before "tlabel" because '_' (0x5f) is below 'l'
    // (0x6c) once lower-cased.
    const std::vector<std::string> words = {"TLabel", "t_label", "tlabel", "TLABELS", "Tl", "", "t[", "T{", "\xc3\xa9", "Z"};
    for (const std::string& a : words)
        for (const std::string& b : words) {
            SCOPED_TRACE(a + " / " + b);
            // Only the sign is compared; the magnitudes may differ from the C library's.
            const int ours = compareIgnoringCase(a, b), theirs = strcasecmp(a.c_str(), b.c_str());
            EXPECT_EQ(ours < 0, theirs < 0);
            EXPECT_EQ(ours > 0, theirs > 0);
        }
}

TEST(Text, PrefixAndSearchIgnoringCase)
{
    EXPECT_TRUE(startsWithIgnoringCase("Object Page: TPage", "object "));
    EXPECT_TRUE(startsWithIgnoringCase("/OPT/Vendor/App", "/opt/vendor"));
    EXPECT_FALSE(startsWithIgnoringCase("obj", "object"));
    EXPECT_TRUE(startsWithIgnoringCase("anything", ""));

    struct Case {
        std::string text, what;
        size_t from, at;
    };
    const size_t none = std::string::npos;
    const std::vector<Case> cases = {
        {"IF (a.b = c) Then x", ") THEN ", 0, 11},
        {"aXa", "xA", 0, 1},
        {"aXa", "xA", 2, none},
        {"abc", "", 3, 3},
        {"abc", "", 4, none},
        {"ab", "abc", 0, none},
        {"", "", 0, 0},
        {"x", "X", 5, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " / " + c.what + " from " + std::to_string(c.from));
        EXPECT_EQ(findIgnoringCase(c.text, c.what, c.from), c.at);
    }
}

TEST(Text, LinesEndAtLineFeedOrCarriageReturnLineFeed)
{
    struct Case {
        std::string text;
        Lines lines;
        Lines atLineFeeds;
    };
    const std::vector<Case> cases = {
        {"", {}, {}},
        {"a", {"a"}, {"a"}},
        {"a\n", {"a"}, {"a"}},
        {"a\r\nb\r\n", {"a", "b"}, {"a\r", "b\r"}},
        {"a\nb", {"a", "b"}, {"a", "b"}},
        {"\n\n", {"", ""}, {"", ""}},
        {"a\rb\r", {"a\rb"}, {"a\rb\r"}}, // a lone CR is no line end; a CR at the very end is one
        {"a\r\r\nb", {"a\r", "b"}, {"a\r\r", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(splitLines(c.text), c.lines);
        Lines raw;
        // splitLinesAtLineFeeds yields string_views, which are copied into strings here to compare
        // with the table.
        for (std::string_view l : splitLinesAtLineFeeds(c.text)) raw.emplace_back(l);
        EXPECT_EQ(raw, c.atLineFeeds);
    }
}

TEST(Text, NextLineMovesPastTheTerminator)
{
    const std::string text = "one\r\n\r\ntwo\nthree\r";
    // Each pair is a returned line and the position just past its end: "one\r\n" ends at 5, the
    // empty line's "\r\n" at 7, "two\n" at 11, and the final lone CR of "three\r" at 17. A read at
    // the end gives "" and leaves pos at 17.
    const std::vector<std::pair<std::string, size_t>> expected = {{"one", 5}, {"", 7}, {"two", 11}, {"three", 17}, {"", 17}};
    size_t pos = 0;
    for (const auto& [line, after] : expected) {
        EXPECT_EQ(nextLine(text, pos), line);
        EXPECT_EQ(pos, after);
    }
}

// Registry files escape CR; journals leave it raw, as older setups read them
// back. Both read back with the one unescape.
TEST(Text, EscapesKeepRecordsOnOneLine)
{
    struct Case {
        std::string in, breaks, lineFeeds;
    };
    const std::vector<Case> cases = {
        {"plain", "plain", "plain"},
        {"C:\\Program Files\\x", "C:\\\\Program Files\\\\x", "C:\\\\Program Files\\\\x"},
        {"a\tb\nc\rd", "a\\tb\\nc\\rd", "a\\tb\\nc\rd"},
        {"\\n", "\\\\n", "\\\\n"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.in));
        EXPECT_EQ(escapedTabsAndBreaks(c.in), c.breaks);
        EXPECT_EQ(escapedTabsAndLineFeeds(c.in), c.lineFeeds);
        EXPECT_EQ(unescaped(c.breaks), c.in);
        EXPECT_EQ(unescaped(c.lineFeeds), c.in);
        // No raw tab, LF or CR remains in the escaped text, which is what keeps each record on a
        // single line.
        EXPECT_EQ(escapedTabsAndBreaks(c.in).find_first_of("\t\n\r"), std::string::npos);
    }
    // What no writer produces but a reader meets: desktop entries' \s, an
    // unknown escape, a final lone backslash.
    EXPECT_EQ(unescaped("a\\sb\\qc\\"), "a bqc\\");
}

TEST(Text, TabFieldsKeepEmptyFields)
{
    struct Case {
        std::string line;
        std::vector<std::string> fields;
    };
    const std::vector<Case> cases = {
        {"", {""}},
        {"KEY\tSoftware\\\\Zelvo", {"KEY", "Software\\Zelvo"}},
        {"a\t\tb\t", {"a", "", "b", ""}},
        {"x\\ty\tz", {"x\ty", "z"}}, // an escaped tab does not split
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.line));
        EXPECT_EQ(unescapedTabFields(c.line), c.fields);
        EXPECT_EQ(tabFields(c.line).size(), c.fields.size());
    }
    // splitTabFields refills the vector it is given: the "stale" entry must be gone afterwards.
    std::vector<std::string_view> reused = {"stale"};
    splitTabFields("a\tb", reused);
    EXPECT_EQ(reused, (std::vector<std::string_view>{"a", "b"}));
}

TEST(Text, QuotedTextDoublesItsQuote)
{
    struct Case {
        std::string text;
        char quote;
        std::string written;
    };
    const std::vector<Case> cases = {
        {"it's", '\'', "'it''s'"}, {"", '\'', "''"}, {"say \"hi\"", '"', "\"say \"\"hi\"\"\""}, {"''", '\'', "''''''"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(quotedText(c.text, c.quote), c.written);
        std::string back = "kept:";
        // readQuoted appends to the output rather than replacing it, and returns the index just
        // past the closing quote, which is where ",rest" begins.
        EXPECT_EQ(readQuoted(c.written + ",rest", 0, c.quote, back), c.written.size());
        EXPECT_EQ(back, "kept:" + c.text);
    }
}

TEST(Text, ReadQuotedReportsAnOpenQuote)
{
    struct Case {
        std::string text;
        size_t pos, end;
        std::string out;
    };
    const size_t open = std::string::npos;
    const std::vector<Case> cases = {
        {"'abc", 0, open, "abc"}, {"'ab''", 0, open, "ab'"}, {"'", 0, open, ""},
        {"x'a'b", 1, 4, "a"},     {"''''", 0, 4, "'"},       {"'a''b'c", 0, 6, "a'b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string out;
        EXPECT_EQ(readQuoted(c.text, c.pos, '\'', out), c.end);
        EXPECT_EQ(out, c.out);
    }
}

// Shortcut arguments, "Execute Program" parameters and the installer's
// PROPERTY=value command lines share this word rule.
TEST(Text, QuotedWordsSplitAtBlanksOutsideQuotes)
{
    struct Case {
        std::string text;
        Lines words;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"  \t ", {}},
        {"--open \"my file\" \"\" \"a\"\"b\" c\"\"d", {"--open", "my file", "", "a\"b", "cd"}},
        {"C:\\Program\" \"Files\\x /s", {"C:\\Program Files\\x", "/s"}},
        {"\"open to the end", {"open to the end"}},
        {"a\nb", {"a\nb"}}, // only blanks separate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(splitQuotedWords(c.text), c.words);
    }

    std::string word;
    bool unterminated = true;
    // Reading starts at 11, the opening quote after "INSTALLDIR=". It returns 24: the closing
    // quote, just past which comes the newline, is the 24th character (index 23).
    EXPECT_EQ(readQuotedWord("INSTALLDIR=\"/opt/My App\"\nX=1", 11, isWhitespace, word, unterminated), 24u);
    EXPECT_EQ(word, "/opt/My App");
    EXPECT_FALSE(unterminated);
    word.clear();
    // A quote that never closes reads to the end of the text (4) and sets unterminated.
    EXPECT_EQ(readQuotedWord("\"a b", 0, isWhitespace, word, unterminated), 4u);
    EXPECT_TRUE(unterminated);
    EXPECT_EQ(word, "a b");
}

TEST(Text, CommaTextRoundTripsWhatPluginsExchange)
{
    const std::vector<Lines> lists = {
        {},
        {"TARGETDIR", "/opt/Zelvo Map", "EMPTY", ""},
        {"a,b", "say \"x\"", "tab\there", "line\r\nbreak", "\"", ","},
    };
    for (const Lines& items : lists) {
        SCOPED_TRACE(joinCommaText(items));
        EXPECT_EQ(splitCommaText(joinCommaText(items)), items);
    }
    struct Case {
        std::string text;
        Lines items;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {",", {"", ""}},
        {"\"a\"x,b", {"ax", "b"}}, // text after the closing quote stays with its item
        {"\"open,to end", {"open,to end"}},
        {" a , b", {" a ", " b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(splitCommaText(c.text), c.items);
    }
}

TEST(Text, WhitespaceClassesMatchTheCLocale)
{
    // Covers all 256 char values, including the negative ones where char is signed. They are cast
    // to unsigned char before being passed to the ctype functions.
    for (int c = -128; c < 128; ++c) {
        SCOPED_TRACE(c);
        const char ch = static_cast<char>(c);
        EXPECT_EQ(isWhitespace(ch), std::isspace(static_cast<unsigned char>(ch)) != 0);
        EXPECT_EQ(isBlank(ch), std::isblank(static_cast<unsigned char>(ch)) != 0);
        EXPECT_EQ(upperAscii(ch), static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
        EXPECT_EQ(lowerAscii(ch), static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
    }
}

} // namespace
