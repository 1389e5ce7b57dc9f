#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <array>
#include <atomic>
#include <memory>
#include <vector>
#include "LfoTables.h"
#include "Biquad.h"
#include "MidiEventQueue.h"
#include "SnapshotExchange.h"
#include "SoundSet.h"

class SampleLoaderThreadManager;

/** The sampler that plays an instrument: 16 streaming voices, note-ons that
    start every velocity layer of a note, and optional master filters.

    It has no device of its own. The editor plays it through TestHarness, which
    feeds it the MIDI inputs; an offline render calls renderBlock directly, so a
    program that only renders links no audio-device or GUI code.

    Threads. One thread edits (the message thread in the editor): it hands the
    engine whole new sound sets and master filters, which the audio thread picks
    up at its next block without waiting for anything; nobody changes a sound
    or a filter set the audio thread may be reading. The on-screen keyboard's
    state belongs to the editing thread too: its notes reach the audio thread
    through a lock-free queue, and the notes the audio thread plays come back
    through another, which pollPlayedNotes empties into the keyboard state.

    Everything an engine works with besides the instrument is its own: its
    loader threads (and whether an offline render drives them), its master
    filters, its random generator. Nothing is read from the user's files.
*/
class SamplerEngine : public juce::Synthesiser,
                      private juce::MidiKeyboardState::Listener
{
public:
    static constexpr int ringCapacity = 16384;
    static constexpr int numVoices = 16;
    static constexpr int maxMasterFilters = 32;

    SamplerEngine();
    ~SamplerEngine() override;

    //==============================================================================
    // The editing thread

    /** Makes these sounds, in this order, the instrument the next note-ons play. */
    void setSounds (std::vector<StreamingSamplerSound::Ptr> sounds);
    /** The current set and one more sound (tests and small tools). */
    void addSound (StreamingSamplerSound* sound);
    void clearSounds();
    /** The set last handed over. */
    int getNumSounds() const noexcept;
    StreamingSamplerSound* getSound (int index) const noexcept;
    const SoundSet& getSoundSet() const noexcept;

    /** Replaces the master filters with the usable "filter" children of root
        (an "Instrument" element); null or no usable child: none. They are set up
        for the rate the engine plays at and again whenever that changes. */
    void setMasterFilters (const juce::XmlElement* root);
    /** setMasterFilters at a given rate (until the next prepareToPlay). */
    void rebuildFilters (const juce::XmlElement& root, double sampleRate);
    int getNumMasterFilters() const noexcept;

    /** The user's master-filter file: $XDG_CONFIG_HOME/ZelvoMap/Sounds.xml, or
        ~/.config/ZelvoMap/Sounds.xml without that variable. The editor reads it;
        the engine never does by itself. */
    static juce::File getMasterFilterFile();
    /** The "Instrument" element of a master-filter file, or null when the file
        is missing, unreadable or something else. */
    static std::unique_ptr<juce::XmlElement> readMasterFilters (const juce::File&);

    /** The on-screen keyboard's state: its notes play, and the notes played from
        MIDI show in it once pollPlayedNotes has run. */
    juce::MidiKeyboardState& getKeyboardState() noexcept { return keyboardState; }
    /** Brings the notes the audio thread played since the last call into the
        keyboard state (whose listeners, the map among them, see them there). */
    void pollPlayedNotes();
    /** Ends every note at the start of the next block. */
    void requestAllNotesOff() noexcept { allNotesOffRequested.store (true, std::memory_order_release); }

    /** Before prepareToPlay: the loader threads start at the first startLoaders()
        instead of with the voices. An offline render starts them when a voice
        first needs frames from disk, so a render whose notes all end inside
        their preloads starts no thread at all. */
    void useLoadersStartedOnDemand();
    /** Starts the loader threads if they are not running (not from the audio thread). */
    void startLoaders();
    /** The engine's own loader threads (made by prepareToPlay). */
    SampleLoaderThreadManager* getLoaders() const noexcept { return loaders.get(); }

    /** Draws the random oscillator shape again from a generator with this seed,
        so that what follows plays the same every time (offline renders). */
    void setRandomSeed (juce::int64 seed);

    double getOutputSampleRate() const noexcept { return outputRate; }

    /** Makes the voices for this rate (any block size) and sets the master
        filters up for it. */
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate);

    //==============================================================================
    // The audio thread

    /** Renders count frames from start with the given MIDI (positions relative to
        start), after the notes of the on-screen keyboard; then the master filters. */
    void renderBlock (juce::AudioBuffer<float>& buffer, int start, int count, const juce::MidiBuffer& midi);

    /** Starts one voice for every zone whose key and velocity ranges both hold the
        note, whatever the zones' order. A voice still ringing on the same key is
        released once, before the new voices start; the framework's own note-on
        releases it before each zone in turn, so a later zone that declines the
        velocity would release the layer an earlier zone had just started. */
    void noteOn (int midiChannel, int midiNoteNumber, float velocity) override;

    /** Releases the note's voices (a one-shot plays on; the voices release
        triggers started stay), then starts the zones its note-off triggers. */
    void noteOff (int midiChannel, int midiNoteNumber, float velocity, bool allowTailOff) override;

