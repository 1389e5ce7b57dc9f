/*
 * Defines the knob tables of the ten parameter controls and the factory that builds those
 * controls. Each KnobSpec row passes through fromTable, which swaps sentinel limits and midpoints
 * for the values in its opcode's OpcodeTable row, so a knob either defers to the table or writes
 * its own numbers. The controls take these const rows as their knob lists. parameterKnobs gathers
 * every row into one list, and createParameterControls gives each control a fixed size in display
 * order.
 */
#include "ParameterControls.h"
#include "../model/OpcodeTable.h"
#include <cmath>

namespace
{
    using Conv = KnobSpec::Conversion;
    // noMidpoint is NaN, which compares unequal to every value, so fromTable's atDefault test
    // never matches it and the knob keeps its skew factor.
    constexpr double linear = 1.0, noMidpoint = std::numeric_limits<double>::quiet_NaN();
    // Limits and midpoints a knob takes from its opcode's row: where a knob shows
    // less than the opcode can hold, its own limits are written instead.
    constexpr double lowest = -std::numeric_limits<double>::infinity(), highest = std::numeric_limits<double>::infinity();
    // atDefault has the same value as highest; they stay distinct only because fromTable tests
    // each one against a different field.
    constexpr double atDefault = std::numeric_limits<double>::infinity();

    // Takes the row by value and returns the filled copy. Sustain is written with lowest and
    // highest, so it ends up with the table row's lowest and highest; attack's 0 and 15 match
    // neither sentinel and stay as written.
    KnobSpec fromTable (KnobSpec knob)
    {
        const auto* row = OpcodeTable::find (knob.opcode);
        jassert (row != nullptr); // every knob edits an opcode of the table
        // In a release build, a knob whose opcode is missing keeps its sentinel values, so its
        // limits stay infinite.
        if (row == nullptr)
            return knob;
        if (knob.minimum == lowest)
            knob.minimum = row->lowest;
        if (knob.maximum == highest)
            knob.maximum = row->highest;
        // Only pitchKeytrack and pitchVeltrack ask for this; each takes the row's fallback as its
        // skew midpoint.
        if (knob.skewMidpoint == atDefault)
            knob.skewMidpoint = row->fallback;
        return knob;
    }

// A knob's reading and writing of one field of the parameter record.
#define ZELVO_FIELD(expr)                                           \
    [] (const ZoneParameters& p) { return (double) p.expr.get(); }, \
        [] (ZoneParameters& p, double v) { p.expr = static_cast<decltype (p.expr.get())> (v); }

    //                         caption           opcode              min      max     interval skew  midpoint    velocity textBox conversion
    const KnobSpec attack = fromTable ({ "Attack", "ampeg_attack", 0, 15, 0.001, 0.5, noMidpoint, false, true, Conv::none, ZELVO_FIELD (ampAttack) });
    const KnobSpec hold = fromTable ({ "Hold", "ampeg_hold", 0, 15, 0.001, 0.5, noMidpoint, false, true, Conv::none, ZELVO_FIELD (ampHold) });
    const KnobSpec decay = fromTable ({ "Decay", "ampeg_decay", 0, 25, 0.01, 0.5, noMidpoint, false, true, Conv::none, ZELVO_FIELD (ampDecay) });
    // Sustain is the only percentOfFraction knob: a field of 0.5 shows as 50, and a knob value of
    // 72.3 writes 0.723 back.
    const KnobSpec sustain = fromTable ({ "Sustain", "ampeg_sustain", lowest, highest, 0.1, linear, noMidpoint, false, true, Conv::percentOfFraction, ZELVO_FIELD (ampSustain) });
    const KnobSpec release = fromTable ({ "Release", "ampeg_release", 0, 25, 0.01, 0.5, noMidpoint, false, true, Conv::none, ZELVO_FIELD (ampRelease) });
    // A skew above 1 gives the upper end of volume's range most of the knob's travel; the 0.5 of
    // the time knobs favours their lower end instead.
    const KnobSpec volume = fromTable ({ "Volume", "volume", lowest, highest, 0.01, 8, noMidpoint, false, true, Conv::none, ZELVO_FIELD (volume) });
    const KnobSpec pan = fromTable ({ "Pan", "pan", lowest, highest, 0.01, linear, noMidpoint, false, true, Conv::none, ZELVO_FIELD (pan) });
    // Tune shows hundredths but stores whole cents: a knob value of 12.7 writes 12, and -3.9
    // writes -3.
    const KnobSpec tune = fromTable ({ "Cents", "tune", -100, 100, 0.01, linear, noMidpoint, true, true, Conv::truncateToInteger, ZELVO_FIELD (tune) });
    const KnobSpec delay = fromTable ({ "Delay", "delay", 0, 3, 0.001, 0.5, noMidpoint, false, true, Conv::none, ZELVO_FIELD (delay) });
    const KnobSpec ampVeltrack = fromTable ({ "Amp Vel Track", "amp_veltrack", -100, 100, 0.01, linear, noMidpoint, false, true, Conv::none, ZELVO_FIELD (ampVeltrack) });
    const KnobSpec pitchKeytrack = fromTable ({ "Pitch Keytrack", "pitch_keytrack", lowest, highest, 0.01, linear, atDefault, true, true, Conv::truncateToInteger, ZELVO_FIELD (pitchKeytrack) });
    const KnobSpec pitchVeltrack = fromTable ({ "Pitch Vel Track", "pitch_veltrack", lowest, highest, 0.01, linear, atDefault, true, true, Conv::truncateToInteger, ZELVO_FIELD (pitchVeltrack) });

