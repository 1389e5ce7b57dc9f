// The selected zones as numbers: shown as note names and numbers, "mixed" where
// several zones differ, edited as undo steps, and their overlaps stepped through.
#include <gtest/gtest.h>
#include "map/ZoneInspector.h"
#include "MapHost.h"
#include "map/MapGeometry.h"
#include "map/DragDescription.h"

using namespace zelvotest;

namespace
{
    // Members are initialised in declaration order, so host is built before inspector binds to its
    // grid, and each test gets a fresh pair.
    struct Inspector : ::testing::Test
    {
        MapHost host;
        ZoneInspector inspector { host.grid() };

        Inspector() { inspector.setSize (1152, 45); }

        // shown refreshes before each read, so the text reflects the selection and zones at the
        // moment of the call; the tests change the selection between reads and rely on this.
        juce::String shown (ZoneInspector::Field f)
        {
            inspector.refresh();
            return inspector.getFieldText (f);
        }
    };
}

TEST_F (Inspector, ShowsTheNumbersOfOneZoneAndMixedForSeveral)
{
    auto& g = host.grid();
    // Here host.add takes low key, high key, low velocity and high velocity; both zones cover keys
    // 48..59 and split velocity between 63 and 64.
    auto* soft = host.add (48, 59, 1, 63);
    auto* loud = host.add (48, 59, 64, 127);
    EXPECT_EQ (shown (ZoneInspector::lowKey), "") << "nothing selected, nothing shown";

    g.selectOnly (soft);
    struct Case
    {
        ZoneInspector::Field field;
        const char* one;
        const char* both;
    };
    // Each case pairs the text for soft alone with the text once loud is selected too: keys match
    // in both zones and stay shown, velocities differ and become "mixed". The root F#3 (54) is the
    // middle of 48..59, 53.5 rounded up, named with key 60 as C4.
    const Case cases[] = {
        { ZoneInspector::lowKey, "C3 (48)", "C3 (48)" },
        { ZoneInspector::highKey, "B3 (59)", "B3 (59)" },
        { ZoneInspector::lowVelocity, "1", "mixed" },
        { ZoneInspector::highVelocity, "63", "mixed" },
        { ZoneInspector::rootKey, "F#3 (54)", "F#3 (54)" },
    };
    for (auto& c : cases)
        EXPECT_EQ (shown (c.field), c.one) << c.field;
    // Only the file name is shown; host.add gives every zone the sample s.wav.
    EXPECT_EQ (inspector.getSampleText(), "s.wav");
    EXPECT_EQ (inspector.getOverlapText(), "No overlaps") << "the velocity split meets without overlapping";

    g.addToSelection (loud);
    for (auto& c : cases)
        EXPECT_EQ (shown (c.field), c.both) << c.field;

    // Key 60 is C4 until the note names of the library say C3.
    g.setMiddleCOctave (3);
    // With middle C in octave 3, 60 is C3, so 48 is one octave lower, C2, and the number in
    // brackets stays.
    EXPECT_EQ (shown (ZoneInspector::lowKey), "C2 (48)");
}

