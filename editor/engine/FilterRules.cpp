#include "FilterRules.h"

bool configureFilter (juce::IIRFilter& filter, const juce::XmlElement& element, double sampleRate)
{
    const auto type = element.getStringAttribute ("type");
    const double freq = element.getDoubleAttribute ("freq", 0.0);
    const double q = juce::jmax (0.001, element.getDoubleAttribute ("q", 0.0));
    const double gain = element.getDoubleAttribute ("gain", 0.0);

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

    filter.setCoefficients (c);
    return true;
}
