#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <array>
#include <atomic>
#include <functional>
#include <limits>
#include "StreamRing.h"
#include "StreamingSamplerSound.h"

/** The part of a voice that streams its note from disk: the ring the audio
    thread reads, the note as a loader thread sees it, and the loader's own
    place in the note's stream.

    The audio thread starts and ends notes (startNote, endNote) and reads the
    ring; a loader thread serves the stream (serve) and lets go of what ended
    notes leave behind (releaseEndedNote). Nothing the audio thread calls
    allocates, locks or waits. The ring's note serial keeps frames read for
    one note from reaching the next: what the loader needs to know of a note
    (its sound and where its stream starts) is published between the two
    serial changes of a note change.
*/
class VoiceStream
{
public:
    static constexpr int noRequest = std::numeric_limits<int>::min();

    explicit VoiceStream (int ringCapacity) : ring (ringCapacity) { }
    ~VoiceStream();

    //==============================================================================
    // Audio thread

    /** Empties the ring and describes the new note: the loader reads sound's
        stream from frame start on. Takes a reference on the sound. */
    void startNote (StreamingSamplerSound& sound, juce::int64 start) noexcept;

    /** No note streams any more; the note's reference is left for the loader to drop. */
    void endNote() noexcept;

    /** The preload frames the note has still to play: a note playing from its
        preload asks the loader with less urgency. */
    void setUnplayedPreload (int frames) noexcept { requestOffset.store (frames, std::memory_order_relaxed); }

    /** A released note reaches no further than end frames into its stream: the
        loader reads no more of it and an offline render waits for no more. */
    void setStreamEnd (juce::int64 end) noexcept { streamEnd.store (end, std::memory_order_release); }

    /** A released note of a sustain loop leaves its loop at this stream frame
        and plays on through the rest of the sample. It must lie beyond every
        frame the loader can have read (a ring ahead of the playing position),
        so that nothing read before the release is wrong after it. */
    void setLoopExit (juce::int64 frame) noexcept { loopExit.store (frame, std::memory_order_release); }

    StreamRing& getRing() noexcept { return ring; }
    const StreamRing& getRing() const noexcept { return ring; }

    //==============================================================================
    // Any thread

    /** The free ring space less the preload frames not yet played (a new note
        asks with 0 until its first block); noRequest when no note streams or
        no more than minimumFree frames are free. Worked out from the ring
        each time, so that no request is lost between the threads. */
    int getRequestPriority (int minimumFree) const noexcept;

    bool isStreaming() const noexcept { return streamSound.load (std::memory_order_relaxed) != nullptr; }

    /** How many stream frames the note can still reach: unbounded until it is
        released, then what its release can play at the highest pitch it can take. */
    juce::int64 getStreamEnd() const noexcept { return streamEnd.load (std::memory_order_relaxed); }

    /** Where the note's loop ends for good (setLoopExit); the largest value while it loops on. */
    juce::int64 getLoopExit() const noexcept { return loopExit.load (std::memory_order_acquire); }

    /** Waits up to ms milliseconds for the loader to commit frames. */
    void waitForFrames (int ms) { ringFilled.wait (ms); }

    //==============================================================================
    // Loader thread

    /** Reads the note's next frames into buffer with read (sound, stream
        position, frames, buffer) (false: nothing could be read) and hands them
        to the ring: up to maxFrames when more than minimumFree are free.
        afterWrite, when set, runs between writing and committing. */
    void serve (int maxFrames, int minimumFree, juce::AudioBuffer<float>& buffer,
                const std::function<bool (StreamingSamplerSound&, juce::int64, int, juce::AudioBuffer<float>&)>& read,
                const std::function<void()>& afterWrite);

    /** Whether the released note has every stream frame it can reach. */
    bool hasReadToTheEnd() const noexcept;

    /** Drops the references of ended notes, and the served sound when no note streams. */
    void releaseEndedNote();

private:
    StreamRing ring;
    std::atomic<StreamingSamplerSound*> streamSound { nullptr };
    std::atomic<juce::int64> streamStart { 0 };
    std::atomic<int> requestOffset { 0 };
    std::atomic<juce::int64> streamEnd { std::numeric_limits<juce::int64>::max() };
    std::atomic<juce::int64> loopExit { std::numeric_limits<juce::int64>::max() };
    juce::WaitableEvent ringFilled;

    // The reference the playing note holds on its sound. The audio thread never
    // drops it: a finished note's reference goes to a slot the loader empties.
    StreamingSamplerSound* heldSound = nullptr;
    std::array<std::atomic<StreamingSamplerSound*>, 32> retired {};

    // Loader side, under loaderLock.
    juce::CriticalSection loaderLock;
    StreamingSamplerSound::Ptr readerSound; // the sound being served
    juce::uint32 servedSerial = 1; // never a serial a note is served under
    juce::int64 streamedPosition = 0;

    void retireSound (StreamingSamplerSound*) noexcept;
    void releaseRetiredSounds() noexcept;

    JUCE_DECLARE_NON_COPYABLE (VoiceStream)
};