protected:
    juce::MidiBuffer blockMidi; // the block's messages; renderBlock copies none when handed this one

    /** The framework's stealing rule (oldest first, the lowest and highest held
        notes protected), without the framework's allocation on every steal. */
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound*, int midiChannel, int midiNoteNumber) const override;

private:
    struct MasterFilterSet
    {
        std::vector<juce::IIRCoefficients> coefficients;
    };

    // Editing thread.
    juce::MidiKeyboardState keyboardState;
    bool echoingPlayedNotes = false;
    std::unique_ptr<juce::XmlElement> masterFilterXml;
    double filterRate = 0.0;
    void publishMasterFilters();
    void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float velocity) override;

    // Handed from the editing thread to the audio thread.
    SnapshotExchange<SoundSet> sounds;
    SnapshotExchange<MasterFilterSet> masterFilters;
    MidiEventQueue keyboardNotes; // on-screen keyboard -> audio thread
    MidiEventQueue playedNotes; // audio thread -> keyboard state
    std::atomic<bool> allNotesOffRequested { false };

    // Audio thread.
    const MasterFilterSet* activeFilters = nullptr;
    std::array<Biquad, maxMasterFilters> leftMaster, rightMaster;
    int numActiveMasterFilters = 0;
    double outputRate = 0.0;
    mutable juce::Array<juce::SynthesiserVoice*> stealCandidates;
    // The voices the note-on under way has started: its other layers never steal them.
    std::array<juce::SynthesiserVoice*, numVoices> layerVoices {};
    int numLayerVoices = 0;
    juce::MidiBuffer shiftedMidi;

    void takeKeyboardNotes();
    void reportPlayedNotes();
    void updateMasterFilters() noexcept;
    bool isLayerOfCurrentNote (const juce::SynthesiserVoice*) const noexcept;

    /** What starts zones: a note-on or a note-off (release triggers). */
    struct Trigger
    {
        int channel, note;
        float velocity;
        bool release;
        bool othersHeld; // another key was down at the note-on
        double secondsHeld; // for a release: since the note-on
    };
    void startLayers (const SoundSet&, const Trigger&);
    bool zoneAnswers (const SoundSet&, StreamingSamplerSound&, int index, const Trigger&, double random) noexcept;
    void chokeGroup (int group) noexcept;
    void limitPolyphony (int group, int polyphony) noexcept;

    // Audio thread: what the keys have done, for the zones that depend on it.
    juce::Random layerRandom { freshSeed() };
    // When each keyswitch was last pressed (0: never), counted in presses.
    std::array<juce::uint32, 128> switchPressed {};
    juce::uint32 switchPresses = 0;
    bool switchAllows (const ZoneParameters&) const noexcept;
    std::array<std::array<juce::int64, 128>, 16> noteOnFrame {};
    std::array<std::array<float, 128>, 16> noteOnVelocity {};
    std::array<std::array<bool, 128>, 16> keyHeld {};
    int keysHeld = 0;
    juce::int64 framesRendered = 0;
    static void keepFinite (float* samples, int count) noexcept;

    bool loadersOnDemand = false;
    std::unique_ptr<SampleLoaderThreadManager> loaders; // outlives the voices (cleared in the destructor)
    // Reused so that no block allocates. Seeded from the system, not from the
    // framework's shared generator, which engines made on two threads would race on.
    LfoTables oscillatorTables { freshSeed() };

    static juce::int64 freshSeed();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplerEngine)
};
