#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <array>
#include <atomic>
#include <limits>
#include "StreamingSamplerSound.h"
#include "LfoTables.h"

class SampleLoaderThread;
class SampleLoaderThreadManager;

/** Plays one note of a StreamingSamplerSound: the preloaded frames from memory,
    the rest from a ring that a loader thread keeps filled from disk, through an
    envelope, two oscillators, pan and up to 32 filters per channel.

    Nothing here allocates, touches the disk or waits for a disk read on the audio
    thread. The loader side of the voice (its reader, its own reference to the
    sound, the streamed position) is touched only by the loader thread under the
    voice lock; the ring is shared under the ring lock, and every note has a serial
    number there so that frames read for an earlier note never reach a later one.
*/
class StreamingSamplerVoice : public juce::SynthesiserVoice
{
public:
    static constexpr int maxFilters = 32;
    static constexpr int noRequest = std::numeric_limits<int>::min();

    /** Registers the voice with loader thread (voiceIndex mod thread count) of
        loaders, or of the process-wide loader pool when loaders is null. */
    StreamingSamplerVoice (int ringCapacity, int voiceIndex, SampleLoaderThreadManager* loaders = nullptr);
    ~StreamingSamplerVoice() override;

    bool canPlaySound (juce::SynthesiserSound*) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int pitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int newValue) override;
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>&, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    int getVoiceIndex() const noexcept             { return voiceIndex; }
    SampleLoaderThread* getLoaderThread() const noexcept  { return loader; }

    /** The sound being played, or null (audio thread). */
    StreamingSamplerSound* getPlayingSound() const noexcept  { return sound; }
    double getPitchRatio() const noexcept          { return pitchRatio; }
    double getBendRatio() const noexcept           { return bendRatio; }
    float getMonoGain() const noexcept             { return monoGain; }
    float getLeftGain() const noexcept             { return leftGain; }
    float getRightGain() const noexcept            { return rightGain; }
    int getNumActiveFilters() const noexcept       { return numActiveFilters; }
    double getPosition() const noexcept            { return position; }
    bool isReleasing() const noexcept              { return env.releasing; }

    /** What the loader threads look at; noRequest when the ring needs nothing. */
    int getRequestPriority() const noexcept  { return requestPriority.load (std::memory_order_relaxed); }

    int getRingCapacity() const noexcept  { return capacity; }
    int getRingFill() const;

    /** How many frames the ring must hold for the next numFrames output frames to
        be rendered without an underrun, at most what a loader will ever put in it
        unasked (capacity - 1024). Offline rendering waits for this. */
    int getRingFramesNeeded (int numFrames) const noexcept;

    /** Waits until the ring holds at least frames frames, waking the loader while
        it waits. Returns false on timeout. Never for the live audio thread. */
    bool waitForRing (int frames, int timeoutMs);

private:
    friend class SampleLoaderThread;

    struct Envelope
    {
        int delay = 0, attack = 0, attackCounter = 0, hold = 0, decay = 0, release = 1;
        double attackStep = 0, decayStep = 0, sustain = 1, releaseStep = -1, last = 0;
        bool releasing = false;
    };

    struct Lfo
    {
        int delay = 0, fade = 0;
        double phase = 0, increment = 0, depth = 0, currentDepth = 0, fadeIncrement = 0;
        const LfoTables::Table* table = nullptr;

        void start (const LfoParameters&, double sampleRate);

        double next() noexcept
        {
            if (delay > 0)
            {
                --delay;
                return 0.0;
            }
            phase += increment;
            if (fade <= 0)
                return LfoTables::lookup (*table, phase) * depth;
            currentDepth += fadeIncrement;
            --fade;
            return LfoTables::lookup (*table, phase) * currentDepth;
        }
    };

    const int voiceIndex;
    SampleLoaderThreadManager* const loaders;
    SampleLoaderThread* loader = nullptr;

    // Audio thread only.
    StreamingSamplerSound* sound = nullptr;
    const float* preloadLeft = nullptr;
    const float* preloadRight = nullptr;
    juce::int64 preloadLength = 0;
    double position = 0, pitchRatio = 1.0, bendRatio = 1.0;
    int bendUp = 200, bendDown = 200;
    int startDelay = 0;
    float monoGain = 0, leftGain = 0, rightGain = 0;
    Envelope env;
    Lfo pitchLfo, ampLfo;
    bool pitchLfoOn = false, ampLfoOn = false;
    std::array<juce::IIRFilter, maxFilters> leftFilters, rightFilters;
    int numActiveFilters = 0;
    juce::int64 latestIndex = -1, previousIndex = -1;
    float latestLeft = 0, latestRight = 0, previousLeft = 0, previousRight = 0;

    std::atomic<int> requestPriority { noRequest };

    // The ring, under ringLock. The loader copies frames into the part beyond the
    // fill count without the lock and raises the count under it.
    juce::CriticalSection ringLock;
    juce::AudioBuffer<float> ring;
    const int capacity;
    int readIndex = 0, fillCount = 0;
    juce::uint32 noteSerial = 0;                         // changes at every note start and end
    StreamingSamplerSound* streamSound = nullptr;        // what the current note streams
    juce::int64 streamStart = 0;
    juce::WaitableEvent ringFilled;

    // Loader side, under voiceLock.
    juce::CriticalSection voiceLock;
    std::unique_ptr<juce::AudioFormatReader> reader;
    StreamingSamplerSound::Ptr readerSound;
    juce::uint32 servedSerial = 0;
    juce::int64 streamedPosition = 0;
    std::atomic<bool> loaderCleanupPending { false };

    void endNote();
    void wakeLoader();
    double nextEnvelopeValue() noexcept;
    void fetchFrame (juce::int64 n, float& left, float& right) noexcept;
    void updateBendRatio (int wheel) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StreamingSamplerVoice)
};