    // The two LFO tables differ only in opcode prefix, field and depth range. Shape has no text
    // box, uses an interval of 1 and takes both limits from the table.
    const std::vector<KnobSpec> pitchLfo {
        fromTable ({ "Delay", "pitchlfo_delay", 0, 3, 0.001, 0.5, noMidpoint, false, true, Conv::none, ZELVO_FIELD (pitchLfo.delay) }),
        fromTable ({ "Fade", "pitchlfo_fade", 0, 5, 0.001, 0.5, noMidpoint, false, true, Conv::none, ZELVO_FIELD (pitchLfo.fade) }),
        fromTable ({ "Freq Hz", "pitchlfo_freq", 0, 20, 0.001, 0.5, noMidpoint, false, true, Conv::none, ZELVO_FIELD (pitchLfo.freq) }),
        fromTable ({ "Depth", "pitchlfo_depth", 0, 1200, 0.1, linear, noMidpoint, false, true, Conv::none, ZELVO_FIELD (pitchLfo.depth) }),
        fromTable ({ "Shape", "pitchlfo_shape", lowest, highest, 1, linear, noMidpoint, false, false, Conv::truncateToInteger, ZELVO_FIELD (pitchLfo.shape) })
    };

    const std::vector<KnobSpec> ampLfo {
        fromTable ({ "Delay", "amplfo_delay", 0, 3, 0.001, 0.5, noMidpoint, false, true, Conv::none, ZELVO_FIELD (ampLfo.delay) }),
        fromTable ({ "Fade", "amplfo_fade", 0, 5, 0.001, 0.5, noMidpoint, false, true, Conv::none, ZELVO_FIELD (ampLfo.fade) }),
        fromTable ({ "Freq Hz", "amplfo_freq", 0, 20, 0.001, 0.5, noMidpoint, false, true, Conv::none, ZELVO_FIELD (ampLfo.freq) }),
        fromTable ({ "Depth", "amplfo_depth", 0, 20, 0.1, linear, noMidpoint, false, true, Conv::none, ZELVO_FIELD (ampLfo.depth) }),
        fromTable ({ "Shape", "amplfo_shape", lowest, highest, 1, linear, noMidpoint, false, false, Conv::truncateToInteger, ZELVO_FIELD (ampLfo.shape) })
    };
#undef ZELVO_FIELD

    using Layout = SamplerSoundControlComponent::Layout;
}

// Each constructor passes its base a layout and a list of the const rows above. The title always
// comes from the caller; the accent is fixed here, except for AHDSR, whose caller supplies it.
AHDSRControl::AHDSRControl (const juce::String& t, SampleMapGrid& g, juce::Colour accent)
    : SamplerSoundControlComponent (t, accent, g, Layout::envelope, { attack, hold, decay, sustain, release }) { }
