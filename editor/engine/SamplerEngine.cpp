#include "SamplerEngine.h"
#include "StreamingSamplerVoice.h"
#include "FilterRules.h"
#include "SampleLoaderThreadManager.h"
#include "../model/InstrumentXml.h"
#include <algorithm>
#include <random>

SamplerEngine::SamplerEngine()
{
    blockMidi.ensureSize (8192);
    shiftedMidi.ensureSize (8192);
}

SamplerEngine::~SamplerEngine()
{
    clearVoices();
    clearSounds();
}

juce::int64 SamplerEngine::freshSeed()
{
    std::random_device device;
    return (juce::int64) (((std::uint64_t) device() << 32) ^ device());
}

juce::File SamplerEngine::getMasterFilterFile()
{
    auto config = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    const auto base = juce::File::isAbsolutePath (config)
                        ? juce::File (config)
                        : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
    return base.getChildFile ("ZelvoMap").getChildFile ("Sounds.xml");
}

void SamplerEngine::prepareToPlay (int, double sampleRate)
{
    outputRate = sampleRate;
    setNoteStealingEnabled (true);
    clearVoices();

    if (auto root = InstrumentXml::readFile (getMasterFilterFile()).root)
        if (root->hasTagName ("Instrument"))
            rebuildFilters (*root, sampleRate);

    for (int i = numVoices; --i >= 0;)
        addVoice (new StreamingSamplerVoice (ringCapacity, i, ownLoaders.get(), &oscillatorTables));
    {
        const juce::ScopedLock sl (lock);
        stealCandidates.ensureStorageAllocated (numVoices);
    }

    setCurrentPlaybackSampleRate (sampleRate);
    DBG ("SamplerEngine::prepareToPlay");
}

void SamplerEngine::useLoadersStartedOnDemand()
{
    jassert (getNumVoices() == 0);
    if (ownLoaders == nullptr && getNumVoices() == 0)
        ownLoaders = std::make_unique<SampleLoaderThreadManager> (SampleLoaderThreadManager::getNumProcessors(), false);
}

void SamplerEngine::startLoaders()
{
    if (ownLoaders != nullptr)
        ownLoaders->startThreads();
}

void SamplerEngine::setRandomSeed (juce::int64 seed)
{
    // Voices read the tables while they render, which they do under this lock.
    const juce::ScopedLock sl (lock);
    oscillatorTables.reseedRandom (seed);
}

void SamplerEngine::rebuildFilters (const juce::XmlElement& root, double sampleRate)
{
    const juce::ScopedLock sl (filterLock);
    leftMasterFilters.clear();
    rightMasterFilters.clear();

    if (sampleRate > 0)
    {
        for (auto* chain : { &leftMasterFilters, &rightMasterFilters })
        {
            for (auto* e : root.getChildWithTagNameIterator ("filter"))
            {
                auto filter = std::make_unique<juce::IIRFilter>();
                if (configureFilter (*filter, *e, sampleRate))
                    chain->add (filter.release());
            }
        }
    }
    numMasterFilters = leftMasterFilters.size();
    DBG ("rebuildFilters with sample rate: " << sampleRate);
}

int SamplerEngine::getNumMasterFilters() const
{
    const juce::ScopedLock sl (filterLock);
    return leftMasterFilters.size();
}

void SamplerEngine::renderBlock (juce::AudioBuffer<float>& buffer, int start, int count, const juce::MidiBuffer& midi)
{
    if (count > 0)
        buffer.clear (start, count);

    if (&midi != &blockMidi)
    {
        blockMidi.clear();
        blockMidi.addEvents (midi, 0, -1, 0);
    }
    keyboardState.processNextMidiBuffer (blockMidi, 0, juce::jmax (1, count), true);

    // The synthesiser reads event positions relative to the start of the buffer.
    if (start != 0)
    {
        shiftedMidi.clear();
        shiftedMidi.addEvents (blockMidi, 0, -1, start);
        renderNextBlock (buffer, shiftedMidi, start, count);
    }
    else
    {
        renderNextBlock (buffer, blockMidi, start, count);
    }

    if (count > 0 && numMasterFilters.load (std::memory_order_relaxed) > 0)
    {
        const juce::ScopedLock sl (filterLock);
        for (auto* f : leftMasterFilters)
            f->processSamples (buffer.getWritePointer (0, start), count);
        if (buffer.getNumChannels() > 1)
            for (auto* f : rightMasterFilters)
                f->processSamples (buffer.getWritePointer (1, start), count);
    }

    for (int c = 0; c < buffer.getNumChannels() && count > 0; ++c)
        keepFinite (buffer.getWritePointer (c, start), count);
}

