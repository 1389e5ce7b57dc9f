/*
 * Drives the sample map panel through a test host (MapHost) the way a user would, with presses,
 * drags, drops, wheel-free clicks and commands, and checks the key and velocity ranges, root keys,
 * selection and undo history that result. At the 1200×600 host size each key is 9 pixels wide
 * (1152 / 128) and each velocity step is 4 pixels high, so x / 9 gives the key and drag offsets
 * snap by whole 9- or 4-pixel steps. The helpers in the anonymous namespace let zone ranges be
 * compared and printed in one value, and read a command's name and enabled state. Each test builds
 * its own host, so no state carries from one test to the next.
 */
#include <gtest/gtest.h>
#include "MapHost.h"
#include "map/ProgressWheel.h"
#include "map/MapGeometry.h"
#include "map/CommandIDs.h"

using namespace zelvotest;
using juce::ModifierKeys;
using P = juce::Point<int>;

namespace
{
    // Shift extends the selection; used for clicks, lasso and drags below.
    const ModifierKeys shift (ModifierKeys::shiftModifier);
    // commandModifier is Ctrl on Windows and Linux and Cmd on macOS in JUCE, so the tests stay
    // portable.
    const ModifierKeys ctrl (ModifierKeys::commandModifier);

    // Key and velocity bounds of one zone, gathered so one EXPECT_EQ checks all four and prints
    // them on failure.
    struct Ranges
    {
        int lo, hi, loVel, hiVel;
    };
    // Snapshots the zone's current ranges by value; later changes to the zone do not alter a
    // Ranges taken earlier.
    Ranges ranges (SampleZone* z) { return { z->getLowKey(), z->getHighKey(), z->getLowVelocity(), z->getHighVelocity() }; }
    // Exact equality on all four bounds; gtest needs this operator for EXPECT_EQ on Ranges.
    bool operator== (Ranges a, Ranges b) { return a.lo == b.lo && a.hi == b.hi && a.loVel == b.loVel && a.hiVel == b.hiVel; }
    // Prints as "lo..hi / loVel..hiVel" so gtest failure messages show readable ranges.
    std::ostream& operator<< (std::ostream& o, Ranges r) { return o << r.lo << ".." << r.hi << " / " << r.loVel << ".." << r.hiVel; }

    // Builds a drag-and-drop source detail with no source component and a fixed y of 100; only the
    // description and x matter to the grid's drop placement.
    juce::DragAndDropTarget::SourceDetails dragAt (const juce::String& description, int x)
    {
        return { description, nullptr, { x, 100 } };
    }

    // Asks the panel to fill in the command's info; the short name is returned, and if active is
    // given it is set from the isDisabled flag.
    juce::String commandName (SampleMapPanel& panel, juce::CommandID id, bool* active = nullptr)
    {
        juce::ApplicationCommandInfo info (id);
        panel.getCommandInfo (id, info);
        // A command counts as active exactly when the isDisabled bit is clear.
        if (active != nullptr)
            *active = (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
        return info.shortName;
    }

    // Starts false; commandName always overwrites it, so the initial value only matters if that
    // call stops setting it.
    bool isActive (SampleMapPanel& panel, juce::CommandID id)
    {
        bool active = false;
        commandName (panel, id, &active);
        return active;
    }
}

// Checks the sizes at 600 pixels high: the grid's 508 rows plus the keyboard's 74 fill the
// 582-pixel content, and the root-key marker lies exactly over the keyboard.
TEST (SampleMapPanel, LayoutAt600PixelsHigh)
{
    MapHost host (1200, 600);
    auto& p = *host.panel;
    EXPECT_EQ (p.getContent().getBounds(), juce::Rectangle<int> (0, 0, 1152, 582));
    EXPECT_EQ (host.grid().getBounds(), juce::Rectangle<int> (0, 0, 1152, 508));
    EXPECT_EQ (p.getKeyboard().getBounds(), juce::Rectangle<int> (0, 508, 1152, 74));
    EXPECT_EQ (p.getMarker().getBounds(), juce::Rectangle<int> (0, 508, 1152, 74));

    // A narrower panel scrolls, and every layout shows the map from x = 100.
    p.setBounds (0, 0, 700, 600);
    // When the panel is too narrow to show all keys, the viewport starts at x = 100.
    EXPECT_EQ (p.getView().getViewPositionX(), 100);
    p.getView().setViewPosition (300, 0);
    // Resizing resets a scroll made by the user: the view returns to x = 100, not 300.
    p.setBounds (0, 0, 720, 600);
    EXPECT_EQ (p.getView().getViewPositionX(), 100);
}

// Three paths in one description give three previews; at x = 540 the first lands on key 60 (540 /
// 9), each spans three keys with the root in the middle, and the next file starts on the following
// key.
TEST (SampleMapGrid, DropPreviewsPlaceThreeKeysPerFileAndDropIsOneUndoStep)
{
    MapHost host;
    auto& g = host.grid();
    auto other = host.temp.getFile ("two.wav");
    writeRampWav (other, 100);
    // The same file appears twice, so previews are made per entry in the list, not per distinct
    // file.
    const auto description = host.wav.getFullPathName() + "," + other.getFullPathName() + "," + host.wav.getFullPathName();

    // A description that is not a list of audio paths is refused.
    EXPECT_FALSE (g.isInterestedInDragSource (dragAt ("SampleTreeViewItem", 540)));
    EXPECT_TRUE (g.isInterestedInDragSource (dragAt (description, 540)));

    g.itemDragEnter (dragAt (description, 540));
    ASSERT_EQ (g.getPreviewZones().size(), 3);
    const Ranges expected[] = { { 60, 62, 1, 127 }, { 63, 65, 1, 127 }, { 66, 68, 1, 127 } };
    const int roots[] = { 61, 64, 67 };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (ranges (g.getPreviewZones()[i]), expected[i]);
        EXPECT_EQ (g.getPreviewZones()[i]->getRootKey(), roots[i]);
    }
    EXPECT_EQ (host.synth.getNumSounds(), 3); // previews sound while they hover

