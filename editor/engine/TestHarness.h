#pragma once

#include "SamplerEngine.h"
#include <juce_audio_devices/juce_audio_devices.h>
#include <mutex>

/** The audition engine: plays the open instrument while it is edited.

    The sampler as an AudioSource for the main component's mixer. It takes the
    MIDI inputs (as their callback) and the on-screen keyboard (through the
    engine's keyboard state), renders the sampler's voices, and shows the notes
    it played in the keyboard state a few dozen times a second.

    The audio thread waits for nothing here: MIDI from the inputs arrives
    through a lock-free queue (the input threads take a lock among themselves
    only, so that several devices can feed one queue).

    Routing in the owner (message thread):
        deviceManager.addMidiInputDeviceCallback ({}, &harness.getMidiInput());
        mixer.addInputSource (&harness, false);
        player.setSource (&mixer);
        deviceManager.addAudioCallback (&player);
    and the reverse before the harness is destroyed:
        player.setSource (nullptr);
        deviceManager.removeMidiInputDeviceCallback ({}, &harness.getMidiInput());
        deviceManager.removeAudioCallback (&player);
*/
class TestHarness : public SamplerEngine,
                    public juce::AudioSource,
                    private juce::MidiInputCallback,
                    private juce::Timer
{
public:
    TestHarness();
    ~TestHarness() override;

    /** What the MIDI inputs call. */
    juce::MidiInputCallback& getMidiInput() noexcept { return *this; }
    /** A message as if from a MIDI input, now (any thread). */
    void addMidiInputMessage (const juce::MidiMessage& m) { handleIncomingMidiMessage (nullptr, m); }

    // AudioSource
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override { }
    /** renderBlock with the messages the inputs sent since the last block,
        spread over the block by their arrival times. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo&) override;

private:
    std::mutex inputLock; // MIDI input threads only
    MidiEventQueue inputQueue;
    double lastBlockTime = 0; // audio thread

    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override;
    void timerCallback() override { pollPlayedNotes(); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestHarness)
};
