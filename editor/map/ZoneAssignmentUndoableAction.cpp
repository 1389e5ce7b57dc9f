#include "ZoneAssignmentUndoableAction.h"
#include "SampleMapGrid.h"

ZoneAssignmentUndoableAction::ZoneAssignmentUndoableAction (SampleMapGrid& g, What w, const juce::Array<SampleZone*>& z,
                                                            const juce::String& newValue)
    : grid (g), what (w), after (newValue)
{
    for (auto* zone : z)
    {
        zones.add (zone);
        before.add (valueOf (*zone, what));
    }
}

juce::String ZoneAssignmentUndoableAction::valueOf (const SampleZone& zone, What w)
{
    return w == What::sample ? zone.getName() : zone.getGroupId();
}

bool ZoneAssignmentUndoableAction::apply (const std::function<juce::String (int)>& valueForZone)
{
    // All or nothing: a zone deleted for good in the meantime fails the step,
    // which empties the history rather than leaving half of it applied.
    for (auto& ref : zones)
        if (ref == nullptr)
            return false;

    const SampleMapGrid::SoundBatch batch (grid);
    for (int i = 0; i < zones.size(); ++i)
    {
        auto& zone = *zones.getReference (i).getComponent();
        if (what == What::sample)
            grid.changeSample (zone, valueForZone (i));
        else
            grid.changeGroup (zone, valueForZone (i));
    }
    // The tree's buttons and the inspector read the zones again.
    grid.sendChangeMessage();
    grid.repaint();
    return true;
}

bool ZoneAssignmentUndoableAction::perform()
{
    return apply ([this] (int) { return after; });
}
bool ZoneAssignmentUndoableAction::undo()
{
    return apply ([this] (int i) { return before[i]; });
}