    // Near the top of the keyboard the previews pile up at key 127.
    g.itemDragMove (dragAt (description, 126 * 9));
    EXPECT_EQ (ranges (g.getPreviewZones()[0]), (Ranges { 126, 127, 1, 127 }));
    EXPECT_EQ (g.getPreviewZones()[0]->getRootKey(), 127);
    EXPECT_EQ (ranges (g.getPreviewZones()[1]), (Ranges { 127, 127, 1, 127 }));
    EXPECT_EQ (g.getPreviewZones()[1]->getRootKey(), 127);

    // Leaving the grid removes the previews and their sounds and leaves no undo step.
    g.itemDragExit (dragAt (description, 0));
    EXPECT_EQ (g.getNumZones(), 0);
    EXPECT_EQ (host.synth.getNumSounds(), 0);
    EXPECT_FALSE (g.getUndoManager().canUndo());

    g.itemDragEnter (dragAt (description, 540));
    g.itemDropped (dragAt (description, 540));
    EXPECT_EQ (g.getPreviewZones().size(), 0);
    ASSERT_EQ (g.getNumZones(), 3);
    // Keeps the zone pointers so the test can check that redo brings back these same objects
    // rather than new ones.
    juce::Array<SampleZone*> droppedZones (g.getZones().begin(), g.getZones().size());
    EXPECT_EQ (g.getUndoManager().getUndoDescription(), "'add new sample(s).'");
    // All three added zones make a single undo entry, so one undo removes them all.
    EXPECT_EQ (g.getUndoManager().getUndoDescriptions().size(), 1) << "the drop is one step";

    g.undo();
    EXPECT_EQ (g.getNumZones(), 0);
    g.redo();
    EXPECT_EQ (juce::Array<SampleZone*> (g.getZones().begin(), g.getZones().size()), droppedZones); // the very same zones come back
    EXPECT_EQ (host.synth.getNumSounds(), 3);
    g.undo();
    EXPECT_EQ (g.getNumZones(), 0);
}

// Files dragged in from the operating system go through the same placement as browser drags: x =
// 549 is key 61, so the WAV spans 61..63.
TEST (SampleMapGrid, FilesFromTheDesktopDropLikeBrowserFilesAndOtherTypesAreIgnored)
{
    MapHost host;
    auto& g = host.grid();
    auto aiff = host.temp.getFile ("b.AIFF");
    writeAudioFile (aiff, 1, 44100.0, 16, 100, [] (int, int) { return 0.1f; });
    auto text = host.temp.getFile ("notes.txt");
    text.replaceWithText ("x");

    // A list made only of non-audio files is refused; with at least one audio file the list is
    // accepted and the text file is then skipped.
    EXPECT_FALSE (g.isInterestedInFileDrag ({ text.getFullPathName() }));
    juce::StringArray files { text.getFullPathName(), host.wav.getFullPathName(), aiff.getFullPathName() };
    ASSERT_TRUE (g.isInterestedInFileDrag (files));
    g.fileDragEnter (files, 540, 30);
    g.fileDragMove (files, 549, 30);
    g.filesDropped (files, 549, 30);

    // Two zones, not three: the .txt entry is dropped, and the upper-case .AIFF extension is still
    // accepted.
    ASSERT_EQ (g.getNumZones(), 2);
    EXPECT_EQ (ranges (g.getZone (0)), (Ranges { 61, 63, 1, 127 }));
    EXPECT_EQ (g.getZone (1)->getName(), aiff.getFullPathName());
    EXPECT_EQ (g.getUndoManager().getUndoDescription(), "'add new sample(s).'");
    g.undo();
    EXPECT_EQ (g.getNumZones(), 0);

    // A path with a comma survives the browser's description when quoted.
    EXPECT_EQ (SampleMapGrid::splitDragDescription ("/a/x.wav,\"/b/c,d.wav\", /e.wav"),
               juce::StringArray ({ "/a/x.wav", "/b/c,d.wav", "/e.wav" }));
}

