#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <array>
#include <atomic>

/** Short MIDI messages (up to three bytes) with a time, passed from one thread
    to another without a lock: one thread pushes, one pops. A full queue drops
    what does not fit rather than wait. Longer messages (system exclusive) are
    not carried: nothing in the sampler plays them.
*/
class MidiEventQueue
{
public:
    struct Event
    {
        juce::uint8 bytes[3] {};
        juce::uint8 size = 0;
        double time = 0; // seconds on the high-resolution clock, or 0
    };

    static constexpr int capacity = 1024;

    /** Producer. False when the message is too long or the queue is full. */
    bool push (const juce::MidiMessage& m, double time = 0) noexcept
    {
        if (m.getRawDataSize() < 1 || m.getRawDataSize() > 3)
            return false;
        int start1, size1, start2, size2;
        fifo.prepareToWrite (1, start1, size1, start2, size2);
        if (size1 < 1)
            return false;
        auto& e = events[(size_t) start1];
        e.size = (juce::uint8) m.getRawDataSize();
        std::memcpy (e.bytes, m.getRawData(), e.size);
        e.time = time;
        fifo.finishedWrite (1);
        return true;
    }

    /** Consumer. False when the queue is empty. */
    bool pop (Event& e) noexcept
    {
        int start1, size1, start2, size2;
        fifo.prepareToRead (1, start1, size1, start2, size2);
        if (size1 < 1)
            return false;
        e = events[(size_t) start1];
        fifo.finishedRead (1);
        return true;
    }

    /** Consumer: drops everything queued. */
    void clear() noexcept
    {
        Event e;
        while (pop (e)) { }
    }

private:
    juce::AbstractFifo fifo { capacity };
    std::array<Event, (size_t) capacity> events;
};
