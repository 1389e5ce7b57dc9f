// Thousands of random edits on one map: drops, drags, resizes, clicks, lassos,
// copies, pastes, deletes, undos, redos and new instruments, through the same
// mouse path as the user's. After every step the map must be consistent. Built
// with AddressSanitizer, so an action that touches a deleted zone stops the run.
//
// A second run does the same with the editor's instrument tree beside the map and
// adds grouping, ungrouping (and their undo) and saving and reopening the
// instrument: the tree must file every zone under its group and show the map's
// selection, no more and no less.
//
// ZELVO_FUZZ_SEED and ZELVO_FUZZ_STEPS override the fixed seed and step count.

#include <gtest/gtest.h>
#include "MapHost.h"
#include "map/MapGeometry.h"

using namespace zelvotest;
using P = juce::Point<int>;

namespace
{
    /** Checks what must hold after any sequence of edits; returns the first fault. */
    juce::String checkMap (MapHost& host)
    {
        // Checks the zones in turn and returns at the first fault, so later checks are skipped and
        // runFuzz reports only that one. An empty string means every check held.
        auto& g = host.grid();
        const auto& cs = g.getCoordinateSystem();
        // Counts the zones that have a sound. The synthesiser's sound count and the lookup's entry
        // count must both equal it, so a silent zone must be in neither.
        int withSound = 0;

        for (auto* z : g.getZones())
        {
            const auto b = z->getBounds();
            // The rectangle a zone should have is worked out from its ranges through the grid's
            // coordinate system. Velocity is passed as low plus span, not as low and high.
            const auto expected = MapGeometry::rectangleForRanges (cs, z->getLowKey(), z->getHighKey(),
                                                                   z->getLowVelocity(), z->getVelocitySpan());
            // The prefix names the zone by its key and velocity ranges and its bounds, so one
            // faulty zone can be picked out among hundreds in the failure text.
            juce::String where = "zone " + juce::String (z->getLowKey()) + ".." + juce::String (z->getHighKey())
                + " / " + juce::String (z->getLowVelocity()) + ".." + juce::String (z->getHighVelocity())
                + " at " + b.toString() + ": ";
            if (b != expected)
                return where + "rectangle does not match its ranges (" + expected.toString() + ")";
            if (! g.getLocalBounds().contains (b))
                return where + "lies outside the map";
            if (z->getLowKey() > z->getHighKey() || z->getLowVelocity() > z->getHighVelocity())
                return where + "low above high";
            if (z->getParentComponent() != &g)
                return where + "is listed on the map but is not its child";
            if (auto* s = z->getSound())
            {
                ++withSound;
                // The lookup by id text must give back this very component; a stale entry, or one
                // for another zone with the same id, fails here.
                if (g.findZone (z->getIdText()) != z)
                    return where + "missing from the lookup";
                // The change messages have been delivered: the sound plays these ranges.
                const auto& p = s->getParameters();
                if (p.lowKey != z->getLowKey() || p.highKey != z->getHighKey()
                    || p.lowVelocity != z->getLowVelocity() || p.highVelocity != z->getHighVelocity()
                    || p.rootKey != z->getRootKey())
                    return where + "its sound plays other ranges";
            }
        }

        // Exact equality catches both cases: a sound left in the synthesiser after its zone was
        // deleted or silenced, and a sounding zone whose sound never reached it.
        if (host.synth.getNumSounds() != withSound)
            return "synthesiser holds " + juce::String (host.synth.getNumSounds()) + " sounds for "
                + juce::String (withSound) + " sounding zones";
        if (g.getNumLookupEntries() != withSound)
            return "lookup holds " + juce::String (g.getNumLookupEntries()) + " entries";

        // The selection is checked against the map's zone list, so a selected zone that has since
        // been deleted fails here.
        for (auto* z : g.getItemArray())
            if (g.indexOfZone (z) < 0)
                return "a selected zone is not on the map";
        return {};
    }

    /** The tree lists every sounding zone under its own group and shows exactly
        the map's selection. */
    juce::String checkTree (MapHost& host)
    {
        // In the first run there is no tree, so only the map is checked.
        auto* tree = host.tree.get();
        if (tree == nullptr)
            return {};
        auto& g = host.grid();
        for (auto* z : g.getZones())
        {
            const auto where = "zone " + juce::String (z->getLowKey()) + ".." + juce::String (z->getHighKey())
                + " of group '" + z->getGroupId() + "': ";
            auto* item = tree->findSampleItem (z);
            if (z->getSound() == nullptr)
            {
                if (item != nullptr)
                    return where + "silent but listed";
                continue;
            }
            if (item == nullptr)
                return where + "not listed in the tree";
            auto* parent = item->getParentItem();
            // A zone with no group id must sit directly under the root item. Otherwise its parent
            // must be a group item with the same group id; the dynamic_cast rules out a non-group
            // parent before the static_cast reads groupId.
            if (z->getGroupId().isEmpty() ? parent != &tree->getRootItem()
                                          : (dynamic_cast<TreeViewGroupItem*> (parent) == nullptr
                                             || static_cast<TreeViewGroupItem*> (parent)->groupId != z->getGroupId()))
                return where + "listed under another group";
            // Selection must match both ways, and the message says which side has the extra
            // selection.
            if (item->isSelected() != g.isSelected (z))
                return where + (g.isSelected (z) ? "selected on the map only" : "selected in the tree only");
        }
        // Group items must be numbered 0, 1, 2 and so on in tree order, so after grouping,
        // ungrouping or undo each item's groupIndex equals its position.
        for (int i = 0; i < tree->getNumGroups(); ++i)
            if (tree->getGroupItem (i)->groupIndex != i)
                return "group " + juce::String (i) + " is numbered " + juce::String (tree->getGroupItem (i)->groupIndex);
        return {};
    }