// Each case drags the body of a 60..62 zone (velocities 1..64, root 61) by dx, dy pixels and
// expects the result. Offsets truncate toward zero: 13 and 17 px are one key (9 px), 18 px is two,
// -13 px is one key down, and 8 px stays put. Upward drags raise velocity: -7 px is one 4-pixel
// step, -8 px two. The root moves with the zone.
TEST (ZoneDragging, BodyDragsSnapToWholeKeysTowardZero)
{
    struct Case
    {
        int dx, dy;
        Ranges after;
        int root;
    } cases[] = {
        { 13, 0, { 61, 63, 1, 64 }, 62 },
        { 17, 0, { 61, 63, 1, 64 }, 62 },
        { 18, 0, { 62, 64, 1, 64 }, 63 },
        { -13, 0, { 59, 61, 1, 64 }, 60 },
        { 8, 0, { 60, 62, 1, 64 }, 61 },
        { 0, -7, { 60, 62, 2, 65 }, 61 }, // 4 pixels per velocity: 7 up is one step
        { 0, -8, { 60, 62, 3, 66 }, 61 },
    };
    for (auto& c : cases)
    {
        MapHost host;
        auto* z = host.add (60, 62, 1, 64);
        const auto from = MapHost::body (*z);
        host.drag (*z, from, from + P (c.dx, c.dy));
        EXPECT_EQ (ranges (z), c.after) << c.dx << "," << c.dy;
        EXPECT_EQ (z->getRootKey(), c.root) << c.dx << "," << c.dy;
        // After the drag the zone's pixel bounds must be recomputed from its new ranges, not left
        // where the mouse put them.
        EXPECT_EQ (z->getBounds(), MapGeometry::rectangleForRanges (host.grid().getCoordinateSystem(), z->getLowKey(), z->getHighKey(), z->getLowVelocity(), z->getVelocitySpan()));
    }
}

// A huge drag clamps the zone at the map's edges while keeping its size: four keys stay four keys
// (0..3) and the velocity span is kept as it hits 127.
TEST (ZoneDragging, ZonesStopAtTheEdgesOfTheMap)
{
    MapHost host;
    auto* z = host.add (5, 8, 100, 120);
    auto from = MapHost::body (*z);
    host.drag (*z, from, from + P (-300, -300));
    EXPECT_EQ (z->getLowKey(), 0);
    EXPECT_EQ (z->getHighKey(), 3);
    EXPECT_EQ (z->getHighVelocity(), 127);
    EXPECT_EQ (z->getBounds().getPosition(), P (0, 0));

    from = MapHost::body (*z);
    // The opposite corner: the high key stops at 127, the low velocity at 1, and the bounds end at
    // the grid's 1152×508 corner.
    host.drag (*z, from, from + P (3000, 3000));
    EXPECT_EQ (z->getHighKey(), 127);
    EXPECT_EQ (z->getLowVelocity(), 1);
    EXPECT_EQ (z->getBounds().getBottomRight(), P (1152, 508));
}

