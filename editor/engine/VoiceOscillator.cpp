#include "VoiceOscillator.h"

void VoiceOscillator::start (const LfoParameters& p, double sampleRate, const LfoTables& tables, double maxDepth,
                             double unitInOctaves, double tolerance)
{
    delay = VoiceLimits::framesFor (p.delay, sampleRate);
    fade = VoiceLimits::framesFor (p.fade, sampleRate);
    phase = 0;
    // Below the Nyquist frequency the table is still stepped through; above, the
    // phase would race towards infinity.
    increment = LfoTables::size * juce::jlimit (0.0, sampleRate * 0.5, VoiceLimits::finiteOr (p.freq.get(), 0.0)) / sampleRate;
    depth = juce::jlimit (-maxDepth, maxDepth, VoiceLimits::finiteOr (p.depth.get(), 0.0));
    currentDepth = 0;
    fadeIncrement = fade > 0 ? depth / fade : 0.0;
    table = &tables.table (p.shape);
    log2PerUnit = unitInOctaves;
    lastFactor = 1.0;     // the output is 0 before the first frame: no delay has passed, no depth faded in

    // The longest stretch whose interpolated factors stay within the tolerance.
    // Output units per frame: the steepest slope of the shape, and for the
    // smooth shapes how fast the slope turns (sine) or the corner it turns at
    // (triangle). The factor's own curvature over a stretch in which the output
    // moves by x costs ln 2 x unitInOctaves x x^2 / 8 units.
    const double d = std::abs (depth), cycle = LfoTables::size;
    double limit = maxStretch;
    if (d > 0.0 && increment > 0.0 && tolerance > 0.0)
    {
        const double omega = 2.0 * juce::MathConstants<double>::pi * increment / cycle;   // radians per frame
        double slope = 0.0;
        switch (p.shape)
        {
            case (int) LfoShape::rectangle:
                slope = 0.0;
                // Between its steps the shape is flat; a step moves by less than
                // half a stretch, kept below half a millisecond.
                limit = juce::jmin (limit, sampleRate * 0.001);
                break;
            case (int) LfoShape::triangle:
                slope = 4.0 * d * increment / cycle;
                limit = juce::jmin (limit, 2.0 * tolerance / slope);     // the corner: slope x stretch / 2
                break;
            case (int) LfoShape::sawtooth:
                slope = 2.0 * d * increment / cycle;
                limit = juce::jmin (limit, sampleRate * 0.001);          // its step, as the rectangle's
                break;
            case (int) LfoShape::random:
                // A new direction at every table entry: no longer than one entry.
                slope = d * increment;
                limit = juce::jmin (limit, 1.0 / increment);
                break;
            default:
                slope = d * omega;
                limit = juce::jmin (limit, std::sqrt (8.0 * tolerance / (d * omega * omega)));
                break;
        }
        if (slope > 0.0 && unitInOctaves > 0.0)
            limit = juce::jmin (limit, std::sqrt (8.0 * tolerance / (0.6931471805599453 * unitInOctaves)) / slope);
    }
    stretch = juce::jlimit (1, maxStretch, (int) limit);
}
