#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include "CoordinateSystem.h"

class SampleZone;

/** The base of a key x velocity map: the zones on it and the coordinate system
    every conversion goes through.

    The grid owns every zone on the map. Ownership moves in only through addZone
    and out only through takeZone. A zone is a view: undo brings back its record,
    and the map draws the record with a new zone. */
class MapGrid : public juce::Component,
                public juce::ComponentListener,
                public juce::MidiKeyboardStateListener
{
public:
    explicit MapGrid (juce::MidiKeyboardState&);
    ~MapGrid() override;

    /** Puts a zone on the map and returns it; null is ignored. */
    SampleZone* addZone (std::unique_ptr<SampleZone>);

    /** Takes a zone off the map and hands it to the caller. Null when the zone
        is not on the map. */
    std::unique_ptr<SampleZone> takeZone (SampleZone*);

    /** Takes every zone off the map and deletes it. */
    void removeAllZones();

    int getNumZones() const noexcept { return zones.size(); }
    SampleZone* getZone (int index) const noexcept { return zones[index]; }
    const juce::OwnedArray<SampleZone>& getZones() const noexcept { return zones; }
    int indexOfZone (SampleZone* z) const noexcept { return zones.indexOf (z); }
    /** Puts a zone at another place in the map's order. */
    void moveZoneTo (SampleZone* z, int index) { zones.move (zones.indexOf (z), index); }
    /** True for a zone that is on this map. */
    bool isOnMap (SampleZone*) const noexcept;

    CoordinateSystem& getCoordinateSystem() noexcept { return coordinateSystem; }
    juce::MidiKeyboardState& getKeyboardState() noexcept { return keyboardState; }

protected:
    virtual void zoneCountChanged (int count) = 0;
    virtual void zoneAdded (int count, SampleZone*) = 0;
    virtual void zoneRemoved (SampleZone*) = 0;
    virtual void zoneCountChangedAfterRemoval (int count) = 0;

    CoordinateSystem coordinateSystem;
    juce::MidiKeyboardState& keyboardState;

private:
    juce::OwnedArray<SampleZone> zones;

    void putOnMap (SampleZone*);
    void takeOffMap (SampleZone*);

    JUCE_DECLARE_NON_COPYABLE (MapGrid)
};
