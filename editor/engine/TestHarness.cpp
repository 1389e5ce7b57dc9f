#include "TestHarness.h"
#include "StreamingSamplerVoice.h"
#include "FilterRules.h"
#include "../model/InstrumentXml.h"

TestHarness::TestHarness()
{
    blockMidi.ensureSize (8192);
    shiftedMidi.ensureSize (8192);
}

TestHarness::~TestHarness()
{
    clearVoices();
    clearSounds();
}

juce::File TestHarness::getMasterFilterFile()
{
    auto config = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    const auto base = juce::File::isAbsolutePath (config)
                        ? juce::File (config)
                        : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
    return base.getChildFile ("ZelvoMap").getChildFile ("Sounds.xml");
}

void TestHarness::prepareToPlay (int, double sampleRate)
{
    outputRate = sampleRate;
    setNoteStealingEnabled (true);
    clearVoices();

    if (auto root = InstrumentXml::readFile (getMasterFilterFile()).root)
        if (root->hasTagName ("Instrument"))
            rebuildFilters (*root, sampleRate);

    for (int i = numVoices; --i >= 0;)
        addVoice (new StreamingSamplerVoice (ringCapacity, i));
    {
        const juce::ScopedLock sl (lock);
        stealCandidates.ensureStorageAllocated (numVoices);
    }

    midiCollector.reset (sampleRate);
    setCurrentPlaybackSampleRate (sampleRate);
    DBG ("TestHarness::prepareToPlay");
}

void TestHarness::rebuildFilters (const juce::XmlElement& root, double sampleRate)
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

int TestHarness::getNumMasterFilters() const
{
    const juce::ScopedLock sl (filterLock);
    return leftMasterFilters.size();
}

void TestHarness::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    blockMidi.clear();
    if (info.numSamples > 0)
        midiCollector.removeNextBlockOfMessages (blockMidi, info.numSamples);
    renderBlock (*info.buffer, info.startSample, info.numSamples, blockMidi);
}

void TestHarness::renderBlock (juce::AudioBuffer<float>& buffer, int start, int count, const juce::MidiBuffer& midi)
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
}

juce::SynthesiserVoice* TestHarness::findVoiceToSteal (juce::SynthesiserSound* sound, int, int note) const
{
    // Called under the synthesiser's lock.
    juce::SynthesiserVoice* low = nullptr;   // lowest held note
    juce::SynthesiserVoice* top = nullptr;   // highest held note
    stealCandidates.clearQuick();

    for (auto* voice : voices)
    {
        if (! voice->canPlaySound (sound))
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
