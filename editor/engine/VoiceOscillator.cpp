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
    const int shapeNumber = p.shape; // read once: the message thread may change it
    table = &tables.table (shapeNumber);
    log2PerUnit = unitInOctaves;
    lastFactor = std::exp2 (current() * log2PerUnit); // where the first stretch sets out from

    shape = (shapeNumber >= 0 && shapeNumber < 5) ? (LfoShape) shapeNumber : LfoShape::sine;

    // The longest stretch whose interpolated factors stay within the tolerance,
    // half of it for the shape and half for the factor's own curvature. The
    // shapes other than the sine are straight between their corners, and no
    // stretch spans a corner (framesToCorner), so only the sine's curve counts.
    // The factor's curvature over a stretch in which the output moves by x
    // costs ln 2 x unitInOctaves x x^2 / 8 units.
    const double d = std::abs (depth), cycle = LfoTables::size, half = tolerance * 0.5;
    const auto longest = [&] (double fadeSlope) {
        double limit = maxStretch;
        if (d <= 0.0 || increment <= 0.0 || tolerance <= 0.0)
            return maxStretch;
        double slope = fadeSlope; // the steepest the output moves, in units per frame
        switch (shape)
        {
            case LfoShape::rectangle: break;
            case LfoShape::triangle: slope += 4.0 * d * increment / cycle; break;
            case LfoShape::sawtooth: slope += 2.0 * d * increment / cycle; break;
            case LfoShape::random: slope += d * increment; break;
            case LfoShape::sine:
            default:
            {
                const double omega = 2.0 * juce::MathConstants<double>::pi * increment / cycle; // radians per frame
                slope += d * omega;
                limit = juce::jmin (limit, std::sqrt (8.0 * half / (d * omega * omega)));
                break;
            }
        }
        // While the depth fades in, the output is the shape times a ramp: its
        // curve is twice their slopes' product.
        if (fadeSlope > 0.0 && slope > fadeSlope)
            limit = juce::jmin (limit, std::sqrt (8.0 * half / (2.0 * fadeSlope * (slope - fadeSlope) / d)));
        if (slope > 0.0 && unitInOctaves > 0.0)
            limit = juce::jmin (limit, std::sqrt (8.0 * half / (0.6931471805599453 * unitInOctaves)) / slope);
        return juce::jlimit (1, maxStretch, (int) limit);
    };
    stretch = longest (0.0);
    fadeStretch = fade > 0 ? longest (d / fade) : stretch;
}

int VoiceOscillator::framesToCorner() const noexcept
{
    if (shape == LfoShape::sine || increment <= 0.0)
        return maxStretch;

    // The table's corners, where lookup() turns: the triangle's peaks, the
    // rectangle's steps (each a ramp over one entry), the sawtooth's step, and
    // every entry of the random shape.
    const double p = phase - LfoTables::size * std::floor (phase / LfoTables::size);
    double corner;
    switch (shape)
    {
        case LfoShape::triangle: corner = p < 1024.0 ? 1024.0 : 2048.0; break;
        case LfoShape::rectangle: corner = p < 1024.0 ? 1024.0 : p < 1025.0 ? 1025.0
            : p < 2047.0                                                    ? 2047.0
                                                                            : 2048.0;
            break;
        case LfoShape::sawtooth: corner = p < 2047.0 ? 2047.0 : 2048.0; break;
        case LfoShape::random:
        case LfoShape::sine:
        default: corner = std::floor (p) + 1.0; break;
    }
    // The last frame short of the corner ends the stretch; the frame that passes
    // it is a stretch of its own.
    const double frames = std::floor ((corner - p) / increment);
    return frames >= 1.0 ? (int) juce::jmin ((double) maxStretch, frames) : 1;
}
