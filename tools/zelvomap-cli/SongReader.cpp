/*
 * Reads a standard MIDI file into one merged, time-sorted sequence with time stamps in seconds.
 * readFile checks that the file is readable and at most maxFileBytes, loads it whole, and hands
 * the bytes to read. read checks the header fields itself before JUCE's MidiFile parses the
 * tracks. It then converts ticks to seconds, merges the tracks, and rejects the whole file if any
 * event has a non-finite or negative time. The result is swapped into the caller's sequence only
 * on success.
 */
#include "SongReader.h"
#include "model/ReadableFile.h"

#include <cmath>
#include <cstring>

namespace SongReader
{
    namespace
    {
        // Two bytes are read as an unsigned big-endian value, so 0x01 0xE0 gives 480.
        int bigEndian16 (const juce::uint8* p) noexcept { return (p[0] << 8) | p[1]; }

        juce::Result checkHeader (const juce::uint8* p, size_t n)
        {
            // 14 bytes hold "MThd", a 4-byte length and three 16-bit fields: format, track count
            // and time division.
            if (n < 14 || std::memcmp (p, "MThd", 4) != 0)
                return juce::Result::fail ("not a MIDI file");

            // Only a minimum is enforced on the header length, so a longer header passes this
            // check.
            const auto headerLength = juce::ByteOrder::bigEndianInt (p + 4);
            const int format = bigEndian16 (p + 8), tracks = bigEndian16 (p + 10), division = bigEndian16 (p + 12);
            if (headerLength < 6)
                return juce::Result::fail ("a damaged MIDI file (header of " + juce::String (headerLength) + " bytes)");
            if (format > 2)
                return juce::Result::fail ("a damaged MIDI file (format " + juce::String (format) + ")");
            if (tracks == 0)
                return juce::Result::fail ("a damaged MIDI file (no tracks)");

            // With the top bit clear, the division counts ticks per quarter note, and 0 would
            // leave no time base.
            if ((division & 0x8000) == 0)
            {
                if (division == 0)
                    return juce::Result::fail ("a damaged MIDI file (time division 0)");
            }
            else
            {
                // SMPTE time: frames per second as a negative byte, ticks per frame.
                const int framesPerSecond = -(int) (juce::int8) (division >> 8);
                const int ticksPerFrame = division & 0xff;
                // For example, division 0xE728 has high byte 0xE7, which is -25 as a signed byte,
                // so 25 frames per second, and low byte 0x28 gives 40 ticks per frame. A rate
                // other than 24, 25, 29 or 30, or zero ticks per frame, fails.
                if ((framesPerSecond != 24 && framesPerSecond != 25 && framesPerSecond != 29 && framesPerSecond != 30)
                    || ticksPerFrame == 0)
                    return juce::Result::fail ("a damaged MIDI file (SMPTE time division "
                                               + juce::String::toHexString (division) + ")");
            }
            return juce::Result::ok();
        }
    }

    juce::Result read (const void* data, size_t numBytes, juce::MidiMessageSequence& song)
    {
        auto header = checkHeader (static_cast<const juce::uint8*> (data), numBytes);
        if (header.failed())
            return header;

        // The stream does not copy the bytes, so the data must outlive it, which it does within
        // this call.
        juce::MemoryInputStream in (data, numBytes, false);
        juce::MidiFile midi;
        if (! midi.readFrom (in) || midi.getNumTracks() == 0)
            return juce::Result::fail ("a damaged MIDI file (its tracks cannot be read)");

        // Time stamps are converted to seconds before the merge, so every track is added at offset
        // 0.0 on the same time scale.
        midi.convertTimestampTicksToSeconds();
        juce::MidiMessageSequence all;
        for (int t = 0; t < midi.getNumTracks(); ++t)
            all.addSequence (*midi.getTrack (t), 0.0);

        for (auto* event : all)
        {
            const double t = event->message.getTimeStamp();
            if (! std::isfinite (t) || t < 0.0)
                return juce::Result::fail ("a damaged MIDI file (an event at an impossible time)");
        }
        // The tracks are appended one after another, so sorting is what interleaves their events
        // by time.
        all.sort();
        // Swapping replaces the caller's sequence only here, so any earlier failure leaves it as
        // it was.
        song.swapWith (all);
        return juce::Result::ok();
    }

    juce::Result readFile (const juce::File& file, juce::MidiMessageSequence& song)
    {
        auto readable = ReadableFile::check (file);
        if (readable.failed())
            return readable;
        // The size is checked before loading so that an oversized file is never read into memory.
        // The limit is 64 << 20, and shifting it right by 20 prints it as 64.
        if (file.getSize() > maxFileBytes)
            return juce::Result::fail (file.getFullPathName() + " is larger than "
                                       + juce::String (maxFileBytes >> 20) + " MB: not a song");

        juce::MemoryBlock data;
        if (! file.loadFileAsData (data))
            return juce::Result::fail ("cannot read " + file.getFullPathName());

        auto result = read (data.getData(), data.getSize(), song);
        // The path is put in front of read's message, giving for example "/x/y.mid is not a MIDI
        // file".
        if (result.failed())
            return juce::Result::fail (file.getFullPathName() + " is " + result.getErrorMessage());
        return result;
    }
}
