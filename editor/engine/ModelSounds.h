#pragma once

#include "../model/InstrumentModel.h"
#include "SamplerEngine.h"
#include <unordered_map>

/** One sound per zone record of an instrument model, rebuilt only where a
    record changed, and handed to the engine as one new set per edit. */
class ModelSounds : private InstrumentModel::Listener,
                    private juce::ValueTree::Listener
{
public:
    /** engine may be null (commands that only read or save). */
    ModelSounds (InstrumentModel& model, SamplerEngine* engine);
    ~ModelSounds() override;

    /** The sound of a zone record; null when its sample cannot be read (a silent zone). */
    StreamingSamplerSound* getSound (const juce::ValueTree& zone) const;
    /** Brings the sounds up to date with the records and, when anything changed
        since the last publish, hands the engine every sounding zone's sound, in
        model order. */
    void publish();
    /** Makes the zone's sound now if its record changed (without handing the
        engine a new set): a load asks each new zone what it plays. */
    StreamingSamplerSound* prepare (const juce::ValueTree& zone);
    /** Between these, publishing waits: a load of many slices hands the engine
        one set at the end. */
    void hold() { ++holds; }
    void release();

    /** For saves: writes into the region element what the zone's sound plays,
        false for a zone without a sound. */
    InstrumentModel::RegionRefresher getRefresher() const;
    /** Sample paths of zones whose sound could not be made, in model order. */
    juce::StringArray getUnreadableSamples() const;

private:
    InstrumentModel& model;
    SamplerEngine* engine;
    struct Entry
    {
        StreamingSamplerSound::Ptr sound;
        bool stale = true;
    };
    std::unordered_map<const void*, Entry> entries;
    bool changed = true;
    int holds = 0;
    static StreamingSamplerSound::Ptr makeSound (const juce::ValueTree& zone);

    void instrumentEdited() override { publish(); }
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { changed = true; }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { changed = true; }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { changed = true; }
};