    // Each step draws one operation from the seeded Random, logs it as a line of text, and drives
    // the host through the same entry points as mouse and drag input. The same seed and step count
    // therefore replay the same run, and the log gives the steps that led to a fault.
    struct Fuzzer
    {
        MapHost& host;
        juce::Random random;
        juce::StringArray log;

        Fuzzer (MapHost& h, juce::int64 seed) : host (h), random (seed) { }

        SampleZone* anyZone()
        {
            auto& zones = host.grid().getZones();
            // An empty map gives null, and each operation that needs a zone is then skipped for
            // that step.
            return zones.isEmpty() ? nullptr : zones[random.nextInt (zones.size())];
        }

        juce::ModifierKeys anyModifiers()
        {
            // There are six outcomes and only two carry a modifier: shift 1 in 6, command 1 in 6,
            // none 4 in 6.
            switch (random.nextInt (6))
            {
                case 0: return juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
                case 1: return juce::ModifierKeys (juce::ModifierKeys::commandModifier);
                default: return {};
            }
        }

        P anyPoint() { return { random.nextInt (1152), random.nextInt (508) }; }

        int groupingsDone = 0;

        // A disabled button is not pressed, so groupingsDone counts only presses that could act.
        void pressIfEnabled (const juce::String& name)
        {
            auto& button = host.tree->getButton (name);
            if (button.isEnabled())
            {
                host.tree->buttonClicked (&button);
                ++groupingsDone;
            }
        }

