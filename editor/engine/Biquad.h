#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** One second-order filter section with the framework's IIRFilter arithmetic:
    the same coefficients, the same order of operations and the same snapping of
    tiny outputs to zero, so the same results, bit for bit. */
struct Biquad
{
    float c0 = 1, c1 = 0, c2 = 0, c3 = 0, c4 = 0, v1 = 0, v2 = 0;

    Biquad() = default;
    explicit Biquad (const juce::IIRCoefficients& c) noexcept
        : c0 (c.coefficients[0]), c1 (c.coefficients[1]), c2 (c.coefficients[2]),
          c3 (c.coefficients[3]), c4 (c.coefficients[4]) { }

    /** Outputs closer to zero than this are written as zero. */
    static constexpr float snapLimit = 1.0e-8f;

    float processSample (float in) noexcept
    {
        float out = c0 * in + v1;
        if (! (out < -snapLimit || out > snapLimit))
            out = 0.0f;
        v1 = c1 * in - c3 * out + v2;
        v2 = c2 * in - c4 * out;
        return out;
    }
};

/** Runs chains of biquads over blocks, filter after filter, with the results
    of running each filter of the chain over the whole block in turn.

    Four filters of a chain run together as a wavefront: at step t filter f of
    the four works on sample t - f, so their recurrences, each waiting on its
    own previous output, overlap in the lanes of one vector instead of running
    one after the other. */
namespace BiquadChain
{
    /** Filters x in place through filters[0 .. numFilters). */
    void process (Biquad* filters, int numFilters, float* x, int numSamples) noexcept;

    /** Two channels, each through its own chain of the same length. */
    void processPair (Biquad* leftFilters, float* left, Biquad* rightFilters, float* right,
                      int numFilters, int numSamples) noexcept;
}
