#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <array>
#include <atomic>
#include <limits>
#include "StreamingSamplerSound.h"
#include "LfoTables.h"
#include "StreamRing.h"
#include "VoiceLimits.h"

class SampleLoaderThread;
class SampleLoaderThreadManager;

/** Plays one note of a StreamingSamplerSound: the preloaded frames from memory,
    the rest from a ring that a loader thread keeps filled from disk, through an
    envelope, two oscillators, pan and up to 32 filters per channel.

    Nothing here allocates, touches the disk, takes a lock or waits on the audio
    thread. The loader side of the voice (its own reference to the
    sound, the streamed position) is touched only by the loader thread under the
    voice lock; the ring is a lock-free single-producer, single-consumer ring
    whose note serial keeps frames read for an earlier note from a later one.
    What the loader needs to know of a note (its sound and where its stream
    starts) is published between the two serial changes of a note change.
*/
class StreamingSamplerVoice : public juce::SynthesiserVoice
{
public:
    static constexpr int maxFilters = 32;
    static constexpr int noRequest = std::numeric_limits<int>::min();

    /** Registers the voice with loader thread (voiceIndex mod thread count) of
        loaders, or of the process-wide loader pool when loaders is null. The
        oscillators use the given tables (they must outlive the voice), or the
        process-wide ones. */
    StreamingSamplerVoice (int ringCapacity, int voiceIndex, SampleLoaderThreadManager* loaders = nullptr,
                           const LfoTables* oscillatorTables = nullptr);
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

    /** What the loader threads look at: the free ring space less the preload
        frames not yet played (a new note asks with 0 until its first block);
        noRequest when no note streams or no more than 1024 frames are free.
        Worked out from the ring itself each time it is asked, so that no
        request can be lost between the audio thread and the loader. */
    int getRequestPriority() const noexcept;

    int getRingCapacity() const noexcept  { return ring.getCapacity(); }
    /** Frames the loader has delivered and the voice not yet played (any thread). */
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

        /** maxDepth: the largest depth the output can be used with (cents or decibels). */
        void start (const LfoParameters&, double sampleRate, const LfoTables&, double maxDepth);

        double next() noexcept
        {
            if (delay > 0)
            {
                --delay;
                return 0.0;
            }
            phase += increment;
            if (phase >= VoiceLimits::phaseWrap)
                phase -= VoiceLimits::phaseWrap;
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
    const LfoTables& tables;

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
    /** The framework filter's arithmetic, inlined for the block loop: the same
        coefficients, the same order of operations, the same results. */
    struct Biquad
    {
        float c0 = 1, c1 = 0, c2 = 0, c3 = 0, c4 = 0, v1 = 0, v2 = 0;

        Biquad() = default;
        explicit Biquad (const juce::IIRCoefficients& c) noexcept
            : c0 (c.coefficients[0]), c1 (c.coefficients[1]), c2 (c.coefficients[2]),
              c3 (c.coefficients[3]), c4 (c.coefficients[4]) {}

        // Coefficients and state are copied to locals first: the samples are
        // written through a float pointer that could, for all the compiler
        // knows, point at them, which would force a reload at every sample.
        void process (float* x, int n) noexcept
        {
            const float k0 = c0, k1 = c1, k2 = c2, k3 = c3, k4 = c4;
            float s1 = v1, s2 = v2;
            for (int i = 0; i < n; ++i)
            {
                const float in = x[i];
                float out = k0 * in + s1;
                if (! (out < -1.0e-8f || out > 1.0e-8f))
                    out = 0.0f;
                s1 = k1 * in - k3 * out + s2;
                s2 = k2 * in - k4 * out;
                x[i] = out;
            }
            v1 = s1;
            v2 = s2;
        }

        /** Two channels in one pass: their chains interleave, so neither waits
            on the other's arithmetic. */
        static void processPair (Biquad& a, float* x, Biquad& b, float* y, int n) noexcept
        {
            const float a0 = a.c0, ac1 = a.c1, ac2 = a.c2, ac3 = a.c3, ac4 = a.c4;
            const float b0 = b.c0, bc1 = b.c1, bc2 = b.c2, bc3 = b.c3, bc4 = b.c4;
            float a1 = a.v1, a2 = a.v2, b1 = b.v1, b2 = b.v2;
            for (int i = 0; i < n; ++i)
            {
                const float inA = x[i], inB = y[i];
                float outA = a0 * inA + a1;
                float outB = b0 * inB + b1;
                if (! (outA < -1.0e-8f || outA > 1.0e-8f)) outA = 0.0f;
                if (! (outB < -1.0e-8f || outB > 1.0e-8f)) outB = 0.0f;
                a1 = ac1 * inA - ac3 * outA + a2;
                b1 = bc1 * inB - bc3 * outB + b2;
                a2 = ac2 * inA - ac4 * outA;
                b2 = bc2 * inB - bc4 * outB;
                x[i] = outA;
                y[i] = outB;
            }
            a.v1 = a1; a.v2 = a2;
            b.v1 = b1; b.v2 = b2;
        }
    };

    // Configured by the filter rules at note start; the biquads run them.
    std::array<juce::IIRFilter, maxFilters> leftFilters, rightFilters;
    std::array<Biquad, maxFilters> leftBiquads, rightBiquads;
    int numActiveFilters = 0;
    juce::int64 latestIndex = -1, previousIndex = -1;
    float latestLeft = 0, latestRight = 0, previousLeft = 0, previousRight = 0;

    // Scratch for one stretch of a block: the envelope and the interpolated frames.
    static constexpr int chunkSize = 256;
    static constexpr double decibelsToLog2 = 0.16609640474436813;   // log2 (10) / 20
    std::array<float, chunkSize> envelope {}, sourceLeft {}, sourceRight {};
    static constexpr int windowFrames = 2048;
    std::array<float, windowFrames> windowLeft {}, windowRight {};

    StreamRing ring;
    // The note's stream as the loader reads it: valid while the ring's serial is
    // even and the same before and after reading them.
    std::atomic<StreamingSamplerSound*> streamSound { nullptr };
    std::atomic<juce::int64> streamStart { 0 };
    std::atomic<int> requestOffset { 0 };
    // How many stream frames the note can still reach: unbounded until it is
    // released, then what its release can play at the highest pitch it can bend to.
    std::atomic<juce::int64> streamEnd { std::numeric_limits<juce::int64>::max() };
    juce::WaitableEvent ringFilled;

    // The reference the playing note holds on its sound. The audio thread never
    // drops it: a finished note's reference goes to a slot the loader empties.
    StreamingSamplerSound* heldSound = nullptr;
    std::array<std::atomic<StreamingSamplerSound*>, 8> retired {};

    // Loader side, under voiceLock.
    juce::CriticalSection voiceLock;
    StreamingSamplerSound::Ptr readerSound;      // the sound being served
    juce::uint32 servedSerial = 1;           // never a serial a note is served under
    juce::int64 streamedPosition = 0;

    void endNote();
    void retireSound (StreamingSamplerSound*) noexcept;
    void releaseRetiredSounds() noexcept;
    void wakeLoader() noexcept;
    bool nextEnvelopeValue (double& value) noexcept;
    int fillEnvelope (int numFrames) noexcept;
    void fetchFrame (juce::int64 n, float& left, float& right) noexcept;
    void renderSource (int count) noexcept;
    int renderFromRing (int first, int count, double increment) noexcept;
    int renderFromPreload (int first, int count, double increment) noexcept;
    double nextIncrement (double increment) noexcept;
    void updateBendRatio (int wheel) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StreamingSamplerVoice)
};