// Dragging an edge changes only that side's range; the root stays at 61 even when the range grows
// past it.
TEST (ZoneResizing, EdgesResizeKeepTheRootAndStopAtMinimumSize)
{
    MapHost host;
    auto* z = host.add (60, 62, 40, 80);
    ASSERT_EQ (z->getRootKey(), 61);
    auto& frame = z->getFrame();

    // Left edge two keys left: wider, root stays.
    host.drag (frame, P (0, frame.getHeight() / 2), P (-18, frame.getHeight() / 2));
    EXPECT_EQ (ranges (z), (Ranges { 58, 62, 40, 80 }));
    EXPECT_EQ (z->getRootKey(), 61);

    // Right edge far left: never narrower than one key.
    host.drag (frame, P (frame.getWidth() - 1, frame.getHeight() / 2), P (-400, frame.getHeight() / 2));
    // 9 px is one key wide, the smallest width allowed, so low and high key meet.
    EXPECT_EQ (z->getWidth(), 9);
    EXPECT_EQ (z->getLowKey(), z->getHighKey());

    // Top edge far down: never lower than two velocity steps.
    host.drag (frame, P (4, 0), P (4, 400));
    // 8 px is two 4-pixel velocity steps, so high minus low velocity is 1.
    EXPECT_EQ (z->getHeight(), 8);
    EXPECT_EQ (z->getHighVelocity() - z->getLowVelocity(), 1);

    // Bottom edge far down: stops at the map's edge.
    host.drag (frame, P (4, frame.getHeight() - 1), P (4, 2000));
    // The bottom edge stops at the grid's bottom of 508, which is velocity 1.
    EXPECT_EQ (z->getLowVelocity(), 1);
    EXPECT_EQ (z->getBottom(), 508);
}

// Resizing one of several selected zones applies the same key change to each, and the change is
// recorded as a move step.
TEST (ZoneResizing, SeveralSelectedZonesFollowTheResizedOneUnlessTheyWouldTurnOver)
{
    MapHost host;
    auto* a = host.add (60, 64);
    auto* b = host.add (70, 74);
    auto* c = host.add (80, 80); // one key wide
    host.grid().selectOnly (a);
    host.grid().addToSelection (b);
    host.grid().addToSelection (c);
    pumpMessages();

    auto& frame = a->getFrame();
    // -9 px on a's left edge is one key, so each selected zone's low key drops by one: 60→59,
    // 70→69, 80→79.
    host.drag (frame, P (0, 200), P (-9, 200));
    pumpMessages();
    EXPECT_EQ (ranges (a), (Ranges { 59, 64, 1, 127 }));
    EXPECT_EQ (ranges (b), (Ranges { 69, 74, 1, 127 }));
    EXPECT_EQ (ranges (c), (Ranges { 79, 80, 1, 127 }));
    EXPECT_EQ (host.grid().getUndoManager().getUndoDescription(), "'move zone(s).'");

    // Right edge one key left: the others lose a key at their high end, except the
    // one-key zone... which is two keys wide now, so shrink it back first.
    host.grid().undo();
    EXPECT_EQ (ranges (a), (Ranges { 60, 64, 1, 127 }));
    EXPECT_EQ (ranges (b), (Ranges { 70, 74, 1, 127 }));
    EXPECT_EQ (ranges (c), (Ranges { 80, 80, 1, 127 }));

    // Dragging from the last column to 9 px left of it is one key off the high end: 64→63 and
    // 74→73. c, at 80..80, would end at 79, below its low key 80, so it is left unchanged.
    host.drag (frame, P (frame.getWidth() - 1, 200), P (frame.getWidth() - 10, 200));
    pumpMessages();
    EXPECT_EQ (ranges (a), (Ranges { 60, 63, 1, 127 }));
    EXPECT_EQ (ranges (b), (Ranges { 70, 73, 1, 127 }));
    EXPECT_EQ (ranges (c), (Ranges { 80, 80, 1, 127 })); // would have ended below its low key
}