        void step()
        {
            auto& g = host.grid();
            auto& undo = g.getUndoManager();
            // Without a tree, op runs 0..99: drop 10, body drag 25, resize 15, click 10, lasso 8,
            // copy 5, paste 6, delete 5, undo 8, redo 7, new 1. With a tree, 100..111 is added:
            // group 5, ungroup 3, select all 2, save and reopen 2.
            const int op = random.nextInt (host.tree != nullptr ? 112 : 100);

            if (op < 10)
            {
                // Between one and three copies of the same wav path are joined with commas into
                // the drag description.
                const int n = 1 + random.nextInt (3);
                juce::StringArray paths;
                for (int i = 0; i < n; ++i)
                    paths.add (host.wav.getFullPathName());
                const int x = random.nextInt (1152);
                log.add ("drop " + juce::String (n) + " at " + juce::String (x));
                // The drag enters at one x and moves to a fresh one. One time in five it then
                // leaves instead of dropping, so abandoned drags are exercised too.
                juce::DragAndDropTarget::SourceDetails d { paths.joinIntoString (","), nullptr, { x, 10 } };
                g.itemDragEnter (d);
                d.localPosition.x = random.nextInt (1152);
                g.itemDragMove (d);
                if (random.nextInt (5) == 0)
                    g.itemDragExit (d);
                else
                    g.itemDropped (d);
            }
            else if (op < 35)
            {
                if (auto* z = anyZone())
                {
                    // The drag starts at the zone's centre and moves by an offset from -300 up to,
                    // but not including, 300 on each axis.
                    const P from = z->getLocalBounds().getCentre();
                    const P by (random.nextInt ({ -300, 300 }), random.nextInt ({ -300, 300 }));
                    const auto mods = anyModifiers();
                    log.add ("drag body of " + z->getBounds().toString() + " by " + by.toString() + " mods " + juce::String (mods.getRawFlags()));
                    host.drag (*z, from, from + by, mods);
                }
            }
            else if (op < 50)
            {
                if (auto* z = anyZone())
                {
                    auto& f = z->getFrame();
                    const int w = f.getWidth(), h = f.getHeight();
                    // The grab points, in the frame's own coordinates, are the middles of the
                    // left, right, top and bottom edges and the top-left and bottom-right corners.
                    // w - 1 and h - 1 are the last pixels inside the frame.
                    const P edges[] = { { 0, h / 2 }, { w - 1, h / 2 }, { w / 2, 0 }, { w / 2, h - 1 }, { 0, 0 }, { w - 1, h - 1 } };
                    const P from = edges[random.nextInt (6)];
                    const P by (random.nextInt ({ -200, 200 }), random.nextInt ({ -200, 200 }));
                    const auto mods = anyModifiers();
                    log.add ("resize " + z->getBounds().toString() + " at " + from.toString() + " by " + by.toString() + " mods " + juce::String (mods.getRawFlags()));
                    host.drag (f, from, from + by, mods);
                }
            }
            else if (op < 60)
            {
                if (auto* z = anyZone())
                {
                    const auto mods = anyModifiers();
                    log.add ("click " + z->getBounds().toString() + " mods " + juce::String (mods.getRawFlags()));
                    host.click (*z, z->getLocalBounds().getCentre(), mods);
                }
            }
            else if (op < 68)
            {
                const P a = anyPoint(), b = anyPoint();
                const auto mods = anyModifiers();
                log.add ("lasso " + a.toString() + " to " + b.toString() + " mods " + juce::String (mods.getRawFlags()));
                // A drag on the grid itself, from one random point to another, is a lasso.
                host.drag (g, a, b, mods);
            }
            else if (op < 73)
            {
                log.add ("copy");
                g.copy();
            }
            else if (op < 79)
            {
                log.add ("paste");
                g.paste();
            }
            else if (op < 84)
            {
                log.add ("delete");
                g.deleteSelected();
            }
            else if (op < 92)
            {
                log.add ("undo");
                undo.undo();
            }
            else if (op < 99)
            {
                log.add ("redo");
                undo.redo();
            }
            else if (op < 100)
            {
                log.add ("new instrument");
                // With a tree, the new instrument goes through the document so the tree sees it;
                // without one, the map is cleared directly.
                if (host.tree != nullptr)
                    g.getDocument().startNew();
                else
                    g.clearMap();
            }
            else if (op < 105)
            {
                log.add ("group " + juce::String (g.getNumSelected()));
                pressIfEnabled ("Group Samples");
            }
            else if (op < 108)
            {
                log.add ("ungroup " + juce::String (g.getNumSelected()));
                pressIfEnabled ("Ungroup Samples");
            }
            else if (op < 110)
            {
                log.add ("select all");
                g.selectAllZones();
            }
            else
            {
                log.add ("save and open again");
                auto file = host.temp.getFile ("fuzz.sml");
                // The instrument is reopened only when the save reports savedOk.
                if (g.getDocument().saveAs (file, false, false, false, false) == juce::FileBasedDocument::savedOk)
                    g.getDocument().loadFrom (file, false, false);
            }
            // Delivers queued messages before the checks; checkMap assumes the change messages
            // have reached the sounds.
            pumpMessages (1);
        }
    };

    int envInt (const char* name, int fallback)
    {
        auto v = juce::SystemStats::getEnvironmentVariable (name, {});
        // An unset or empty variable gives the fallback.
        return v.isNotEmpty() ? v.getIntValue() : fallback;
    }
}

namespace
{
    void runFuzz (bool withTree)
    {
        const int seed = envInt ("ZELVO_FUZZ_SEED", 20261211);
        const int steps = envInt ("ZELVO_FUZZ_STEPS", 3000);

        MapHost host (1200, 600, withTree);
        Fuzzer fuzz (host, seed);
        for (int i = 0; i < steps; ++i)
        {
            fuzz.step();
            // The tree is checked only when the map passed, so a map fault is always the one
            // reported.
            auto fault = checkMap (host);
            if (fault.isEmpty())
                fault = checkTree (host);
            if (fault.isNotEmpty())
            {
                // Keeps the last twelve log lines, or all of them when fewer exist; with five
                // entries the tail starts at the first and holds five.
                const auto tail = juce::StringArray (fuzz.log.strings.end() - juce::jmin (12, fuzz.log.size()), juce::jmin (12, fuzz.log.size()));
                // FAIL is fatal and returns from runFuzz, so the run stops at the first faulty
                // step.
                FAIL() << "seed " << seed << ", step " << i << ": " << fault << "\nlast steps:\n"
                       << tail.joinIntoString ("\n");
            }
        }
        // The group counts are printed only in the tree run, since host.tree is null otherwise.
        std::cout << "seed " << seed << ": " << steps << " steps, " << host.grid().getNumZones() << " zones on the map at the end"
                  << (withTree ? ", " + juce::String (host.tree->getNumGroups()) + " groups, "
                              + juce::String (fuzz.groupingsDone) + " groupings and ungroupings done"
                               : juce::String())
                  << "\n";
    }
}

TEST (MapEditingFuzz, ThousandsOfRandomEditsKeepTheMapConsistent)
{
    // Map only: the op range stops at 100, so grouping and save-and-reopen never happen.
    runFuzz (false);
}

TEST (MapEditingFuzz, GroupingUndoAndReopeningKeepTreeAndMapInStep)
{
    // With the tree, and with grouping, ungrouping, select-all and save-and-reopen added to the
    // operations.
    runFuzz (true);
}
