#include "FilterRules.h"
#include <cmath>

namespace
{
    // A shelf or peak of more than 60 dB is no filter anyone means.
    constexpr double maxFilterGain = 1000.0;

    /** Finite coefficients whose poles lie inside the unit circle: the filter's
        output then stays bounded for bounded input. */
    bool isStable (const juce::IIRCoefficients& c) noexcept
    {
        for (auto k : c.coefficients)
            if (! std::isfinite (k))
                return false;
        const double a1 = c.coefficients[3], a2 = c.coefficients[4];
        return std::abs (a2) < 1.0 && std::abs (a1) < 1.0 + a2;
    }
}

bool configureFilter (juce::IIRFilter& filter, const juce::XmlElement& element, double sampleRate)
{
    const auto type = element.getStringAttribute ("type");
    const double freq = element.getDoubleAttribute ("freq", 0.0);
    const double q = juce::jmax (0.001, element.getDoubleAttribute ("q", 0.0));
    const double gain = element.getDoubleAttribute ("gain", 0.0);
    if (! (std::isfinite (q) && std::isfinite (gain) && gain < maxFilterGain))
        return false;

    // Outside (0, Nyquist) the coefficient formulas give infinities or an
    // unstable filter, and one such filter turns the whole voice into NaNs.
    if (! (sampleRate > 0.0 && freq > 0.0 && freq < sampleRate * 0.5))
        return false;

    juce::IIRCoefficients c;

    if (type.equalsIgnoreCase ("lowshelf") && freq < 20000.0 && gain > 0.0)
        c = juce::IIRCoefficients::makeLowShelf (sampleRate, freq, q, (float) gain);
    else if (type.equalsIgnoreCase ("lowpass") && freq < 20000.0 && gain > 0.0)
        c = juce::IIRCoefficients::makeLowPass (sampleRate, freq);
    else if ((type.equalsIgnoreCase ("highshelf") || type.equalsIgnoreCase ("hishelf")) && gain > 0.0)
        c = juce::IIRCoefficients::makeHighShelf (sampleRate, freq, q, (float) gain);
    else if ((type.equalsIgnoreCase ("highpass") || type.equalsIgnoreCase ("hipass")) && gain > 0.0)
        c = juce::IIRCoefficients::makeHighPass (sampleRate, freq);
    else if (type.equalsIgnoreCase ("bandpass") && gain > 0.0)
        // The band filter with a gain is what this framework calls the peak filter.
        c = juce::IIRCoefficients::makePeakFilter (sampleRate, freq, q, (float) gain);
    else
        return false;

    if (! isStable (c))
        return false;
    filter.setCoefficients (c);
    return true;
}
