#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include "../model/ZoneParameters.h"

/** The "file" of a generator zone (sample=*sine, *saw, *square, *triangle,
    *noise, *silence): a mono stream computed from the frame number, as long as
    a sound can be, so that it streams through the same preload, loop and ring
    as any sample and a note of it sounds until its release.

    The periodic waves sound A4 (440 Hz) at the generator's rate, which is the
    pitch they play at key 69; the voice moves them from there as it moves a
    sample from its root key. Noise is the same for the same frame every time:
    renders stay reproducible.
*/
class GeneratorReader : public juce::AudioFormatReader
{
public:
    static constexpr double rate = 96000.0;
    static constexpr double frequency = 440.0;
    /** The key the periodic waves sound at their own pitch. */
    static constexpr int unityKey = 69;

    explicit GeneratorReader (Generator);

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    /** The wave's value at a frame (-1..1; silence 0). */
    static float valueAt (Generator, juce::int64 frame) noexcept;

private:
    Generator kind;
};
