/*
 * Tests SampleTreeView wired to a SampleMapGrid over one InstrumentModel, with both placed in an
 * on-screen window. Zones are added through the grid and groups through the model, and the tree is
 * expected to follow each change: group rows first in the model's order, then zone rows under
 * their group or under the root. Header buttons are pressed by name and the message loop is pumped
 * so queued updates land. Results are checked on the tree, the grid selection, the zones' group
 * ids, the document's changed flag and its undo history. The last tests render snapshots to check
 * text contrast and that disabled buttons are grey.
 */
#include <gtest/gtest.h>
#include "browser/SampleTreeView.h"
#include "browser/GroupNameComponent.h"
#include "map/SampleMapGrid.h"
#include "map/SfzImport.h"
#include "TestFixtures.h"
#include "JuceTestSupport.h"

using namespace zelvotest;

namespace
{
    /** The tree beside a map, as the main component wires them, in a window so
        that zones are showing and the name editor can run. */
    struct TreeTest : ::testing::Test
    {
        SamplerEngine synth;
        InstrumentModel model;
        ModelSounds sounds { model, &synth };
        juce::MidiKeyboardState keyboard;
        juce::Component window;
        SampleTreeView view;
        // Declared after the view, so it is destroyed before the view. The fixture's destructor
        // detaches it from the view beforehand, so the view never holds a pointer to a destroyed
        // grid.
        SampleMapGrid grid { model, sounds, keyboard, &view };
        TempFolder temp;
        juce::File wav = temp.getFile ("kick.wav");

        TreeTest()
        {
            // Writes the one sample file that every zone in these tests refers to.
            writeRampWav (wav, 200);
            view.setGrid (&grid);
            window.addAndMakeVisible (grid);
            window.addAndMakeVisible (view);
            // The grid sits right of the 256-pixel-wide tree, and the window is sized to hold
            // both: 256 + 1152 = 1408 wide.
            grid.setBounds (256, 0, 1152, 508);
            view.setBounds (0, 0, 256, 400);
            window.setSize (1408, 508);
            // With no style flags the window still gets a real peer. The destructor removes it
            // again.
            window.addToDesktop (0);
            window.setVisible (true);
        }

        ~TreeTest() override
        {
            view.setGrid (nullptr); // the grid goes first
            window.removeFromDesktop();
        }

        // Adds a zone over keys lo to hi and velocities 1 to 127 from the test sample, optionally
        // tagged with a group id, and returns the grid's new zone.
        SampleZone* add (int lo, int hi, const juce::String& group = {})
        {
            return grid.addZoneForSample (wav.getFullPathName(), lo, hi, 1, 127, group);
        }

        /** A group of the instrument, made as a load or an import makes it; its row follows. */
        TreeViewGroupItem* makeGroup (juce::String id, const juce::String& name)
        {
            // An empty id gets a fresh Uuid string, which is 32 characters long like the ids of
            // groups made by the Group Samples button.
            if (id.isEmpty())
                id = juce::Uuid().toString();
            grid.getModel().addGroup (id, name);
            // The row is looked up right after addGroup with no messages pumped, so the tree has
            // to add it as soon as the model changes.
            return view.findGroupItem (id);
        }

        /** The group rows' names in order, checked against the instrument's groups. */
        juce::String groupRows()
        {
            // The tree's group row names and the model's group names are collected separately. The
            // EXPECT_EQ fails the calling test when the two lists differ in content or order.
            juce::StringArray rows, groups;
            for (int i = 0; i < view.getNumGroups(); ++i)
                rows.add (view.getGroupItem (i)->groupName);
            for (auto& g : grid.getModel().getGroups())
                groups.add (g.name);
            EXPECT_EQ (rows, groups) << "the rows are the instrument's groups";
            // Joined with "|" so a test compares the whole order as one string, e.g. "B|A|C". With
            // no groups the result is an empty string.
            return rows.joinIntoString ("|");
        }

        juce::Button& button (const char* name) { return view.getButton (name); }
        bool enabled (const char* name) { return button (name).isEnabled(); }
        void press (const char* name)
        {
            // triggerClick delivers the click asynchronously, so messages are pumped before any
            // result is read.
            button (name).triggerClick();
            pumpMessages();
        }

        void settle() { pumpMessages(); }

