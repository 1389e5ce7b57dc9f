#pragma once

#include <juce_core/juce_core.h>
#include <cmath>
#include <limits>

/** The ranges the voice's arithmetic keeps every parameter in, whatever the
    parameter record holds: within them no integer overflows and no gain, ratio
    or oscillator phase becomes infinite or NaN. Ordinary values pass unchanged,
    so that they play exactly as they always have. */
namespace VoiceLimits
{
    /** Any pitch offset: twelve octaves either way. */
    constexpr double maxCents = 14400.0;
    /** The playback rate against the file: far beyond anything audible either way. */
    constexpr double minPitchRatio = 1.0 / 65536.0, maxPitchRatio = 1024.0;
    /** Zone volume and the amplitude oscillator's depth. */
    constexpr double maxGainDecibels = 60.0;
    /** What a sample value can be after reading (a float file can hold anything). */
    constexpr float maxSampleMagnitude = 1000.0f;
    /** An oscillator's phase is wrapped by this many table lengths once it gets
        this large: exact, and long before the increment stops adding up. */
    constexpr double phaseWrap = 4294967296.0;

    inline double finiteOr (double x, double fallback) noexcept
    {
        return std::isfinite (x) ? x : fallback;
    }

    inline double clampCents (double cents) noexcept
    {
        return juce::jlimit (-maxCents, maxCents, finiteOr (cents, 0.0));
    }

    /** Rounds to nearest as juce::roundToInt does, saturating at the int range
        (NaN gives 0). */
    inline int roundSaturating (double x) noexcept
    {
        if (! (x > -2147483520.0)) // also NaN
            return std::isnan (x) ? 0 : std::numeric_limits<int>::min();
        if (x >= 2147483520.0)
            return std::numeric_limits<int>::max();
        return juce::roundToInt (x);
    }

    /** A duration in output frames: never negative, at most the int range. */
    inline int framesFor (double seconds, double sampleRate) noexcept
    {
        return juce::jmax (0, roundSaturating (seconds * sampleRate));
    }
}
