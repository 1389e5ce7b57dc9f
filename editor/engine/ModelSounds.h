#pragma once

#include "model/InstrumentModel.h"
#include "SamplerEngine.h"
#include <memory>
#include <vector>
#include <unordered_map>

/** The sounds of an instrument model's zones, and the engine's sound set made
    of them.

    It follows the zone records as they change and only notes what changed;
    publish() (called after every operation of the model) rebuilds the sounds
    of the zones whose record changed, or that came, and hands the engine one
    new set. A zone whose record stayed as it was keeps its sound object, and
    with it the preloaded frames the engine plays.

    Sounds are made on the thread that edits the model (the message thread).
*/
class ModelSounds : private InstrumentModel::Listener,
                    private juce::ValueTree::Listener
{
public:
    /** engine may be null (commands that only read or save). */
    ModelSounds (InstrumentModel& model, SamplerEngine* engine);
    ~ModelSounds() override;

    /** The sound of a zone record; null when its sample cannot be read (a silent zone).
        This and what follows answer as of the last publish. */
    StreamingSamplerSound* getSound (const juce::ValueTree& zone) const;
    /** The sound of the zone at this index of the model. */
    StreamingSamplerSound* getSound (int zoneIndex) const;

    /** Brings the sounds up to date with the records (only the zones whose record
        changed, or that came or went, are rebuilt) and, when anything changed since
        the last publish, hands the engine one new sound set: every sounding zone's
        sound, in model order. */
    void publish();

    /** For InstrumentModel::save / createDocument / exportSfz: writes into the region
        element what the zone's sound plays (as the editor's save does today), false
        for a zone without a sound. It refers to this object: use it while this lives. */
    InstrumentModel::RegionRefresher getRefresher() const;

    /** Makes the zone's sound now if its record changed, without handing the
        engine a new set: a load asks each new zone what it plays. */
    StreamingSamplerSound* prepare (const juce::ValueTree& zone);
    /** Between these, publishing waits: a load of many regions hands the
        engine one set at its end. */
    void hold() noexcept { ++holds; }
    void release();

    /** Sounds played beside the zones' and handed over with them, last: the
        previews of a drop that sound while they hover over the map. */
    void setExtraSounds (std::vector<StreamingSamplerSound::Ptr>);

    /** Sample paths of zones whose sound could not be made, in model order. */
    juce::StringArray getUnreadableSamples() const;

    /** Where a zone's sound plays its offset or loop elsewhere than its record
        says (they lie beyond the end of its sample): one note each, in model
        order, "region N: " counted from 1, as a load reports them. */
    juce::StringArray getSampleLimitNotes() const;

    /** How many sound sets were handed to the engine, and how many sounds were
        made, since this object was made (what an edit costs). */
    int getNumSetsPublished() const noexcept { return setsPublished; }
    int getNumSoundsBuilt() const noexcept { return soundsBuilt; }

    /** The sound a region element makes, as a zone makes it; null when its
        sample cannot be read. */
    static StreamingSamplerSound::Ptr createSound (const juce::XmlElement& region);

private:
    class ZoneSound;

    InstrumentModel& model;
    SamplerEngine* const engine;
    juce::ValueTree zoneTree;
    /** One per zone, in model order. */
    std::vector<std::unique_ptr<ZoneSound>> zoneSounds;
    std::vector<StreamingSamplerSound::Ptr> lastPublished;
    /** Each zone's sound under its record's identity: a view asks for the sound
        of every zone it paints. */
    std::unordered_map<const void*, ZoneSound*> byIdentity;
    bool changedSincePublish = false;
    int holds = 0;
    std::vector<StreamingSamplerSound::Ptr> extraSounds;
    int setsPublished = 0, soundsBuilt = 0;

    void instrumentEdited() override { publish(); }

    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;
    void valueTreeRedirected (juce::ValueTree&) override;

    void addZoneSound (const juce::ValueTree& zone, int index);
    void followAllZones();
    const ZoneSound* findZoneSound (const juce::ValueTree& zone) const;
    StreamingSamplerSound::Ptr soundForRegion (const juce::XmlElement& region, int& next) const;

    JUCE_DECLARE_NON_COPYABLE (ModelSounds)
};
