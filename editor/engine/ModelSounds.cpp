#include "ModelSounds.h"

ModelSounds::ModelSounds (InstrumentModel& m, SamplerEngine* e) : model (m), engine (e)
{
    model.addListener (this);
    model.getZonesTree().addListener (this);
    publish();
}

ModelSounds::~ModelSounds()
{
    model.getZonesTree().removeListener (this);
    model.removeListener (this);
}

StreamingSamplerSound* ModelSounds::getSound (const juce::ValueTree& zone) const
{
    auto found = entries.find (InstrumentModel::identityOf (zone));
    return found != entries.end() ? found->second.sound.get() : nullptr;
}

void ModelSounds::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&)
{
    auto found = entries.find (InstrumentModel::identityOf (tree));
    if (found != entries.end())
        found->second.stale = true;
    changed = true;
}

StreamingSamplerSound::Ptr ModelSounds::makeSound (const juce::ValueTree& zone)
{
    // As a zone on the map builds its sound: only an absolute path names a file.
    const auto path = zone.getProperty ("sample").toString();
    const auto region = InstrumentModel::createRegion (zone);
    StreamingSamplerSound::Ptr sound = new StreamingSamplerSound (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File(), *region);
    return sound->getLength() > 0 ? sound : nullptr;
}

StreamingSamplerSound* ModelSounds::prepare (const juce::ValueTree& zone)
{
    auto& entry = entries[InstrumentModel::identityOf (zone)];
    if (entry.stale)
    {
        entry.sound = makeSound (zone);
        entry.stale = false;
    }
    return entry.sound.get();
}

void ModelSounds::release()
{
    if (holds > 0 && --holds == 0)
        publish();
}

void ModelSounds::publish()
{
    if (! changed || holds > 0)
        return;
    changed = false;

    std::unordered_map<const void*, Entry> next;
    next.reserve ((size_t) model.getNumZones());
    std::vector<StreamingSamplerSound::Ptr> sounds;
    sounds.reserve ((size_t) model.getNumZones());
    for (int i = 0; i < model.getNumZones(); ++i)
    {
        const auto zone = model.getZone (i);
        const auto key = InstrumentModel::identityOf (zone);
        auto old = entries.find (key);
        Entry entry;
        if (old != entries.end() && ! old->second.stale)
        {
            entry = old->second;
        }
        else
        {
            entry.sound = makeSound (zone);
            entry.stale = false;
        }
        if (entry.sound != nullptr)
            sounds.push_back (entry.sound);
        next.emplace (key, std::move (entry));
    }
    entries = std::move (next);
    if (engine != nullptr)
        engine->setSounds (std::move (sounds));
}

InstrumentModel::RegionRefresher ModelSounds::getRefresher() const
{
    return [] (juce::XmlElement& region) {
        // What a sound made of the region plays; the preload cache makes a second
        // sound of a sample file cheap.
        const auto path = region.getStringAttribute ("sample");
        StreamingSamplerSound::Ptr sound = new StreamingSamplerSound (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File(), region);
        if (sound->getLength() < 1)
            return false;
        sound->getParameters().writeTo (region);
        return true;
    };
}

juce::StringArray ModelSounds::getUnreadableSamples() const
{
    juce::StringArray paths;
    for (int i = 0; i < model.getNumZones(); ++i)
        if (getSound (model.getZone (i)) == nullptr)
            paths.add (model.getZone (i).getProperty ("sample").toString());
    return paths;
}
