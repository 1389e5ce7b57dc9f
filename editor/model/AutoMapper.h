#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <optional>
#include <vector>

/** Places samples on the keyboard by what they say about themselves: the root
    key from the file's sampler chunk (WAV "smpl", AIFF "INST"), else from a note
    name ("C#3"; middle C, key 60, is C4 or C3 as the library names it) or a MIDI
    number in the file name; the velocity layer from a dynamic marker (ppp ... fff)
    or a velocity number ("v8", "vel100"); round robins ("rr1", "rr2") share a layer.

    When the chunks of every sample give one and the same unity note (libraries
    that stamp one value on every file), they say nothing about the keys and the
    names decide.

    Used by the map's Auto-map command and by the command-line tool alike. */
namespace AutoMapper
{
    /** Key 60 is "C4" (the default) or "C3". */
    constexpr int defaultMiddleCOctave = 4;

    struct SampleFacts
    {
        /** The root key placement uses: the chunk's, else the name's. */
        std::optional<int> rootKey {};
        /** Orders samples of one root from soft to loud; none when unmarked. */
        std::optional<int> layer {};
        /** Loop points in sample frames from the "smpl" chunk, when it has a loop. */
        std::optional<juce::Range<juce::int64>> loop {};
        /** A round-robin marker ("rr2"): takes of one note and layer, played in turn. */
        std::optional<int> roundRobin {};
        /** Where the root key came from, as read. */
        std::optional<int> chunkRootKey {}, nameRootKey {};
    };

    struct Placement
    {
        int rootKey, lowKey, highKey, lowVelocity, highVelocity;
        bool operator== (const Placement& o) const noexcept
        {
            return rootKey == o.rootKey && lowKey == o.lowKey && highKey == o.highKey
                && lowVelocity == o.lowVelocity && highVelocity == o.highVelocity;
        }
    };

    /** A note name (middle C, key 60, in octave middleCOctave: 4 or 3) or else a
        MIDI number (0 to 127) in a file name without its extension. */
    std::optional<int> rootKeyFromName (const juce::String& name, int middleCOctave = defaultMiddleCOctave);

    /** "rr1", "RR2", "rr_3": the take's number; none when the name has no marker. */
    std::optional<int> roundRobinFromName (const juce::String& name);

    /** A dynamic marker (pp, p, mp, mf, f, ff) or velocity number in a name, as a
        velocity-like value that sorts soft to loud. */
    std::optional<int> layerFromName (const juce::String& name);

    /** Reads the chunks of a sample file (the name when they say nothing). An
        unreadable file gives what its name tells. */
    SampleFacts readFacts (const juce::File&, juce::AudioFormatManager&, int middleCOctave = defaultMiddleCOctave);

    /** When two or more samples carry a chunk and every chunk gives the same unity
        note, the chunks are set aside and each root key comes from the name (the
        chunk stays only where the name tells nothing). Returns that note, or none
        when the chunks were kept. */
    std::optional<int> setAsideUniformChunks (std::vector<SampleFacts>&);

    /** What an auto-map did, for the user. */
    struct Summary
    {
        int placed = 0, overlapping = 0, unplaced = 0;
        /** The one unity note all chunks gave, when they were set aside. */
        std::optional<int> setAsideUnityNote;

        /** "placed 12 of 13 zones (0 overlapping, 1 unplaced)", and a line about
            chunks set aside. */
        juce::String describe() const;
    };

    /** Counts the placements: placed, overlapping another placed zone on keys
        and velocities (round robins share theirs on purpose and are not counted
        against each other), and unplaced. */
    Summary summarise (const std::vector<SampleFacts>&, const std::vector<std::optional<Placement>>&);

    /** One placement per sample, in the same order; none where the root key is
        unknown. Roots split the keyboard: each sample reaches from its root up to
        the key below the next higher root, the lowest down to 0 and the highest up
        to 127. Samples of one root share velocities 1 to 127 in contiguous,
        non-overlapping ranges, soft to loud (unmarked ones last, in their order);
        round robins of one root and layer share one range. */
    std::vector<std::optional<Placement>> place (const std::vector<SampleFacts>&);
}