        TreeViewGroupItem* groupOf (SampleZone* z)
        {
            // Assumes the zone has a row. The cast gives nullptr when that row sits directly under
            // the root rather than under a group.
            return dynamic_cast<TreeViewGroupItem*> (view.findSampleItem (z)->getParentItem());
        }

        /** Creates a group holding the given zones through the Group Samples button. */
        TreeViewGroupItem* groupZones (std::initializer_list<SampleZone*> zones)
        {
            // Clears the selection first so that only the given zones are grouped. The new group
            // is then found through the first zone's row.
            grid.deselectAll();
            for (auto* z : zones)
                grid.addToSelection (z);
            settle();
            press ("Group Samples");
            return groupOf (*zones.begin());
        }
    };
}

TEST_F (TreeTest, StartsWithTheRootAloneAndEveryButtonDisabled)
{
    EXPECT_EQ (view.getRootItem().getNumSubItems(), 0);
    EXPECT_TRUE (view.getTree().isRootItemVisible());
    for (auto* name : { "Group Samples", "Ungroup Samples", "Group Visibility", "Move Group Up",
                        "Move Group Down", "Remove Group" })
        EXPECT_FALSE (enabled (name)) << name;
}

TEST_F (TreeTest, ThreeUngroupedZonesAreGroupedIntoANewGroupAtTheEnd)
{
    // The existing group is made after the zones, so the group created by the button must land at
    // index 1, after it.
    auto* a = add (10, 12);
    auto* b = add (20, 22);
    auto* c = add (30, 32);
    makeGroup ({}, "Existing");
    grid.addToSelection (a);
    grid.addToSelection (b);
    grid.addToSelection (c);
    settle();
    EXPECT_EQ (view.getCountLabel().getText(), "3");
    EXPECT_TRUE (enabled ("Group Samples"));
    EXPECT_FALSE (enabled ("Ungroup Samples"));

    // Cleared here so that a changed flag can only come from the grouping itself.
    grid.getDocument().setChangedFlag (false);
    press ("Group Samples");
    ASSERT_EQ (view.getNumGroups(), 2);
    auto* group = view.getGroupItem (1);
    EXPECT_EQ (group->groupName, "New Group");
    EXPECT_EQ (group->groupId.length(), 32);
    EXPECT_EQ (group->getNumSubItems(), 3);
    // After grouping, all three zones sit under the new group, so the root holds only the two
    // group rows: Existing at 0 and the new one at 1.
    EXPECT_EQ (view.getRootItem().getSubItem (1), group) << "groups stay above the ungrouped zones, in order";
    EXPECT_TRUE (group->isSelected());
    EXPECT_EQ (grid.getNumSelected(), 3);
    for (auto* z : { a, b, c })
        EXPECT_EQ (z->getGroupId(), group->groupId);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (group->getSubItem (i), view.findSampleItem (grid.getZone (i))) << "rows in the map's order";
    EXPECT_TRUE (grid.getDocument().hasChangedSinceSaved()) << "grouping changes the document";
    EXPECT_FALSE (enabled ("Group Samples"));
    EXPECT_TRUE (enabled ("Ungroup Samples"));
}

TEST_F (TreeTest, GroupingNeedsAllSelectedZonesOnTheSameSide)
{
    auto* a = add (10, 12);
    auto* b = add (20, 22);
    // a goes into a group and b stays ungrouped. The mixed selection then allows neither grouping
    // nor ungrouping, though both zones are counted.
    groupZones ({ a });
    grid.deselectAll();
    grid.addToSelection (a);
    grid.addToSelection (b);
    settle();
    EXPECT_FALSE (enabled ("Group Samples"));
    EXPECT_FALSE (enabled ("Ungroup Samples"));
    EXPECT_EQ (view.getCountLabel().getText(), "2");
}

