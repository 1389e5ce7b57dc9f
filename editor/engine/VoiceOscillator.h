#pragma once

#include "LfoTables.h"
#include "VoiceLimits.h"
#include "model/ZoneParameters.h"
#include <cmath>

/** One of a voice's two low-frequency oscillators: a table shape stepped through
    once per output frame after an optional delay, its depth faded in linearly.

    The voice multiplies what it modulates by 2^(output x log2PerUnit) (cents for
    the pitch, decibels for the level). That factor changes slowly, so it is
    worked out exactly once per stretch of frames and interpolated linearly
    within the stretch; the stretch is as long as the shape allows within the
    oscillator's accuracy (below), and ends where the shape turns a corner (a
    step of the rectangle or the sawtooth, a peak of the triangle, an entry of
    the random shape). A stretch of one frame computes every factor exactly.
*/
class VoiceOscillator
{
public:
    /** The longest stretch over which the factor is interpolated. */
    static constexpr int maxStretch = 32;

    /** The two oscillators' units in octaves of the factor (2^(cents / 1200),
        10^(dB / 20) = 2^(dB x log2 (10) / 20)), and how far, in those units, a
        voice lets an interpolated factor stray from the exact one: a tenth and
        a hundredth of the least anyone hears (a tenth of a cent of pitch, a
        hundredth of a decibel of level). */
    static constexpr double centsToOctaves = 1.0 / 1200.0;
    static constexpr double decibelsToOctaves = 0.16609640474436813;
    static constexpr double pitchTolerance = 0.01, levelTolerance = 0.0001;

    /** maxDepth: the largest depth the output can be used with; log2PerUnit: the
        output unit in octaves of the factor; tolerance: how far (in the output's
        unit) an interpolated factor may stray from the exact one, corners apart.
        A step (rectangle, sawtooth) moves by less than a frame. */
    void start (const LfoParameters&, double sampleRate, const LfoTables&, double maxDepth,
                double log2PerUnit, double tolerance);

    /** The frames a stretch lasts (1 for exact factors, the reference). */
    int getStretch() const noexcept { return stretch; }
    void setStretch (int frames) noexcept { stretch = juce::jlimit (1, maxStretch, frames); }
    double getDepth() const noexcept { return depth; }

    /** Advances by one frame and returns that frame's output. */
    double next() noexcept { return advance (1); }

    /** Advances by frames and returns the output of the last of them. One frame at
        a time or all at once give the same output up to rounding. */
    double advance (int frames) noexcept
    {
        if (delay > 0)
        {
            const int waited = juce::jmin (delay, frames);
            delay -= waited;
            frames -= waited;
            if (frames == 0)
                return 0.0;
        }
        phase += increment * frames;
        if (phase >= VoiceLimits::phaseWrap)
            phase -= VoiceLimits::phaseWrap;
        if (fade <= 0)
            return LfoTables::lookup (*table, phase) * depth;
        const bool fading = fade >= frames;
        const int faded = juce::jmin (fade, frames);
        currentDepth += fadeIncrement * faded;
        fade -= faded;
        return LfoTables::lookup (*table, phase) * (fading ? currentDepth : depth);
    }

    /** The output as of the last frame (0 while the delay lasts), without advancing. */
    double current() const noexcept
    {
        return delay > 0 ? 0.0 : LfoTables::lookup (*table, phase) * (fade > 0 ? currentDepth : depth);
    }

    /** factors[0 .. n): the factor of each of the next n frames, advancing by n. */
    void fillFactors (double* factors, int n) noexcept
    {
        for (int i = 0; i < n;)
        {
            // A delay ends on a stretch boundary: the factor is exactly 1 until then.
            // Neither the end of the delay nor the end of the fade falls inside a stretch.
            const bool waiting = delay > 0;
            const int k = juce::jmin (n - i, waiting ? juce::jmin (delay, maxStretch) : fade > 0 ? juce::jmin (fade, fadeStretch, framesToCorner())
                                                                                                 : juce::jmin (stretch, framesToCorner()));
            const double f0 = lastFactor;
            const double f1 = std::exp2 (advance (k) * log2PerUnit);
            const double step = (f1 - f0) / k;
            for (int j = 1; j < k; ++j)
                factors[i + j - 1] = f0 + step * j;
            factors[i + k - 1] = f1;
            // Where the delay ends the shape starts wherever its table starts:
            // the next stretch sets out from there, not from the delay's 1.
            lastFactor = waiting && delay == 0 ? std::exp2 (current() * log2PerUnit) : f1;
            i += k;
        }
    }

private:
    int delay = 0, fade = 0, stretch = 1, fadeStretch = 1;
    double phase = 0, increment = 0, depth = 0, currentDepth = 0, fadeIncrement = 0;
    double log2PerUnit = 0, lastFactor = 1.0;
    const LfoTables::Table* table = nullptr;
    LfoShape shape = LfoShape::sine;

    /** Frames until the shape turns a corner, at most maxStretch. */
    int framesToCorner() const noexcept;
};
