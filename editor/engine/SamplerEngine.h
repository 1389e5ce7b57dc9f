#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <array>
#include <atomic>
#include "LfoTables.h"

class SampleLoaderThreadManager;

/** The sampler that plays an instrument: 16 streaming voices, note-ons that
    start every velocity layer of a note, and the optional master filters of
    "Sounds.xml" in the editor's config folder.

    It has no device of its own. The editor plays it through TestHarness, which
    feeds it the MIDI inputs; an offline render calls renderBlock directly, so a
    program that only renders links no audio-device or GUI code.
*/
class SamplerEngine : public juce::Synthesiser
{
public:
    static constexpr int ringCapacity = 16384;
    static constexpr int numVoices = 16;

    SamplerEngine();
    ~SamplerEngine() override;

    juce::MidiKeyboardState& getKeyboardState() noexcept      { return keyboardState; }
    double getOutputSampleRate() const noexcept               { return outputRate; }

    /** The master-filter file: $XDG_CONFIG_HOME/ZelvoMap/Sounds.xml, or
        ~/.config/ZelvoMap/Sounds.xml without that variable. */
    static juce::File getMasterFilterFile();

    /** Before prepareToPlay: the voices get a loader pool of the engine's own
        whose threads start at the first startLoaders() instead of the
        process-wide pool. An offline render starts them when a voice first
        needs frames from disk, so a render whose notes all end inside their
        preloads starts no thread at all. */
    void useLoadersStartedOnDemand();
    /** Starts the loader threads of the engine's own pool if it has one and
        they are not running (not from the audio thread). */
    void startLoaders();

    /** Draws the random oscillator shape again from a generator with this seed,
        so that what follows plays the same every time (offline renders). */
    void setRandomSeed (juce::int64 seed);

    /** Replaces the master filters with the usable "filter" children of root.
        An empty or missing element list leaves both chains empty. */
    void rebuildFilters (const juce::XmlElement& root, double sampleRate);
    int getNumMasterFilters() const;

    /** Makes the voices for this rate (any block size), reading the master filters. */
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate);

    /** Renders count frames from start with the given MIDI (positions relative to
        start): the keyboard state sees every message and adds its own notes, then
        the voices render and the master filters run. */
    void renderBlock (juce::AudioBuffer<float>& buffer, int start, int count, const juce::MidiBuffer& midi);

    /** Starts one voice for every zone whose key and velocity ranges both hold the
        note, whatever the zones' order. A voice still ringing on the same key is
        released once, before the new voices start; the framework's own note-on
        releases it before each zone in turn, so a later zone that declines the
        velocity would release the layer an earlier zone had just started. */
    void noteOn (int midiChannel, int midiNoteNumber, float velocity) override;

protected:
    juce::MidiBuffer blockMidi;     // the block's messages; renderBlock copies none when handed this one

    /** The framework's stealing rule (oldest first, the lowest and highest held
        notes protected), without the framework's allocation on every steal. */
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound*, int midiChannel, int midiNoteNumber) const override;

private:
    juce::MidiKeyboardState keyboardState;
    juce::CriticalSection filterLock;
    juce::OwnedArray<juce::IIRFilter> leftMasterFilters, rightMasterFilters;
    double outputRate = 0.0;
    std::atomic<int> numMasterFilters { 0 };
    mutable juce::Array<juce::SynthesiserVoice*> stealCandidates;
    // The voices the note-on under way has started: its other layers never steal them.
    std::array<juce::SynthesiserVoice*, numVoices> layerVoices {};
    int numLayerVoices = 0;

    bool isLayerOfCurrentNote (const juce::SynthesiserVoice*) const noexcept;
    static void keepFinite (float* samples, int count) noexcept;
    juce::MidiBuffer shiftedMidi;
    std::unique_ptr<SampleLoaderThreadManager> ownLoaders;     // outlives the voices (cleared in the destructor)
    // Reused so that no block allocates. Seeded from the system, not from the
    // framework's shared generator, which engines made on two threads would race on.
    LfoTables oscillatorTables { freshSeed() };

    static juce::int64 freshSeed();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplerEngine)
};