TEST_F (Inspector, EditsAreUndoStepsThatTakeNumbersOrNoteNames)
{
    auto& g = host.grid();
    // Two zones side by side on the keyboard with the same velocities, both selected, so every
    // accepted edit goes to both.
    auto* a = host.add (48, 59, 1, 63);
    auto* b = host.add (60, 71, 1, 63);
    g.selectOnly (a);
    g.addToSelection (b);
    // Clearing the flag here means the check after the edits shows that the edits, not the zones'
    // creation, marked the document changed; that check runs after pending messages are delivered.
    g.getDocument().setChangedFlag (false);
    auto& undo = g.getUndoManager();

    struct Case
    {
        ZoneInspector::Field field;
        const char* typed;
        int expectA, expectB;
    };
    // The rows run in order and each builds on those before. With key 60 as C4, D4 is 62, and a
    // low key of 50 lands inside a's 48..59 as well as below b's 60. Only the first three rows are
    // accepted, which is why three undo steps follow.
    const Case cases[] = {
        { ZoneInspector::rootKey, "D4", 62, 62 }, // a note name sets it on every selected zone
        { ZoneInspector::highVelocity, "80", 80, 80 },
        { ZoneInspector::lowKey, "50", 50, 50 }, // b's range widens down to it
        { ZoneInspector::lowVelocity, "0", 1, 1 }, // not a velocity: nothing changes
        { ZoneInspector::highKey, "x7", 59, 71 }, // not a key: nothing changes
    };
    // Maps a field to the matching getter; the root key falls to the default branch.
    auto value = [] (SampleZone* z, ZoneInspector::Field f) {
        switch (f)
        {
            case ZoneInspector::lowKey: return z->getLowKey();
            case ZoneInspector::highKey: return z->getHighKey();
            case ZoneInspector::lowVelocity: return z->getLowVelocity();
            case ZoneInspector::highVelocity: return z->getHighVelocity();
            default: return z->getRootKey();
        }
    };
    for (auto& c : cases)
    {
        inspector.setFieldText (c.field, c.typed);
        EXPECT_EQ (value (a, c.field), c.expectA) << c.typed;
        EXPECT_EQ (value (b, c.field), c.expectB) << c.typed;
    }
    EXPECT_EQ (b->getLowKey(), 50);
    // The rectangle is compared with a fresh layout of the edited ranges, so a range edit must
    // also move the zone on the map.
    EXPECT_EQ (b->getBounds(), MapGeometry::rectangleForRanges (g.getCoordinateSystem(), 50, 71, 1, 79)) << "laid out anew";
    pumpMessages();
    EXPECT_TRUE (g.getDocument().hasChangedSinceSaved());

    // Three edits took effect, three undo steps bring everything back.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (undo.undo());
    // After three undos the values from before any edit are back; root 54 is again the middle of
    // 48..59.
    EXPECT_EQ (a->getRootKey(), 54);
    EXPECT_EQ (b->getLowKey(), 60);
    EXPECT_EQ (a->getHighVelocity(), 63);
}

TEST_F (Inspector, OverlapsAreListedAndSteppedThrough)
{
    auto& g = host.grid();
    // soft ends at velocity 64, where loud begins; up starts at key 59, where soft ends, and its
    // velocities 30..40 lie inside soft's 1..64.
    auto* soft = host.add (48, 59, 1, 64);
    auto* loud = host.add (48, 59, 64, 127); // one velocity in common with soft
    auto* up = host.add (59, 70, 30, 40); // one key in common with soft
    host.add (80, 90, 1, 127); // clear of everything
    g.selectOnly (soft);
    inspector.refresh();
    // Only zones sharing both a key and a velocity with the selection count; the zone at 80..90
    // shares velocities but no key.
    EXPECT_EQ (inspector.findOverlaps(), juce::Array<SampleZone*> ({ loud, up }));
    EXPECT_EQ (inspector.getOverlapText(), "2 overlaps");

    // Each step selects one overlapping zone alone. After soft is selected again, the next step
    // goes on to up rather than back to loud, so the inspector keeps its place between calls.
    inspector.stepToNextOverlap();
    EXPECT_EQ (g.getItemArray(), juce::Array<SampleZone*> ({ loud }));
    g.selectOnly (soft);
    inspector.stepToNextOverlap();
    EXPECT_EQ (g.getItemArray(), juce::Array<SampleZone*> ({ up }));
}

