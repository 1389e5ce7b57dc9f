// The MIDI song reader of zelvomap-cli render.

#include "FuzzReader.h"
#include "zelvomap-cli/SongReader.h"

#include <cmath>

static void readSong (const uint8_t* data, size_t size)
{
    juce::MidiMessageSequence song;
    if (SongReader::read (data, size, song).failed())
        return;

    // Only accepted songs are checked. Starting from 0, each timestamp must be finite and no
    // earlier than the one before, and the end time must be finite.
    double last = 0.0;
    for (auto* event : song)
    {
        const double t = event->message.getTimeStamp();
        fuzzCheck (std::isfinite (t) && t >= 0.0, "event times are finite and not negative");
        fuzzCheck (t >= last, "events are in time order");
        last = t;
    }
    fuzzCheck (std::isfinite (song.getEndTime()), "the song has a finite end");
}

ZELVO_FUZZ_READER (readSong)
