/*
 * Checks the variable manager through its public calls: a fixture with a few fixed definitions
 * drives table-driven expansion cases, and separate tests cover the depth and length limits on
 * values that name themselves, quoted expansion, case-insensitive names with export and clear, and
 * the generation counter for watched names. A slow rescanning expander, written as a reference
 * model, is compared with the manager's expansion over thousands of random short texts from a
 * fixed seed. The text-to-Boolean rule is tested last.
 */
#include "engine/TVariableManager.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

using namespace ostrel;

namespace {

// One expansion case: the input text and the exact string expand must return for it under the
// fixture's definitions.
struct ExpandCase {
    const char* text;
    const char* expected;
};

// Lets GoogleTest name a failing parameter by its quoted input text rather than by the struct's
// raw bytes.
void PrintTo(const ExpandCase& c, std::ostream* os) { *os << "'" << c.text << "'"; }

class Expansion : public ::testing::TestWithParam<ExpandCase> {
protected:
    // A names B so expansion must recurse, PART's value holds a reference that only closes in the
    // text after it, and Mixed checks that names are matched without regard to case.
    Expansion()
    {
        v.define("TITLE", "ZelvoMap");
        v.define("A", "$B$");
        v.define("B", "x");
        v.define("PART", "$TI");
        v.define("Mixed", "m");
    }
    TVariableManager v;
};

// GoogleTest builds a fresh fixture for each case, so no case sees another's definitions.
TEST_P(Expansion, ReplacesDefinedReferencesOnly) { EXPECT_EQ(v.expand(GetParam().text), GetParam().expected) << GetParam().text; }

// In '$X$TITLE$' the undefined X keeps its signs and its closing $ pairs with the next one; in
// '$PART$TLE$' the inserted '$TI' joins 'TLE$' to form $TITLE$. '$$' is an undefined empty name
// and '$TITLE' never closes, so both stay as written.
INSTANTIATE_TEST_SUITE_P(Cases, Expansion,
                         ::testing::Values(ExpandCase{"$A$", "x"}, // values are expanded again
                                           ExpandCase{"50%$", "50%$"}, ExpandCase{"cost: $5", "cost: $5"},
                                           ExpandCase{"$X$TITLE$", "$XZelvoMap"}, // the closing $ may open the next reference
                                           ExpandCase{"$PART$TLE$", "ZelvoMap"},  // a value may start a reference
                                           ExpandCase{"$title$ $MIXED$", "ZelvoMap m"}, // names ignore case
                                           ExpandCase{"$$", "$$"}, ExpandCase{"$TITLE", "$TITLE"}, ExpandCase{"", ""},
                                           ExpandCase{"no references", "no references"},
                                           ExpandCase{"$TITLE$$TITLE$", "ZelvoMapZelvoMap"}));

// Three growth patterns: SELF only nests, GROW adds one x per level, and TWICE doubles each level.
TEST(VariableManager, SelfReferencesStopAtTheDepthLimit)
{
    TVariableManager v;
    v.define("SELF", "$SELF$");
    // A reference reached at the depth limit is left as written, brackets and all.
    EXPECT_EQ(v.expand("[$SELF$]"), "[$SELF$]");

    v.define("GROW", "x$GROW$");
    std::string grown = v.expand("$GROW$");
    // The x count equals the depth limit: with a limit of 3, levels 0, 1 and 2 each insert
    // 'x$GROW$', giving 'xxx$GROW$'.
    EXPECT_EQ(grown, std::string(TVariableManager::maxExpansionDepth, 'x') + "$GROW$");

    // Each level doubles: only the size limit stops this one.
    v.define("TWICE", "$TWICE$$TWICE$");
    std::string doubled = v.expand("$TWICE$");
    // The 64 characters of slack allow for a last substitution: in the rescanning model below the
    // length is tested before each substitution, so one may push the text past the limit.
    EXPECT_LE(doubled.size(), TVariableManager::maxExpandedLength + 64);

    v.define("PING", "$PONG$");
    v.define("PONG", "$PING$");
    // The two-name cycle also stops at the depth limit, so an unexpanded reference, and its $,
    // remains.
    EXPECT_NE(v.expand("$PING$").find('$'), std::string::npos);
}

TEST(VariableManager, QuotedExpansionWrapsEachInsertedValue)
{
    TVariableManager v;
    v.define("A", "one");
    v.define("B", "two $A$");
    // Quotes are added at each insertion, so B's inner A gets its own pair inside B's.
    EXPECT_EQ(v.expandQuoted("[$A$] [$B$]"), "[\"one\"] [\"two \"one\"\"]");
}

TEST(VariableManager, NamesIgnoreCaseAndExportListsEveryPair)
{
    TVariableManager v;
    v.define("Name", "1");
    v.set("NAME", "2");
    v.set("other", "3");
    EXPECT_TRUE(v.exists("nAmE"));
    EXPECT_EQ(v.get("name"), "2");
    // An unknown name reads as the empty string.
    EXPECT_EQ(v.get("missing"), "");
    std::vector<std::string> list{"stale"};
    // Two variables remain, because set on NAME updated the one defined as Name.
    v.exportTo(list);
    ASSERT_EQ(list.size(), 4u);
    v.clear();
    EXPECT_FALSE(v.exists("name"));
}

TEST(VariableManager, WatchedNamesReportTheirChangesOnly)
{
    TVariableManager v;
    // watchedGeneration moves only when a watched name takes a different value; the watched name
    // matches case-insensitively, as the set on 'title' shows.
    v.watch("TITLE");
    uint64_t g = v.watchedGeneration();
    v.set("OTHER", "1");
    EXPECT_EQ(v.watchedGeneration(), g);
    v.set("title", "a");
    EXPECT_NE(v.watchedGeneration(), g);
    g = v.watchedGeneration();
    v.set("TITLE", "a"); // same value: no change
    EXPECT_EQ(v.watchedGeneration(), g);
}

// The rule of expansion written the plain way: rescan from each substitution,
// track inserted values as regions with their depth. Slow (every
// substitution moves the rest of the text), but easy to check by eye.
std::string expandByRescanning(const std::map<std::string, std::string>& values, std::string out, bool quoted)
{
    // The span of an inserted value: a reference opening before end lies inside it and takes its
    // depth.
    struct Region {
        size_t end;
        int depth;
    };
    std::vector<Region> regions;
    size_t pos = 0;
    while (pos < out.size()) {
        size_t open = out.find('$', pos);
        if (open == std::string::npos) break;
        size_t close = out.find('$', open + 1);
        if (close == std::string::npos) break;
        auto it = values.find(upperCased(out.substr(open + 1, close - open - 1)));
        while (!regions.empty() && regions.back().end <= open) regions.pop_back();
        // Depth comes from where the reference opens, even when it closes in text after the
        // inserted value; text outside every region is depth 0.
        int depth = regions.empty() ? 0 : regions.back().depth;
        // Undefined names and both limits skip to the closing sign, which may then open the next
        // reference.
        if (it == values.end() || depth >= TVariableManager::maxExpansionDepth ||
            out.size() > TVariableManager::maxExpandedLength) {
            pos = close;
            continue;
        }
        std::string value = quoted ? "\"" + it->second + "\"" : it->second;
        out.replace(open, close - open + 1, value);
        long delta = long(value.size()) - long(close - open + 1);
        // For example replacing '$B$' (3 characters) with 'x' gives delta -2, moving every region
        // that ended after the reference two places left; a region that ended inside the replaced
        // reference is clamped to its start.
        for (Region& r : regions) r.end = r.end >= close + 1 ? size_t(long(r.end) + delta) : open;
        // The inserted value becomes a region one level deeper than the reference it replaced.
        regions.push_back({open + value.size(), depth + 1});
        // Scanning restarts at the inserted value so references inside it, or ones it opens, are
        // found.
        pos = open;
    }
    return out;
}

// Random texts over a small alphabet make references that open in one value
// and close in the text after it, empty names, values that name themselves
// and each other: the one-pass expansion gives what rescanning gives.
TEST(VariableManager, OnePassExpansionAgreesWithRescanningOnRandomTexts)
{
    // The fixed seed lets a failing round be replayed from its number.
    std::mt19937 random(1212);
    // Three of the nine characters are $, so references, empty names and unclosed signs are
    // frequent.
    const std::string alphabet = "$$$ABab_x";
    auto text = [&](size_t maxLength) {
        std::string t(random() % (maxLength + 1), ' ');
        for (char& c : t) c = alphabet[random() % alphabet.size()];
        return t;
    };
    for (int round = 0; round < 3000; ++round) {
        TVariableManager v;
        std::map<std::string, std::string> values;
        // The empty name lets '$$' be defined; each name is left out one time in four.
        for (const char* name : {"A", "B", "AB", "", "X"}) {
            if (random() % 4 == 0) continue;
            std::string value = text(8);
            v.set(name, value);
            values[name] = value;
        }
        const std::string t = text(24);
        // Every third round compares quoted expansion.
        const bool quoted = round % 3 == 0;
        ASSERT_EQ(quoted ? v.expandQuoted(t) : v.expand(t), expandByRescanning(values, t, quoted))
            << "text '" << t << "' round " << round;
    }
}

TEST(TruthText, OnlyTrueInAnyCaseOrMinusOne)
{
    // Only TRUE in any letter case or exactly -1 is true; spaces, trailing characters, 1 and yes
    // all read false.
    for (const char* t : {"TRUE", "true", "True", "-1"}) EXPECT_TRUE(textIsTrue(t)) << t;
    for (const char* t : {"FALSE", "1", "yes", "", " TRUE", "-1 ", "TRUE1"}) EXPECT_FALSE(textIsTrue(t)) << t;
}

} // namespace
