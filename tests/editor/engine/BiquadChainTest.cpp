/*
 * Checks that Biquad chains run by BiquadChain::process (one channel) and BiquadChain::processPair
 * (two channels) reproduce juce::IIRFilter exactly. For each chain length and channel mode, it
 * builds matching lists of framework filters and Biquads from the same coefficients. It then feeds
 * a run of blocks of varying size through both, keeping state across blocks. Finally it compares
 * every output sample by its bit pattern. Filter state carries from block to block, so a
 * difference in how the chain splits or resumes work shows up in later blocks.
 */
#include <gtest/gtest.h>
#include "engine/Biquad.h"
#include <cstring>
#include <vector>

namespace
{
    // Compares by bit pattern rather than with ==, so +0 and -0 count as different, and so do two
    // NaNs with different payloads.
    std::uint32_t bitsOf (float x)
    {
        std::uint32_t b;
        std::memcpy (&b, &x, sizeof b);
        return b;
    }

    // Cycles through five filter kinds by i % 5, and some frequencies grow with i; for example, i
    // = 7 gives case 2, a low shelf at 300 Hz.
    juce::IIRCoefficients coefficientsFor (int i)
    {
        const double rate = 48000.0;
        switch (i % 5)
        {
            case 0: return juce::IIRCoefficients::makeLowPass (rate, 2000.0 + 700.0 * i);
            case 1: return juce::IIRCoefficients::makeHighPass (rate, 50.0 + 30.0 * i);
            case 2: return juce::IIRCoefficients::makeLowShelf (rate, 300.0, 0.7, 1.5f);
            case 3: return juce::IIRCoefficients::makeHighShelf (rate, 5000.0, 0.8, 0.6f);
            default: return juce::IIRCoefficients::makePeakFilter (rate, 1000.0 + 100.0 * i, 2.0, 1.8f);
        }
    }
}

// The chains must give what the framework's filter gives, sample for sample and
// bit for bit, whatever the chain length and however the blocks are cut: the
// voices' filtered output is defined by it.
TEST (BiquadChain, MatchesTheFrameworkFilterBitForBit)
{
    // Includes 0, 1 and odd lengths, so the chains must handle empty and uneven blocks and carry
    // state across any cut.
    const int blockSizes[] = { 1, 2, 3, 5, 64, 0, 257, 4, 7 };
    for (int numFilters : { 1, 2, 3, 4, 5, 6, 7, 8, 9, 32 })
    {
        for (bool pair : { false, true })
        {
            std::vector<juce::IIRFilter> reference[2];
            std::vector<Biquad> chains[2];
            for (int c = 0; c < 2; ++c)
            {
                reference[c].resize ((size_t) numFilters);
                for (int f = 0; f < numFilters; ++f)
                {
                    // The second channel's filters are offset by three, so the two channels
                    // differ; for example, c = 1, f = 0 gives coefficientsFor (3), a high shelf.
                    const auto k = coefficientsFor (f + 3 * c);
                    reference[c][(size_t) f].setCoefficients (k);
                    chains[c].emplace_back (k);
                }
            }

            // Seeds from the chain length and mode, so each configuration gets its own input,
            // repeatable from run to run.
            juce::Random random (numFilters * 2 + (pair ? 1 : 0));
            int mismatches = 0;
            for (int n : blockSizes)
            {
                std::vector<float> x[2];
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < n; ++i)
                        // Loud, ordinary and tiny values: the last are snapped to zero.
                        x[c].push_back ((random.nextFloat() - 0.5f) * (i % 11 == 3 ? 1.0e-7f : (i % 7 == 0 ? 4.0f : 1.0f)));

                // Copies the input; the reference runs each sample through every filter in list
                // order, which is the order the chains must match.
                auto expected = x;
                // In one-channel mode only channel 0 is filtered and compared; channel 1's data is
                // left unused.
                for (int c = 0; c < (pair ? 2 : 1); ++c)
                    for (auto& s : expected[c])
                        for (auto& f : reference[c])
                            s = f.processSingleSampleRaw (s);

                if (pair)
                    BiquadChain::processPair (chains[0].data(), x[0].data(), chains[1].data(), x[1].data(), numFilters, n);
                else
                    BiquadChain::process (chains[0].data(), numFilters, x[0].data(), n);

                for (int c = 0; c < (pair ? 2 : 1); ++c)
                    for (int i = 0; i < n; ++i)
                        mismatches += bitsOf (x[c][(size_t) i]) != bitsOf (expected[c][(size_t) i]) ? 1 : 0;
            }
            // Mismatches are summed over all blocks, so one failure is reported per configuration
            // instead of one per sample.
            EXPECT_EQ (mismatches, 0) << numFilters << " filters" << (pair ? ", two channels" : ", one channel");
        }
    }
}
