// How the selected zones play (round robins, trigger, loop mode, filter, choke):
// shown with "mixed" where zones differ, each edit one undo step that reaches
// the sounds the engine plays and the saved document.
#include <gtest/gtest.h>
#include "map/ZonePlaybackPanel.h"
#include "MapHost.h"

using namespace zelvotest;

namespace
{
    // host is declared before panel, so the panel binds to a built grid; shown refreshes before
    // each read, as in the inspector tests.
    struct Playback : ::testing::Test
    {
        MapHost host;
        ZonePlaybackPanel panel { host.grid() };

        juce::String shown (ZonePlaybackPanel::Field f)
        {
            panel.refresh();
            return panel.getFieldText (f);
        }

        /** The engine's copy of a zone's sound, found by its sample region's low key. */
        const ZoneParameters* played (int lowKey)
        {
            // Scans every engine sound and returns the first whose low key matches, or nullptr;
            // the zones here have distinct low keys, so a match is unique.
            for (int i = 0; i < host.synth.getNumSounds(); ++i)
                if (host.synth.getSound (i)->getParameters().lowKey.get() == lowKey)
                    return &host.synth.getSound (i)->getParameters();
            return nullptr;
        }
    };

    // One row of the edit table. read is a plain function pointer, so the table's lambdas capture
    // nothing; value is what read must return from the engine's copy once the edit is made.
    struct Edit
    {
        ZonePlaybackPanel::Field field;
        const char* typed;
        const char* shownBefore; // a new zone's value
        const char* shownAfter;
        const char* saved; // the opcode's text in the saved region
        double (*read) (const ZoneParameters&);
        double value; // what the sound plays
    };

    // Every row starts from a new zone's value, because the test undoes each edit before the next
    // row; that is why trigger, cutoff and seqPosition can each appear twice. "1e9" for cutoff is
    // held to 100000, and "2.7" for seqPosition becomes 2, with the fraction dropped rather than
    // rounded up to 3.
    const Edit edits[] = {
        { ZonePlaybackPanel::seqPosition, "3", "1", "3", "3", [] (const ZoneParameters& p) { return (double) p.seqPosition.get(); }, 3 },
        { ZonePlaybackPanel::seqLength, "4", "1", "4", "4", [] (const ZoneParameters& p) { return (double) p.seqLength.get(); }, 4 },
        { ZonePlaybackPanel::trigger, "release", "attack", "release", "release", [] (const ZoneParameters& p) { return (double) p.trigger.get(); }, (double) TriggerMode::release },
        { ZonePlaybackPanel::trigger, "legato", "attack", "legato", "legato", [] (const ZoneParameters& p) { return (double) p.trigger.get(); }, (double) TriggerMode::legato },
        { ZonePlaybackPanel::loopMode, "one_shot", "default", "one_shot", "one_shot", [] (const ZoneParameters& p) { return (double) p.loopMode.get(); }, (double) LoopMode::oneShot },
        { ZonePlaybackPanel::filterType, "hpf_2p", "lpf_2p", "hpf_2p", "hpf_2p", [] (const ZoneParameters& p) { return (double) p.filterType.get(); }, (double) ZoneFilterType::highPass2 },
        { ZonePlaybackPanel::cutoff, "1200", "off", "1200", "1200", [] (const ZoneParameters& p) { return p.cutoff.get(); }, 1200 },
        { ZonePlaybackPanel::cutoff, "1e9", "off", "100000", "100000", [] (const ZoneParameters& p) { return p.cutoff.get(); }, 100000 },
        { ZonePlaybackPanel::resonance, "6.5", "0", "6.5", "6.5", [] (const ZoneParameters& p) { return p.resonance.get(); }, 6.5 },
        { ZonePlaybackPanel::chokeGroup, "2", "0", "2", "2", [] (const ZoneParameters& p) { return (double) p.group.get(); }, 2 },
        { ZonePlaybackPanel::offBy, "3", "0", "3", "3", [] (const ZoneParameters& p) { return (double) p.offBy.get(); }, 3 },
        { ZonePlaybackPanel::seqPosition, "2.7", "1", "2", "2", [] (const ZoneParameters& p) { return (double) p.seqPosition.get(); }, 2 },
        { ZonePlaybackPanel::polyphony, "2", "no limit", "2", "2", [] (const ZoneParameters& p) { return (double) p.polyphony.get(); }, 2 },
        { ZonePlaybackPanel::transpose, "-12", "0", "-12", "-12", [] (const ZoneParameters& p) { return (double) p.transpose.get(); }, -12 },
        { ZonePlaybackPanel::amplitude, "50", "100", "50", "50", [] (const ZoneParameters& p) { return p.amplitude.get(); }, 50 },
        { ZonePlaybackPanel::end, "999", "sample end", "999", "999", [] (const ZoneParameters& p) { return (double) p.end.get(); }, 999 },
        { ZonePlaybackPanel::hiRand, "0.5", "1", "0.5", "0.5", [] (const ZoneParameters& p) { return p.hiRand.get(); }, 0.5 },
        { ZonePlaybackPanel::rtDecay, "6", "0", "6", "6", [] (const ZoneParameters& p) { return p.rtDecay.get(); }, 6 },
        { ZonePlaybackPanel::xfinHiVel, "64", "0", "64", "64", [] (const ZoneParameters& p) { return (double) p.xfinHiVel.get(); }, 64 },
        { ZonePlaybackPanel::xfVelCurve, "gain", "power", "gain", "gain", [] (const ZoneParameters& p) { return (double) p.xfVelCurve.get(); }, (double) CrossfadeCurve::gain },
        { ZonePlaybackPanel::xfoutLoKey, "100", "127", "100", "100", [] (const ZoneParameters& p) { return (double) p.xfoutLoKey.get(); }, 100 },
        { ZonePlaybackPanel::swLast, "24", "none", "24", "24", [] (const ZoneParameters& p) { return (double) p.swLast.get(); }, 24 },
    };
}

