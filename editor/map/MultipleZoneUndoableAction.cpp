#include "MultipleZoneUndoableAction.h"
#include "SampleMapGrid.h"

MultipleZoneUndoableAction::MultipleZoneUndoableAction (SampleMapGrid& g,
                                                        const juce::Array<juce::Rectangle<int>>& a,
                                                        const juce::Array<juce::Rectangle<int>>& b,
                                                        const juce::Array<SampleZone*>& z)
    : grid (g), after (a), before (b)
{
    for (auto* zone : z)
        zones.add (zone);
}

void MultipleZoneUndoableAction::apply (const juce::Array<juce::Rectangle<int>>& rects)
{
    const SampleMapGrid::SoundBatch batch (grid);
    // The lists can be shorter than the zone list when the selection grew during
    // the gesture; such zones keep their place.
    for (int i = 0; i < zones.size() && i < rects.size(); ++i)
        if (auto* z = zones.getReference (i).getComponent())
        {
            z->setBounds (rects.getReference (i));
            // The root key went along with the move; it comes back with it.
            z->moveRootWithZone();
        }
}

bool MultipleZoneUndoableAction::perform()
{
    apply (after);
    return true;
}

bool MultipleZoneUndoableAction::undo()
{
    apply (before);
    grid.repaint();
    return true;
}
