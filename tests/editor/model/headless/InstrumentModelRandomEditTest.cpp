/*
 * Random stress test of the model's undo history. RandomEditor applies random edits of twelve
 * kinds, plus undos and redos, to one InstrumentModel. After each recorded step it keeps a
 * snapshot, and every undo and redo must reproduce the neighbouring snapshot exactly. After each
 * edit it also checks the range and selection invariants. The test runs 2500 steps for each of
 * three seeds, checks that every kind was tried, then undoes to the empty instrument and redoes to
 * the last step.
 */
#include <gtest/gtest.h>
#include "ModelFixtures.h"
#include "model/SfzReader.h"
#include "model/ZoneParameters.h"

#include <random>

using namespace modeltest;

namespace
{
    /** Edits of every kind, chosen at random, with undo and redo between them. The
        snapshot after each step is kept; every undo must give back the snapshot
        before the step and every redo the one after it, record for record. */
    class RandomEditor
    {
    public:
        // history[0] is the empty model, so position 0 means nothing is left to undo.
        RandomEditor (unsigned seed) : random (seed) { history.push_back (snapshotOf (model)); }

        void step()
        {
            // Each call starts a fresh transaction, so that an edit's own undo step can be seen in
            // the description count below.
            model.getUndoManager().beginNewTransaction();
            // pick is inclusive on both ends, so this draws from 0..13: the twelve edit kinds,
            // then undo (12) and redo (13), each with a chance of 1 in 14.
            const int kind = pick (0, numEditKinds + 1);
            if (kind == numEditKinds)
                return position > 0 ? undo() : void();
            if (kind == numEditKinds + 1)
                return position + 1 < history.size() ? redo() : void();
            const int stepsBefore = model.getUndoManager().getUndoDescriptions().size();
            edit (kind);
            checkInvariants();
            // An edit that added no undo description must have left the model exactly as the
            // current snapshot shows.
            if (model.getUndoManager().getUndoDescriptions().size() == stepsBefore)
            {
                EXPECT_EQ (snapshotOf (model), history[position]) << "an edit that recorded nothing changed the model";
                return;
            }
            // A new step after undos discards the redo tail, as the model's history does; history
            // and kinds are cut and grown together, so their indices stay aligned.
            history.resize (position + 1);
            kinds.resize (position + 1);
            history.push_back (snapshotOf (model));
            kinds.push_back (kind);
            ++position;
        }

        // ASSERT makes a failure end this call; callers check HasFatalFailure to stop.
        // kinds[position + 1] is the kind of the step just undone. Both snapshots are described in
        // the message to show where they differ.
        void undo()
        {
            ASSERT_TRUE (model.undo());
            --position;
            ASSERT_EQ (snapshotOf (model), history[position]) << "undo of a step of kind " << kinds[position + 1]
                                                              << " to step " << position << "\n"
                                                              << describe (snapshotOf (model))
                                                              << "\nexpected\n"
                                                              << describe (history[position]);
        }

        void redo()
        {
            ASSERT_TRUE (model.redo());
            ++position;
            ASSERT_EQ (snapshotOf (model), history[position]) << "redo of a step of kind " << kinds[position]
                                                              << " to step " << position;
        }

        size_t getPosition() const noexcept { return position; }
        // The first snapshot is the starting state, not a step.
        size_t getNumSteps() const noexcept { return history.size() - 1; }
        InstrumentModel& getModel() noexcept { return model; }
        static constexpr int numEditKinds = 12;
        // Per-kind counts of the edits actually run, after edit's redirection, so that the test
        // can require each kind to be tried.
        int edits[numEditKinds] {};

    private:
        InstrumentModel model { 1 << 30, 100000 };
        SampleFolder samples;
        std::mt19937 random;
        std::vector<Snapshot> history;
        // Starts with -1 for the initial snapshot, so kinds[i] names the edit that produced
        // history[i].
        std::vector<int> kinds { -1 }; // the kind of edit that led to each snapshot
        size_t position = 0;
        // Shared by the add-group and new-group filing cases, so each new group id is distinct.
        int nextGroup = 0;

        // std::uniform_int_distribution draws from the closed range [low, high].
        int pick (int low, int high) { return std::uniform_int_distribution<int> (low, high) (random); }

