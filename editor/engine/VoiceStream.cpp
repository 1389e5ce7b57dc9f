#include "VoiceStream.h"

VoiceStream::~VoiceStream()
{
    endNote();
    const juce::ScopedLock sl (loaderLock);
    readerSound = nullptr;
    releaseRetiredSounds();
}

//==============================================================================
void VoiceStream::startNote (StreamingSamplerSound& sound, juce::int64 start) noexcept
{
    // The loader sees the new note all at once: the ring is emptied and the old
    // note's frames refused from here on, then the note's stream is described.
    sound.incReferenceCount();
    ring.beginChange();
    retireSound (heldSound);
    heldSound = &sound;
    streamStart.store (start, std::memory_order_relaxed);
    streamSound.store (&sound, std::memory_order_relaxed);
    requestOffset.store (ring.getCapacity(), std::memory_order_relaxed); // asks with priority 0 until its first block
    streamEnd.store (std::numeric_limits<juce::int64>::max(), std::memory_order_relaxed);
    loopExit.store (std::numeric_limits<juce::int64>::max(), std::memory_order_relaxed);
    ring.finishChange();
}

void VoiceStream::endNote() noexcept
{
    if (heldSound == nullptr)
        return;
    ring.beginChange();
    streamSound.store (nullptr, std::memory_order_relaxed);
    retireSound (heldSound);
    heldSound = nullptr;
    ring.finishChange();
}

void VoiceStream::retireSound (StreamingSamplerSound* s) noexcept
{
    if (s == nullptr)
        return;
    // The loader drops the reference, so that a sound whose zone is gone is not
    // freed on the audio thread. With every slot taken (a burst of notes faster
    // than the loader runs) the reference is dropped here: the synthesiser
    // usually still holds the sound, so this frees nothing.
    for (auto& slot : retired)
    {
        StreamingSamplerSound* empty = nullptr;
        if (slot.compare_exchange_strong (empty, s, std::memory_order_acq_rel))
            return;
    }
    s->decReferenceCount();
}

void VoiceStream::releaseRetiredSounds() noexcept
{
    for (auto& slot : retired)
        if (auto* s = slot.exchange (nullptr, std::memory_order_acq_rel))
            s->decReferenceCount();
}

int VoiceStream::getRequestPriority (int minimumFree) const noexcept
{
    if ((ring.getSerial() & 1) != 0 || streamSound.load (std::memory_order_acquire) == nullptr)
        return noRequest;
    const int free = ring.getFreeFrames();
    if (free <= minimumFree)
        return noRequest;
    return free - requestOffset.load (std::memory_order_relaxed);
}

//==============================================================================
void VoiceStream::serve (int maxFrames, int minimumFree, juce::AudioBuffer<float>& buffer,
                         const std::function<bool (StreamingSamplerSound&, juce::int64, int, juce::AudioBuffer<float>&)>& read,
                         const std::function<void()>& afterWrite)
{
    StreamRing::Reservation space;
    if (! ring.reserve (maxFrames, minimumFree, space))
        return;

    // The note as the voice described it, checked against the serial afterwards:
    // the note's own reference keeps this sound alive until the loader lets it go.
    auto* noteSound = streamSound.load (std::memory_order_acquire);
    const auto noteStart = streamStart.load (std::memory_order_acquire);
    if (noteSound == nullptr || ring.getSerial() != space.serial())
        return;

    const juce::ScopedLock sl (loaderLock);
    if (space.serial() != servedSerial)
    {
        readerSound = noteSound;
        streamedPosition = noteStart;
        servedSerial = space.serial();
    }

    const auto left = streamEnd.load (std::memory_order_acquire) - (streamedPosition - noteStart);
    const int n = (int) juce::jmin<juce::int64> (space.frames, left);
    if (n <= 0)
        return;
    if (! read (*readerSound, streamedPosition, n, buffer))
        return;
    ring.write (space, buffer, n);
    if (afterWrite != nullptr)
        afterWrite();
    if (ring.commit (space, n))
    {
        streamedPosition += n;
        ringFilled.signal();
    }
}

bool VoiceStream::hasReadToTheEnd() const noexcept
{
    // Only the loader thread changes what it has served.
    return servedSerial == ring.getSerial()
        && streamedPosition - streamStart.load (std::memory_order_acquire) >= streamEnd.load (std::memory_order_acquire);
}

void VoiceStream::releaseEndedNote()
{
    releaseRetiredSounds();

    const juce::ScopedLock sl (loaderLock);
    if (readerSound != nullptr && streamSound.load (std::memory_order_acquire) == nullptr)
    {
        readerSound = nullptr;
        servedSerial = 1;
    }
}