TEST_F (Inspector, ShowsKeyAndVelocityUnderThePointer)
{
    auto& g = host.grid();
    // One zone over keys 55..65 at every velocity: the first pointer lies on it, the other two lie
    // off it.
    host.add (55, 65, 1, 127);
    struct Case
    {
        double key, velocity;
        const char* shown;
    };
    const Case cases[] = {
        { 60.5, 63.5, "Pointer: C4 (60), velocity 64" }, // over a zone: the zone passes it on
        { 20.5, 0.5, "Pointer: G#0 (20), velocity 1" },
        { 127.5, 126.5, "Pointer: G9 (127), velocity 127" },
    };
    for (auto& c : cases)
    {
        // valueToPixel converts the pair in place, and the result is floored before it becomes an
        // integer pixel.
        double x = c.key, y = c.velocity;
        g.getCoordinateSystem().valueToPixel (x, y);
        const juce::Point<int> p (juce::roundToInt (std::floor (x)), juce::roundToInt (std::floor (y)));
        host.move (g, p); // the window delivers it to whatever lies there
        pumpMessages (5);
        // Keys are shown by their whole part, so 60.5 gives C4 (60), while velocities come out one
        // above their whole part: 63.5 gives 64, 0.5 gives 1 and 126.5 gives 127.
        EXPECT_EQ (inspector.getPointerText(), c.shown) << c.key << " / " << c.velocity;
    }
}

namespace
{
    /** The inspector over a map whose zones are filed in the editor's instrument tree. */
    struct InspectorWithTree : ::testing::Test
    {
        // Declaration order means host is built before inspector and tree bind to it, and tree
        // dereferences host.tree.
        MapHost host { 1200, 600, true };
        ZoneInspector inspector { host.grid() };
        SampleTreeView& tree = *host.tree;
        // Fixed group ids let the saved file's GROUP_ID attributes be compared with known text.
        const juce::String softId = "00000000000000000000000000000001", loudId = "00000000000000000000000000000002";

        InspectorWithTree()
        {
            inspector.setSize (1152, 45);
            // Groups of the instrument as it was opened: no steps of the history.
            auto& model = host.grid().getModel();
            // Both addGroup calls fall within setUp's lifetime, which ends with the constructor
            // body.
            InstrumentModel::Unrecorded setUp (model);
            model.addGroup (softId, "Soft");
            model.addGroup (loudId, "Loud");
        }

        // groupShown and sampleShown refresh before reading, as shown does in the Inspector
        // fixture.
        juce::String groupShown()
        {
            inspector.refresh();
            return inspector.getGroupText();
        }
        juce::String sampleShown()
        {
            inspector.refresh();
            return inspector.getSampleText();
        }

        /** The zones as the tree lists them: group name (or "-") and row text per zone. */
        juce::StringArray treeRows()
        {
            // Only the root's direct children are walked: a group adds one row per sample below
            // it, and a sample outside any group adds a row with "-" for its group. Row text is
            // the sample name without its extension, as "s" for s.wav.
            juce::StringArray rows;
            auto& root = *tree.getTree().getRootItem();
            for (int i = 0; i < root.getNumSubItems(); ++i)
            {
                auto* item = root.getSubItem (i);
                if (auto* group = dynamic_cast<TreeViewGroupItem*> (item))
                    for (int j = 0; j < group->getNumSubItems(); ++j)
                        rows.add (group->groupName + "/" + dynamic_cast<TreeViewSampleItem*> (group->getSubItem (j))->getText());
                else if (auto* sample = dynamic_cast<TreeViewSampleItem*> (item))
                    rows.add ("-/" + sample->getText());
            }
            return rows;
        }

        /** The sample files the engine plays, in map order. */
        juce::StringArray playedFiles()
        {
            juce::StringArray files;
            // The synth's sounds are read in index order, one file name per sound.
            for (int i = 0; i < host.synth.getNumSounds(); ++i)
                files.add (host.synth.getSound (i)->getFile().getFileName());
            return files;
        }
    };
}

