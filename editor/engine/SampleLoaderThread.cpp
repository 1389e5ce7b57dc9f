#include "SampleLoaderThread.h"
#include "StreamingSamplerVoice.h"

SampleLoaderThread::SampleLoaderThread() : juce::Thread ("sample reader")
{
    voices.ensureStorageAllocated (8);
}

SampleLoaderThread::~SampleLoaderThread()
{
    stopThread (10000);
}

void SampleLoaderThread::addVoice (StreamingSamplerVoice* v)
{
    {
        const juce::ScopedLock sl (lock);
        voices.add (v);
    }
    wake();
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
        if (priority > best)
        {
            best = priority;
            chosen = voices.getUnchecked (i);
        }
    }
    return chosen;
}

void SampleLoaderThread::serve (StreamingSamplerVoice& v)
{
    v.getStream().serve (framesPerRound, minimumFreeFrames, readBuffer,
                         [this] (StreamingSamplerSound& sound, juce::int64 position, int n, juce::AudioBuffer<float>& into)
                         {
                             auto* reader = readerFor (sound);
                             if (reader == nullptr)
                                 return false;
                             loopReader.read (*reader, sound.getParameters(), into, 0, position, n);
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

bool SampleLoaderThread::anyNotePlaying() const noexcept
{
    for (auto* v : voices)
        if (v->getStream().isStreaming())
            return true;
    return false;
}

void SampleLoaderThread::run()
{
    int waitMs = idleWaitMs;
    bool served = false;

    while (! threadShouldExit())
    {
        if (! served || NoPauses::count.load (std::memory_order_relaxed) == 0)
            wait (waitMs);

        const juce::ScopedLock sl (lock);
        releaseEndedNotes();

        // The audio thread never wakes this thread (that would take a lock on
        // it): while notes play the thread looks every millisecond, otherwise
        // often enough that a new note is served long before its preload ends.
        served = false;
        if (auto* v = chooseVoice())
        {
            serve (*v);
            served = true;
            waitMs = 1;
        }
        else
        {
            waitMs = anyNotePlaying() ? 1 : idleWaitMs;
        }
    }
}
