// The condition language and the [Property] formatter of setup databases.
#include "platform/TMsiCondition.h"

#include <gtest/gtest.h>

#include <map>

using namespace ostrel;

namespace {

// The properties every test here resolves against. "Empty" is set but holds nothing, "Zero" holds
// a text that looks false, and "%HOME", "?Main" and "&Complete" are stored under their prefixed
// names, so those symbols are looked up exactly as written. "Inner" holds another property's name
// for the nested reference. "Flags" has 3 in its high word and 4 in its low word, the values the
// word and bitwise cases compare against.
const std::map<std::string, std::string> kProperties = {
    {"VersionNT", "601"},    {"ALLUSERS", "1"},   {"Name", "ZelvoMap"}, {"Empty", ""},
    {"Zero", "0"},           {"Flags", "196612"}, // 0x00030004
    {"%HOME", "/home/user"}, {"?Main", "3"},      {"&Complete", "3"},   {"Inner", "Name"},
};

// An unknown name gives the empty string, the same result as a property set to "". Through this
// lookup "Missing" and "Empty" therefore behave alike.
std::string lookup(std::string_view symbol)
{
    auto it = kProperties.find(std::string(symbol));
    return it == kProperties.end() ? std::string() : it->second;
}

struct ConditionCase {
    const char* condition;
    bool expected;
};

// Every case must parse. The expected value pins one rule of the language. An example is "ALLUSERS
// OR Missing XOR Name": OR binds first and gives true, and true XOR Name gives false. Binding XOR
// first would give ALLUSERS OR (false XOR true), which is true.
TEST(MsiCondition, GrammarAndComparisons)
{
    const ConditionCase cases[] = {
        {"", true},
        {"   ", true},
        {"ALLUSERS", true},
        {"Missing", false},
        {"Empty", false},
        {"Zero", true}, // a set property is true whatever it holds
        {"0", false},
        {"7", true},
        {"\"\"", false},
        {"\"x\"", true},
        {"NOT Missing", true},
        {"not ALLUSERS", false}, // keywords in any case
        {"VersionNT >= 600", true},
        {"VersionNT < 600", false},
        {"VersionNT = 601", true},
        {"VersionNT <> 601", false},
        {"VersionNT > \"600\"", false}, // a quoted text stays a text, digits or not
        {"Name = \"ZelvoMap\"", true},
        {"Name = \"zelvomap\"", false},
        {"Name ~= \"zelvomap\"", true},
        {"Name ~<> \"ZELVOMAP\"", false},
        {"Name >< \"voM\"", true}, // contains
        {"Name ~>< \"VOM\"", true},
        {"Name << \"Zel\"", true}, // starts with
        {"Name >> \"Map\"", true}, // ends with
        {"Name >> \"Zel\"", false},
        {"Name < \"a\"", true}, // upper case sorts first
        {"Name = 5", false},    // a text against a number is only unequal
        {"Name <> 5", true},
        {"Missing = 0", false},
        {"Missing = \"\"", true},
        {"Flags >< 4", true}, // numbers: bitwise and
        {"Flags << 3", true}, // high word
        {"Flags >> 4", true}, // low word
        {"-5 < 0", true},
        {"%HOME = \"/home/user\"", true},
        {"?Main = 3", true},
        {"&Complete = 3 AND ?Other <> 3", true},
        {"ALLUSERS AND Missing OR Name", true}, // AND binds tighter than OR
        {"ALLUSERS AND (Missing OR Empty)", false},
        {"NOT (ALLUSERS AND Missing)", true},
        {"NOT NOT ALLUSERS", true},
        {"ALLUSERS XOR Name", false},
        {"Missing EQV Empty", true},
        {"Missing IMP Nonsense", true},
        {"ALLUSERS IMP Missing", false},
        {"ALLUSERS OR Missing XOR Name", false}, // XOR is looser than OR
        {"((((VersionNT >= 500))))", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.condition);
        // A failed parse stops the test here, with its error shown, instead of also comparing a
        // meaningless value.
        TMsiCondition::Result r = TMsiCondition::evaluate(c.condition, lookup);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.value, c.expected);
    }
}