TEST_F (TreeTest, UngroupingAllZonesRemovesTheGroupAndSomeKeepsIt)
{
    auto* a = add (10, 12);
    auto* b = add (20, 22);
    auto* c = add (30, 32);
    auto* d = add (40, 42);
    // first holds a and b, the second group holds c and d. firstId is copied now so it can still
    // be compared after that group is removed.
    auto* first = groupZones ({ a, b });
    const auto firstId = first->groupId;
    groupZones ({ c, d });
    ASSERT_EQ (view.getNumGroups(), 2);

    grid.deselectAll();
    grid.addToSelection (a);
    settle();
    press ("Ungroup Samples");
    EXPECT_EQ (view.getNumGroups(), 2) << "b is still in the first group";
    EXPECT_TRUE (a->getGroupId().isEmpty());
    EXPECT_EQ (view.findSampleItem (a)->getParentItem(), &view.getRootItem());

    grid.deselectAll();
    grid.addToSelection (b);
    settle();
    press ("Ungroup Samples");
    // Ungrouping b empties the first group, so it is dropped from both tree and model. That leaves
    // the c and d group at index 0.
    ASSERT_EQ (view.getNumGroups(), 1);
    EXPECT_EQ (grid.getModel().getGroups().size(), 1) << "the emptied group is gone from the instrument";
    EXPECT_NE (view.getGroupItem (0)->groupId, firstId);
    EXPECT_EQ (view.getGroupItem (0)->groupIndex, 0) << "renumbered";
}

TEST_F (TreeTest, MoveButtonsFollowThePositionOfTheOneSelectedGroup)
{
    makeGroup ({}, "One");
    // setSelected(true, true) deselects every other row first. updateMoveButtons is called by hand
    // before the buttons are read.
    view.getGroupItem (0)->setSelected (true, true);
    view.updateMoveButtons();
    EXPECT_FALSE (enabled ("Move Group Up"));
    EXPECT_FALSE (enabled ("Move Group Down")) << "a single group cannot move";

    makeGroup ({}, "Two");
    makeGroup ({}, "Three");
    struct Case
    {
        int index;
        bool up, down;
    };
    // Each case gives the selected index and the expected Up and Down states: the first row can
    // only go down, the last row only up, the middle row both ways.
    for (auto c : { Case { 0, false, true }, Case { 1, true, true }, Case { 2, true, false } })
    {
        view.getGroupItem (c.index)->setSelected (true, true);
        view.updateMoveButtons();
        EXPECT_EQ (enabled ("Move Group Up"), c.up) << c.index;
        EXPECT_EQ (enabled ("Move Group Down"), c.down) << c.index;
    }
}

TEST_F (TreeTest, MovingAGroupReordersTheSaveAndIsAStepOfTheHistory)
{
    makeGroup ("aaaa", "A");
    makeGroup ("bbbb", "B");
    makeGroup ("cccc", "C");
    grid.getDocument().setChangedFlag (false);

    view.getGroupItem (0)->setSelected (true, true);
    view.updateMoveButtons();
    press ("Move Group Down");
    EXPECT_EQ (groupRows(), "B|A|C");
    EXPECT_EQ (view.getRootItem().getSubItem (1), view.getGroupItem (1));
    EXPECT_TRUE (view.getGroupItem (1)->isSelected()) << "the moved row keeps its selection";
    EXPECT_TRUE (enabled ("Move Group Up"));

    // Down then Up moves A to the end and back. The order is unchanged, but two more undo steps
    // are recorded.
    press ("Move Group Down");
    press ("Move Group Up");
    EXPECT_EQ (groupRows(), "B|A|C");

    auto xml = grid.getDocument().createInstrumentXml();
    juce::StringArray names;
    for (auto* e : xml->getChildWithTagNameIterator ("Group"))
        names.add (e->getStringAttribute ("GROUP_NAME"));
    EXPECT_EQ (names.joinIntoString ("|"), "B|A|C");
    // The order is what the next save writes: closing must not lose it unasked.
    EXPECT_TRUE (grid.getDocument().hasChangedSinceSaved());

    // Undo runs the three moves back in reverse order. The first two undos cancel the down-and-up
    // pair, and only the third restores A|B|C.
    EXPECT_EQ (grid.getUndoManager().getUndoDescription(), "'move group.'");
    grid.undo();
    grid.undo();
    EXPECT_EQ (groupRows(), "B|A|C");
    grid.undo();
    EXPECT_EQ (groupRows(), "A|B|C");
}

TEST_F (TreeTest, RemoveGroupOnlyForAnEmptyGroup)
{
    auto* a = add (10, 12);
    auto* full = groupZones ({ a });
    makeGroup ({}, "Empty");
    full->setSelected (true, true);
    // updateRemoveButton is called by hand after each change of selection. The group holding a
    // zone keeps the button disabled.
    view.updateRemoveButton();
    EXPECT_FALSE (enabled ("Remove Group"));

    view.getGroupItem (1)->setSelected (true, true);
    view.updateRemoveButton();
    EXPECT_TRUE (enabled ("Remove Group"));
    press ("Remove Group");
    EXPECT_EQ (view.getNumGroups(), 1);
    EXPECT_EQ (view.getGroupItem (0)->groupId, a->getGroupId());

    // Undo puts the removed group back at index 1, after the group that still holds a.
    grid.undo();
    EXPECT_EQ (groupRows(), "New Group|Empty") << "an undone removal puts the group back in its place";
    EXPECT_EQ (full->getNumSubItems(), 1);
}

