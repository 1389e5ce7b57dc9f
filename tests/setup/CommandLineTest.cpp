/*
 * Tests TCommandLine: parse turns an argument list into flags, paths and NAME=value overrides,
 * tailOf drops the program path from a raw command line, and join quotes arguments back into one
 * line. Switch names ignore case and may start with "/" or "-", except where the table says
 * otherwise, while values keep their case and override names are upper-cased.
 */
#include "engine/TCommandLine.h"

#include <gtest/gtest.h>

using namespace ostrel;

namespace {

TEST(CommandLine, SwitchesIgnoreCaseAndValuesKeepTheirCase)
{
    // Each path switch takes its value after "=" and keeps its case and slashes.
    TCommandLine c = TCommandLine::parse(
        {"/S", "-L=/tmp/Log.TXT", "/G=/srv/Policies/x.gpo", "/m=/media/Pkg.run", "-P=/var/Cache", "/UpdateSetup"});
    EXPECT_TRUE(c.silent);
    EXPECT_TRUE(c.update);
    EXPECT_EQ(c.logPath, "/tmp/Log.TXT");
    EXPECT_EQ(c.gpoPath, "/srv/Policies/x.gpo");
    EXPECT_EQ(c.outerPackage, "/media/Pkg.run");
    EXPECT_EQ(c.cacheOverride, "/var/Cache");
}

TEST(CommandLine, TableOfArguments)
{
    struct Case {
        std::vector<std::string> args;
        bool silent;
        std::string log;
        std::vector<std::string> overrides;
    };
    // overrides is a flat list of name and value pairs; the name is upper-cased and split off at
    // the first "=", so Foo=Bar=Baz gives FOO and Bar=Baz.
    const Case cases[] = {
        {{"-qn"}, true, "", {}},
        {{"/QN"}, true, "", {}},
        {{"/s2", "s", "--s", "/silent"}, false, "", {}},
        {{"-x=1"}, false, "", {}}, // neither a switch nor an override
        {{"Foo=Bar=Baz"}, false, "", {"FOO", "Bar=Baz"}},
        {{"=novalue", "a="}, false, "", {"A", ""}},       // an empty name is no override
        {{"/l=first", "/l=second"}, false, "first", {}},  // the first wins
        {{"PATH=/x/l=y"}, false, "", {"PATH", "/x/l=y"}}, // a switch text inside a value is no switch
        {{"-g=/x", "-m=/y"}, false, "", {}},              // these two only with "/"
    };
    for (const Case& c : cases) {
        TCommandLine l = TCommandLine::parse(c.args);
        EXPECT_EQ(l.silent, c.silent) << c.args[0];
        EXPECT_EQ(l.logPath, c.log) << c.args[0];
        EXPECT_EQ(l.overrides, c.overrides) << c.args[0];
        // No case in the table sets a GPO path or an outer package.
        EXPECT_TRUE(l.gpoPath.empty() && l.outerPackage.empty()) << c.args[0];
    }
}

TEST(CommandLine, TailLeavesOutTheProgramPath)
{
    struct Case {
        const char* raw;
        const char* tail;
    };
    // A quoted program path ends at its closing quote; without a quote the tail starts after the
    // first space, and an unclosed quote leaves nothing.
    for (const Case& c : {Case{"\"/opt/my setup\" /s A=1", "/s A=1"},
                          Case{"\"/opt/my setup\"/s A=1", "s A=1"}, // one character after the quote is dropped
                          Case{"\"/opt/setup\"", ""}, Case{"\"unterminated", ""}, Case{"/opt/setup /s", "/s"},
                          Case{"/opt/setup", ""}, Case{"", ""}})
        EXPECT_EQ(TCommandLine::tailOf(c.raw), c.tail) << c.raw;

    // Arguments with spaces, and empty ones, are quoted; tailOf on the joined text gives back
    // every argument except the first.
    std::string joined = TCommandLine::join({"/opt/my setup", "/s", "DIR=/a b", ""});
    EXPECT_EQ(joined, "\"/opt/my setup\" /s \"DIR=/a b\" \"\"");
    EXPECT_EQ(TCommandLine::tailOf(joined), "/s \"DIR=/a b\" \"\"");
}

} // namespace
