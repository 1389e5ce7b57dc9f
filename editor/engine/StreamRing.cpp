#include "StreamRing.h"
#include <algorithm>
#include "VoiceMemory.h"

StreamRing::StreamRing (int capacityInFrames)
    : capacity (juce::jmax (1, capacityInFrames))
{
    // Not cleared, and nothing else kept in it: no frame is read before the
    // loader has written and committed it, and memory never touched costs no
    // page until a note streams through it.
    mappedBytes = (std::size_t) capacity * numChannels * sizeof (float);
    frames = static_cast<float*> (VoiceMemory::take (mappedBytes));
}

StreamRing::~StreamRing()
{
    VoiceMemory::give (frames, mappedBytes);
}

//==============================================================================
void StreamRing::bumpSerial() noexcept
{
    auto word = produced.load (std::memory_order_relaxed);
    for (;;)
    {
        const auto serial = (std::uint64_t) (((word >> countBits) + 1) & 0xffff);
        if (produced.compare_exchange_weak (word, (serial << countBits) | (word & countMask),
                                            std::memory_order_acq_rel, std::memory_order_relaxed))
            return;
    }
}

void StreamRing::beginChange() noexcept
{
    bumpSerial();
    // Everything committed so far is dropped; frames still being written for the
    // old note cannot be committed any more.
    readTotal = produced.load (std::memory_order_acquire) & countMask;
    readIndex = (int) (readTotal % (std::uint64_t) capacity);
    fill = 0;
    consumed.store (readTotal, std::memory_order_release);
}

void StreamRing::finishChange() noexcept
{
    bumpSerial();
}

void StreamRing::refresh() noexcept
{
    const auto written = produced.load (std::memory_order_acquire) & countMask;
    fill = (int) (written - readTotal);
}

void StreamRing::consume (int frames) noexcept
{
    frames = juce::jlimit (0, fill, frames);
    if (frames == 0)
        return;
    readTotal += (std::uint64_t) frames;
    readIndex += frames; // frames <= fill <= capacity: one wrap at most
    if (readIndex >= capacity)
        readIndex -= capacity;
    fill -= frames;
    consumed.store (readTotal, std::memory_order_release);
}

//==============================================================================
bool StreamRing::reserve (int maxFrames, int minimumFree, Reservation& r) const noexcept
{
    const auto word = produced.load (std::memory_order_acquire);
    if (((word >> countBits) & 1) != 0)
        return false;

    const auto written = word & countMask;
    const auto read = consumed.load (std::memory_order_acquire);
    // The consumer's count can run ahead of a stale producer word only across a
    // note change, which the serial check at commit catches.
    const auto used = written >= read ? (std::int64_t) (written - read) : 0;
    const int free = capacity - (int) juce::jmin<std::int64_t> (capacity, used);
    if (free <= minimumFree)
        return false;

    r.word = word;
    r.writeIndex = (int) (written % (std::uint64_t) capacity);
    r.frames = juce::jmin (free, maxFrames);
    return true;
}

void StreamRing::write (const Reservation& r, const juce::AudioBuffer<float>& source, int n) noexcept
{
    n = juce::jlimit (0, r.frames, n);
    const int first = juce::jmin (n, capacity - r.writeIndex);
    for (int c = 0; c < numChannels; ++c)
    {
        const float* from = source.getReadPointer (juce::jmin (c, source.getNumChannels() - 1));
        float* to = channel (c);
        std::copy_n (from, first, to + r.writeIndex);
        if (n > first)
            std::copy_n (from + first, n - first, to);
    }
}

bool StreamRing::commit (const Reservation& r, int n) noexcept
{
    n = juce::jlimit (0, r.frames, n);
    auto expected = r.word;
    return produced.compare_exchange_strong (expected, r.word + (std::uint64_t) n,
                                             std::memory_order_release, std::memory_order_relaxed);
}

//==============================================================================
int StreamRing::getCommittedFill() const noexcept
{
    const auto written = produced.load (std::memory_order_acquire) & countMask;
    const auto read = consumed.load (std::memory_order_acquire);
    return written >= read ? (int) juce::jmin<std::uint64_t> ((std::uint64_t) capacity, written - read) : 0;
}