void SamplerEngine::keepFinite (float* samples, int count) noexcept
{
    // The voices' limits keep the mix finite; this is the guarantee that nothing
    // else ever reaches a speaker or a file. Checked cheaply first: the sum is
    // finite exactly when every sample is.
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
        sum += samples[i] * 0.0f;
    if (sum == 0.0f)
        return;
    for (int i = 0; i < count; ++i)
        if (! std::isfinite (samples[i]))
            samples[i] = 0.0f;
}

void SamplerEngine::noteOn (int channel, int note, float velocity)
{
    const juce::ScopedLock sl (lock);

    const auto takesKey = [&] (juce::SynthesiserSound& s) { return s.appliesToNote (note) && s.appliesToChannel (channel); };
    const auto takesNote = [&] (juce::SynthesiserSound& s)
    {
        auto* streaming = dynamic_cast<StreamingSamplerSound*> (&s);
        return takesKey (s) && (streaming == nullptr || streaming->appliesToVelocity (velocity));
    };

    if (std::none_of (sounds.begin(), sounds.end(), [&] (auto* s) { return takesKey (*s); }))
        return;

    for (auto* voice : voices)
    {
        if (voice->getCurrentlyPlayingNote() == note && voice->isPlayingChannel (channel))
        {
            voice->setKeyDown (false);      // the key now belongs to the new note's voices
            stopVoice (voice, 1.0f, true);
        }
    }

    // A zone that declines the velocity is never offered a voice, so it cannot
    // occupy or steal one.
    numLayerVoices = 0;
    for (auto* sound : sounds)
    {
        if (! takesNote (*sound))
            continue;
        auto* voice = findFreeVoice (sound, channel, note, isNoteStealingEnabled());
        if (voice == nullptr)
            continue;
        startVoice (voice, sound, channel, note, velocity);
        if (numLayerVoices < (int) layerVoices.size())
            layerVoices[(size_t) numLayerVoices++] = voice;
    }
    numLayerVoices = 0;
}

bool SamplerEngine::isLayerOfCurrentNote (const juce::SynthesiserVoice* voice) const noexcept
{
    return std::find (layerVoices.begin(), layerVoices.begin() + numLayerVoices, voice) != layerVoices.begin() + numLayerVoices;
}

juce::SynthesiserVoice* SamplerEngine::findVoiceToSteal (juce::SynthesiserSound* sound, int, int note) const
{
    // Called under the synthesiser's lock.
    juce::SynthesiserVoice* low = nullptr;   // lowest held note
    juce::SynthesiserVoice* top = nullptr;   // highest held note
    stealCandidates.clearQuick();

    for (auto* voice : voices)
    {
        if (! voice->canPlaySound (sound) || isLayerOfCurrentNote (voice))
            continue;
        stealCandidates.add (voice);

        if (! voice->isPlayingButReleased())
        {
            const int n = voice->getCurrentlyPlayingNote();
            if (low == nullptr || n < low->getCurrentlyPlayingNote())
                low = voice;
            if (top == nullptr || n > top->getCurrentlyPlayingNote())
                top = voice;
        }
    }

    std::sort (stealCandidates.begin(), stealCandidates.end(),
               [] (const juce::SynthesiserVoice* a, const juce::SynthesiserVoice* b) { return a->wasStartedBefore (*b); });

    if (top == low)
        top = nullptr;

    for (auto* voice : stealCandidates)
        if (voice->getCurrentlyPlayingNote() == note)
            return voice;
    for (auto* voice : stealCandidates)
        if (voice != low && voice != top && voice->isPlayingButReleased())
            return voice;
    for (auto* voice : stealCandidates)
        if (voice != low && voice != top && ! voice->isKeyDown())
            return voice;
    for (auto* voice : stealCandidates)
        if (voice != low && voice != top)
            return voice;

    return top != nullptr ? top : low;
}
