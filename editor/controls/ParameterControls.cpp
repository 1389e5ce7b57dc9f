#include "ParameterControls.h"
#include <cmath>

namespace
{
    using Conv = KnobSpec::Conversion;
    constexpr double linear = 1.0, noMidpoint = std::numeric_limits<double>::quiet_NaN();

// A knob's reading and writing of one field of the parameter record.
#define ZELVO_FIELD(expr)                                           \
    [] (const ZoneParameters& p) { return (double) p.expr.get(); }, \
        [] (ZoneParameters& p, double v) { p.expr = static_cast<decltype (p.expr.get())> (v); }

    //            caption           opcode              min      max     interval skew  midpoint    velocity textBox conversion
    const KnobSpec attack { "Attack", "ampeg_attack", 0, 15, 0.001, 0.5, noMidpoint, false, true, Conv::none, ZELVO_FIELD (ampAttack) };
    const KnobSpec hold { "Hold", "ampeg_hold", 0, 15, 0.001, 0.5, noMidpoint, false, true, Conv::none, ZELVO_FIELD (ampHold) };
    const KnobSpec decay { "Decay", "ampeg_decay", 0, 25, 0.01, 0.5, noMidpoint, false, true, Conv::none, ZELVO_FIELD (ampDecay) };
    const KnobSpec sustain { "Sustain", "ampeg_sustain", 0, 100, 0.1, linear, noMidpoint, false, true, Conv::percentOfFraction, ZELVO_FIELD (ampSustain) };
    const KnobSpec release { "Release", "ampeg_release", 0, 25, 0.01, 0.5, noMidpoint, false, true, Conv::none, ZELVO_FIELD (ampRelease) };
    const KnobSpec volume { "Volume", "volume", -144, 6, 0.01, 8, noMidpoint, false, true, Conv::none, ZELVO_FIELD (volume) };
    const KnobSpec pan { "Pan", "pan", -100, 100, 0.01, linear, noMidpoint, false, true, Conv::none, ZELVO_FIELD (pan) };
    const KnobSpec tune { "Cents", "tune", -100, 100, 0.01, linear, noMidpoint, true, true, Conv::truncateToInteger, ZELVO_FIELD (tune) };
    const KnobSpec delay { "Delay", "delay", 0, 3, 0.001, 0.5, noMidpoint, false, true, Conv::none, ZELVO_FIELD (delay) };
    const KnobSpec ampVeltrack { "Amp Vel Track", "amp_veltrack", -100, 100, 0.01, linear, noMidpoint, false, true, Conv::none, ZELVO_FIELD (ampVeltrack) };
    const KnobSpec pitchKeytrack { "Pitch Keytrack", "pitch_keytrack", -1200, 1200, 0.01, linear, 100.0, true, true, Conv::truncateToInteger, ZELVO_FIELD (pitchKeytrack) };
    const KnobSpec pitchVeltrack { "Pitch Vel Track", "pitch_veltrack", -9600, 9600, 0.01, linear, 0.0, true, true, Conv::truncateToInteger, ZELVO_FIELD (pitchVeltrack) };

    const std::vector<KnobSpec> pitchLfo {
        { "Delay", "pitchlfo_delay", 0, 3, 0.001, 0.5, noMidpoint, false, true, Conv::none, ZELVO_FIELD (pitchLfo.delay) },
        { "Fade", "pitchlfo_fade", 0, 5, 0.001, 0.5, noMidpoint, false, true, Conv::none, ZELVO_FIELD (pitchLfo.fade) },
        { "Freq Hz", "pitchlfo_freq", 0, 20, 0.001, 0.5, noMidpoint, false, true, Conv::none, ZELVO_FIELD (pitchLfo.freq) },
        { "Depth", "pitchlfo_depth", 0, 1200, 0.1, linear, noMidpoint, false, true, Conv::none, ZELVO_FIELD (pitchLfo.depth) },
        { "Shape", "pitchlfo_shape", 0, 4, 1, linear, noMidpoint, false, false, Conv::truncateToInteger, ZELVO_FIELD (pitchLfo.shape) }
    };

    const std::vector<KnobSpec> ampLfo {
        { "Delay", "amplfo_delay", 0, 3, 0.001, 0.5, noMidpoint, false, true, Conv::none, ZELVO_FIELD (ampLfo.delay) },
        { "Fade", "amplfo_fade", 0, 5, 0.001, 0.5, noMidpoint, false, true, Conv::none, ZELVO_FIELD (ampLfo.fade) },
        { "Freq Hz", "amplfo_freq", 0, 20, 0.001, 0.5, noMidpoint, false, true, Conv::none, ZELVO_FIELD (ampLfo.freq) },
        { "Depth", "amplfo_depth", 0, 20, 0.1, linear, noMidpoint, false, true, Conv::none, ZELVO_FIELD (ampLfo.depth) },
        { "Shape", "amplfo_shape", 0, 4, 1, linear, noMidpoint, false, false, Conv::truncateToInteger, ZELVO_FIELD (ampLfo.shape) }
    };
#undef ZELVO_FIELD

    using Layout = SamplerSoundControlComponent::Layout;
}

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

std::vector<std::unique_ptr<SamplerSoundControlComponent>> createParameterControls (SampleMapGrid& grid)
{
    std::vector<std::unique_ptr<SamplerSoundControlComponent>> controls;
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
