#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "SampleMapGrid.h"

/** How the selected zones play beyond their ranges, as SFZ libraries set it:
    round robin position and length, trigger, loop mode, filter and choke group.
    Each value is shown as the zones hold it ("mixed" where they differ) and
    edited as one undo step over every selected zone; the knobs have no room for
    these, and none of them is a continuous control.

    Zones whose sample cannot be read have no sound to play it and are left out. */
class ZonePlaybackPanel : public juce::Component,
                          private juce::ChangeListener,
                          private juce::Label::Listener,
                          private juce::Timer
{
public:
    explicit ZonePlaybackPanel (SampleMapGrid&);
    ~ZonePlaybackPanel() override;

    enum Field
    {
        seqPosition,
        seqLength,
        trigger,
        loopMode,
        filterType,
        cutoff,
        resonance,
        chokeGroup,
        offBy,
        polyphony,
        transpose,
        amplitude,
        end,
        loRand,
        hiRand,
        rtDecay,
        xfinLoVel,
        xfinHiVel,
        xfoutLoVel,
        xfoutHiVel,
        xfVelCurve,
        xfinLoKey,
        xfinHiKey,
        xfoutLoKey,
        xfoutHiKey,
        xfKeyCurve,
        swLoKey,
        swHiKey,
        swLast,
        swDefault,
        numFields
    };

    /** What the field shows: a number, a value's SFZ name ("release",
        "one_shot", "hpf_2p"), "mixed", or empty when no zone is selected. */
    juce::String getFieldText (Field) const;
    /** Types a number into the field, or chooses a value by its name, as the user does. */
    void setFieldText (Field, const juce::String&);
    /** The opcode a field edits. */
    static const char* opcodeOf (Field);

    /** Re-reads the selection now (otherwise on the next change message). */
    void refresh();

    void resized() override;
    void paint (juce::Graphics&) override;

    static constexpr int defaultWidth = 260, rowHeight = 24;
    static constexpr int rowsPerColumn = (numFields + 1) / 2;
    static constexpr const char* mixedText = "mixed";

private:
    SampleMapGrid& grid;
    juce::Label captions[numFields], numbers[numFields];
    juce::ComboBox choices[numFields];

    bool isChoice (Field) const;
    juce::Array<SampleZone*> playingZones() const;
    std::optional<double> sharedValue (Field) const;
    std::optional<double> parse (Field, const juce::String&) const;
    void apply (Field, double value);

    void changeListenerCallback (juce::ChangeBroadcaster*) override { refresh(); }
    void labelTextChanged (juce::Label*) override;
    void timerCallback() override { refresh(); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZonePlaybackPanel)
};
