/*
 * Tests of the model's group edits: filing zones into new or existing groups, ungrouping,
 * renaming, moving and removing groups. Each test runs a table of steps and checks, after each
 * one, the returned flag, the group list and, where it matters, each zone's GROUP_ID, how many
 * times views were told and how much the undo history grew. The tests then undo, and in the first
 * test redo, through the recorded states, and check what a save writes.
 */
#include <gtest/gtest.h>
#include "ModelFixtures.h"

using namespace modeltest;

namespace
{
    // Counts instrumentEdited calls, so that a step can be checked to notify views exactly once,
    // or not at all when it changes nothing.
    struct CountingListener : InstrumentModel::Listener
    {
        int edited = 0;
        void instrumentEdited() override { ++edited; }
    };

    // Joins "id=name" in the model's group order with "|", so two groups give "g1=New Group|g2=New
    // Group" and no groups give the empty string.
    juce::String groupsOf (const InstrumentModel& model)
    {
        juce::StringArray names;
        for (auto& g : model.getGroups())
            names.add (g.id + "=" + g.name);
        return names.joinIntoString ("|");
    }

    // One entry per zone in zone order, empty where the zone has no GROUP_ID; three ungrouped
    // zones give ",,".
    juce::String groupOfZones (const InstrumentModel& model)
    {
        juce::StringArray ids;
        for (int i = 0; i < model.getNumZones(); ++i)
            ids.add (model.getZone (i)["GROUP_ID"].toString());
        return ids.joinIntoString (",");
    }
}

// Grouping and ungrouping as the tree does them: a new group made with the
// zones, the groups they leave behind empty removed, all of it one step that
// views hear of once; undo and redo give back groups and zones alike.
TEST (InstrumentGroups, FilingZonesMakesAndRemovesGroupsInOneStep)
{
    InstrumentModel model;
    CountingListener told;
    model.addListener (&told);
    const auto zones = model.dropFiles ({ "/s/a.wav", "/s/b.wav", "/s/c.wav" }, 40);

    // done is both the expected return value and whether the step should add one history step and
    // one notification; groups and filed are the expected groupsOf and groupOfZones strings.
    struct Step
    {
        const char* name;
        std::function<bool()> act;
        bool done;
        const char* groups;
        const char* filed;
    };
    const Step steps[] = {
        { "group a and b", [&] { return model.fileZones ({ zones[0], zones[1] }, "g1", "New Group"); }, true, "g1=New Group", "g1,g1," },
        { "group c", [&] { return model.fileZones ({ zones[2] }, "g2", "New Group"); }, true, "g1=New Group|g2=New Group", "g1,g1,g2" },
        { "b to the second group", [&] { return model.fileZones ({ zones[1] }, "g2"); }, true, "g1=New Group|g2=New Group", "g1,g2,g2" },
        { "a to the second group empties the first", [&] { return model.fileZones ({ zones[0] }, "g2"); }, true, "g2=New Group", "g2,g2,g2" },
        { "ungroup a and b keeps the group of c", [&] { return model.fileZones ({ zones[0], zones[1] }, {}); }, true, "g2=New Group", ",,g2" },
        { "ungroup c removes its group", [&] { return model.fileZones ({ zones[2] }, {}); }, true, "", ",," },
        { "an unknown group without a name", [&] { return model.fileZones ({ zones[0] }, "g9"); }, false, "", ",," },
        { "nothing to change", [&] { return model.fileZones ({ zones[0] }, {}); }, false, "", ",," },
    };

    // Index 0 holds the state just after the drop: no groups and three unfiled zones. Each
    // successful step appends its state, so index i is the state after the i-th recorded step.
    juce::StringArray groupsAfter { "" }, filedAfter { ",," };
    for (auto& s : steps)
    {
        const int toldBefore = told.edited;
        // Counted before the step, so that a successful step is seen to add exactly one undo
        // description and a refused one to add none.
        const int stepsBefore = model.getUndoManager().getUndoDescriptions().size();
        EXPECT_EQ (s.act(), s.done) << s.name;
        EXPECT_EQ (groupsOf (model), s.groups) << s.name;
        EXPECT_EQ (groupOfZones (model), s.filed) << s.name;
        EXPECT_EQ (told.edited - toldBefore, s.done ? 1 : 0) << s.name << ": views are told once";
        EXPECT_EQ (model.getUndoManager().getUndoDescriptions().size() - stepsBefore, s.done ? 1 : 0) << s.name;
        if (s.done)
        {
            groupsAfter.add (s.groups);
            filedAfter.add (s.filed);
        }
    }
    // The last recorded step is the ungroup of c, because the two refused steps after it added
    // nothing to the history.
    EXPECT_EQ (model.getHistory().getUndoDescription(), "'ungroup zones.'");

    // The first --i skips the current state. With six successful steps the size is 7, so undos
    // check indices 5 down to 0; the drop itself is not undone.
    for (int i = groupsAfter.size() - 1; --i >= 0;)
    {
        ASSERT_TRUE (model.undo());
        EXPECT_EQ (groupsOf (model), groupsAfter[i]) << "undo to step " << i;
        EXPECT_EQ (groupOfZones (model), filedAfter[i]) << "undo to step " << i;
    }
    // Redo walks forward from the first grouping step to the last, checking each recorded state
    // again.
    for (int i = 1; i < groupsAfter.size(); ++i)
    {
        ASSERT_TRUE (model.redo());
        EXPECT_EQ (groupsOf (model), groupsAfter[i]) << "redo to step " << i;
        EXPECT_EQ (groupOfZones (model), filedAfter[i]) << "redo to step " << i;
    }
    // told is destroyed before model, so it is removed from the model's listeners first.
    model.removeListener (&told);
}

