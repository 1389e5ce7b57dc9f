/*
 * Turns a zone's cutoff, resonance and filter type into IIR coefficients by the bilinear
 * transform, with k = tan(pi x cutoff / rate).
 */
#include "ZoneFilter.h"
#include <cmath>

bool ZoneFilter::design (const ZoneParameters& p, double sr, juce::IIRCoefficients& result)
{
    const double cutoff = p.cutoff.get();
    // Written as a negated test, so a NaN cutoff or rate also fails; at 48000 Hz only cutoffs
    // below 23520 Hz pass.
    if (! (sr > 0.0 && cutoff > 0.0 && cutoff < sr * 0.49))
        return false;

    const double k = std::tan (juce::MathConstants<double>::pi * cutoff / sr);
    const auto type = (ZoneFilterType) p.filterType.get();
    if (type == ZoneFilterType::lowPass1 || type == ZoneFilterType::highPass1)
    {
        const bool low = type == ZoneFilterType::lowPass1;
        result = juce::IIRCoefficients (low ? k : 1.0, low ? k : -1.0, 0.0, k + 1.0, k - 1.0, 0.0);
        return true;
    }

    // Resonance in dB, clamped to 0..40, becomes Q: 0 dB gives 1, 20 dB gives 10.
    const double q = std::pow (10.0, juce::jlimit (0.0, 40.0, p.resonance.get()) / 20.0);
    const double kk = k * k;
    const double a0 = 1.0 + k / q + kk, a1 = 2.0 * (kk - 1.0), a2 = 1.0 - k / q + kk;
    switch (type)
    {
        case ZoneFilterType::highPass2: result = juce::IIRCoefficients (1.0, -2.0, 1.0, a0, a1, a2); break;
        case ZoneFilterType::bandPass2: result = juce::IIRCoefficients (k / q, 0.0, -k / q, a0, a1, a2); break;
        case ZoneFilterType::lowPass2:
        // Any other type number falls through to a two-pole low pass.
        default: result = juce::IIRCoefficients (kk, 2.0 * kk, kk, a0, a1, a2); break;
    }
    return true;
}
