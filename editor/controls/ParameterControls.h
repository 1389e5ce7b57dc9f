#pragma once

#include "SamplerSoundControlComponent.h"

/** The ten parameter controls. Each is its title, accent colour, layout and knob
    table; the knob tables are in ParameterControls.cpp, one row per knob. */

struct AHDSRControl : SamplerSoundControlComponent
{
    AHDSRControl (const juce::String& title, SampleMapGrid&, juce::Colour accent = juce::Colour (0xff168fce));
};

struct VolumeControl : SamplerSoundControlComponent
{
    VolumeControl (const juce::String& title, SampleMapGrid&);
};
struct PanControl : SamplerSoundControlComponent
{
    PanControl (const juce::String& title, SampleMapGrid&);
};
struct TuneControl : SamplerSoundControlComponent
{
    TuneControl (const juce::String& title, SampleMapGrid&);
};
struct DelayControl : SamplerSoundControlComponent
{
    DelayControl (const juce::String& title, SampleMapGrid&);
};
struct VelocityTrackControl : SamplerSoundControlComponent
{
    VelocityTrackControl (const juce::String& title, SampleMapGrid&);
};
struct PitchKeytrackControl : SamplerSoundControlComponent
{
    PitchKeytrackControl (const juce::String& title, SampleMapGrid&);
};
struct PitchVelocityTrackControl : SamplerSoundControlComponent
{
    PitchVelocityTrackControl (const juce::String& title, SampleMapGrid&);
};
struct PitchLFOControl : SamplerSoundControlComponent
{
    PitchLFOControl (const juce::String& title, SampleMapGrid&);
};
struct AmpLFOControl : SamplerSoundControlComponent
{
    AmpLFOControl (const juce::String& title, SampleMapGrid&);
};

/** The ten controls as the editor shows them, in the order of their windows,
    each with its title and size. */
std::vector<std::unique_ptr<SamplerSoundControlComponent>> createParameterControls (SampleMapGrid&);

/** Every knob of the ten controls. */
std::vector<KnobSpec> parameterKnobs();
