#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include "MapGrid.h"
#include "SampleZone.h"
#include "../model/AZone.h"
#include "../model/InstrumentTreeModel.h"
#include "../model/SampleMapGridFile.h"

/** The key x velocity map of the open instrument.

    It owns the zones, lays them out from their ranges, gives each zone's sound to
    the synthesiser and lists it with the instrument tree, and holds the shared
    editing state: the zone selection (the grid is its own selection set) and the
    instrument document.
*/
class SampleMapGrid : public MapGrid,
                      public ZoneChangeListener,
                      public juce::SelectedItemSet<SampleZone*>
{
public:
    SampleMapGrid (juce::Synthesiser& synth, juce::MidiKeyboardState& keyboardState,
                   InstrumentTreeModel* tree);
    ~SampleMapGrid() override;

    SampleMapGridFile& getDocument() noexcept  { return document; }
    juce::Synthesiser& getSynthesiser() noexcept  { return synth; }
    InstrumentTreeModel* getInstrumentTree() const noexcept  { return tree; }

    /** The zone with this identifier text, or null. */
    SampleZone* findZone (const juce::String& idText) const;
    int getNumLookupEntries() const noexcept  { return lookup.size(); }

    /** Places a zone on its ranges' rectangle; zones not on the map are left alone. */
    void updateZoneBounds (SampleZone*);
    void updateZoneBounds (int index);

    /** Deselects everything, then takes every zone off the map and deletes it. */
    void clearMap();

    int getNoteMark (int note) const noexcept  { return juce::isPositiveAndBelow (note, 128) ? noteMarks[note].load() : 0; }

    void resized() override;
    void paintOverChildren (juce::Graphics&) override;
    void zoneChanged (juce::ChangeBroadcaster*) override;

    void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float velocity) override;

protected:
    void zoneCountChanged (int count) override;
    void zoneAdded (int count, SampleZone*) override;
    void zoneRemoved (SampleZone*) override;
    void zoneCountChangedAfterRemoval (int) override {}

    void itemSelected (SampleZone*) override;
    void itemDeselected (SampleZone*) override;

private:
    juce::Synthesiser& synth;
    InstrumentTreeModel* tree;
    juce::HashMap<juce::String, SampleZone*> lookup;
    std::atomic<int> noteMarks[128];
    SampleMapGridFile document;

    void removeSoundFromSynth (StreamingSamplerSound*);
    void repaintNoteStrip (int note, int mark);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleMapGrid)
};
