#include "SampleLoaderThread.h"
#include "StreamingSamplerVoice.h"
#include <cerrno>
#include <ctime>
#include <thread>

SampleLoaderThread::SampleLoaderThread() : juce::Thread ("sample reader")
{
    sem_init (&wakeSemaphore, 0, 0);
    voices.ensureStorageAllocated (8);
}

SampleLoaderThread::~SampleLoaderThread()
{
    // The thread sleeps on its own semaphore, which the framework's stop does not
    // post. And the framework's stop looks only every 2 ms whether the thread has
    // ended: woken here, it ends microseconds after leaving run(), so that is
    // waited for first (a short-lived program would otherwise spend longer
    // stopping its loaders than rendering).
    signalThreadShouldExit();
    sem_post (&wakeSemaphore);
    if (isThreadRunning() && finished.wait (10000))
        for (int i = 0; i < 100000 && isThreadRunning(); ++i)
            std::this_thread::yield();
    stopThread (10000);
    sem_destroy (&wakeSemaphore);
}

void SampleLoaderThread::startIfStopped()
{
    if (! isThreadRunning())
        startThread (juce::Thread::Priority::low);
}

void SampleLoaderThread::addVoice (StreamingSamplerVoice* v)
{
    const juce::ScopedLock sl (lock);
    voices.add (v);
}

void SampleLoaderThread::removeVoice (StreamingSamplerVoice* v)
{
    const juce::ScopedLock sl (lock);
    voices.removeFirstMatchingValue (v);
}

int SampleLoaderThread::getNumVoices() const
{
    const juce::ScopedLock sl (lock);
    return voices.size();
}

bool SampleLoaderThread::hasVoice (const StreamingSamplerVoice* v) const
{
    const juce::ScopedLock sl (lock);
    return voices.contains (const_cast<StreamingSamplerVoice*> (v));
}

StreamingSamplerVoice* SampleLoaderThread::chooseVoice() const
{
    StreamingSamplerVoice* chosen = nullptr;
    int best = StreamingSamplerVoice::noRequest + 1;

    for (int i = voices.size(); --i >= 0;)
    {
        const int priority = voices.getUnchecked (i)->getRequestPriority();
        if (priority > best && ! voices.getUnchecked (i)->getStream().hasReadToTheEnd())
        {
            best = priority;
            chosen = voices.getUnchecked (i);
        }
    }
    return chosen;
}

void SampleLoaderThread::serve (StreamingSamplerVoice& v)
{
    if (buffers == nullptr)
        buffers = std::make_unique<Buffers>();
    auto& loopReader = buffers->loopReader;
    v.getStream().serve (
        framesPerRound, minimumFreeFrames, buffers->readBuffer,
        [this, &loopReader, &v] (StreamingSamplerSound& sound, juce::int64 position, int n, juce::AudioBuffer<float>& into) {
            auto* reader = readerFor (sound);
            if (reader == nullptr)
                return false;
            loopReader.read (*reader, sound.getParameters(), into, 0, position, n, v.getStream().getLoopExit());
            return true;
        },
        testHook);
}

void SampleLoaderThread::releaseEndedNotes()
{
    for (auto* v : voices)
        v->getStream().releaseEndedNote();

    // A reader stays open for the next note on its sound, unless nothing but
    // the pool still holds the sound.
    for (auto& r : readers)
        if (r.sound != nullptr && r.sound->getReferenceCount() == 1)
            r = {};
}

juce::AudioFormatReader* SampleLoaderThread::readerFor (StreamingSamplerSound& sound)
{
    // Reads run one at a time on this thread, so its voices can share a reader
    // per sound: a note then opens its file only when no recent note has.
    PooledReader* slot = &readers[0];
    for (auto& r : readers)
    {
        if (r.sound.get() == &sound && r.reader != nullptr)
        {
            r.lastUse = ++useCounter;
            return r.reader.get();
        }
        if (r.lastUse < slot->lastUse)
            slot = &r;
    }

    slot->reader = sound.createReader();
    slot->sound = slot->reader != nullptr ? &sound : nullptr;
    slot->lastUse = slot->reader != nullptr ? ++useCounter : 0;
    return slot->reader.get();
}

void SampleLoaderThread::setTestHook (std::function<void()> hook)
{
    const juce::ScopedLock sl (lock);
    testHook = std::move (hook);
}

bool SampleLoaderThread::waitForWake (int ms) noexcept
{
    timespec until {};
    clock_gettime (CLOCK_MONOTONIC, &until);
    until.tv_sec += ms / 1000;
    until.tv_nsec += (long) (ms % 1000) * 1000000L;
    until.tv_sec += until.tv_nsec / 1000000000L;
    until.tv_nsec %= 1000000000L;
    int result;
    while ((result = sem_clockwait (&wakeSemaphore, CLOCK_MONOTONIC, &until)) != 0 && errno == EINTR)
    {
    }

    // Cleared before the voices are looked at: a wake() after this point posts
    // again (see wake() for the fence on the other side).
    wakePending.store (false, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_seq_cst);
    return result == 0;
}

void SampleLoaderThread::run()
{
    bool served = false;

    while (! threadShouldExit())
    {
        // Asleep until a voice needs frames (its audio thread wakes this one) or
        // an offline render asks; the timeout only bounds how
        // long ended notes keep their sounds. A thread that found work pauses a
        // millisecond between rounds, or goes straight on while an offline
        // render waits for it. An offline render wakes the loaders whenever it
        // needs frames, so a look nobody asked for only lets ended notes go:
        // reading ahead for a note that may end inside its preload is wasted.
        bool mayServe = true;
        if (! served)
            mayServe = waitForWake (idleWait.load (std::memory_order_relaxed)) || ! isOfflineRendering();
        else if (! isOfflineRendering())
            waitForWake (1);
        if (threadShouldExit())
            break;

        const juce::ScopedLock sl (lock);
        releaseEndedNotes();

        served = false;
        if (auto* v = mayServe ? chooseVoice() : nullptr)
        {
            serve (*v);
            served = true;
        }
    }
    finished.signal();
}
