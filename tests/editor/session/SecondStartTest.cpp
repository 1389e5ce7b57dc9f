// One editor per user and display: a second start on another display opens a
// window of its own there; a second start on the same display brings the first
// editor's window forward and says so before it ends.
#include "XSession.h"

using namespace zelvotest;

TEST (SecondStart, AnotherDisplayOpensAWindowAndTheSameDisplayBringsTheFirstForward)
{
    XDisplay first, second;
    if (! first.isRunning() || ! second.isRunning())
        GTEST_SKIP() << "needs Xvfb, xdotool and ImageMagick's import";

    TempFolder home;
    XEditor onFirst (first, home.get(), home.getFile ("shots"));
    ASSERT_TRUE (onFirst.start()) << "no editor window on " << first.getName();

    // Same user and home, another display: a window there too, and both keep running.
    XEditor onSecond (second, home.get(), home.getFile ("shots"));
    ASSERT_TRUE (onSecond.start()) << "a start on " << second.getName() << " opened no window";
    EXPECT_TRUE (onFirst.isRunning());
    onSecond.screenshot ("second-display");

    // A second start on the first display ends at once with the reason, and the
    // first editor is still there.
    auto args = onFirst.environment();
    args.add (programFolder().getChildFile ("ZelvoMap").getFullPathName());
    juce::String output;
    const int rc = runProcess (args, output, 20000);
    EXPECT_EQ (rc, 0) << output;
    EXPECT_TRUE (output.contains ("ZelvoMap is already running on display " + first.getName())) << output;
    EXPECT_TRUE (output.contains ("brought to the front")) << output;
    EXPECT_TRUE (onFirst.isRunning());
    EXPECT_TRUE (onSecond.isRunning());
}
