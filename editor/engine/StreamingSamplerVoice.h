#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <array>
#include <atomic>
#include <limits>
#include "StreamingSamplerSound.h"
#include "LfoTables.h"
#include "Biquad.h"
#include "VoiceEnvelope.h"
#include "VoiceOscillator.h"
#include "StreamRing.h"
#include "VoiceStream.h"
#include "VoiceLimits.h"

class SampleLoaderThread;
class SampleLoaderThreadManager;

/** Plays one note of a StreamingSamplerSound: the preloaded frames from memory,
    the rest from a ring that a loader thread keeps filled from disk, through an
    envelope, two oscillators, pan and up to 32 filters per channel.

    Nothing here allocates, touches the disk, takes a lock or waits on the audio
    thread. The note's stream (the ring and what the loader knows of the note)
    is a VoiceStream: the loader threads serve that, never the voice's own state.
*/
class StreamingSamplerVoice : public juce::SynthesiserVoice
{
public:
    static constexpr int maxFilters = 32;
    static constexpr int noRequest = VoiceStream::noRequest;

    /** Registers the voice with loader thread (voiceIndex mod thread count) of
        loaders, or of the process-wide loader pool when loaders is null. The
        oscillators use the given tables (they must outlive the voice), or the
        process-wide ones. */
    StreamingSamplerVoice (int ringCapacity, int voiceIndex, SampleLoaderThreadManager* loaders = nullptr,
                           const LfoTables* oscillatorTables = nullptr);
    ~StreamingSamplerVoice() override;

    /** A voice is mostly scratch that only a playing note touches (some 23 of its
        29 KB): each gets pages of its own (VoiceMemory), which cost nothing
        until written, with its state at the start of the first page and no
        allocator bookkeeping written into the rest. */
    static void* operator new (std::size_t);
    static void operator delete (void*, std::size_t) noexcept;

    bool canPlaySound (juce::SynthesiserSound*) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int pitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int newValue) override;
    void controllerMoved (int, int) override { }
    void renderNextBlock (juce::AudioBuffer<float>&, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    /** Ends the note within a few milliseconds, one-shot or not: a zone of
        the group it belongs to has started (off_by), or its group has more
        notes than its polyphony allows (audio thread). */
    void choke() noexcept;

    /** A factor for the level of the next note started (a release trigger's
        decay since its note-on); applies to that note only (audio thread). */
    void setStartGain (double gain) noexcept { startGain = gain; }

    int getVoiceIndex() const noexcept { return voiceIndex; }
    SampleLoaderThread* getLoaderThread() const noexcept { return loader; }

    /** The sound being played, or null (audio thread). */
    StreamingSamplerSound* getPlayingSound() const noexcept { return sound; }
    double getPitchRatio() const noexcept { return pitchRatio; }
    double getBendRatio() const noexcept { return bendRatio; }
    float getMonoGain() const noexcept { return monoGain; }
    float getLeftGain() const noexcept { return leftGain; }
    float getRightGain() const noexcept { return rightGain; }
    int getNumActiveFilters() const noexcept { return numActiveFilters; }
    double getPosition() const noexcept { return position; }
    bool isReleasing() const noexcept { return env.isReleasing(); }

    /** What the loader threads look at: the free ring space less the preload
        frames not yet played (a new note asks with 0 until its first block);
        noRequest when no note streams or no more than 1024 frames are free.
        Worked out from the ring itself each time it is asked, so that no
        request can be lost between the audio thread and the loader. */
    int getRequestPriority() const noexcept;

    int getRingCapacity() const noexcept { return ring().getCapacity(); }
    /** Frames the loader has delivered and the voice not yet played (any thread). */
    int getRingFill() const;

    /** How many frames the ring must hold for the next numFrames output frames to
        be rendered without an underrun, at most what a loader will ever put in it
        unasked (capacity - 1024). Offline rendering waits for this. */
    int getRingFramesNeeded (int numFrames) const noexcept;

    /** The most the ring can ever hold from here on: what the loader will still
        deliver before the note's stream end (a released note's reach), at most
        what it puts in a ring unasked. An offline render never waits for more. */
    int getRingFramesDeliverable() const noexcept;

    /** Exact oscillator factors at every frame instead of factors interpolated
        over short stretches: the reference the interpolation is measured
        against. Takes effect at the next note. */
    void setExactModulation (bool exact) noexcept { exactModulation = exact; }

    /** Waits until the ring holds at least frames frames, waking the loader while
        it waits. Returns false on timeout. Never for the live audio thread. */
    bool waitForRing (int frames, int timeoutMs);

    /** The note's stream, as the loader threads serve it. */
    VoiceStream& getStream() noexcept { return stream; }

private:
    const int voiceIndex;
    SampleLoaderThreadManager* const loaders;
    SampleLoaderThread* loader = nullptr;
    const LfoTables& tables;
    // Near the voice's other state, ahead of its scratch: a voice that never
    // plays touches only the pages at its start.
    VoiceStream stream;

    // Audio thread only.
    StreamingSamplerSound* sound = nullptr;
    const float* preloadLeft = nullptr;
    const float* preloadRight = nullptr;
    juce::int64 preloadLength = 0;
    double position = 0, pitchRatio = 1.0, bendRatio = 1.0;
    int bendUp = 200, bendDown = 200;
    int startDelay = 0;
    float monoGain = 0, leftGain = 0, rightGain = 0;
    double startGain = 1.0;
    bool oneShot = false;
    double streamEndPosition = -1.0; // where the sample ends in the stream; negative: never
    VoiceEnvelope env;
    VoiceOscillator pitchLfo, ampLfo;
    bool pitchLfoOn = false, ampLfoOn = false;
    // Set up by the filter rules at note start.
    std::array<Biquad, maxFilters> leftBiquads, rightBiquads;
    int numActiveFilters = 0;
    juce::int64 latestIndex = -1, previousIndex = -1;
    float latestLeft = 0, latestRight = 0, previousLeft = 0, previousRight = 0;

    bool exactModulation = false;
    // Scratch for one stretch of a block: the envelope and the interpolated frames.
    // Every stretch writes what it reads, so the scratch is left uninitialised:
    // a voice that never plays never touches its pages.
    static constexpr int chunkSize = 256;
    std::array<float, chunkSize> envelope, sourceLeft, sourceRight;
    // The oscillators' factors for the stretch: the position's step at each
    // frame (pitch) and the level's factor (amplitude).
    std::array<double, chunkSize> increments, gains;
    static constexpr int windowFrames = 2048;
    std::array<float, windowFrames> windowLeft, windowRight;

    StreamRing& ring() noexcept { return stream.getRing(); }
    const StreamRing& ring() const noexcept { return stream.getRing(); }

    void endNote();
    void setGains (const ZoneParameters&, int note, double velocity) noexcept;
    void limitStreamToRelease() noexcept;
    void wakeLoader() noexcept;
    void fetchFrame (juce::int64 n, float& left, float& right) noexcept;
    void renderSource (int count) noexcept;
    int renderFromRing (int first, int count, double increment) noexcept;
    int renderFromPreload (int first, int count, double increment) noexcept;
    double incrementAt (int frame, double increment) const noexcept;
    void updateBendRatio (int wheel) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StreamingSamplerVoice)
};
