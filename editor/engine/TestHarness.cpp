#include "TestHarness.h"

namespace
{
    double secondsNow() noexcept { return juce::Time::getMillisecondCounterHiRes() * 0.001; }
}

TestHarness::TestHarness()
{
    // The keyboard display follows what plays at about the rate a screen shows it.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimerHz (50);
}

TestHarness::~TestHarness()
{
    stopTimer();
}

void TestHarness::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    SamplerEngine::prepareToPlay (samplesPerBlockExpected, sampleRate);
    lastBlockTime = secondsNow();
}

void TestHarness::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& m)
{
    const std::lock_guard<std::mutex> producers (inputLock);
    inputQueue.push (m, m.getTimeStamp() > 0 ? m.getTimeStamp() : secondsNow());
}

void TestHarness::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    blockMidi.clear();
    const double now = secondsNow();
    const double span = juce::jmax (1.0e-6, now - lastBlockTime);
    MidiEventQueue::Event e;
    while (inputQueue.pop (e))
    {
        // What arrived during the last block's time plays as far into this one.
        const int at = info.numSamples > 0
            ? juce::jlimit (0, info.numSamples - 1, (int) ((e.time - lastBlockTime) / span * info.numSamples))
            : 0;
        blockMidi.addEvent (e.bytes, e.size, at);
    }
    lastBlockTime = now;
    renderBlock (*info.buffer, info.startSample, info.numSamples, blockMidi);
}
