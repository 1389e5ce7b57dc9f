#include "ModelSounds.h"
#include "model/InstrumentFile.h"
#include <set>

/** One zone's sound and whether its record changed since the sound was made.
    It listens to its own zone, so that an edit finds its sound without a search. */
class ModelSounds::ZoneSound : private juce::ValueTree::Listener
{
public:
    ZoneSound (ModelSounds& o, const juce::ValueTree& z) : owner (o), zone (z) { zone.addListener (this); }
    ~ZoneSound() override { zone.removeListener (this); }

    const juce::ValueTree& getZone() const noexcept { return zone; }
    const StreamingSamplerSound::Ptr& getSound() const noexcept { return sound; }
    bool isStale() const noexcept { return stale; }

    /** Makes the sound again if the record changed; true if it did. */
    bool update()
    {
        if (! stale)
            return false;
        stale = false;
        sound = createSound (*InstrumentModel::createRegion (zone));
        return true;
    }

private:
    ModelSounds& owner;
    juce::ValueTree zone;
    StreamingSamplerSound::Ptr sound;
    bool stale = true;

    void recordChanged()
    {
        stale = true;
        owner.changedSincePublish = true;
    }

    // The zone's own properties and its children (filters) are all part of its sound.
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { recordChanged(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { recordChanged(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { recordChanged(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { recordChanged(); }
};

namespace
{
    /** Whether a region element is the one a zone's record gives (attributes in
        the record's order, with the record's values). */
    bool isRegionOf (const juce::XmlElement& region, const juce::ValueTree& zone)
    {
        const int n = zone.getNumProperties();
        if (region.getNumAttributes() != n || region.getNumChildElements() != zone.getNumChildren())
            return false;
        for (int i = 0; i < n; ++i)
        {
            const auto name = zone.getPropertyName (i);
            if (region.getAttributeName (i) != name.toString() || region.getAttributeValue (i) != zone.getProperty (name).toString())
                return false;
        }
        return true;
    }
}

ModelSounds::ModelSounds (InstrumentModel& m, SamplerEngine* e) : model (m), engine (e), zoneTree (m.getZonesTree())
{
    zoneTree.addListener (this);
    model.addListener (this);
    // An edit of a zone's parameters starts from what its sound plays.
    model.setParameterSource ([this] (const juce::ValueTree& zone) {
        if (auto* sound = getSound (zone))
            return sound->getParameters();
        ZoneParameters p;
        p.readFrom (*InstrumentModel::createRegion (zone));
        return p;
    });
    followAllZones();
    publish();
}

ModelSounds::~ModelSounds()
{
    model.setParameterSource ({});
    model.removeListener (this);
    zoneTree.removeListener (this);
}

StreamingSamplerSound::Ptr ModelSounds::createSound (const juce::XmlElement& region)
{
    // As a zone does: only an absolute path names a sample file.
    const auto path = region.getStringAttribute ("sample");
    StreamingSamplerSound::Ptr sound = new StreamingSamplerSound (juce::File::isAbsolutePath (path) ? juce::File (path)
                                                                                                    : juce::File(),
                                                                  region);
    return sound->getLength() < 1 ? nullptr : sound;
}

//==============================================================================
void ModelSounds::followAllZones()
{
    zoneSounds.clear();
    byIdentity.clear();
    zoneSounds.reserve ((size_t) zoneTree.getNumChildren());
    for (int i = 0; i < zoneTree.getNumChildren(); ++i)
    {
        zoneSounds.push_back (std::make_unique<ZoneSound> (*this, zoneTree.getChild (i)));
        byIdentity[InstrumentModel::identityOf (zoneTree.getChild (i))] = zoneSounds.back().get();
    }
    changedSincePublish = true;
}

void ModelSounds::addZoneSound (const juce::ValueTree& zone, int index)
{
    auto added = zoneSounds.insert (zoneSounds.begin() + index, std::make_unique<ZoneSound> (*this, zone));
    byIdentity[InstrumentModel::identityOf (zone)] = added->get();
    changedSincePublish = true;
}

void ModelSounds::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent != zoneTree)
        return; // a zone's own child: its ZoneSound hears of it
    // Zones mostly come at the end (a load, a drop, a paste): no search for those.
    const int end = (int) zoneSounds.size();
    const int index = end < zoneTree.getNumChildren() && zoneTree.getChild (end) == child ? end : zoneTree.indexOf (child);
    addZoneSound (child, index);
}

void ModelSounds::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index)
{
    if (parent != zoneTree)
        return;
    byIdentity.erase (InstrumentModel::identityOf (child));
    zoneSounds.erase (zoneSounds.begin() + index);
    changedSincePublish = true;
}

void ModelSounds::valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex)
{
    if (parent != zoneTree)
        return;
    auto moved = std::move (zoneSounds[(size_t) oldIndex]);
    zoneSounds.erase (zoneSounds.begin() + oldIndex);
    zoneSounds.insert (zoneSounds.begin() + newIndex, std::move (moved));
    changedSincePublish = true;
}

void ModelSounds::valueTreeRedirected (juce::ValueTree&)
{
    followAllZones();
}

//==============================================================================
StreamingSamplerSound* ModelSounds::prepare (const juce::ValueTree& zone)
{
    auto found = byIdentity.find (InstrumentModel::identityOf (zone));
    if (found == byIdentity.end())
        return nullptr;
    if (found->second->update())
        ++soundsBuilt;
    return found->second->getSound().get();
}

void ModelSounds::setExtraSounds (std::vector<StreamingSamplerSound::Ptr> extra)
{
    if (extra == extraSounds)
        return;
    extraSounds = std::move (extra);
    changedSincePublish = true;
    publish();
}

void ModelSounds::release()
{
    if (holds > 0 && --holds == 0)
        publish();
}

void ModelSounds::publish()
{
    if (holds > 0)
        return;
    jassert ((int) zoneSounds.size() == zoneTree.getNumChildren());
    for (auto& z : zoneSounds)
        if (z->update())
            ++soundsBuilt;

    if (! changedSincePublish)
        return;
    changedSincePublish = false;

    std::vector<StreamingSamplerSound::Ptr> sounds;
    sounds.reserve (zoneSounds.size() + extraSounds.size());
    for (auto& z : zoneSounds)
        if (z->getSound() != nullptr)
            sounds.push_back (z->getSound());
    sounds.insert (sounds.end(), extraSounds.begin(), extraSounds.end());

    // An edit of silent zones alone leaves the engine's set as it is.
    if (sounds == lastPublished)
        return;
    lastPublished = sounds;
    if (engine != nullptr)
    {
        engine->setSounds (std::move (sounds));
        ++setsPublished;
    }
}

const ModelSounds::ZoneSound* ModelSounds::findZoneSound (const juce::ValueTree& zone) const
{
    auto found = byIdentity.find (InstrumentModel::identityOf (zone));
    return found != byIdentity.end() ? found->second : nullptr;
}

StreamingSamplerSound* ModelSounds::getSound (const juce::ValueTree& zone) const
{
    auto* z = findZoneSound (zone);
    return z != nullptr ? z->getSound().get() : nullptr;
}

StreamingSamplerSound* ModelSounds::getSound (int zoneIndex) const
{
    return zoneIndex >= 0 && zoneIndex < (int) zoneSounds.size() ? zoneSounds[(size_t) zoneIndex]->getSound().get() : nullptr;
}

//==============================================================================
StreamingSamplerSound::Ptr ModelSounds::soundForRegion (const juce::XmlElement& region, int& next) const
{
    // A document is made of the zones in order: the next zone's record is
    // the first place to look for the region's sound.
    if (next < (int) zoneSounds.size())
    {
        const auto& z = *zoneSounds[(size_t) next];
        if (isRegionOf (region, z.getZone()))
        {
            ++next;
            if (! z.isStale())
                return z.getSound();
        }
    }
    // A zone edited since the last publish, or a region of no zone here: the
    // sound it makes now.
    return createSound (region);
}

InstrumentModel::RegionRefresher ModelSounds::getRefresher() const
{
    auto next = std::make_shared<int> (0);
    return [this, next] (juce::XmlElement& region) {
        auto sound = soundForRegion (region, *next);
        if (sound == nullptr)
            return false;
        sound->getParameters().writeTo (region);
        return true;
    };
}

juce::StringArray ModelSounds::getUnreadableSamples() const
{
    juce::StringArray paths;
    std::set<juce::String> named;
    for (auto& z : zoneSounds)
    {
        if (z->isStale() || z->getSound() != nullptr)
            continue;
        const auto path = z->getZone().getProperty ("sample").toString();
        if (named.insert (path).second)
            paths.add (path);
    }
    return paths;
}

juce::StringArray ModelSounds::getSampleLimitNotes() const
{
    juce::StringArray notes;
    for (size_t i = 0; i < zoneSounds.size(); ++i)
    {
        const auto& z = *zoneSounds[i];
        if (z.isStale() || z.getSound() == nullptr)
            continue;
        ZoneParameters written;
        written.readFrom (*InstrumentModel::createRegion (z.getZone()));
        notes.addArray (InstrumentFile::describeSampleLimits ((int) i + 1, written, z.getSound()->getParameters()));
    }
    return notes;
}
