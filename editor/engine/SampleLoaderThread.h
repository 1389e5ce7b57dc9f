#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include "LoopAwareReader.h"
#include "StreamingSamplerSound.h"
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <semaphore.h>

class StreamingSamplerVoice;

/** A "sample reader" thread: tops up the rings of the voices assigned to it from
    disk, one voice per round, the most urgent first.

    The thread's lock guards its voice list and is held for a whole round, so a
    voice that leaves the list waits for a disk read that is under way for it.
*/
class SampleLoaderThread : public juce::Thread
{
public:
    static constexpr int framesPerRound = 4096;
    static constexpr int minimumFreeFrames = 1024; // a ring with no more free than this is left alone
    static constexpr int idleWaitMs = 5; // how often a thread nobody woke looks round anyway

    SampleLoaderThread();
    ~SampleLoaderThread() override;

    /** Starts the thread unless it runs already (not from the audio thread). */
    void startIfStopped();

    void addVoice (StreamingSamplerVoice*);
    void removeVoice (StreamingSamplerVoice*);

    /** Asks for a round soon. Any thread may call it, the audio thread included:
        it never blocks, allocates or takes a lock (an atomic flag and, when the
        flag was clear, one semaphore post), and calls while a wake is pending
        cost only the flag test. */
    void wake() noexcept
    {
        // Whatever the caller changed before (a ring's read count, a new note)
        // is ordered before the flag is read; the thread clears the flag before
        // it looks at the voices. So either this call posts, or the round the
        // pending wake starts sees the change.
        std::atomic_thread_fence (std::memory_order_seq_cst);
        if (! wakePending.load (std::memory_order_relaxed) && ! wakePending.exchange (true, std::memory_order_acq_rel))
            sem_post (&wakeSemaphore);
    }

    /** How long a thread that nobody wakes sleeps before it looks round anyway
        (idleWaitMs unless changed). Nothing depends on that look for frames:
        tests lengthen it to show that every wake that matters is given. */
    void setIdleWait (int milliseconds) noexcept { idleWait.store (juce::jmax (1, milliseconds), std::memory_order_relaxed); }

    int getNumVoices() const;
    bool hasVoice (const StreamingSamplerVoice*) const;

    /** The voice with the highest request priority, scanning from the end of the
        list so that among equals the one registered last wins; null when no voice
        asks for anything. The caller holds the lock. */
    StreamingSamplerVoice* chooseVoice() const;

    /** One round for one voice: reads up to 4096 frames of its stream and appends
        them to its ring. The caller holds the lock (or owns the thread). */
    void serve (StreamingSamplerVoice&);

    /** Drops the references of finished notes, and the readers of sounds that
        nothing else holds any more. */
    void releaseEndedNotes();

    /** For tests: called in every round between writing the frames into a ring
        and publishing them (on the loader thread, under its lock). */
    void setTestHook (std::function<void()>);

    const juce::CriticalSection& getLock() const noexcept { return lock; }

    /** While an offline render drives this thread (see
        SampleLoaderThreadManager::OfflineRendering): a round that found work is
        followed straight away by the next instead of a millisecond's pause (the
        render waits for the loaders, so they should read as fast as they can),
        and its voices leave the waking to the render, which wakes them in step
        with the frames it renders rather than at every note. Only this
        thread's voices are affected: live playing elsewhere goes on as usual. */
    bool isOfflineRendering() const noexcept { return offlineRenders.load (std::memory_order_relaxed) > 0; }
    void beginOfflineRendering() noexcept { offlineRenders.fetch_add (1, std::memory_order_relaxed); }
    void endOfflineRendering() noexcept { offlineRenders.fetch_sub (1, std::memory_order_relaxed); }

    void run() override;

private:
    juce::CriticalSection lock;
    juce::Array<StreamingSamplerVoice*> voices;
    // Made at the first round that reads: a pool whose threads never read
    // costs no buffers.
    struct Buffers
    {
        juce::AudioBuffer<float> readBuffer { 2, framesPerRound };
        LoopAwareReader loopReader { framesPerRound }; // holds the crossfade buffer
    };
    std::unique_ptr<Buffers> buffers;
    std::function<void()> testHook;
    sem_t wakeSemaphore;
    std::atomic<bool> wakePending { false };
    std::atomic<int> idleWait { idleWaitMs };
    std::atomic<int> offlineRenders { 0 };
    juce::WaitableEvent finished { true }; // signalled as run() returns

    struct PooledReader
    {
        StreamingSamplerSound::Ptr sound;
        std::unique_ptr<juce::AudioFormatReader> reader;
        juce::uint32 lastUse = 0; // 0: free
    };
    std::array<PooledReader, 32> readers;
    juce::uint32 useCounter = 0;

    juce::AudioFormatReader* readerFor (StreamingSamplerSound&);

    /** Sleeps until woken or for at most ms milliseconds; then clears the wake
        flag, so that any change made after this returns wakes the thread again.
        True when it was woken, false when the time ran out. */
    bool waitForWake (int ms) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleLoaderThread)
};
