#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include "../model/ZoneParameters.h"

/** The filter a zone asks for with cutoff, resonance and fil_type: one- and
    two-pole sections by the usual SFZ players' designs (bilinear one-poles;
    two-poles with Q = resonance in dB as a factor). */
namespace ZoneFilter
{
    /** The section at this rate, or false when the zone has no filter or its
        cutoff lies outside (0, Nyquist), where no section would filter. */
    bool design (const ZoneParameters&, double sampleRate, juce::IIRCoefficients& result);
}