// Each message must contain the expected fragment and the word "position", matched as substrings,
// so messages may carry more text. For "A ~ B" the reported operator includes the blank after the
// tilde.
TEST(MsiCondition, MalformedConditionsAreReportedWithTheirPlace)
{
    const std::pair<const char*, const char*> cases[] = {
        {"(ALLUSERS", "missing ')'"},
        {"ALLUSERS)", "unexpected ')'"},
        {"((A) OR (B)", "missing ')'"},
        {"A != B", "unknown operator '!'"},
        {"A == B", "expected a value"},
        {"A ~ B", "unknown operator '~ '"},
        {"A @ B", "unknown operator '@'"},
        {"AND A", "expected a value"},
        {"A AND", "expected a value"},
        {"NOT", "expected a value"},
        {"A B", "unexpected 'B'"},
        {"\"open", "unterminated text"},
        {"99999999999 > 1", "number out of range"},
        {"()", "expected a value"},
        {"A = = B", "expected a value"},
    };
    for (const auto& [condition, fragment] : cases) {
        SCOPED_TRACE(condition);
        TMsiCondition::Result r = TMsiCondition::evaluate(condition, lookup);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(fragment), std::string::npos) << r.error;
        EXPECT_NE(r.error.find("position"), std::string::npos) << r.error;
    }
}

// 5000 open parentheses must end in a depth error rather than unbounded recursion. 3000 NOTs must
// also be rejected, though no message is checked for them. A flat chain of 2001 operands joined by
// AND must still evaluate, so length alone is not treated as depth.
TEST(MsiCondition, DeepNestingAndLongInputNeverCrash)
{
    std::string deep(5000, '(');
    TMsiCondition::Result r = TMsiCondition::evaluate(deep, lookup);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("nested too deeply"), std::string::npos) << r.error;
    std::string nots;
    for (int i = 0; i < 3000; ++i) nots += "NOT ";
    r = TMsiCondition::evaluate(nots + "ALLUSERS", lookup);
    EXPECT_FALSE(r.ok);
    std::string chain = "ALLUSERS";
    for (int i = 0; i < 2000; ++i) chain += " AND ALLUSERS";
    r = TMsiCondition::evaluate(chain, lookup);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.value);
}

// References resolve innermost first: "[[Inner]]" becomes "[Name]" and then "ZelvoMap". In source,
// "[\\[]" is the text "[\[]", which gives a literal "[". "[~]" gives a zero byte, so that
// expectation is built with an explicit length of 3 to keep the byte. Unknown and empty references
// give nothing, and braces pass through unchanged.
TEST(MsiFormat, ReferencesAndEscapes)
{
    const std::pair<const char*, std::string> cases[] = {
        {"plain text", "plain text"},
        {"[Name]", "ZelvoMap"},
        {"[Name]\\bin\\[Name].exe", "ZelvoMap\\bin\\ZelvoMap.exe"},
        {"[Missing]x", "x"},
        {"[%HOME]/docs", "/home/user/docs"},
        {"[[Inner]]", "ZelvoMap"},    // inner reference first
        {"[\\[]Name[\\]]", "[Name]"}, // escaped brackets
        {"a[~]b", std::string("a\0b", 3)},
        {"[]", ""},
        {"{braces stay}", "{braces stay}"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        TMsiFormat::Result r = TMsiFormat::format(text, lookup);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.text, expected);
    }
}

// Positions count from 1. In "[[Name]" the single "]" closes the inner bracket, leaving the outer
// "[" at 1 unbalanced. In "[a]]" the extra closer is the fourth character.
TEST(MsiFormat, UnbalancedBracketsAreErrors)
{
    const std::pair<const char*, const char*> cases[] = {
        {"[Name", "Unbalanced '[' at position 1"},
        {"Name]", "Unbalanced ']' at position 5"},
        {"[[Name]", "Unbalanced '[' at position 1"},
        {"[a]]", "Unbalanced ']' at position 4"},
    };
    for (const auto& [text, fragment] : cases) {
        SCOPED_TRACE(text);
        TMsiFormat::Result r = TMsiFormat::format(text, lookup);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(fragment), std::string::npos) << r.error;
    }
}

} // namespace
