/*
 * An undoable auto-mapping: the constructor records each zone's root key and key and velocity
 * ranges as they stand, and perform and undo write either the new placements or those recorded
 * ones back through the grid. Placements are matched to zones by index.
 */
#include "AutoMapUndoableAction.h"
#include "SampleMapGrid.h"

AutoMapUndoableAction::AutoMapUndoableAction (SampleMapGrid& g, const juce::Array<SampleZone*>& z,
                                              const std::vector<AutoMapper::Placement>& placements)
    : grid (g), after (placements)
{
    for (auto* zone : z)
    {
        zones.add (zone);
        // The braces fill Placement's fields in declaration order, so this order has to match it.
        before.push_back ({ zone->getRootKey(), zone->getLowKey(), zone->getHighKey(),
                            zone->getLowVelocity(), zone->getHighVelocity() });
    }
}

bool AutoMapUndoableAction::apply (const std::vector<AutoMapper::Placement>& placements)
{
    const SampleMapGrid::SoundBatch batch (grid);
    // Every zone is checked before any is changed, so a deleted zone leaves all of them untouched.
    for (auto& ref : zones)
        if (ref == nullptr)
            return false;

    for (int i = 0; i < zones.size(); ++i)
    {
        auto* zone = zones.getReference (i).getComponent();
        const auto& p = placements[(size_t) i];
        zone->setRanges (p.lowKey, p.highKey, p.lowVelocity, p.highVelocity);
        zone->setRootKey (p.rootKey);
        grid.updateZoneBounds (zone);
    }
    grid.repaint();
    return true;
}

bool AutoMapUndoableAction::perform() { return apply (after); }
bool AutoMapUndoableAction::undo() { return apply (before); }