        // Draws between 1 and most indices, but repeats are dropped, so fewer zones can come back
        // (most 6, draw 4, one repeat: 3 zones). An empty model gives none.
        juce::Array<juce::ValueTree> someZones (int most)
        {
            juce::Array<juce::ValueTree> zones;
            const int n = juce::jmin (model.getNumZones(), pick (1, most));
            for (int i = 0; i < n; ++i)
                zones.addIfNotAlreadyThere (model.getZone (pick (0, model.getNumZones() - 1)));
            return zones;
        }

        void selectSome (int most)
        {
            model.deselectAll();
            for (auto& z : someZones (most))
                model.select (z);
        }

        // Because of this redirection, every kind except 8 runs with at least one zone, which
        // makes someZones (1)[0] in case 2 valid. Kind 8 is exempt so that imports are still tried
        // when the model is empty or crowded.
        void edit (int kind)
        {
            // Few zones invite drops and imports; many invite deletes.
            if (model.getNumZones() == 0 && kind != 8)
                kind = 0;
            else if (model.getNumZones() > 60 && kind != 8)
                kind = 4;
            ++edits[kind];

            switch (kind)
            {
                // i starts at the draw and --i runs the body that many times, so 1 to 3 paths are
                // dropped. The key can lie below 0 or above 127.
                case 0:
                {
                    juce::StringArray files;
                    for (int i = pick (1, 3); --i >= 0;)
                        files.add (samples.paths[pick (0, samples.paths.size() - 1)]);
                    model.dropFiles (files, pick (-5, 130));
                    break;
                }
                case 1: model.moveZones (someZones (6), pick (-40, 40), pick (-60, 60)); break;
                case 2:
                    // Five values, each in -10..140, so they may be out of range and in any order.
                    model.resizeZone (someZones (1)[0], { pick (-10, 140), pick (-10, 140), pick (-10, 140), pick (-10, 140), pick (-10, 140) });
                    break;
                case 3:
                    // The copy and paste run in the same transaction, so the paste is checked as
                    // one step.
                    selectSome (5);
                    model.copySelection();
                    model.paste();
                    break;
                case 4:
                    selectSome (8);
                    model.deleteSelection();
                    break;
                case 5: model.autoMap (someZones (6), pick (0, 1) ? 3 : 4); break;
                case 6:
                    // A group is added when none exists, or with a chance of 1 in 3. Otherwise
                    // zones are filed into a random existing group, or ungrouped with an empty id
                    // one time in four.
                    if (model.getGroups().isEmpty() || pick (0, 2) == 0)
                    {
                        const auto n = juce::String (nextGroup++);
                        model.addGroup ("group" + n, "Group " + n);
                    }
                    else
                        model.setGroup (someZones (6), pick (0, 3) == 0 ? juce::String() : model.getGroups()[pick (0, model.getGroups().size() - 1)].id);
                    break;
                case 7:
                {
                    // One of five opcodes, set to an empty string one time in five, or else to an
                    // integer in -100..100.
                    const char* opcodes[] = { "volume", "ampeg_attack", "pan", "tune", "loop_mode" };
                    model.setParameter (someZones (6), opcodes[pick (0, 4)],
                                        pick (0, 4) == 0 ? juce::String() : juce::String (pick (-100, 100)));
                    break;
                }
                case 8:
                {
                    SfzInstrument sfz;
                    // A group and two regions: a key from c0 to c8, and a region whose hikey of
                    // 200 is outside the key range. The text must parse before the import is
                    // tried.
                    const auto text = "<group> lovel=" + juce::String (pick (0, 64)) + " group_label=Layer\n"
                                                                                       "<region> sample=Pad_C3_p.wav key=c"
                        + juce::String (pick (0, 8)) + "\n"
                                                       "<region> sample=Bell_60.wav lokey="
                        + juce::String (pick (0, 127)) + " hikey=200\n";
                    ASSERT_TRUE (SfzReader::readText (text, samples.temp.get(), "random.sfz", sfz).wasOk());
                    model.importSfz (sfz);
                    break;
                }
                case 9:
                {
                    // A knob's drag: several edits, one step.
                    const auto zones = someZones (6);
                    // Between 1 and 4 parameter edits inside one gesture; the step check
                    // afterwards compares the history only once, so the whole gesture must be one
                    // step that undoes as a unit.
                    model.beginGesture ("'change parameter.'");
                    for (int i = pick (1, 4); --i >= 0;)
                    {
                        // value is 0..10 in steps of 0.01; the low key derived from it reaches
                        // 100.
                        const double value = pick (0, 1000) / 100.0;
                        const int which = pick (0, 2);
                        model.editParameters (zones, [&] (ZoneParameters& p) {
                            if (which == 0)
                                p.ampAttack = value;
                            else if (which == 1)
                                p.volume = value - 5.0;
                            else
                                p.lowKey = (int) (value * 10.0);
                        });
                    }
                    model.endGesture();
                    break;
                }
                case 10:
                    model.setSample (someZones (3), samples.paths[pick (0, samples.paths.size() - 1)]);
                    break;
                case 11:
                {
                    // What the tree's buttons and the inspector's group field do.
                    const auto& groups = model.getGroups();
                    // With no groups, the calls get the id "none", so that rename, move and remove
                    // are also tried when the list is empty.
                    const auto anyGroup = [&] { return groups.isEmpty() ? juce::String ("none") : groups[pick (0, groups.size() - 1)].id; };
                    switch (pick (0, 4))
                    {
                        case 0: model.fileZones (someZones (6), "filed" + juce::String (nextGroup++), "New Group"); break;
                        case 1: model.fileZones (someZones (6), pick (0, 2) == 0 ? juce::String() : anyGroup()); break;
                        case 2: model.renameGroup (anyGroup(), "Renamed " + juce::String (pick (0, 3))); break;
                        // Target positions from -1 to the group count, one beyond each end of the
                        // list.
                        case 3: model.moveGroup (anyGroup(), pick (-1, groups.size())); break;
                        default: model.removeGroup (anyGroup()); break;
                    }
                    break;
                }
                default: break;
            }
        }