TEST_F (Playback, ShowsNothingWithoutZonesAndMixedWhereZonesDiffer)
{
    auto* a = host.add (48, 59);
    auto* b = host.add (60, 71);
    // With no zone selected, nothing is shown.
    EXPECT_EQ (shown (ZonePlaybackPanel::trigger), "");

    host.grid().selectOnly (a);
    host.grid().addToSelection (b);
    EXPECT_EQ (shown (ZonePlaybackPanel::trigger), "attack");
    // editParameters changes b directly, outside the panel, so the next refresh has to pick it up
    // from the zone.
    b->editParameters ([] (ZoneParameters& p) { p.trigger = (int) TriggerMode::release; p.cutoff = 500.0; });
    EXPECT_EQ (shown (ZonePlaybackPanel::trigger), "mixed");
    EXPECT_EQ (shown (ZonePlaybackPanel::cutoff), "mixed");
    // loopMode is the same in both zones and stays shown as one value.
    EXPECT_EQ (shown (ZonePlaybackPanel::loopMode), "default");

    // An edit of a mixed value sets it on every selected zone.
    panel.setFieldText (ZonePlaybackPanel::trigger, "first");
    EXPECT_EQ (shown (ZonePlaybackPanel::trigger), "first");
    EXPECT_EQ (a->getSound()->getParameters().trigger.get(), (int) TriggerMode::first);
    EXPECT_EQ (b->getSound()->getParameters().trigger.get(), (int) TriggerMode::first);
}

TEST_F (Playback, EachEditIsOneUndoStepThatReachesTheEngineAndTheSavedFile)
{
    auto& g = host.grid();
    auto* a = host.add (48, 59);
    auto* b = host.add (60, 71);
    // untouched, at keys 72..83, stays out of the selection and shows that edits reach only
    // selected zones.
    auto* untouched = host.add (72, 83);
    g.selectOnly (a);
    g.addToSelection (b);
    auto& undo = g.getUndoManager();

    for (auto& e : edits)
    {
        // Every failure in this iteration is labelled with the opcode and the typed text.
        SCOPED_TRACE (juce::String (ZonePlaybackPanel::opcodeOf (e.field)) + " = " + e.typed);
        const auto opcode = ZonePlaybackPanel::opcodeOf (e.field);
        EXPECT_EQ (shown (e.field), e.shownBefore);
        // Counting the descriptions, rather than reading only the last one, shows that editing two
        // zones adds exactly one step.
        const int stepsBefore = undo.getUndoDescriptions().size();

        panel.setFieldText (e.field, e.typed);
        pumpMessages();
        EXPECT_EQ (shown (e.field), e.shownAfter);
        EXPECT_EQ (undo.getUndoDescriptions().size(), stepsBefore + 1) << "one step for both zones";
        EXPECT_EQ (undo.getUndoDescription(), "'set " + juce::String (opcode) + ".'");
        // 48 and 60 are the low keys of a and b, which lets played find their sounds in the
        // engine.
        for (int key : { 48, 60 })
        {
            ASSERT_NE (played (key), nullptr);
            EXPECT_EQ (e.read (*played (key)), e.value) << "the engine plays the edit, key " << key;
        }
        // A default ZoneParameters holds the value a zone has before any edit.
        EXPECT_EQ (e.read (*played (72)), e.read (ZoneParameters())) << "an unselected zone keeps its value";
        // createRegion yields the zone's region as saved; untouched has no attribute for the
        // opcode at all, so unedited values are left out of the region.
        for (auto* z : { a, b })
            EXPECT_EQ (z->createRegion()->getStringAttribute (opcode), e.saved);
        EXPECT_FALSE (untouched->createRegion()->hasAttribute (opcode));

        // Undo and redo both have to reach the panel and the sound; the last undo puts a and b
        // back to defaults for the next row's shownBefore.
        ASSERT_TRUE (undo.undo());
        pumpMessages();
        EXPECT_EQ (shown (e.field), e.shownBefore);
        EXPECT_EQ (e.read (*played (48)), e.read (ZoneParameters()));
        ASSERT_TRUE (undo.redo());
        EXPECT_EQ (shown (e.field), e.shownAfter);
        EXPECT_EQ (e.read (a->getSound()->getParameters()), e.value);
        ASSERT_TRUE (undo.undo());
    }
}