TEST_F (InspectorWithTree, SampleAndGroupAreUndoableEditsThatTheSaveKeeps)
{
    auto& g = host.grid();
    // A second readable sample for the selected zones to switch to.
    const auto other = host.temp.getFile ("other.wav");
    ASSERT_TRUE (writeRampWav (other, 300));
    auto* a = host.add (48, 59, 1, 63);
    auto* b = host.add (60, 71, 1, 63);
    auto* c = host.add (72, 83, 1, 63);
    // A parameter edit made before the sample changes stays with the zone.
    a->editParameters ([] (ZoneParameters& p) { p.ampRelease = 2.5; });

    // "none" comes first, then the groups in the order the fixture added them.
    EXPECT_EQ (inspector.getGroupChoices(), juce::StringArray ({ "none", "Soft", "Loud" }));
    g.selectOnly (a);
    g.addToSelection (b);
    EXPECT_EQ (groupShown(), "none");
    EXPECT_EQ (sampleShown(), "s.wav");

    // The group is set before the sample, so the sample step lies on top of the undo stack; the
    // steps table below relies on that order.
    inspector.setGroup (softId);
    inspector.setSample (other);
    pumpMessages();
    EXPECT_EQ (groupShown(), "Soft");
    EXPECT_EQ (sampleShown(), "other.wav");
    // c was never selected, so it keeps no group and s.wav.
    EXPECT_EQ (treeRows(), juce::StringArray ({ "Soft/other", "Soft/other", "-/s" }));
    EXPECT_EQ (playedFiles(), juce::StringArray ({ "other.wav", "other.wav", "s.wav" }));
    // The release set through editParameters before the sample change survives into the new sound,
    // and so does the key range.
    ASSERT_NE (a->getSound(), nullptr);
    EXPECT_EQ (a->getSound()->getParameters().ampRelease.get(), 2.5);
    EXPECT_EQ (a->getSound()->getParameters().lowKey.get(), 48) << "the ranges stay";

    // Zones that differ show "mixed".
    g.addToSelection (c);
    EXPECT_EQ (groupShown(), ZoneInspector::mixedText);
    EXPECT_EQ (sampleShown(), ZoneInspector::mixedText);
    // c is taken out again, so the undo steps below are read over a and b only.
    g.deselect (c);

    // Undo takes back the sample, then the group; redo brings both again.
    auto& undo = g.getUndoManager();
    struct Step
    {
        std::function<bool()> command;
        const char* sample;
        const char* group;
        const char* rows[3];
    };
    // Each step runs its command, then checks inspector and tree; after two undos and two redos
    // the state is the one set above.
    const Step steps[] = {
        { [&] { return undo.undo(); }, "s.wav", "Soft", { "Soft/s", "Soft/s", "-/s" } },
        { [&] { return undo.undo(); }, "s.wav", "none", { "-/s", "-/s", "-/s" } },
        { [&] { return undo.redo(); }, "s.wav", "Soft", { "Soft/s", "Soft/s", "-/s" } },
        { [&] { return undo.redo(); }, "other.wav", "Soft", { "Soft/other", "Soft/other", "-/s" } },
    };
    for (auto& step : steps)
    {
        ASSERT_TRUE (step.command());
        pumpMessages();
        EXPECT_EQ (sampleShown(), step.sample);
        EXPECT_EQ (groupShown(), step.group);
        EXPECT_EQ (treeRows(), juce::StringArray (step.rows, 3));
    }
    // After the final redo the engine plays the same files as before the undos.
    EXPECT_EQ (playedFiles(), juce::StringArray ({ "other.wav", "other.wav", "s.wav" }));

    // The save writes what the inspector set, and a load brings it back.
    const auto saved = host.temp.getFile ("edited.sml");
    ASSERT_EQ (g.getDocument().saveAs (saved, false, false, false, false), juce::FileBasedDocument::savedOk);
    auto xml = juce::parseXML (saved);
    ASSERT_NE (xml, nullptr);
    juce::StringArray regions;
    // Each Region gives its sample's file name, its GROUP_ID or "-" when the attribute is absent,
    // and its ampeg_release; regions are expected in zone order a, b, c.
    for (auto* r : xml->getChildWithTagNameIterator ("Region"))
        regions.add (juce::File (r->getStringAttribute ("sample")).getFileName() + " " + r->getStringAttribute ("GROUP_ID", "-")
                     + " " + r->getStringAttribute ("ampeg_release"));
    // Only a carries the 2.5 release set before the sample edit; b and c save 0.3.
    const juce::String expected[] = { "other.wav " + softId + " 2.5", "other.wav " + softId + " 0.3", "s.wav - 0.3" };
    EXPECT_EQ (regions, juce::StringArray (expected, 3));

    // A separate host loads the file, so what is checked can only come from the saved file.
    MapHost reloaded { 1200, 600, true };
    ASSERT_TRUE (reloaded.grid().getDocument().loadFrom (saved, false, false).wasOk());
    ASSERT_EQ (reloaded.grid().getNumZones(), 3);
    // Zone 1 is b, which got both the other sample and the Soft group.
    EXPECT_EQ (reloaded.grid().getZone (1)->getSampleFile(), other);
    EXPECT_EQ (reloaded.grid().getZone (1)->getGroupId(), softId);
}

