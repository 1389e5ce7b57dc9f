#pragma once

#include "../model/ZoneParameters.h"

/** One knob of a parameter control: its slider settings and the parameter of the
    zone's sound it edits.

    Values pass through two forms: the field's own value (what the sound keeps:
    sustain as a fraction, tune as whole cents) and the knob's value (what the
    user sees: sustain in percent). An undo restores the field's own value, so it
    gives back exactly what the zone had.
*/
struct KnobSpec
{
    enum class Conversion
    {
        none,
        percentOfFraction,
        truncateToInteger
    };

    const char* caption;
    const char* opcode;
    double minimum, maximum, interval;
    double skew; // the framework's skew factor; 1 is linear
    double skewMidpoint; // used instead of skew when not NaN
    bool velocityMode;
    bool textBox;
    Conversion conversion;
    double (*readField) (const ZoneParameters&);
    void (*writeField) (ZoneParameters&, double);

    double toKnob (double field) const noexcept
    {
        return conversion == Conversion::percentOfFraction ? field * 100.0 : field;
    }

    double fromKnob (double knob) const noexcept
    {
        switch (conversion)
        {
            case Conversion::percentOfFraction: return knob / 100.0;
            case Conversion::truncateToInteger: return (double) (int) knob; // toward zero
            case Conversion::none: break;
        }
        return knob;
    }

    bool isShape() const noexcept { return juce::String (opcode).endsWith ("_shape"); }
};
