/*
 * Makes an endless mono stream of a generated wave and serves it as an audio file reader. The
 * constructor declares 32-bit float data at the generator's rate with a length of the largest int.
 * readSamples asks valueAt for each frame and writes the result into every channel it is given.
 */
#include "GeneratorReader.h"
#include <cmath>
#include <limits>

GeneratorReader::GeneratorReader (Generator g) : juce::AudioFormatReader (nullptr, "generator"), kind (g)
{
    sampleRate = rate;
    bitsPerSample = 32;
    lengthInSamples = std::numeric_limits<int>::max();
    numChannels = 1;
    usesFloatingPointData = true;
}

float GeneratorReader::valueAt (Generator g, juce::int64 frame) noexcept
{
    // The phase in cycles, exact over any length: whole cycles are dropped in
    // integer arithmetic (both rates are whole numbers).
    constexpr auto cycle = (juce::int64) rate, step = (juce::int64) frequency;
    // For example, frame 300 gives (300 × 440) % 96000 = 36000, a phase of 0.375.
    const double phase = (double) ((frame * step) % cycle) / (double) cycle;
    switch (g)
    {
        case Generator::sine: return (float) std::sin (2.0 * juce::MathConstants<double>::pi * phase);
        case Generator::saw: return (float) (2.0 * phase - 1.0);
        case Generator::square: return phase < 0.5 ? 1.0f : -1.0f;
        case Generator::triangle: return (float) (phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase);
        case Generator::noise:
        {
            // A hash of the frame number: white, and the same on every read.
            auto x = (juce::uint64) frame * 0x9E3779B97F4A7C15ull;
            x ^= x >> 31;
            x *= 0xBF58476D1CE4E5B9ull;
            x ^= x >> 27;
            x *= 0x94D049BB133111EBull;
            x ^= x >> 33;
            // The top 53 bits, scaled to the range -1 up to just under 1.
            return (float) ((double) (x >> 11) * (2.0 / 9007199254740992.0) - 1.0);
        }
        case Generator::none:
        case Generator::silence:
        default: return 0.0f;
    }
}

bool GeneratorReader::readSamples (int* const* dest, int numDest, int startOffset, juce::int64 start, int n)
{
    for (int c = 0; c < numDest; ++c)
    {
        if (dest[c] == nullptr)
            continue;
        // The channels hold floats stored in int slots, as usesFloatingPointData declares.
        auto* out = reinterpret_cast<float*> (dest[c]) + startOffset;
        for (int i = 0; i < n; ++i)
            out[i] = valueAt (kind, start + i);
    }
    return true;
}
