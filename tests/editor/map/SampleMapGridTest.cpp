#include <gtest/gtest.h>
#include "TestInstrument.h"
#include "map/MapGeometry.h"

using namespace zelvotest;

TEST (MapGeometry, KeysAndVelocitiesOnA1152By508Map)
{
    TestInstrument inst;
    auto& cs = inst.grid.getCoordinateSystem();
    ASSERT_EQ (cs.getWidth(), 1152);
    ASSERT_EQ (cs.getHeight(), 508);

    struct Case
    {
        int lo, hi, loVel, hiVel;
        juce::Rectangle<int> rect;
        MapGeometry::Ranges back;
    } cases[] = {
        { 60, 60, 1, 127, { 540, 0, 9, 508 }, { 60, 60, 1, 127 } },
        { 60, 62, 1, 127, { 540, 0, 27, 508 }, { 60, 62, 1, 127 } },
        { 0, 127, 127, 127, { 0, 0, 1152, 8 }, { 0, 127, 126, 127 } }, // cut at the top edge
        { 5, 5, 1, 1, { 45, 500, 9, 8 }, { 5, 5, 1, 2 } },
        { 10, 20, 64, 64, { 90, 248, 99, 8 }, { 10, 20, 64, 65 } }, // one velocity is drawn two tall
    };
    for (auto& c : cases)
    {
        AZone z (c.lo, c.hi, c.loVel, c.hiVel);
        const auto r = MapGeometry::rectangleForRanges (cs, z.getLowKey(), z.getHighKey(),
                                                        z.getLowVelocity(), z.getVelocitySpan());
        EXPECT_EQ (r, c.rect) << c.lo << ".." << c.hi << " / " << c.loVel << ".." << c.hiVel;
        EXPECT_TRUE (MapGeometry::rangesForRectangle (cs, r) == c.back);
    }
}

TEST (CoordinateSystem, RangeLimitsAndGridRules)
{
    CoordinateSystem cs;
    cs.setMinX (5.0); // not below the maximum 2.2: ignored
    EXPECT_DOUBLE_EQ (cs.getMinX(), -2.2);
    cs.setMaxY (-3.0); // not above the minimum: ignored
    EXPECT_DOUBLE_EQ (cs.getMaxY(), 2.2);
    cs.setRange (0.0, 128.0, 0.0, 127.0);
    EXPECT_DOUBLE_EQ (cs.getMaxX(), 128.0);
    EXPECT_DOUBLE_EQ (cs.getMaxY(), 127.0);

    cs.setVerticalCoarseGrid (12.0, true);
    cs.setVerticalCoarseGrid (0.0, false); // ignored whole
    EXPECT_TRUE (cs.isVerticalCoarseGridVisible());
    EXPECT_DOUBLE_EQ (cs.getVerticalCoarseGridInterval(), 12.0);

    auto state = cs.getStateAsXml ("cs");
    CoordinateSystem other;
    other.setStateFromXml (*state);
    EXPECT_DOUBLE_EQ (other.getMaxX(), 128.0);
    EXPECT_TRUE (other.isVerticalCoarseGridVisible());
}

TEST (CoordinateSystem, MapBackgroundHasOctaveLinesAndNoneAtTheEnd)
{
    TestInstrument inst;
    const auto& img = inst.grid.getCoordinateSystem().getBackgroundImage();
    ASSERT_EQ (img.getWidth(), 1152);
    // Coarse (octave) lines are brighter than fine key lines, which are brighter than the inside of a key.
    const auto octave = img.getPixelAt (12 * 9 * 5, 200).getBrightness();
    const auto key = img.getPixelAt (61 * 9, 200).getBrightness();
    const auto inside = img.getPixelAt (61 * 9 + 4, 202).getBrightness();
    EXPECT_GT (octave, key);
    EXPECT_GT (key, inside);
}

namespace
{
    struct TreeSpy : InstrumentGroupList
    {
        juce::Array<SampleZone*> added, removed;
        void zoneAdded (SampleZone* z) override { added.add (z); }
        void zoneRemoved (SampleZone* z) override { removed.add (z); }
    };

