#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Configures one second-order filter from a "filter" element ("type", "freq",
    "q", "gain") at a sample rate. Returns false, leaving the filter untouched,
    when the element does not describe a usable filter; such elements are dropped
    by their callers. Used by the voices and by the master filters. */
bool configureFilter (juce::IIRFilter& filter, const juce::XmlElement& element, double sampleRate);
