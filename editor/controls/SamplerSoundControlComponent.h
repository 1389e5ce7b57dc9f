#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "KnobSpec.h"
#include "../model/InstrumentModel.h"

class SampleMapGrid;
class SampleZone;

/** A parameter control: a title strip with the number of selected zones and a
    row of knobs that edit one parameter each of the selected zones.

    It shows the values of the most recently selected zone that has a sound (a
    zone whose sample could not be read has no parameters), and an edit sets the
    parameter of every selected zone to the same value. A drag from press to
    release, or one typed value, is one undo step.

    Pressing the title strip or the body (not a knob) drags the control's window
    around its panel.
*/
class SamplerSoundControlComponent : public juce::Component,
                                     public juce::ChangeListener,
                                     public juce::Slider::Listener,
                                     private InstrumentModel::Listener
{
public:
    enum class Layout
    {
        singleKnob,
        singleKnobWideCaption,
        envelope,
        lfo
    };

    SamplerSoundControlComponent (const juce::String& title, juce::Colour accent, SampleMapGrid& grid,
                                  Layout layout, std::vector<KnobSpec> knobs);
    ~SamplerSoundControlComponent() override;

    static constexpr int titleHeight = 22;
    static constexpr int knobWidth = 56;

    int getNumKnobs() const noexcept { return (int) specs.size(); }
    juce::Slider& getKnob (int index) noexcept { return *sliders[(size_t) index]; }
    const KnobSpec& getKnobSpec (int index) const { return specs[(size_t) index]; }
    /** The knob that edits this opcode, or null. */
    juce::Slider* findKnob (const juce::String& opcode) noexcept;
    juce::Label* getShapeLabel() noexcept { return shapeLabel.get(); }
    int getNumSelected() const noexcept { return numSelected; }
    juce::Colour getAccentColour() const noexcept { return controlColour; }

    /** The text of an LFO shape code as the shape label shows it. */
    static juce::String shapeText (int code);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    /** Shows the selection's values (writes nothing into any zone). */
    void updateFromSelection();

private:
    SampleMapGrid& grid;
    const juce::Colour controlColour;
    const Layout layout;
    const std::vector<KnobSpec> specs;
    std::vector<std::unique_ptr<juce::Slider>> sliders;
    std::unique_ptr<juce::Label> shapeLabel;
    int numSelected = 0;
    /** Off while no zone is shown: the knobs then show no value at all, since
        zeros would read as the values of something. */
    bool showingValues = false;
    void showValues (bool);
    juce::Point<int> dragStartPosition;

    // The gesture in progress: the knob and every zone's field value before it.
    int gestureKnob = -1;

    int indexOf (juce::Slider*) const noexcept;
    SampleZone* shownZone() const;
    juce::String describe (int knob) const;
    /** An undo, a redo or another view's edit: the knobs show what now holds,
        except during the knobs' own drag. */
    void instrumentEdited() override
    {
        if (gestureKnob < 0)
            updateFromSelection();
    }
    void writeToSelection (int knob);
    void paintCaptions (juce::Graphics&);
    juce::Rectangle<int> captionArea (int knob) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplerSoundControlComponent)
};