// 27 px is three keys; both selected zones move by it, each keeping its own velocity range, and
// a's root moves from 61 to 64.
TEST (ZoneDragging, TwoSelectedZonesMoveTogetherAsOneUndoStep)
{
    MapHost host;
    auto* a = host.add (60, 62);
    auto* b = host.add (70, 72, 10, 50);
    host.click (*a, MapHost::body (*a));
    host.click (*b, MapHost::body (*b), shift);
    ASSERT_EQ (host.grid().getNumSelected(), 2);

    const auto from = MapHost::body (*b);
    host.drag (*b, from, from + P (27, 0));
    EXPECT_EQ (ranges (a), (Ranges { 63, 65, 1, 127 }));
    EXPECT_EQ (ranges (b), (Ranges { 73, 75, 10, 50 }));
    EXPECT_EQ (a->getRootKey(), 64);
    EXPECT_EQ (host.grid().getNumSelected(), 2); // a drag keeps both selected
    auto& undo = host.grid().getUndoManager();
    EXPECT_EQ (undo.getUndoDescription(), "'move zone(s).'");

    // A single undo puts both zones back, showing the two moves share one entry.
    undo.undo();
    EXPECT_EQ (ranges (a), (Ranges { 60, 62, 1, 127 }));
    EXPECT_EQ (ranges (b), (Ranges { 70, 72, 10, 50 }));
    EXPECT_EQ (a->getRootKey(), 61); // the root comes back with the zone
    EXPECT_FALSE (undo.canUndo());
    undo.redo();
    EXPECT_EQ (ranges (a), (Ranges { 63, 65, 1, 127 }));
    undo.undo();
    EXPECT_EQ (ranges (b), (Ranges { 70, 72, 10, 50 }));

    // A Shift-press that makes the selection two zones and drags at once is still
    // recorded as one step with the rectangles of this press.
    host.grid().selectOnly (a);
    pumpMessages();
    // Only a is selected before the press, so the Shift-press on b selects both within the same
    // gesture; -18 px moves both by two keys.
    host.drag (*b, MapHost::body (*b), MapHost::body (*b) + P (-18, 0), shift);
    EXPECT_EQ (ranges (a), (Ranges { 58, 60, 1, 127 }));
    EXPECT_EQ (ranges (b), (Ranges { 68, 70, 10, 50 }));
    undo.undo();
    EXPECT_EQ (ranges (a), (Ranges { 60, 62, 1, 127 }));
    EXPECT_EQ (ranges (b), (Ranges { 70, 72, 10, 50 }));
}

// Plain, Shift and Ctrl clicks build a selection in click order; what follows checks the rules for
// empty-map presses, re-clicks and deselection.
TEST (ZoneSelection, ClickRules)
{
    MapHost host;
    auto& g = host.grid();
    auto* a = host.add (10, 12);
    auto* b = host.add (20, 22);
    auto* c = host.add (30, 32);

    host.click (*a, MapHost::body (*a));
    EXPECT_EQ (g.getItemArray(), juce::Array<SampleZone*> ({ a }));
    EXPECT_TRUE (a->getToggleState());
    host.click (*b, MapHost::body (*b), shift);
    host.click (*c, MapHost::body (*c), ctrl);
    EXPECT_EQ (g.getItemArray(), juce::Array<SampleZone*> ({ a, b, c }));

    // A plain press on the empty map keeps the selection.
    host.click (g, P (600, 450));
    EXPECT_EQ (g.getNumSelected(), 3);

    // Press and release on a selected zone without moving: only that one.
    host.click (*b, MapHost::body (*b));
    EXPECT_EQ (g.getItemArray(), juce::Array<SampleZone*> ({ b }));
    EXPECT_FALSE (a->getToggleState());

    // Ctrl-press on a selected zone deselects it at once.
    host.click (*a, MapHost::body (*a), shift);
    // Unlike the plain click above, the Ctrl-press takes effect before the release.
    host.press (*a, MapHost::body (*a), ctrl);
    EXPECT_FALSE (g.isSelected (a));
    host.release (*a, MapHost::body (*a), ctrl);
    EXPECT_EQ (g.getItemArray(), juce::Array<SampleZone*> ({ b }));

    // Shift on the empty map clears the selection.
    host.click (g, P (600, 450), shift);
    EXPECT_EQ (g.getNumSelected(), 0);

    // Hiding a selected zone deselects it.
    host.click (*c, MapHost::body (*c));
    // Making a zone invisible is enough to drop it from the selection, with no click.
    c->setVisible (false);
    EXPECT_EQ (g.getNumSelected(), 0);
}

// Zone a covers keys 10..12 (x 90..116) and velocities 1..50 (200 px, y 308..507); the lasso from
// (116, 10) to (150, 320) reaches only its top-right corner.
TEST (ZoneSelection, Lasso)
{
    MapHost host;
    auto& g = host.grid();
    auto* a = host.add (10, 12, 1, 50); // x 90..116, y 308..507
    auto* b = host.add (20, 22, 1, 50);
    auto* hidden = host.add (30, 32, 1, 50);
    hidden->setVisible (false);

    // One pixel of a is enough.
    host.drag (g, P (116, 10), P (150, 320));
    EXPECT_EQ (g.getItemArray(), juce::Array<SampleZone*> ({ a }));
    EXPECT_EQ (g.getLasso().getParentComponent(), nullptr); // gone after the release

    // Over an empty area: everything deselected.
    host.drag (g, P (600, 10), P (700, 100));
    EXPECT_EQ (g.getNumSelected(), 0);

    // Shift adds the starting selection; but Shift at the press cleared it first.
    host.click (*a, MapHost::body (*a));
    // The lasso from x = 170 reaches b (keys 20..22, x 180..206) but not a; the Shift-press on
    // empty map dropped a first.
    host.drag (g, P (170, 10), P (300, 400), shift);
    EXPECT_EQ (g.getItemArray(), juce::Array<SampleZone*> ({ b }));

    // Hidden zones are skipped; the lasso covers all three.
    host.drag (g, P (0, 300), P (400, 500));
    EXPECT_EQ (g.getItemArray(), juce::Array<SampleZone*> ({ a, b }));
}

