#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Reads a standard MIDI file into one sequence of all its tracks, time stamps in
    seconds. Headers that no song can have (time division 0, a SMPTE rate that
    does not exist, no tracks, an unknown format) and events whose time is not a
    finite number are refused as damaged files. */
namespace SongReader
{
    /** Larger files are refused before they are read. */
    constexpr juce::int64 maxFileBytes = (juce::int64) 64 << 20;

    juce::Result read (const void* data, size_t numBytes, juce::MidiMessageSequence& song);
    juce::Result readFile (const juce::File& file, juce::MidiMessageSequence& song);
}