TEST_F (TreeTest, SelectionMirrorsBothWays)
{
    auto* a = add (10, 12);
    auto* b = add (20, 22);

    // Selecting on the grid selects the matching row at once, since no messages are pumped between
    // these steps.
    grid.addToSelection (a);
    EXPECT_TRUE (view.findSampleItem (a)->isSelected());
    grid.deselect (a);
    EXPECT_FALSE (view.findSampleItem (a)->isSelected());

    view.findSampleItem (b)->setSelected (true, true);
    EXPECT_TRUE (grid.isSelected (b));
    EXPECT_EQ (grid.getNumSelected(), 1);

    // Keys typed on the map move the tree's selection, which moves the map's.
    EXPECT_TRUE (view.keyPressed (juce::KeyPress (juce::KeyPress::upKey), &grid));
    // The up key moves the tree selection from b's row to a's row, one row above, and the grid
    // follows. An unhandled key such as 'x' returns false.
    EXPECT_TRUE (grid.isSelected (a));
    EXPECT_FALSE (grid.isSelected (b));
    EXPECT_FALSE (view.keyPressed (juce::KeyPress ('x'), &grid));
}

TEST_F (TreeTest, AGroupDeselectedAloneTakesItsZonesAlong)
{
    auto* a = add (10, 12);
    auto* b = add (20, 22);
    auto* c = add (30, 32);
    auto* group = groupZones ({ a, b });
    // setSelected(true, false) adds c's row without clearing the group's row, giving three zones
    // selected on the grid.
    view.findSampleItem (c)->setSelected (true, false);
    ASSERT_EQ (grid.getNumSelected(), 3);

    group->setSelected (false, false); // what a Ctrl-click on the group does
    EXPECT_FALSE (grid.isSelected (a));
    EXPECT_FALSE (grid.isSelected (b));
    EXPECT_TRUE (grid.isSelected (c)) << "the rest of the selection stays";

    // One zone of a selected group deselected on the map: the group's row is no
    // longer selected, its other zones are.
    group->selectAlone();
    // Deselecting a on the grid clears the group row's selection, while b stays selected on both
    // sides.
    grid.deselect (a);
    EXPECT_FALSE (group->isSelected());
    EXPECT_TRUE (grid.isSelected (b));
    EXPECT_TRUE (view.findSampleItem (b)->isSelected());
}

TEST_F (TreeTest, HidingASelectedGroupHidesItsZonesAndEmptiesTheMapSelection)
{
    auto* a = add (10, 12);
    auto* b = add (20, 22);
    auto* group = groupZones ({ a, b });
    add (30, 32);
    group->selectAlone(); // as a click on the selected group does
    EXPECT_EQ (grid.getNumSelected(), 2);
    // Driven by hand with the group selected and currently visible, so the toggle starts on.
    view.updateVisibilityButton (true, group->groupVisible);
    ASSERT_TRUE (enabled ("Group Visibility"));
    ASSERT_TRUE (button ("Group Visibility").getToggleState());

    // Hiding takes the zones out of the grid selection but not out of the tree's. Showing them
    // again restores the two-zone grid selection.
    press ("Group Visibility");
    EXPECT_FALSE (a->isVisible());
    EXPECT_FALSE (b->isVisible());
    EXPECT_FALSE (group->groupVisible);
    EXPECT_EQ (grid.getNumSelected(), 0);
    EXPECT_TRUE (view.findSampleItem (a)->isSelected()) << "the rows stay selected, drawn as outlines";

    press ("Group Visibility");
    EXPECT_TRUE (a->isVisible());
    EXPECT_EQ (grid.getNumSelected(), 2);
}

