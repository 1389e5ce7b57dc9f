// The selected zones as numbers: shown as note names and numbers, "mixed" where
// several zones differ, edited as undo steps, and their overlaps stepped through.
#include <gtest/gtest.h>
#include "map/ZoneInspector.h"
#include "MapHost.h"
#include "map/MapGeometry.h"

using namespace zelvotest;

namespace
{
    struct Inspector : ::testing::Test
    {
        MapHost host;
        ZoneInspector inspector { host.grid() };

        Inspector()  { inspector.setSize (1152, 45); }

        juce::String shown (ZoneInspector::Field f)  { inspector.refresh(); return inspector.getFieldText (f); }
    };
}

TEST_F (Inspector, ShowsTheNumbersOfOneZoneAndMixedForSeveral)
{
    auto& g = host.grid();
    auto* soft = host.add (48, 59, 1, 63);
    auto* loud = host.add (48, 59, 64, 127);
    EXPECT_EQ (shown (ZoneInspector::lowKey), "") << "nothing selected, nothing shown";

    g.selectOnly (soft);
    struct Case { ZoneInspector::Field field; const char* one; const char* both; };
    const Case cases[] = {
        { ZoneInspector::lowKey,       "C3 (48)",  "C3 (48)" },
        { ZoneInspector::highKey,      "B3 (59)",  "B3 (59)" },
        { ZoneInspector::lowVelocity,  "1",        "mixed" },
        { ZoneInspector::highVelocity, "63",       "mixed" },
        { ZoneInspector::rootKey,      "F#3 (54)", "F#3 (54)" },
    };
    for (auto& c : cases)
        EXPECT_EQ (shown (c.field), c.one) << c.field;
    EXPECT_EQ (inspector.getSampleText(), "s.wav");
    EXPECT_EQ (inspector.getOverlapText(), "No overlaps") << "the velocity split meets without overlapping";

    g.addToSelection (loud);
    for (auto& c : cases)
        EXPECT_EQ (shown (c.field), c.both) << c.field;

    // Key 60 is C4 until the note names of the library say C3.
    g.setMiddleCOctave (3);
    EXPECT_EQ (shown (ZoneInspector::lowKey), "C2 (48)");
}

TEST_F (Inspector, EditsAreUndoStepsThatTakeNumbersOrNoteNames)
{
    auto& g = host.grid();
    auto* a = host.add (48, 59, 1, 63);
    auto* b = host.add (60, 71, 1, 63);
    g.selectOnly (a);
    g.addToSelection (b);
    g.getDocument().setChangedFlag (false);
    auto& undo = g.getUndoManager();

    struct Case { ZoneInspector::Field field; const char* typed; int expectA, expectB; };
    const Case cases[] = {
        { ZoneInspector::rootKey,      "D4",   62, 62 },    // a note name sets it on every selected zone
        { ZoneInspector::highVelocity, "80",   80, 80 },
        { ZoneInspector::lowKey,       "50",   50, 50 },    // b's range widens down to it
        { ZoneInspector::lowVelocity,  "0",    1, 1 },      // not a velocity: nothing changes
        { ZoneInspector::highKey,      "x7",   59, 71 },    // not a key: nothing changes
    };
    auto value = [] (SampleZone* z, ZoneInspector::Field f)
    {
        switch (f)
        {
            case ZoneInspector::lowKey:       return z->getLowKey();
            case ZoneInspector::highKey:      return z->getHighKey();
            case ZoneInspector::lowVelocity:  return z->getLowVelocity();
            case ZoneInspector::highVelocity: return z->getHighVelocity();
            default:                          return z->getRootKey();
        }
    };
    for (auto& c : cases)
    {
        inspector.setFieldText (c.field, c.typed);
        EXPECT_EQ (value (a, c.field), c.expectA) << c.typed;
        EXPECT_EQ (value (b, c.field), c.expectB) << c.typed;
    }
    EXPECT_EQ (b->getLowKey(), 50);
    EXPECT_EQ (b->getBounds(), MapGeometry::rectangleForRanges (g.getCoordinateSystem(), 50, 71, 1, 79)) << "laid out anew";
    pumpMessages();
    EXPECT_TRUE (g.getDocument().hasChangedSinceSaved());

    // Three edits took effect, three undo steps bring everything back.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (undo.undo());
    EXPECT_EQ (a->getRootKey(), 54);
    EXPECT_EQ (b->getLowKey(), 60);
    EXPECT_EQ (a->getHighVelocity(), 63);
}

TEST_F (Inspector, OverlapsAreListedAndSteppedThrough)
{
    auto& g = host.grid();
    auto* soft = host.add (48, 59, 1, 64);
    auto* loud = host.add (48, 59, 64, 127);      // one velocity in common with soft
    auto* up = host.add (59, 70, 30, 40);         // one key in common with soft
    host.add (80, 90, 1, 127);                    // clear of everything
    g.selectOnly (soft);
    inspector.refresh();
    EXPECT_EQ (inspector.findOverlaps(), juce::Array<SampleZone*> ({ loud, up }));
    EXPECT_EQ (inspector.getOverlapText(), "2 overlaps");

    inspector.stepToNextOverlap();
    EXPECT_EQ (g.getItemArray(), juce::Array<SampleZone*> ({ loud }));
    g.selectOnly (soft);
    inspector.stepToNextOverlap();
    EXPECT_EQ (g.getItemArray(), juce::Array<SampleZone*> ({ up }));
}

TEST_F (Inspector, ShowsKeyAndVelocityUnderThePointer)
{
    auto& g = host.grid();
    host.add (55, 65, 1, 127);
    struct Case { double key, velocity; const char* shown; };
    const Case cases[] = {
        { 60.5, 63.5, "Pointer: C4 (60), velocity 64" },     // over a zone: the zone passes it on
        { 20.5, 0.5,  "Pointer: G#0 (20), velocity 1" },
        { 127.5, 126.5, "Pointer: G9 (127), velocity 127" },
    };
    for (auto& c : cases)
    {
        double x = c.key, y = c.velocity;
        g.getCoordinateSystem().valueToPixel (x, y);
        const juce::Point<int> p (juce::roundToInt (std::floor (x)), juce::roundToInt (std::floor (y)));
        host.move (g, p);     // the window delivers it to whatever lies there
        pumpMessages (5);
        EXPECT_EQ (inspector.getPointerText(), c.shown) << c.key << " / " << c.velocity;
    }
}
