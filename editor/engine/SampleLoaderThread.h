#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include "LoopAwareReader.h"
#include "StreamingSamplerSound.h"
#include <array>
#include <atomic>
#include <functional>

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
    static constexpr int minimumFreeFrames = 1024;   // a ring with no more free than this is left alone
    static constexpr int idleWaitMs = 5;             // how often an idle thread looks for new notes

    SampleLoaderThread();
    ~SampleLoaderThread() override;

    void addVoice (StreamingSamplerVoice*);
    void removeVoice (StreamingSamplerVoice*);
    void wake()  { notify(); }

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

    const juce::CriticalSection& getLock() const noexcept  { return lock; }

    /** While one of these exists, a thread that found work goes straight on to
        the next round instead of pausing a millisecond. Offline rendering holds
        one: it waits for the loaders, so they should read as fast as they can. */
    struct NoPauses
    {
        NoPauses() noexcept   { count.fetch_add (1, std::memory_order_relaxed); }
        ~NoPauses()           { count.fetch_sub (1, std::memory_order_relaxed); }
        NoPauses (const NoPauses&) = delete;
        NoPauses& operator= (const NoPauses&) = delete;
        static inline std::atomic<int> count { 0 };
    };

    void run() override;

private:
    juce::CriticalSection lock;
    juce::Array<StreamingSamplerVoice*> voices;
    juce::AudioBuffer<float> readBuffer { 2, framesPerRound };
    LoopAwareReader loopReader { framesPerRound };     // holds the crossfade buffer
    std::function<void()> testHook;

    struct PooledReader
    {
        StreamingSamplerSound::Ptr sound;
        std::unique_ptr<juce::AudioFormatReader> reader;
        juce::uint32 lastUse = 0;            // 0: free
    };
    std::array<PooledReader, 32> readers;
    juce::uint32 useCounter = 0;

    juce::AudioFormatReader* readerFor (StreamingSamplerSound&);

    bool anyNotePlaying() const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleLoaderThread)
};