TEST_F (TreeTest, RenamingKeepsTheNameOnEscapeAndOnAnEmptyReturn)
{
    auto* group = makeGroup ({}, "Drums");
    struct Case
    {
        const char* typed;
        juce::KeyPress key;
        const char* expected;
    };
    const Case cases[] = {
        { "Kit", juce::KeyPress (juce::KeyPress::escapeKey), "Drums" },
        { "", juce::KeyPress (juce::KeyPress::returnKey), "Drums" },
        { "Kit", juce::KeyPress (juce::KeyPress::returnKey), "Kit" },
    };
    // Each case queues its editing on the message thread before calling renameGroup. renameGroup
    // shows the editor modally and returns only after the queued lambda has typed the text and
    // pressed the key.
    for (auto& c : cases)
    {
        bool editorShown = false;
        juce::MessageManager::callAsync ([&] {
            auto* editor = view.getGroupNameEditor();
            // An ASSERT inside the lambda returns only from the lambda, not from the test;
            // editorShown then stays false and the next check fails.
            ASSERT_NE (editor, nullptr);
            editorShown = editor->isVisible() && editor->isCurrentlyModal();
            editor->getTextField().setText (c.typed);
            editor->getTextField().keyPressed (c.key);
        });
        view.renameGroup (*group);
        EXPECT_TRUE (editorShown);
        EXPECT_EQ (group->groupName, c.expected) << c.typed;
        EXPECT_EQ (groupRows(), c.expected);
        // The editor is gone once renameGroup returns, whichever key closed it.
        EXPECT_EQ (view.getGroupNameEditor(), nullptr);
    }

    // Only the one real change is a step of the history.
    EXPECT_EQ (grid.getUndoManager().getUndoDescription(), "'rename group.'");
    // Undo goes back from Kit to Drums. The Escape case and the empty Return case left no undo
    // steps.
    grid.undo();
    EXPECT_EQ (group->groupName, "Drums");
}

TEST_F (TreeTest, AZoneOfAnUnknownGroupIsListedUnderTheRootAndKeepsWhatItNames)
{
    // One 32-character id is registered as a group and the other id belongs to no group.
    auto* known = makeGroup ("0123456789abcdef0123456789abcdef", "Known");
    auto* a = add (10, 12, "0123456789abcdef0123456789abcdef");
    auto* b = add (20, 22, "ffffffffffffffffffffffffffffffff");
    EXPECT_EQ (view.findSampleItem (a)->getParentItem(), known);
    EXPECT_EQ (view.findSampleItem (b)->getParentItem(), &view.getRootItem());
    // The tree only shows the zone; its record, and so the next save, keeps the text.
    EXPECT_EQ (b->getGroupId(), "ffffffffffffffffffffffffffffffff");
    // The zone with lokey 20 is b. Its saved GROUP_ID is its own unknown id, which is not dropped.
    EXPECT_EQ (grid.getDocument().createInstrumentXml()->getChildByAttribute ("lokey", "20")->getStringAttribute ("GROUP_ID"),
               "ffffffffffffffffffffffffffffffff");

    // An emptied map is a new instrument: zones and groups leave the tree with it.
    grid.clearMap();
    EXPECT_EQ (view.getRootItem().getNumSubItems(), 0);
    EXPECT_EQ (view.getNumGroups(), 0);
}