// The marker is drawn only while exactly one zone is selected, centred on that zone's root key.
TEST (RootKeyMarker, FollowsTheOneSelectedZoneAndMovesItsRoot)
{
    MapHost host;
    auto& g = host.grid();
    auto& shape = host.panel->getMarker().getShape();
    auto* a = host.add (60, 62); // root 61, a black key
    auto* b = host.add (70, 72);

    host.click (*a, MapHost::body (*a));
    ASSERT_FALSE (shape.isEmpty());
    const auto r = shape.getBounds();
    // For root 61 the shape starts at 61 × 9 + 1 − 0.9 and is 1.2 keys (10.8 px) wide and 0.7 of
    // the 74-pixel keyboard (51.8 px) high.
    EXPECT_NEAR (r.getX(), 61 * 9 + 1 - 0.9f, 1e-3);
    EXPECT_NEAR (r.getWidth(), 1.2f * 9, 1e-3);
    EXPECT_NEAR (r.getHeight(), 0.7f * 74, 1e-3);

    host.click (*b, MapHost::body (*b), shift);
    EXPECT_TRUE (shape.isEmpty());

    // Drag the marker with one zone selected: the root follows key by key, silently.
    host.click (*a, MapHost::body (*a));
    auto& kb = host.panel->getKeyboard();
    struct Notes : juce::MidiKeyboardState::Listener
    {
        juce::Array<float> velocities;
        void handleNoteOn (juce::MidiKeyboardState*, int, int, float v) override { velocities.add (v); }
        void handleNoteOff (juce::MidiKeyboardState*, int, int, float) override { }
    } notes;
    host.keyboard.addListener (&notes);
    // x = 554 lies inside key 61, where the marker is; hovering there arms the marker drag before
    // any press.
    const P onMarker (61 * 9 + 5, 10);
    host.move (kb, onMarker);
    ASSERT_TRUE (host.panel->isMarkerDragArmed());
    host.press (kb, onMarker);
    for (int key : { 62, 64, 66 })
    {
        // key × 9 + 2 falls inside each key, so each step moves the root onto exactly that key.
        host.dragTo (kb, P (key * 9 + 2, 10));
        EXPECT_EQ (a->getRootKey(), key);
    }
    // 6 here matches root 66 minus the zone's low key 60.
    EXPECT_EQ (a->getRootOffset(), 6);
    host.release (kb, P (66 * 9 + 2, 10));
    // The press and the first key crossed sound; the keys crossed after them do not.
    ASSERT_GE (notes.velocities.size(), 3);
    // Entries from index 2 on must have zero velocity; only the first two notes may sound.
    for (int i = 2; i < notes.velocities.size(); ++i)
        EXPECT_EQ (notes.velocities[i], 0.0f);
    host.keyboard.removeListener (&notes);
    EXPECT_FALSE (g.getUndoManager().canUndo()); // not an undo step

    // Off the marker the keyboard's colours come back.
    host.move (kb, P (10, 10));
    EXPECT_FALSE (host.panel->isMarkerDragArmed());
    EXPECT_EQ (kb.findColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId), juce::Colour (0x80ffff00));

    // With two zones selected there is no marker to drag.
    host.click (*b, MapHost::body (*b), shift);
    // With two zones selected, hovering where the marker would be does not arm it, and a keyboard
    // drag leaves both roots as they were.
    host.move (kb, P (66 * 9 + 2, 10));
    EXPECT_FALSE (host.panel->isMarkerDragArmed());
    host.press (kb, P (66 * 9 + 2, 10));
    host.dragTo (kb, P (80 * 9, 10));
    host.release (kb, P (80 * 9, 10));
    EXPECT_EQ (a->getRootKey(), 66);
    EXPECT_EQ (b->getRootKey(), 71);
}