        // Runs after every edit, though not after undo or redo: keys must lie within 0..127 and be
        // ordered, velocities within 1..127 and ordered, the root key within 0..127, and each
        // selected zone must still be in the instrument.
        void checkInvariants()
        {
            for (int i = 0; i < model.getNumZones(); ++i)
            {
                const auto r = InstrumentModel::getRanges (model.getZone (i));
                ASSERT_TRUE (0 <= r.lowKey && r.lowKey <= r.highKey && r.highKey <= 127) << describe (snapshotOf (model));
                ASSERT_TRUE (1 <= r.lowVelocity && r.lowVelocity <= r.highVelocity && r.highVelocity <= 127)
                    << describe (snapshotOf (model));
                ASSERT_TRUE (0 <= r.rootKey && r.rootKey <= 127);
            }
            for (auto& z : model.getSelection())
                ASSERT_GE (model.indexOf (z), 0) << "a selected zone is not in the instrument";
        }
    };
}

TEST (InstrumentModelRandomEdits, EveryStepUndoesAndRedoesRecordForRecord)
{
    for (unsigned seed : { 1u, 2u, 3u })
    {
        SCOPED_TRACE ("seed " + std::to_string (seed));
        RandomEditor editor (seed);
        // ASSERT in a helper returns only from that helper, so the loop checks for a fatal failure
        // and stops there.
        for (int i = 0; i < 2500 && ! ::testing::Test::HasFatalFailure(); ++i)
            editor.step();
        ASSERT_FALSE (::testing::Test::HasFatalFailure());
        // More than 20 runs per kind, counted after redirection, so that no kind is crowded out by
        // drops or deletes.
        for (int kind = 0; kind < RandomEditor::numEditKinds; ++kind)
            EXPECT_GT (editor.edits[kind], 20) << "edit kind " << kind << " was hardly tried";
        EXPECT_GT (editor.getNumSteps(), 500u);

        // Back to the empty instrument, then forward to the last step.
        while (editor.getPosition() > 0 && ! ::testing::Test::HasFatalFailure())
            editor.undo();
        // Once every recorded step is undone, the model's history must hold nothing more to undo.
        EXPECT_FALSE (editor.getModel().undo()) << "more history than steps";
        EXPECT_EQ (editor.getModel().getNumZones(), 0);
        while (editor.getPosition() < editor.getNumSteps() && ! ::testing::Test::HasFatalFailure())
            editor.redo();
        // After every step is redone, nothing is left to redo.
        EXPECT_FALSE (editor.getModel().redo());
    }
}
