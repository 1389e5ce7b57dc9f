// Bounded random mutation of stored scripts and command lines: the readers
// either accept the input or reject it with their own error, never crash.
#include "SetupTestSupport.h"
#include "engine/TCommandLine.h"
#include "engine/TScriptCheck.h"
#include "engine/TScriptLists.h"

#include <gtest/gtest.h>

#include <random>

using namespace ostrel;
using namespace ostrel::test;

namespace {

// The seed covers header lines, variables, a nested If and Else If, a Wizard Loop, a label with a
// GoTo, file output and an exit code, so mutations reach many record kinds.
const char* const kSeed = "@title Fuzz\n@version 1.0\n@component ZelvoMap 3074560\n@variable LANGUAGE = English\n"
                          "Set Variable | A | $TITLE$ $B$\n"
                          "If | A | 6 | 1.2.0.0 | FALSE\n"
                          "Set Variable | B | $\n"
                          "Else If | A | 3 | x | TRUE\n"
                          "Wizard Loop\nDisplay Dialog | welcome | WIZARD | TRUE | COND | TRUE | FALSE\nEnd\n"
                          "End\n"
                          "Label | L\n!GoTo Label | L\n"
                          "Write to Text File | c:\\out.txt | $A$ | FALSE\n"
                          "Terminate with Exit Code | 3\n";

// Applies one to six edits to the copy and stops early once it is empty. The line drop erases from
// the newline before the edit point up to the next one. For "a\nbc\nd" with the point on 'c',
// "\nbc" goes and "a\nd" is left.
std::string mutate(std::string s, std::mt19937& rng)
{
    const char tokens[][16] = {"$", "\r\n", "\n", "$\r\n", "$DOLLAR$", "{", "C\r\n", "\r", "\0", "99999999999"};
    int edits = 1 + int(rng() % 6);
    for (int e = 0; e < edits && !s.empty(); ++e) {
        size_t at = rng() % s.size();
        switch (rng() % 6) {
        case 0: s[at] = char(rng() & 0xff); break;                           // byte
        case 1: s.resize(at); break;                                         // truncation
        case 2: s.erase(at, 1 + rng() % 40); break;                          // cut
        case 3: s.insert(at, tokens[rng() % 10]); break;                     // structure token
        case 4: s.insert(at, s.substr(rng() % s.size(), rng() % 60)); break; // duplicate a piece
        case 5: {                                                            // drop a whole line
            size_t start = s.rfind('\n', at);
            size_t end = s.find('\n', at);
            s.erase(start == std::string::npos ? 0 : start, end == std::string::npos ? std::string::npos : end - start);
            break;
        }
        }
    }
    return s;
}

TEST(ParserFuzz, MutatedStoredScriptsAndCommandLinesNeverCrashTheReaders)
{
    const std::string seed = compileSource(kSeed);
    ASSERT_NO_THROW(parseStoredScript(seed));
    // A fixed seed makes every mutated input, and so any failure, repeat on each run.
    std::mt19937 rng(20261211);
    const int kScripts = 60000, kCommandLines = 60000;
    int accepted = 0, rejected = 0;
    for (int i = 0; i < kScripts; ++i) {
        std::string input = mutate(seed, rng);
        try {
            // An input either parses or throws ScriptFormatError with a non-empty message. Any
            // other exception fails the test.
            TScriptLists s = parseStoredScript(input);
            ++accepted;
            // Whatever was accepted must be safe to look at and check.
            for (size_t c = 0; c < s.commandCount(); ++c)
                for (int p = 0; p < 8; ++p) (void)s.parameter(c, p);
            (void)countEnabledDialogs(s);
            // Each accepted script is checked against the standard command table with an empty
            // command line, and the check must always report a message.
            TScriptCheck::Result r = TScriptCheck::run(s, TCommandTable::standard(), TCommandLine{});
            EXPECT_FALSE(r.message.empty());
        } catch (const ScriptFormatError& e) {
            ++rejected;
            EXPECT_NE(std::string(e.what()), "");
        }
    }
    EXPECT_GT(accepted, 0);
    // Both counts must be positive, so the mutations must neither be all harmless nor all fatal.
    EXPECT_GT(rejected, 0);

    const std::string commandSeed = "\"/opt/my setup\" /s -L=/tmp/Log.txt /g=/x/y.gpo A=b=c -qn /p=/cache";
    for (int i = 0; i < kCommandLines; ++i) {
        std::string raw = mutate(commandSeed, rng);
        std::string tail = TCommandLine::tailOf(raw);
        // The tail of a command line can only shrink the raw text, never grow it.
        EXPECT_LE(tail.size(), raw.size());
        std::vector<std::string> args;
        // Splits on single blanks without honouring quotes. Consecutive blanks give empty
        // arguments and a trailing blank gives a final empty one, so the parser sees awkward
        // argument lists too.
        for (size_t start = 0; start <= raw.size();) {
            size_t blank = raw.find(' ', start);
            args.push_back(raw.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
            if (blank == std::string::npos) break;
            start = blank + 1;
        }
        TCommandLine c = TCommandLine::parse(args);
        // Whatever the arguments are, the overrides must come out with an even number of entries.
        EXPECT_EQ(c.overrides.size() % 2, 0u);
    }
    std::printf("[ fuzz ] %d stored scripts (%d accepted, %d rejected), %d command lines\n", kScripts, accepted, rejected,
                kCommandLines);
    RecordProperty("fuzz_inputs", kScripts + kCommandLines);
}

} // namespace
