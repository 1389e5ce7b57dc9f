#include "MapGrid.h"
#include "SampleZone.h"

MapGrid::MapGrid (juce::MidiKeyboardState& state) : keyboardState (state)
{
    keyboardState.addListener (this);
}

MapGrid::~MapGrid()
{
    keyboardState.removeListener (this);
}

namespace
{
    /** Searches from the back: zones go at the end of the list (clearing the
        map), where a search from the front costs the whole list each time. */
    template <typename List, typename Item>
    int lastIndexOf (const List& list, Item* item)
    {
        for (int i = list.size(); --i >= 0;)
            if (list.getUnchecked (i) == item)
                return i;
        return -1;
    }
}

bool MapGrid::isOnMap (SampleZone* zone) const noexcept
{
    // Every zone on the map is a child of it and nothing else makes a zone one:
    // asking the zone is constant time where searching the list grows with it.
    return zone != nullptr && zone->getParentComponent() == this;
}

SampleZone* MapGrid::addZone (std::unique_ptr<SampleZone> zone)
{
    if (zone == nullptr || isOnMap (zone.get()))
        return nullptr;

    auto* z = zones.add (zone.release());
    putOnMap (z);
    return z;
}

void MapGrid::putOnMap (SampleZone* zone)
{
    zoneCountChanged (zones.size());
    zoneAdded (zones.size(), zone);
    addAndMakeVisible (zone);
    zone->addComponentListener (this);
}

void MapGrid::takeOffMap (SampleZone* zone)
{
    zoneRemoved (zone);
    zones.remove (lastIndexOf (zones, zone), false);
    zoneCountChanged (zones.size());
    zoneCountChangedAfterRemoval (zones.size());
    zone->removeComponentListener (this);
    for (int i = getNumChildComponents(); --i >= 0;) // the last zones are the last children
        if (getChildComponent (i) == zone)
        {
            removeChildComponent (i);
            break;
        }
}

std::unique_ptr<SampleZone> MapGrid::takeZone (SampleZone* zone)
{
    if (! isOnMap (zone))
        return {};
    takeOffMap (zone);
    return std::unique_ptr<SampleZone> (zone);
}

void MapGrid::removeAllZones()
{
    while (! zones.isEmpty())
        takeZone (zones.getLast());
}
