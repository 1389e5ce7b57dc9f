#pragma once

#include "SamplerEngine.h"
#include <juce_audio_devices/juce_audio_devices.h>

/** The audition engine: plays the open instrument while it is edited.

    The sampler as an AudioSource for the main component's mixer. It merges the
    MIDI inputs (through its collector) with the on-screen keyboard (through the
    keyboard state) and renders the sampler's voices.

    Routing in the owner (message thread):
        deviceManager.addMidiInputDeviceCallback ({}, &harness.getMidiCollector());
        mixer.addInputSource (&harness, false);
        player.setSource (&mixer);
        deviceManager.addAudioCallback (&player);
    and the reverse before the harness is destroyed:
        player.setSource (nullptr);
        deviceManager.removeMidiInputDeviceCallback ({}, &harness.getMidiCollector());
        deviceManager.removeAudioCallback (&player);
*/
class TestHarness : public SamplerEngine,
                    public juce::AudioSource
{
public:
    TestHarness() = default;

    juce::MidiMessageCollector& getMidiCollector() noexcept  { return midiCollector; }

    // AudioSource
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override {}
    /** renderBlock with the messages the collector gathered for this block. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo&) override;

private:
    juce::MidiMessageCollector midiCollector;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestHarness)
};