// 36 px is four keys, so a moves from 60 to 64.
TEST (UndoableActions, SingleMoveUndoesWithItsRootAndLeavesOthersAlone)
{
    MapHost host;
    auto& undo = host.grid().getUndoManager();
    auto* a = host.add (60, 62);
    auto* b = host.add (80, 82);
    host.drag (*a, MapHost::body (*a), MapHost::body (*a) + P (36, 0));
    EXPECT_EQ (ranges (a).lo, 64);
    EXPECT_EQ (undo.getUndoDescription(), "'move zone(s).'");

    // Selecting b before the undo checks that the step restores a, the zone it moved, whatever is
    // selected now.
    host.click (*b, MapHost::body (*b));
    undo.undo();
    EXPECT_EQ (ranges (a), (Ranges { 60, 62, 1, 127 }));
    EXPECT_EQ (a->getRootKey(), 61);
    EXPECT_EQ (ranges (b), (Ranges { 80, 82, 1, 127 }));
    EXPECT_EQ (b->getRootKey(), 81);
    undo.redo();
    EXPECT_EQ (ranges (a).lo, 64);
    undo.undo();
    EXPECT_EQ (ranges (a).lo, 60);

    // A press and release without a move records nothing.
    const int before = undo.getNumActionsInCurrentTransaction();
    // Redo stays available after the click, since recording a new step would have cleared the redo
    // history.
    host.click (*a, MapHost::body (*a));
    EXPECT_EQ (undo.getNumActionsInCurrentTransaction(), before);
    EXPECT_TRUE (undo.canRedo());
}

// Undo, copy, delete and paste start disabled: nothing is selected, nothing copied, and no history
// exists.
TEST (UndoableActions, CopyPasteAndDeleteWithTheirCommands)
{
    MapHost host;
    auto& g = host.grid();
    auto& p = *host.panel;
    auto& undo = g.getUndoManager();
    auto* a = host.add (60, 62, 10, 90);
    auto* b = host.add (70, 72);

    EXPECT_FALSE (isActive (p, CommandIDs::editUndo));
    EXPECT_FALSE (isActive (p, CommandIDs::editCopy));
    EXPECT_FALSE (isActive (p, CommandIDs::editDelete));
    EXPECT_FALSE (isActive (p, CommandIDs::editPaste));
    EXPECT_EQ (commandName (p, CommandIDs::editDelete), "Delete");

    g.selectOnly (a);
    g.addToSelection (b);
    EXPECT_TRUE (isActive (p, CommandIDs::editCopy));
    juce::ApplicationCommandTarget::InvocationInfo copy (CommandIDs::editCopy);
    EXPECT_TRUE (p.perform (copy));
    EXPECT_TRUE (isActive (p, CommandIDs::editPaste));
    // Copy changes no zone, so the undo history stays empty while paste becomes enabled.
    EXPECT_FALSE (undo.canUndo()); // copying is no step

    p.perform (juce::ApplicationCommandTarget::InvocationInfo (CommandIDs::editPaste));
    ASSERT_EQ (g.getNumZones(), 4);
    auto* pa = g.getZone (2);
    auto* pb = g.getZone (3);
    // Pasted zones are appended after the existing ones, with the same bounds as the copied zones,
    // and become the new selection.
    EXPECT_EQ (g.getItemArray(), juce::Array<SampleZone*> ({ pa, pb }));
    EXPECT_EQ (pa->getBounds(), a->getBounds());
    EXPECT_EQ (pb->getBounds(), b->getBounds());
    EXPECT_EQ (commandName (p, CommandIDs::editUndo), "Undo paste zone(s).");

    undo.undo();
    EXPECT_EQ (g.getNumZones(), 2);
    undo.redo();
    ASSERT_EQ (g.getNumZones(), 4);
    // A SafePointer turns null when its component is deleted, so it shows that undoing the paste
    // destroys the pasted zone, not just hides it.
    juce::Component::SafePointer<SampleZone> fresh (g.getZone (2));
    undo.undo();
    EXPECT_EQ (g.getNumZones(), 2);
    EXPECT_EQ (fresh.getComponent(), nullptr);

    // Delete three, undo, redo, undo: each comes back once, selected.
    auto* c = host.add (90, 92);
    g.selectOnly (a);
    g.addToSelection (b);
    g.addToSelection (c);
    p.perform (juce::ApplicationCommandTarget::InvocationInfo (CommandIDs::editDelete));
    EXPECT_EQ (g.getNumZones(), 0);
    // Delete empties both the grid's components and the model's zone list.
    EXPECT_EQ (g.getModel().getNumZones(), 0);
    EXPECT_EQ (undo.getUndoDescription(), "delete zone(s).");
    undo.undo();
    undo.redo();
    undo.undo();
    EXPECT_EQ (g.getNumZones(), 3);
    EXPECT_EQ (g.getModel().getNumZones(), 3);
    // After undo, redo, undo each zone is back once, selected, and sounding.
    EXPECT_EQ (g.getNumSelected(), 3);
    EXPECT_EQ (host.synth.getNumSounds(), 3);

    // Every identifier is handled, known or not.
    EXPECT_TRUE (p.perform (juce::ApplicationCommandTarget::InvocationInfo (0x2002)));
    juce::Array<juce::CommandID> ids;
    p.getAllCommands (ids);
    EXPECT_EQ (ids, juce::Array<juce::CommandID> ({ 0x2000, 0x2001, 0x2003, 0x2004, 0x2005, 0x2007, 0x2006, 0x2008, 0x2009, 0x2010, 0x2011, 0x2012 }));
}

