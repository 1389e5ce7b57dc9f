#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include "CoordinateSystem.h"

class SampleZone;

/** The base of a key x velocity map: the zones on it, the zones taken off it but
    kept for undo, and the coordinate system every conversion goes through. */
class MapGrid : public juce::Component,
                public juce::ComponentListener,
                public juce::MidiKeyboardStateListener
{
public:
    explicit MapGrid (juce::MidiKeyboardState&);
    ~MapGrid() override;

    /** Puts a zone on the map (the grid owns it from now on); null is ignored. */
    virtual void addZone (SampleZone*);

    /** Takes a zone off the map: deleted at once, or parked in the removed-zones
        list so that an undo can bring it back. */
    void removeZone (SampleZone*, bool deleteNow);
    void removeAllZones();

    /** Takes a parked zone back out of the removed-zones list (the caller puts it
        on the map again). Returns false when it was not parked. */
    bool takeFromRemovedZones (SampleZone*);

    int getNumZones() const noexcept                { return zones.size(); }
    SampleZone* getZone (int index) const noexcept  { return zones[index]; }
    const juce::Array<SampleZone*>& getZones() const noexcept  { return zones; }
    int indexOfZone (SampleZone* z) const noexcept  { return zones.indexOf (z); }
    int getNumRemovedZones() const noexcept         { return removedZones.size(); }
    bool isRemovedZone (SampleZone* z) const noexcept  { return removedZones.contains (z); }
    /** True for a zone that is on this map (not parked, not elsewhere). */
    bool isOnMap (SampleZone*) const noexcept;

    CoordinateSystem& getCoordinateSystem() noexcept  { return coordinateSystem; }
    juce::MidiKeyboardState& getKeyboardState() noexcept  { return keyboardState; }

protected:
    virtual void zoneCountChanged (int count) = 0;
    virtual void zoneAdded (int count, SampleZone*) = 0;
    virtual void zoneRemoved (SampleZone*) = 0;
    virtual void zoneCountChangedAfterRemoval (int count) = 0;

    CoordinateSystem coordinateSystem;
    juce::MidiKeyboardState& keyboardState;
    juce::Array<SampleZone*> zones;
    juce::OwnedArray<SampleZone> removedZones;

private:
    JUCE_DECLARE_NON_COPYABLE (MapGrid)
};