// Rename, move and remove change what a save writes, so each is a step of the
// history; one that changes nothing is none.
TEST (InstrumentGroups, RenameMoveAndRemoveAreStepsThatTheSaveWrites)
{
    InstrumentModel model;
    const auto zone = model.dropFiles ({ "/s/a.wav" }, 40)[0];
    model.addGroup ("a", "A");
    model.addGroup ("b", "B");
    model.addGroup ("c", "C");
    model.setGroup ({ zone }, "b");
    // Closes the set-up's transaction, so that each case below is counted as its own step from
    // stepsBefore on.
    model.getUndoManager().beginNewTransaction();
    const int stepsBefore = model.getUndoManager().getUndoDescriptions().size();

    struct Case
    {
        const char* name;
        std::function<bool()> act;
        bool done;
        const char* groups;
    };
    // With three groups, index 3 is beyond the end, and b cannot be removed because it holds the
    // zone; these cases must return false and leave the history unchanged.
    const Case cases[] = {
        { "rename", [&] { return model.renameGroup ("a", "Soft"); }, true, "a=Soft|b=B|c=C" },
        { "rename to the same name", [&] { return model.renameGroup ("a", "Soft"); }, false, "a=Soft|b=B|c=C" },
        { "rename an unknown group", [&] { return model.renameGroup ("x", "X"); }, false, "a=Soft|b=B|c=C" },
        { "move to the end", [&] { return model.moveGroup ("a", 2); }, true, "b=B|c=C|a=Soft" },
        { "move to where it is", [&] { return model.moveGroup ("a", 2); }, false, "b=B|c=C|a=Soft" },
        { "move beyond the end", [&] { return model.moveGroup ("b", 3); }, false, "b=B|c=C|a=Soft" },
        { "move to the front", [&] { return model.moveGroup ("c", 0); }, true, "c=C|b=B|a=Soft" },
        { "remove a group a zone is in", [&] { return model.removeGroup ("b"); }, false, "c=C|b=B|a=Soft" },
        { "remove an empty group", [&] { return model.removeGroup ("c"); }, true, "b=B|a=Soft" },
    };
    // Running count of steps the cases should have recorded so far.
    int done = 0;
    for (auto& c : cases)
    {
        EXPECT_EQ (c.act(), c.done) << c.name;
        EXPECT_EQ (groupsOf (model), c.groups) << c.name;
        done += c.done ? 1 : 0;
        EXPECT_EQ (model.getUndoManager().getUndoDescriptions().size() - stepsBefore, done) << c.name;
    }

    // The saved Group elements follow the model's order after the edits: c removed, b before the
    // renamed a, which gives "B|Soft".
    juce::StringArray saved;
    const auto document = model.createDocument();
    for (auto* g : document->getChildWithTagNameIterator ("Group"))
        saved.add (g->getStringAttribute ("GROUP_NAME"));
    EXPECT_EQ (saved.joinIntoString ("|"), "B|Soft");

    // Undoing the four recorded steps (rename, two moves, remove) restores the set-up's names and
    // order; a is empty and b still holds the zone.
    for (int i = 0; i < done; ++i)
        ASSERT_TRUE (model.undo());
    EXPECT_EQ (groupsOf (model), "a=A|b=B|c=C");
    EXPECT_TRUE (model.isGroupEmpty ("a"));
    EXPECT_FALSE (model.isGroupEmpty ("b"));
}