// Undo steps do not depend on a stored zone object: after the paste is undone and redone, the
// redone move still applies to the zone that came back.
TEST (UndoableActions, StepsFindTheirZonesAgainAfterUndoAndRedo)
{
    MapHost host;
    auto& g = host.grid();
    auto& undo = g.getUndoManager();
    auto* a = host.add (60, 62);
    g.selectOnly (a);
    g.copy();
    g.paste();
    auto* copy = g.getSelectedItem (0);
    // 90 px is ten keys.
    host.drag (*copy, MapHost::body (*copy), MapHost::body (*copy) + P (90, 0));
    const auto moved = ranges (copy);
    undo.undo(); // the move
    undo.undo(); // the paste: the copy is deleted
    EXPECT_EQ (g.getNumZones(), 1);
    undo.redo(); // the copy comes back...
    undo.redo(); // ...and the move finds it
    ASSERT_EQ (g.getNumZones(), 2);
    EXPECT_EQ (ranges (g.getZone (1)), moved);

    // A new instrument starts a new history: no undo reaches into the old one.
    g.selectOnly (a);
    g.deleteSelected();
    undo.undo();
    host.drag (*a, MapHost::body (*a), MapHost::body (*a) + P (9, 0));
    // clearMap also clears the undo history, so undo then has nothing to do and returns false.
    g.clearMap();
    EXPECT_FALSE (undo.undo());
    EXPECT_EQ (g.getNumZones(), 0);
}

// Checks the petal's size, position and corner size at two wheel sizes, and how the step counter
// cycles.
TEST (ProgressWheel, PetalGeometryAndSteps)
{
    ProgressWheel wheel;
    wheel.setSize (30, 30);
    wheel.updatePetal();
    auto b = wheel.getPetalBounds();
    EXPECT_NEAR (b.getWidth(), 2.727f, 1e-3);
    EXPECT_NEAR (b.getHeight(), 7.895f, 1e-3);
    EXPECT_NEAR (b.getX(), 13.636f, 1e-3);
    EXPECT_NEAR (b.getY(), 22.105f, 1e-3);
    EXPECT_NEAR (wheel.getCornerSize(), 0.75f, 1e-6);

    wheel.setSize (110, 38);
    wheel.updatePetal();
    b = wheel.getPetalBounds();
    EXPECT_NEAR (b.getWidth(), 10.0f, 1e-4);
    EXPECT_NEAR (b.getHeight(), 10.0f, 1e-4);
    EXPECT_EQ (b.getPosition(), juce::Point<float> (50.0f, 28.0f));
    EXPECT_NEAR (wheel.getCornerSize(), 0.95f, 1e-6);

    // 13 angles while steps run 1..12, so seen needs room for index 13 as well.
    EXPECT_EQ (wheel.getAngles().size(), 13);
    int seen[14] {};
    for (int i = 0; i < 30; ++i)
    {
        wheel.advance();
        ++seen[wheel.getCurrentStep()];
    }
    // 30 advances cover steps 1..12 twice (24) and then 1..6, giving step 1 three times and step
    // 12 twice; step 0 never occurs.
    EXPECT_EQ (seen[0], 0); // 1..12, then 1 again
    EXPECT_EQ (seen[1], 3);
    EXPECT_EQ (seen[12], 2);
    EXPECT_EQ (wheel.getNumChildComponents(), 0); // each bright petal is handed to its fade

    wheel.setVisible (true);
    EXPECT_TRUE (wheel.isVisible());
    wheel.setVisible (false);
    const int step = wheel.getCurrentStep();
    // With the wheel hidden, 200 message-loop passes must leave the step unchanged, so hiding
    // stops the ticks.
    pumpMessages (200);
    EXPECT_EQ (wheel.getCurrentStep(), step); // hidden: no ticks
}