TEST_F (TreeTest, AfterOpeningTreeAndMapShowTheSameSelection)
{
    const juce::String a ("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"), b ("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
    juce::String xml ("<Instrument><Group GROUP_NAME=\"Soft\" GROUP_ID=\"" + a + "\"/><Group GROUP_NAME=\"Loud\" GROUP_ID=\"" + b + "\"/>");
    const juce::String groupOfZone[] = { a, a, b, b, {} };
    // Builds an instrument by hand with two groups. Zones 0 and 1 are in the first group, zones 2
    // and 3 in the second, and zone 4 is ungrouped; they start at lokey 0, 10, 20, 30 and 40, each
    // two keys wide.
    for (int i = 0; i < 5; ++i)
        xml << "<Region sample=\"" << wav.getFullPathName() << "\" lokey=\"" << 10 * i << "\" hikey=\"" << 10 * i + 2
            << "\" lovel=\"1\" hivel=\"127\"" << (groupOfZone[i].isEmpty() ? juce::String() : " GROUP_ID=\"" + groupOfZone[i] + "\"") << "/>";
    auto file = temp.getFile ("two groups.sml");
    file.replaceWithText (xml + "</Instrument>");

    // After loading, nothing is selected on either side and the count reads 0.
    ASSERT_TRUE (grid.getDocument().loadFrom (file, false, false).wasOk());
    settle();
    EXPECT_EQ (grid.getNumSelected(), 0);
    EXPECT_EQ (view.getTree().getNumSelectedItems(), 0) << "nothing highlighted that the map does not select";
    EXPECT_EQ (view.getCountLabel().getText(), "0");

    // A click on a grouped zone on the map, then one on another zone's row in the tree.
    auto* mapPick = grid.getZone (2);
    grid.selectOnly (mapPick);
    settle();
    EXPECT_TRUE (view.findSampleItem (mapPick)->isSelected());
    EXPECT_EQ (view.getCountLabel().getText(), "1");
    EXPECT_TRUE (enabled ("Ungroup Samples"));

    auto* treePick = grid.getZone (0);
    view.findSampleItem (treePick)->setSelected (true, true);
    settle();
    // Selecting zone 0's row alone replaces the grid's selection, so zone 2 is dropped from it.
    EXPECT_EQ (grid.getItemArray(), juce::Array<SampleZone*> ({ treePick }));
    EXPECT_EQ (view.getTree().getNumSelectedItems(), 1);
    EXPECT_EQ (view.getCountLabel().getText(), "1");
    EXPECT_TRUE (enabled ("Ungroup Samples"));
}

TEST_F (TreeTest, GroupingAndUngroupingAreStepsOfTheirOwnInTheUndoHistory)
{
    // Three samples dropped at once: the drop is the step before the grouping.
    juce::DragAndDropTarget::SourceDetails drop { juce::StringArray { wav.getFullPathName(), wav.getFullPathName(),
                                                                      wav.getFullPathName() }
                                                      .joinIntoString (","),
                                                  nullptr,
                                                  { 200, 10 } };
    // itemDragEnter comes before itemDropped, as in a real drag. The three paths arrive as one
    // comma-joined string at point (200, 10).
    grid.itemDragEnter (drop);
    grid.itemDropped (drop);
    ASSERT_EQ (grid.getNumZones(), 3);
    auto& undo = grid.getUndoManager();
    // The zone pointers are copied now, so the same zones are checked across every undo and redo.
    auto zones = juce::Array<SampleZone*> (grid.getZones().begin(), grid.getZones().size());

    struct Step
    {
        const char* name;
        std::function<void()> act;
        int groups;
        bool grouped;
    };
    juce::String groupId;
    // Each step acts, then the test checks the group count and whether every zone is grouped. The
    // rows must be either all under group 0 or all under the root.
    const Step steps[] = {
        { "group", [&] { grid.selectAllZones(); settle(); press ("Group Samples"); }, 1, true },
        { "undo group", [&] { undo.undo(); }, 0, false },
        { "redo group", [&] { undo.redo(); }, 1, true },
        { "ungroup", [&] { grid.selectAllZones(); settle(); press ("Ungroup Samples"); }, 0, false },
        { "undo ungroup", [&] { undo.undo(); }, 1, true },
    };
    for (auto& s : steps)
    {
        s.act();
        settle();
        EXPECT_EQ (grid.getNumZones(), 3) << s.name << ": the drop stays";
        ASSERT_EQ (view.getNumGroups(), s.groups) << s.name;
        for (auto* z : zones)
        {
            EXPECT_EQ (z->getGroupId().isNotEmpty(), s.grouped) << s.name;
            EXPECT_EQ (view.findSampleItem (z)->getParentItem(),
                       s.grouped ? static_cast<juce::TreeViewItem*> (view.getGroupItem (0)) : &view.getRootItem())
                << s.name;
        }
        if (s.grouped)
        {
            // The same group comes back, under its name.
            if (groupId.isEmpty())
                groupId = view.getGroupItem (0)->groupId;
            // The first grouped step records the group id. The later grouped steps, after redo and
            // after undoing the ungroup, must give back that same id.
            EXPECT_EQ (view.getGroupItem (0)->groupId, groupId) << s.name;
            EXPECT_EQ (groupRows(), "New Group") << s.name;
        }
    }
}

// An imported library's groups come with its zones, and go and come back with
// them on undo and redo: the tree shows what the instrument holds each time.
TEST_F (TreeTest, AnImportedLibrarysGroupsFollowUndoAndRedo)
{
    // An ungrouped zone from before the import, which undo must leave in place under the root.
    auto* loose = add (0, 2);
    const auto sfz = temp.getFile ("kit.sfz");
    sfz.replaceWithText ("<group> group_label=Soft hivel=63\n<region> sample=kick.wav key=36\n<region> sample=kick.wav key=38\n"
                         "<group> group_label=Loud lovel=64\n<region> sample=kick.wav key=36\n");
    // The SFZ text has two groups: Soft with two regions and Loud with one. Undo removes both
    // groups and all three zones at once, leaving only the loose zone.
    ASSERT_TRUE (SfzImport::importFile (grid, sfz).wasOk());
    settle();

    // Checks the group row names, each group's zone count, and that the loose zone stays under the
    // root.
    auto expectShown = [&] (const char* when, const char* groups, std::vector<int> zonesPerGroup) {
        EXPECT_EQ (groupRows(), groups) << when;
        for (int i = 0; i < (int) zonesPerGroup.size(); ++i)
            EXPECT_EQ (view.getGroupItem (i)->getNumSubItems(), zonesPerGroup[(size_t) i]) << when << ", group " << i;
        EXPECT_EQ (view.findSampleItem (loose)->getParentItem(), &view.getRootItem()) << when;
    };
    expectShown ("imported", "Soft|Loud", { 2, 1 });
    grid.undo();
    EXPECT_EQ (grid.getNumZones(), 1);
    expectShown ("undone", "", {});
    grid.redo();
    expectShown ("redone", "Soft|Loud", { 2, 1 });
}

namespace
{
    // Relative luminance of an sRGB colour: each channel is linearised, then the three are
    // weighted by their share of perceived brightness.
    double relativeLuminance (juce::Colour c)
    {
        auto channel = [] (juce::uint8 v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue());
    }

    /** The contrast ratio of the darkest and the lightest pixel in an area. */
    double contrastIn (const juce::Image& image, juce::Rectangle<int> area)
    {
        double lightest = 0.0, darkest = 1.0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const double l = relativeLuminance (image.getPixelAt (x, y));
                lightest = juce::jmax (lightest, l);
                darkest = juce::jmin (darkest, l);
            }
        // Both luminances are offset by 0.05 before dividing. For example, white against black
        // gives 1.05 / 0.05 = 21, and an area of one colour gives 1.
        return (lightest + 0.05) / (darkest + 0.05);
    }
}