VolumeControl::VolumeControl (const juce::String& t, SampleMapGrid& g)
    : SamplerSoundControlComponent (t, juce::Colour (0xff3cb371), g, Layout::singleKnob, { volume }) { }
PanControl::PanControl (const juce::String& t, SampleMapGrid& g)
    : SamplerSoundControlComponent (t, juce::Colour (0xffdda0dd), g, Layout::singleKnob, { pan }) { }
TuneControl::TuneControl (const juce::String& t, SampleMapGrid& g)
    : SamplerSoundControlComponent (t, juce::Colour (0xffff6347), g, Layout::singleKnob, { tune }) { }
DelayControl::DelayControl (const juce::String& t, SampleMapGrid& g)
    : SamplerSoundControlComponent (t, juce::Colour (0xff4682b4), g, Layout::singleKnob, { delay }) { }
VelocityTrackControl::VelocityTrackControl (const juce::String& t, SampleMapGrid& g)
    : SamplerSoundControlComponent (t, juce::Colour (0xffbdb76b), g, Layout::singleKnobWideCaption, { ampVeltrack }) { }
PitchKeytrackControl::PitchKeytrackControl (const juce::String& t, SampleMapGrid& g)
    : SamplerSoundControlComponent (t, juce::Colour (0xff483d8b), g, Layout::singleKnobWideCaption, { pitchKeytrack }) { }
PitchVelocityTrackControl::PitchVelocityTrackControl (const juce::String& t, SampleMapGrid& g)
    : SamplerSoundControlComponent (t, juce::Colour (0xff5f9ea0), g, Layout::singleKnobWideCaption, { pitchVeltrack }) { }
PitchLFOControl::PitchLFOControl (const juce::String& t, SampleMapGrid& g)
    : SamplerSoundControlComponent (t, juce::Colour (0xff5f9ea0), g, Layout::lfo, pitchLfo) { }
AmpLFOControl::AmpLFOControl (const juce::String& t, SampleMapGrid& g)
    : SamplerSoundControlComponent (t, juce::Colour (0xff9932cc), g, Layout::lfo, ampLfo) { }

// Rows follow the same order as the controls createParameterControls builds: the envelope's five,
// the seven single knobs, then the pitch and amp LFO rows, 22 in all.
std::vector<KnobSpec> parameterKnobs()
{
    std::vector<KnobSpec> knobs { attack, hold, decay, sustain, release, volume, pan, tune, delay, ampVeltrack, pitchKeytrack, pitchVeltrack };
    knobs.insert (knobs.end(), pitchLfo.begin(), pitchLfo.end());
    knobs.insert (knobs.end(), ampLfo.begin(), ampLfo.end());
    return knobs;
}

std::vector<std::unique_ptr<SamplerSoundControlComponent>> createParameterControls (SampleMapGrid& grid)
{
    std::vector<std::unique_ptr<SamplerSoundControlComponent>> controls;
    // The size is set before emplace_back wraps the raw pointer in a unique_ptr, so the returned
    // vector owns each control. Every control is 100 high; the envelope and LFO controls are 300
    // wide and the single-knob ones 105.
    auto add = [&] (SamplerSoundControlComponent* c, int width) {
        c->setSize (width, 100);
        controls.emplace_back (c);
    };
    add (new AHDSRControl ("AHDSR", grid, juce::Colour (0xff168fce)), 300);
    add (new VolumeControl ("Volume", grid), 105);
    add (new PanControl ("Pan", grid), 105);
    add (new TuneControl ("Tune", grid), 105);
    add (new DelayControl ("Delay", grid), 105);
    add (new VelocityTrackControl ("Amp Vel Track", grid), 105);
    add (new PitchKeytrackControl ("Pitch Keytrack", grid), 105);
    add (new PitchVelocityTrackControl ("Pitch Vel Track", grid), 105);
    add (new PitchLFOControl ("Pitch LFO", grid), 300);
    add (new AmpLFOControl ("Amp LFO", grid), 300);
    return controls;
}
