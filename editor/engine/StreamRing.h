#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>
#include <cstddef>
#include <cstdint>

/** The stereo ring through which a loader thread hands a voice the frames of its
    note: one producer (the loader), one consumer (the audio thread), no locks.

    The producer reserves free space, writes it and commits; the consumer reads
    committed frames and consumes them. Each note has a serial: the consumer
    changes it when a note starts or ends, and a commit made under an older
    serial is refused, so frames read for one note never reach the next.

    The producer's word packs the serial (16 bits) and the count of frames ever
    committed (48 bits: 185 years of 48 kHz); the consumer's word is the count of
    frames ever consumed. Both only grow, and the ring's fill is their
    difference. An odd serial means the consumer is changing notes: the producer
    then leaves the ring alone.
*/
class StreamRing
{
public:
    explicit StreamRing (int capacityInFrames);
    ~StreamRing();

    int getCapacity() const noexcept { return capacity; }

    //==============================================================================
    // Consumer (the audio thread)

    /** Empties the ring and opens a change of note: until finishChange() no
        frames are reserved or committed. */
    void beginChange() noexcept;
    void finishChange() noexcept;

    /** Takes in the frames committed since the last call. */
    void refresh() noexcept;

    /** Frames the consumer can read, as of the last refresh. */
    int getFill() const noexcept { return fill; }
    int getReadIndex() const noexcept { return readIndex; }
    const float* getChannel (int c) const noexcept { return frames + (size_t) c * (size_t) capacity; }

    /** Drops frames from the front (at most the fill). */
    void consume (int frames) noexcept;

    //==============================================================================
    // Producer (a loader thread)

    struct Reservation
    {
        std::uint64_t word = 0; // the producer's word when the space was reserved
        int writeIndex = 0, frames = 0;
        std::uint32_t serial() const noexcept { return (std::uint32_t) (word >> countBits); }
    };

    /** Reserves up to maxFrames of free space when more than minimumFree frames
        are free and no note change is under way. */
    bool reserve (int maxFrames, int minimumFree, Reservation&) const noexcept;

    /** Writes the first n frames of source (n at most the reserved frames) into
        the reserved space; a mono source feeds both ring channels. */
    void write (const Reservation&, const juce::AudioBuffer<float>& source, int n) noexcept;

    /** Publishes the first n frames written; false when the note changed since the
        reservation was made (the frames are then dropped). */
    bool commit (const Reservation&, int n) noexcept;

    //==============================================================================
    // Any thread

    /** The serial as of now: odd while a note change is under way. */
    std::uint32_t getSerial() const noexcept { return (std::uint32_t) (produced.load (std::memory_order_acquire) >> countBits); }

    /** Committed frames not yet consumed. */
    int getCommittedFill() const noexcept;
    int getFreeFrames() const noexcept { return capacity - getCommittedFill(); }

private:
    static constexpr int countBits = 48;
    static constexpr std::uint64_t countMask = (std::uint64_t (1) << countBits) - 1;

    static constexpr int numChannels = 2;
    const int capacity;
    // Channel c's frames from c x capacity: pages of their own straight from the
    // system, which a ring no note has streamed through never touches (the
    // allocator would write its bookkeeping into the first of them).
    float* frames = nullptr;
    std::size_t mappedBytes = 0;
    float* channel (int c) noexcept { return frames + (size_t) c * (size_t) capacity; }
    std::atomic<std::uint64_t> produced { 0 }; // serial << 48 | frames committed
    std::atomic<std::uint64_t> consumed { 0 }; // frames consumed

    // The consumer's own view.
    std::uint64_t readTotal = 0;
    int readIndex = 0, fill = 0;

    void bumpSerial() noexcept;

    JUCE_DECLARE_NON_COPYABLE (StreamRing)
};