TEST_F (Playback, TextThatIsNoValueChangesNothing)
{
    auto* a = host.add (48, 59);
    host.grid().selectOnly (a);
    // The descriptions are copied before the cases and must still match at the end, so no rejected
    // text left a step.
    const auto steps = host.grid().getUndoManager().getUndoDescriptions();
    struct Case
    {
        ZonePlaybackPanel::Field field;
        const char* typed;
        const char* shownAfter;
    };
    // Words, empty text, "inf" for resonance and an unknown trigger name all leave the field as it
    // was.
    const Case cases[] = {
        { ZonePlaybackPanel::seqLength, "four", "1" }, { ZonePlaybackPanel::seqLength, "", "1" }, { ZonePlaybackPanel::resonance, "inf", "0" }, { ZonePlaybackPanel::trigger, "sometimes", "attack" }, { ZonePlaybackPanel::seqLength, "1", "1" }, // the value it has: no step either
    };
    for (auto& c : cases)
    {
        panel.setFieldText (c.field, c.typed);
        EXPECT_EQ (shown (c.field), c.shownAfter) << c.typed;
    }
    EXPECT_EQ (host.grid().getUndoManager().getUndoDescriptions(), steps);
}

TEST_F (Playback, EditsSurviveSaveAndReload)
{
    auto& g = host.grid();
    auto* a = host.add (48, 59);
    g.selectOnly (a);
    // Twelve fields of one zone are set, each through the panel as an edit of its own.
    panel.setFieldText (ZonePlaybackPanel::seqLength, "4");
    panel.setFieldText (ZonePlaybackPanel::seqPosition, "2");
    panel.setFieldText (ZonePlaybackPanel::trigger, "release");
    panel.setFieldText (ZonePlaybackPanel::loopMode, "loop_sustain");
    panel.setFieldText (ZonePlaybackPanel::filterType, "bpf_2p");
    panel.setFieldText (ZonePlaybackPanel::cutoff, "800");
    panel.setFieldText (ZonePlaybackPanel::resonance, "3");
    panel.setFieldText (ZonePlaybackPanel::chokeGroup, "5");
    panel.setFieldText (ZonePlaybackPanel::offBy, "6");
    panel.setFieldText (ZonePlaybackPanel::transpose, "7");
    panel.setFieldText (ZonePlaybackPanel::xfKeyCurve, "gain");
    panel.setFieldText (ZonePlaybackPanel::swDefault, "26");
    EXPECT_TRUE (g.getDocument().hasChangedSinceSaved());

    const auto saved = host.temp.getFile ("playback.sml");
    ASSERT_EQ (g.getDocument().saveAs (saved, false, false, false, false), juce::FileBasedDocument::savedOk);

    // A fresh host loads the file, and its messages are delivered before the zones are counted.
    MapHost reloaded;
    ASSERT_TRUE (reloaded.grid().getDocument().loadFrom (saved, false, false).wasOk());
    pumpMessages();
    ASSERT_EQ (reloaded.grid().getNumZones(), 1);
    reloaded.grid().selectOnly (reloaded.grid().getZones()[0]);
    // again is built after the selection is made and is read without refresh, unlike shown, so its
    // texts come from its constructor.
    ZonePlaybackPanel again (reloaded.grid());
    struct Case
    {
        ZonePlaybackPanel::Field field;
        const char* shown;
    };
    // swLast and polyphony were never set and come back with a new zone's texts.
    const Case cases[] = {
        { ZonePlaybackPanel::seqLength, "4" },
        { ZonePlaybackPanel::seqPosition, "2" },
        { ZonePlaybackPanel::trigger, "release" },
        { ZonePlaybackPanel::loopMode, "loop_sustain" },
        { ZonePlaybackPanel::filterType, "bpf_2p" },
        { ZonePlaybackPanel::cutoff, "800" },
        { ZonePlaybackPanel::resonance, "3" },
        { ZonePlaybackPanel::chokeGroup, "5" },
        { ZonePlaybackPanel::offBy, "6" },
        { ZonePlaybackPanel::transpose, "7" },
        { ZonePlaybackPanel::xfKeyCurve, "gain" },
        { ZonePlaybackPanel::swDefault, "26" },
        { ZonePlaybackPanel::swLast, "none" },
        { ZonePlaybackPanel::polyphony, "no limit" },
    };
    for (auto& c : cases)
        EXPECT_EQ (again.getFieldText (c.field), c.shown) << ZonePlaybackPanel::opcodeOf (c.field);
}
