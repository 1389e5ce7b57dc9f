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
    int n;
    juce::uint32 serial;
    StreamingSamplerSound::Ptr noteSound;
    juce::int64 noteStart;

    {
        const juce::ScopedLock sl (v.ringLock);
        const int free = v.capacity - v.fillCount;
        if (free <= minimumFreeFrames)
        {
            v.withdrawRequest (0, true);
            return;
        }
        n = juce::jmin (free, framesPerRound);
        serial = v.noteSerial;
        noteStart = v.streamStart;
        // While the voice names this sound the synthesiser's voice holds it too,
        // so taking a reference here is safe.
        noteSound = v.streamSound;
    }

    {
        const juce::ScopedLock sl (v.voiceLock);

        if (serial != v.servedSerial)
        {
            v.reader.reset();
            v.readerSound = noteSound;
            v.streamedPosition = noteStart;
            v.servedSerial = serial;
        }

        if (v.readerSound != nullptr)
        {
            if (v.reader == nullptr)
                v.reader = v.readerSound->createReader();
            if (v.reader == nullptr)
                return;
            loopReader.read (*v.reader, v.readerSound->getParameters(), readBuffer, 0, v.streamedPosition, n);
        }
        else
        {
            readBuffer.clear (0, n);
        }
    }

    int writeIndex;
    {
        const juce::ScopedLock sl (v.ringLock);
        // Frames read for a note that has since ended or been replaced are dropped.
        if (v.noteSerial != serial)
            return;
        n = juce::jmin (n, v.capacity - v.fillCount);
        writeIndex = (v.readIndex + v.fillCount) % v.capacity;
    }

    // Only the free part of the ring is written, so the audio thread can go on
    // reading the filled part meanwhile.
    const int first = juce::jmin (n, v.capacity - writeIndex);
    for (int c = 0; c < v.ring.getNumChannels(); ++c)
    {
        const int from = juce::jmin (c, readBuffer.getNumChannels() - 1);
        v.ring.copyFrom (c, writeIndex, readBuffer, from, 0, first);
        if (n > first)
            v.ring.copyFrom (c, 0, readBuffer, from, first, n - first);
    }

    bool nearlyFull;
    {
        const juce::ScopedLock sl (v.ringLock);
        if (v.noteSerial != serial)
            return;
        v.fillCount += n;
        nearlyFull = v.capacity - v.fillCount <= minimumFreeFrames;
    }
    v.withdrawRequest (n, nearlyFull);
    {
        const juce::ScopedLock sl (v.voiceLock);
        v.streamedPosition += n;
    }
    v.ringFilled.signal();
}

void SampleLoaderThread::releaseEndedNotes()
{
    for (auto* v : voices)
    {
        if (! v->loaderCleanupPending.exchange (false, std::memory_order_relaxed))
            continue;

        juce::uint32 serial;
        bool ended;
        {
            const juce::ScopedLock sl (v->ringLock);
            serial = v->noteSerial;
            ended = v->streamSound == nullptr;
        }

        if (ended)
        {
            std::unique_ptr<juce::AudioFormatReader> oldReader;
            StreamingSamplerSound::Ptr oldSound;
            {
                const juce::ScopedLock sl (v->voiceLock);
                oldReader = std::move (v->reader);
                oldSound = std::move (v->readerSound);
                v->servedSerial = serial;
            }
        }
    }
}

void SampleLoaderThread::run()
{
    int waitMs = 500;

    while (! threadShouldExit())
    {
        if (waitMs > 1 || NoPauses::count.load (std::memory_order_relaxed) == 0)
            wait (waitMs);

        const juce::ScopedLock sl (lock);
        releaseEndedNotes();

        if (auto* v = chooseVoice())
        {
            serve (*v);
            waitMs = 1;
        }
        else
        {
            waitMs = 500;
        }
    }
}