TEST_F (TreeTest, RowsAreReadableOnTheBodyAndWhenSelected)
{
    auto* plain = add (40, 42);
    auto* picked = add (50, 52);
    grid.selectOnly (picked);
    settle();

    // Rows as drawn: the tree's body shows through around the text of each one.
    const auto shot = view.createComponentSnapshot (view.getLocalBounds());
    for (auto* zone : { plain, picked })
    {
        auto* item = view.findSampleItem (zone);
        ASSERT_NE (item, nullptr);
        // Over the text only: a selected row's mark is as wide as its text.
        const auto row = view.getLocalArea (&view.getTree(), item->getItemPosition (true)).withWidth (22).reduced (0, 3);
        // The darkest and lightest pixels of each row's strip must reach a ratio of at least 4.5,
        // for the plain row and for the selected row.
        EXPECT_GE (contrastIn (shot, row), 4.5) << (zone == picked ? "selected row" : "row");
    }
}

TEST_F (TreeTest, DisabledButtonsAreGreyAllOver)
{
    // Nothing selected: every button of the header is disabled and must look it,
    // with no colour left anywhere in its drawing.
    settle();
    // Nothing has been selected since construction and the settle, so each header button must be
    // disabled.
    for (auto* name : { "Group Samples", "Ungroup Samples", "Group Visibility", "Move Group Up", "Move Group Down", "Remove Group" })
    {
        auto& b = button (name);
        ASSERT_FALSE (b.isEnabled()) << name;
        const auto shot = b.createComponentSnapshot (b.getLocalBounds());
        float mostColourful = 0.0f;
        for (int y = 0; y < shot.getHeight(); ++y)
            for (int x = 0; x < shot.getWidth(); ++x)
            {
                const auto c = shot.getPixelAt (x, y);
                // Only pixels more than half opaque count, so the transparent background and faint
                // anti-aliased edges are ignored.
                if (c.getAlpha() > 128)
                    mostColourful = juce::jmax (mostColourful, c.getSaturation());
            }
        // Every counted pixel must have a saturation below 0.3.
        EXPECT_LT (mostColourful, 0.3f) << name;
    }
}