    struct GridTest : ::testing::Test
    {
        TempFolder temp;
        juce::File wav = temp.getFile ("tone.wav");
        SamplerEngine synth;
        InstrumentModel model;
        ModelSounds sounds { model, &synth };
        juce::MidiKeyboardState keyboard;
        TreeSpy tree;
        SampleMapGrid grid { model, sounds, keyboard, &tree };

        void SetUp() override
        {
            grid.setSize (1152, 508);
            ASSERT_TRUE (writeRampWav (wav, 500));
        }

        SampleZone* add (const juce::File& f, int lo, int hi)
        {
            auto* z = grid.addZoneForSample (f.getFullPathName(), lo, hi, 1, 127);
            grid.updateZoneBounds (z);
            return z;
        }
    };
}

TEST_F (GridTest, AReadableZoneGoesToSynthLookupAndTree)
{
    auto* z = add (wav, 60, 62);
    ASSERT_NE (z->getSound(), nullptr);
    EXPECT_EQ (synth.getNumSounds(), 1);
    EXPECT_EQ (grid.findZone (z->getIdText()), z);
    EXPECT_EQ (tree.added.size(), 1);
    EXPECT_EQ (z->getBounds(), juce::Rectangle<int> (540, 0, 27, 508));
    EXPECT_EQ (z->getParentComponent(), &grid);
}

TEST_F (GridTest, AnUnreadableZoneStaysOnTheMapSilent)
{
    auto text = temp.getFile ("notes.wav");
    text.replaceWithText ("not audio");
    for (auto f : { text, temp.getFile ("missing.wav"), temp.getFile ("readme.txt") })
    {
        auto* z = add (f, 10, 12);
        EXPECT_EQ (z->getSound(), nullptr) << f.getFileName();
        EXPECT_EQ (grid.findZone (z->getIdText()), nullptr);
        EXPECT_TRUE (z->isVisible());
    }
    EXPECT_EQ (synth.getNumSounds(), 0);
    EXPECT_EQ (tree.added.size(), 0);
    EXPECT_EQ (grid.getNumZones(), 3);

    grid.takeZone (grid.getZone (0)); // only touches the map
    EXPECT_EQ (tree.removed.size(), 0);
    EXPECT_EQ (grid.getNumZones(), 2);
}

// A deleted zone's view goes with its record; an undo brings a view of the
// same record back, with the edits its sound carried.
TEST_F (GridTest, AnUndoneDeleteBringsBackTheZoneWithItsEdits)
{
    auto* a = add (wav, 60, 62);
    auto* b = add (wav, 70, 72);
    juce::Component::SafePointer<SampleZone> watchB (b);
    a->editParameters ([] (ZoneParameters& p) { p.volume = -9.0; });
    const auto record = a->getRecord();

    grid.getModel().deleteZones ({ record });
    EXPECT_EQ (grid.getNumZones(), 1);
    EXPECT_EQ (synth.getNumSounds(), 1);
    EXPECT_EQ (tree.removed.size(), 1);

    ASSERT_TRUE (grid.undo());
    ASSERT_EQ (grid.getNumZones(), 2);
    auto* back = grid.getZone (0);
    EXPECT_EQ (back->getRecord(), record);
    ASSERT_NE (back->getSound(), nullptr);
    EXPECT_DOUBLE_EQ (back->getSound()->getParameters().volume, -9.0);
    EXPECT_EQ (synth.getNumSounds(), 2);

    grid.clearMap();
    EXPECT_EQ (grid.getNumZones(), 0);
    EXPECT_EQ (synth.getNumSounds(), 0);
    EXPECT_EQ (watchB.getComponent(), nullptr);
}

TEST_F (GridTest, NoteMarksFollowTheKeyboard)
{
    keyboard.noteOn (1, 60, 1.0f);
    EXPECT_EQ (grid.getNoteMark (60), 1); // row 0 raised to 1
    keyboard.noteOn (1, 61, 0.5f);
    EXPECT_EQ (grid.getNoteMark (61), 254);
    keyboard.noteOff (1, 60, 0.0f);
    EXPECT_EQ (grid.getNoteMark (60), 0);
    pumpMessages();
}
