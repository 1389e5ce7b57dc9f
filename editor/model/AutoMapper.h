#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <optional>
#include <vector>

/** Places samples on the keyboard by what they say about themselves: the root
    key from the file's sampler chunk (WAV "smpl", AIFF "INST"), else from a note
    name ("C#3", C4 = 60) or a MIDI number in the file name; the velocity layer
    from a dynamic marker (pp ... ff) or a velocity number ("v8", "vel100").

    Used by the map's Auto-map command and by the command-line tool alike. */
namespace AutoMapper
{
    struct SampleFacts
    {
        std::optional<int> rootKey;
        /** Orders samples of one root from soft to loud; none when unmarked. */
        std::optional<int> layer;
        /** Loop points in sample frames from the "smpl" chunk, when it has a loop. */
        std::optional<juce::Range<juce::int64>> loop;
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

    /** A note name as the keyboard labels it (C4 = 60) or else a MIDI number (0 to
        127) in a file name without its extension. */
    std::optional<int> rootKeyFromName (const juce::String& name);

    /** A dynamic marker (pp, p, mp, mf, f, ff) or velocity number in a name, as a
        velocity-like value that sorts soft to loud. */
    std::optional<int> layerFromName (const juce::String& name);

    /** Reads the chunks of a sample file (the name when they say nothing). An
        unreadable file gives what its name tells. */
    SampleFacts readFacts (const juce::File&, juce::AudioFormatManager&);

    /** One placement per sample, in the same order; none where the root key is
        unknown. Roots split the keyboard: each sample reaches from its root up to
        the key below the next higher root, the lowest down to 0 and the highest up
        to 127. Samples of one root share velocities 1 to 127 in contiguous,
        non-overlapping ranges, soft to loud (unmarked ones last, in their order). */
    std::vector<std::optional<Placement>> place (const std::vector<SampleFacts>&);
}