TEST_F (InspectorWithTree, AnUnreadableSampleIsReportedAndItsUndoMakesTheZoneSoundAgain)
{
    auto& g = host.grid();
    const auto text = host.temp.getFile ("notes.wav");
    // A file named .wav that holds plain text, so it cannot be read as audio.
    ASSERT_TRUE (text.replaceWithText ("not a sample"));
    // With two arguments, add takes keys only; both zones start with s.wav.
    auto* a = host.add (48, 59);
    host.add (60, 71);
    g.selectOnly (a);

    // Once its sample cannot be read, the engine, the tree and findZone all drop the zone, while
    // the object a itself stays usable.
    inspector.setSample (text);
    EXPECT_EQ (a->getSound(), nullptr) << "a silent zone";
    EXPECT_TRUE (g.getLastUnreadableReport().contains ("notes.wav"));
    EXPECT_EQ (treeRows(), juce::StringArray ({ "-/s" })) << "the tree lists only zones that sound";
    EXPECT_EQ (playedFiles(), juce::StringArray ({ "s.wav" }));
    EXPECT_EQ (g.findZone (a->getIdText()), nullptr);

    // The grid's own undo takes the step back; the zone sounds again and is found by its id.
    ASSERT_TRUE (g.undo());
    ASSERT_NE (a->getSound(), nullptr);
    EXPECT_EQ (g.findZone (a->getIdText()), a);
    EXPECT_EQ (treeRows().size(), 2);
    EXPECT_EQ (playedFiles(), juce::StringArray ({ "s.wav", "s.wav" }));

    // A silent zone can still be filed under a group, and the file keeps it.
    ASSERT_TRUE (g.redo());
    inspector.setGroup (loudId);
    EXPECT_EQ (a->getGroupId(), loudId);
    EXPECT_EQ (groupShown(), "Loud");
}

TEST_F (InspectorWithTree, ADropOfABrowserFileOnTheSampleFieldSetsTheSample)
{
    auto& g = host.grid();
    // The file name contains a comma, the same character that joins the paths in a drag
    // description.
    const auto dropped = host.temp.getFile ("dropped, with comma.wav");
    ASSERT_TRUE (writeRampWav (dropped, 300));
    auto* a = host.add (48, 59);
    g.selectOnly (a);
    inspector.refresh();

    // The browser's drag description: paths joined with ",", the first sample wins.
    auto* field = dynamic_cast<juce::DragAndDropTarget*> (inspector.findChildWithID ("Sample"));
    ASSERT_NE (field, nullptr);
    // x.txt is never written and is no sample, so the drop must pass over it and take the second
    // path whole.
    const juce::DragAndDropTarget::SourceDetails fromBrowser (DragDescription::join ({ host.temp.getFile ("x.txt").getFullPathName(),
                                                                                       dropped.getFullPathName() }),
                                                              nullptr, {});
    ASSERT_TRUE (field->isInterestedInDragSource (fromBrowser));
    field->itemDropped (fromBrowser);
    EXPECT_EQ (a->getSampleFile(), dropped);
    // The drop goes through the undo manager as a sample change.
    EXPECT_EQ (g.getUndoManager().getUndoDescription(), "'change sample.'");

    // A drag carrying the tree's own item name is refused by the field.
    const juce::DragAndDropTarget::SourceDetails fromTree ("SampleTreeViewItem", nullptr, {});
    EXPECT_FALSE (field->isInterestedInDragSource (fromTree));
}
