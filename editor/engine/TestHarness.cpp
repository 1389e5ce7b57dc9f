#include "TestHarness.h"

void TestHarness::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    SamplerEngine::prepareToPlay (samplesPerBlockExpected, sampleRate);
    midiCollector.reset (sampleRate);
}

void TestHarness::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    blockMidi.clear();
    if (info.numSamples > 0)
        midiCollector.removeNextBlockOfMessages (blockMidi, info.numSamples);
    renderBlock (*info.buffer, info.startSample, info.numSamples, blockMidi);
}
