/*
 * Tests pin down AZone's number rules: every key is held to 0..127 and every velocity to 1..127, a
 * root key is derived from the key range when none is given, and spans and the root offset follow
 * from the ranges. They also check that each zone has its own 32-digit lowercase hex identifier,
 * which renewUuid replaces, and that change broadcasts arrive later on the message thread, merged
 * into one.
 */
#include <gtest/gtest.h>
#include "model/AZone.h"
#include "JuceTestSupport.h"

TEST (AZone, RootKeyIsMiddleOfClampedKeyRange)
{
    struct Case
    {
        int lo, hi, root;
    } cases[] = {
        { 40, 47, 44 },
        { 40, 40, 40 },
        { 0, 127, 64 },
        { -10, 3, 2 },
        { 120, 300, 124 },
    };
    // The four-argument form takes low key, high key, low and high velocity; the root is the
    // middle of the clamped range with halves rounded up, e.g. -10..3 becomes 0..3, whose middle
    // 1.5 gives 2.
    for (auto c : cases)
        EXPECT_EQ (AZone (c.lo, c.hi, 1, 127).getRootKey(), c.root) << c.lo << ".." << c.hi;
}

TEST (AZone, EverySetterClamps)
{
    AZone z (10, 20, 30, 40);
    struct Case
    {
        int in, key, vel;
    } cases[] = {
        { -5, 0, 1 },
        { 0, 0, 1 },
        { 1, 1, 1 },
        { 127, 127, 127 },
        { 128, 127, 127 },
        { 200, 127, 127 },
    };
    for (auto c : cases)
    {
        z.setRootKey (c.in);
        EXPECT_EQ (z.getRootKey(), c.key);
        z.setLowKey (c.in);
        EXPECT_EQ (z.getLowKey(), c.key);
        z.setHighKey (c.in);
        EXPECT_EQ (z.getHighKey(), c.key);
        z.setLowVelocity (c.in);
        EXPECT_EQ (z.getLowVelocity(), c.vel);
        z.setHighVelocity (c.in);
        EXPECT_EQ (z.getHighVelocity(), c.vel);
    }

    // With five arguments the root comes first, and each argument is clamped on its own.
    AZone constructed (200, -5, 400, 0, 300);
    EXPECT_EQ (constructed.getRootKey(), 127);
    EXPECT_EQ (constructed.getLowKey(), 0);
    EXPECT_EQ (constructed.getHighKey(), 127);
    EXPECT_EQ (constructed.getLowVelocity(), 1);
    EXPECT_EQ (constructed.getHighVelocity(), 127);
}

TEST (AZone, Spans)
{
    // Key span counts both ends, so 0..127 gives 128, while velocity span is high minus low, so
    // 1..127 gives 126.
    EXPECT_EQ (AZone (0, 127, 1, 127).getKeySpan(), 128);
    EXPECT_EQ (AZone (0, 127, 1, 127).getVelocitySpan(), 126);
    EXPECT_EQ (AZone (5, 5, 64, 64).getVelocitySpan(), 1); // never below 1
    EXPECT_EQ (AZone (5, 5, 90, 60).getVelocitySpan(), 1);
    // Root offset is root minus low key: 62 - 60.
    EXPECT_EQ (AZone (62, 60, 64, 1, 127).getRootOffset(), 2);
}

TEST (AZone, SettersLeaveRootAndBroadcastCoalesced)
{
    struct Counter : juce::ChangeListener
    {
        int calls = 0;
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }
    } counter;

    AZone z (61, 60, 62, 1, 127);
    z.addChangeListener (&counter);
    // setRanges moves the range away from root 61 without working the root out anew.
    z.setRanges (70, 72, 10, 20);
    EXPECT_EQ (z.getRootKey(), 61);
    EXPECT_EQ (counter.calls, 0); // delivered later, on the message thread
    zelvotest::pumpMessages();
    EXPECT_EQ (counter.calls, 1); // four sets, one callback
    z.removeChangeListener (&counter);
}

TEST (AZone, IdentifierIs32LowerCaseHexDigitsAndRenews)
{
    AZone a (0, 1, 1, 2), b (0, 1, 1, 2);
    const auto id = a.getIdText();
    EXPECT_EQ (id.length(), 32);
    EXPECT_TRUE (id.containsOnly ("0123456789abcdef"));
    EXPECT_NE (id, b.getIdText());
    a.renewUuid();
    EXPECT_NE (a.getIdText(), id);
}
