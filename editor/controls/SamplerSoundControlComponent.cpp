/*
 * Turns a list of KnobSpecs into a titled control with one rotary slider per spec, plus a shape
 * label in the LFO layout. Selection changes broadcast by the grid, and edits reported by the
 * instrument model, feed updateFromSelection. That copies one zone's fields into the knobs without
 * notification, or blanks the knobs when there is no such zone. A slider change writes the
 * converted knob value into every selected, sounding zone through the model. sliderDragStarted and
 * sliderDragEnded bracket those writes in a model gesture. Pressing and dragging outside the knobs
 * moves the parent window through the enclosing panel's placeWindow.
 */
#include "SamplerSoundControlComponent.h"
#include "SamplerSoundControlPanel.h"
#include "../map/SampleMapGrid.h"

namespace
{
    const juce::Colour knobFill (0xff168fce);
    const juce::Colour lightGrey (0xffd3d3d3);
    constexpr int captionHeight = 15;
    constexpr int knobGap = 2;
    constexpr int countBoxWidth = 50;
}

SamplerSoundControlComponent::SamplerSoundControlComponent (const juce::String& title, juce::Colour accent,
                                                            SampleMapGrid& g, Layout l, std::vector<KnobSpec> knobs)
    : grid (g), controlColour (accent), layout (l), specs (std::move (knobs))
{
    setName (title);
    // The colour 0x00ffffff has zero alpha, so the text boxes of these two layouts draw no
    // outline.
    const bool framedTextBoxes = layout == Layout::envelope || layout == Layout::lfo;

    for (auto& spec : specs)
    {
        auto slider = std::make_unique<juce::Slider> (juce::Slider::RotaryVerticalDrag,
                                                      spec.textBox ? juce::Slider::TextBoxBelow : juce::Slider::NoTextBox);
        slider->setName (spec.caption);
        slider->setRange (spec.minimum, spec.maximum, spec.interval);
        // A NaN midpoint selects the plain skew factor; otherwise the given field value sits at
        // the middle of the knob's travel.
        if (std::isnan (spec.skewMidpoint))
            slider->setSkewFactor (spec.skew);
        else
            slider->setSkewFactorFromMidPoint (spec.skewMidpoint);
        slider->setVelocityBasedMode (spec.velocityMode);
        if (spec.textBox)
            slider->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 56, 20);
        slider->setColour (juce::Slider::rotarySliderFillColourId, knobFill);
        slider->setColour (juce::Slider::textBoxBackgroundColourId, lightGrey);
        if (framedTextBoxes)
            slider->setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00ffffff));
        // Set without notification, so no edit is written before any zone is shown.
        slider->setValue (0.0, juce::dontSendNotification);
        auto* knob = slider.get();
        // While showingValues is false the text box is empty. The captured knob pointer stays
        // valid because the slider lives in sliders as long as this component.
        slider->textFromValueFunction = [this, knob] (double value) {
            return showingValues ? juce::String (value, knob->getNumDecimalPlacesToDisplay()) + knob->getTextValueSuffix()
                                 : juce::String();
        };
        // Knobs stay disabled until updateFromSelection finds a zone to show.
        slider->setEnabled (false);
        slider->addListener (this);
        addAndMakeVisible (*slider);
        sliders.push_back (std::move (slider));
    }

    if (layout == Layout::lfo)
    {
        shapeLabel = std::make_unique<juce::Label> ("Shape Label", shapeText (0));
        shapeLabel->setJustificationType (juce::Justification::centred);
        shapeLabel->setFont (juce::Font (12.0f, juce::Font::bold));
        shapeLabel->setInterceptsMouseClicks (false, false);
        shapeLabel->setEnabled (false);
        addAndMakeVisible (*shapeLabel);
    }
    // Called after the shape label exists, so its initial "Sine" text is cleared too.
    showValues (false);

    // The destructor removes both listeners again.
    grid.addChangeListener (this);
    grid.getModel().addListener (this);
}

SamplerSoundControlComponent::~SamplerSoundControlComponent()
{
    grid.removeChangeListener (this);
    grid.getModel().removeListener (this);
}

juce::String SamplerSoundControlComponent::shapeText (int code)
{
    // Codes outside 0 to 4 fall back to index 0: 7 or -1 both give "Sine".
    static const char* const texts[] = { "Sine", "Square", "Triangle", "Sawtooth", "Random" };
    return texts[juce::isPositiveAndBelow (code, 5) ? code : 0];
}

juce::Slider* SamplerSoundControlComponent::findKnob (const juce::String& opcode) noexcept
{
    // specs and sliders are parallel: slider i was built from spec i.
    for (size_t i = 0; i < specs.size(); ++i)
        if (opcode == specs[i].opcode)
            return sliders[i].get();
    return nullptr;
}

int SamplerSoundControlComponent::indexOf (juce::Slider* s) const noexcept
{
    for (size_t i = 0; i < sliders.size(); ++i)
        if (sliders[i].get() == s)
            return (int) i;
    return -1;
}

//==============================================================================
SampleZone* SamplerSoundControlComponent::shownZone() const
{
    const auto& zones = grid.getItemArray();
    // Searched from the end, so the last zone in the item array that has a sound wins; null
    // entries and zones without a sound are passed over.
    for (int i = zones.size(); --i >= 0;)
        if (auto* z = zones.getUnchecked (i))
            if (z->getSound() != nullptr)
                return z;
    return nullptr;
}

void SamplerSoundControlComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    numSelected = grid.getNumSelected();
    // The count is cached for paint, and only the count box in the title strip is repainted.
    repaint (getWidth() - countBoxWidth, 0, countBoxWidth, titleHeight);
    updateFromSelection();
}

void SamplerSoundControlComponent::updateFromSelection()
{
    auto* zone = shownZone();
    const bool enabled = zone != nullptr;
    for (auto& s : sliders)
        s->setEnabled (enabled);
    if (shapeLabel != nullptr)
        shapeLabel->setEnabled (enabled);
    showValues (enabled);
    if (! enabled)
        return;

    // Every knob reads from this one zone, even when the selection holds others with different
    // values.
    const auto& params = zone->getSound()->getParameters();
    for (size_t i = 0; i < specs.size(); ++i)
    {
        if (specs[i].textBox)
            sliders[i]->setTextBoxIsEditable (true);
        // readField takes the zone's field value, and toKnob maps it to the slider's position.
        // Without notification, sliderValueChanged does not write it back.
        sliders[i]->setValue (specs[i].toKnob (specs[i].readField (params)), juce::dontSendNotification);
        if (specs[i].isShape() && shapeLabel != nullptr)
            shapeLabel->setText (shapeText ((int) specs[i].readField (params)), juce::dontSendNotification);
    }
}

void SamplerSoundControlComponent::showValues (bool show)
{
    showingValues = show;
    // Without a value a knob shows its track only: no arc, no pointer, no text.
    for (auto& s : sliders)
    {
        // A transparent fill hides the value arc. Removing the thumb colour returns it to the
        // look-and-feel default.
        s->setColour (juce::Slider::rotarySliderFillColourId, show ? knobFill : juce::Colours::transparentBlack);
        if (show)
            s->removeColour (juce::Slider::thumbColourId);
        else
            s->setColour (juce::Slider::thumbColourId, juce::Colours::transparentBlack);
        // Re-runs textFromValueFunction so the text box picks up the new showingValues.
        s->updateText();
    }
    if (shapeLabel != nullptr && ! show)
        shapeLabel->setText ({}, juce::dontSendNotification);
}

//==============================================================================
juce::String SamplerSoundControlComponent::describe (int knob) const
{
    return "'set " + juce::String (specs[(size_t) knob].opcode) + ".'";
}

void SamplerSoundControlComponent::writeToSelection (int knob)
{
    const auto& spec = specs[(size_t) knob];
    // fromKnob converts the slider position into a field value, and every zone receives this same
    // value.
    const double field = spec.fromKnob (sliders[(size_t) knob]->getValue());
    // Every selected zone that sounds takes the knob's value, as one operation.
    juce::Array<juce::ValueTree> records;
    // Only selected zones that have a sound and belong to the instrument are written; the count in
    // the title may include others.
    for (auto* zone : grid.getItemArray())
        if (zone != nullptr && zone->getSound() != nullptr && zone->isInInstrument())
            records.add (zone->getRecord());
    // One call for all records, labelled like ParameterUndoableAction::descriptionFor.
    grid.getModel().editParameters (records, [&] (ZoneParameters& p) { spec.writeField (p, field); }, describe (knob));

    // The label follows the written value directly, since updateFromSelection is skipped during a
    // drag.
    if (spec.isShape() && shapeLabel != nullptr)
        shapeLabel->setText (shapeText ((int) field), juce::dontSendNotification);
}

void SamplerSoundControlComponent::sliderDragStarted (juce::Slider* s)
{
    // A drag from press to release is one undo step however many values it passes.
    gestureKnob = indexOf (s);
    if (gestureKnob >= 0)
        grid.getModel().beginGesture (describe (gestureKnob));
}

void SamplerSoundControlComponent::sliderDragEnded (juce::Slider* s)
{
    // The gesture ends only if one began. Resetting to -1 lets instrumentEdited refresh the knobs
    // again.
    if (gestureKnob >= 0)
        grid.getModel().endGesture();
    juce::ignoreUnused (s);
    gestureKnob = -1;
}

void SamplerSoundControlComponent::sliderValueChanged (juce::Slider* s)
{
    const int knob = indexOf (s);
    // Nothing is written with an empty selection.
    if (knob < 0 || grid.getNumSelected() == 0)
        return;
    // Inside a drag the edit joins the drag's step; a typed value or a wheel
    // step is a step of its own.
    writeToSelection (knob);
}

//==============================================================================
void SamplerSoundControlComponent::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();

    // The body gradient darkens from the bottom of the title strip downwards.
    g.setGradientFill (juce::ColourGradient (lightGrey, 0.0f, (float) titleHeight,
                                             lightGrey.darker (0.15f), 0.0f, (float) (titleHeight + h), false));
    g.fillRect (0, titleHeight, w, h - titleHeight);

    g.setColour (juce::Colours::black);
    g.fillRect (0, 0, w, titleHeight);

    // This is the same rectangle changeListenerCallback repaints when the selection count changes.
    const juce::Rectangle<int> countArea (w - countBoxWidth, 0, countBoxWidth, titleHeight);
    g.setColour (controlColour);
    g.fillRect (countArea);

    auto font = g.getCurrentFont();
    g.setColour (juce::Colours::white);
    g.setFont (font.italicised());
    // With three zones selected this draws "3x".
    g.drawFittedText (juce::String (numSelected) + "x", countArea.withTrimmedRight (3),
                      juce::Justification::centredRight, 1);

    auto titleFont = font.boldened();
    const int titleWidth = w - countBoxWidth;
    // A title wider than the strip loses 5 units of height, and drawMultiLineText wraps what still
    // overflows.
    if (titleFont.getStringWidth (getName()) > titleWidth)
        titleFont.setHeight (titleFont.getHeight() - 5.0f);
    g.setFont (titleFont);
    g.drawMultiLineText (getName(), 3, (int) titleFont.getHeight(), titleWidth - 3);

    paintCaptions (g);
}

juce::Rectangle<int> SamplerSoundControlComponent::captionArea (int knob) const
{
    const auto& s = *sliders[(size_t) knob];
    if (layout == Layout::singleKnobWideCaption)
        return { 0, s.getBottom(), getWidth(), getHeight() - s.getBottom() };
    if (layout == Layout::lfo)
    {
        // All five captions share the strip under the four tall knobs.
        const int top = sliders[1]->getBottom();
        return { s.getX(), top, s.getWidth(), getHeight() - top };
    }
    return { s.getX(), s.getBottom(), s.getWidth(), getHeight() - s.getBottom() };
}

void SamplerSoundControlComponent::paintCaptions (juce::Graphics& g)
{
    if (layout == Layout::lfo)
    {
        // The backdrop of the shape label.
        const auto& shape = *sliders[4];
        g.setColour (lightGrey);
        // The grey box starts just below the shape knob and is 20 px tall, as wide as a knob minus
        // 2.
        g.fillRect (shape.getX(), shape.getBottom() + 1, sliders[0]->getWidth() - 2, 20);
    }

    g.setFont (juce::Font (12.5f));
    g.setColour (juce::Colours::black);
    for (size_t i = 0; i < specs.size(); ++i)
        g.drawFittedText (specs[i].caption, captionArea ((int) i), juce::Justification::centred, 1);
}

void SamplerSoundControlComponent::resized()
{
    const int h = getHeight();
    // With a height of 100 the knobs get 100 - 22 - 15 = 63 px.
    const int knobHeight = h - titleHeight - captionHeight;

    switch (layout)
    {
        case Layout::singleKnob:
        case Layout::singleKnobWideCaption:
            sliders[0]->setBounds (24, titleHeight, knobWidth, knobHeight);
            break;
        case Layout::envelope:
            for (size_t i = 0; i < sliders.size(); ++i)
                sliders[i]->setBounds (4 + (int) i * (knobWidth + knobGap), titleHeight, knobWidth, knobHeight);
            break;
        case Layout::lfo:
        {
            // Four knobs with text boxes, then the shape knob left of them without one.
            auto& shape = *sliders[4];
            // The LFO layout needs at least five specs, the shape at index 4, and the shape label
            // built in the constructor.
            shape.setBounds (4, titleHeight, knobWidth, h - titleHeight - 36);
            for (int i = 0; i < 4; ++i)
                sliders[(size_t) i]->setBounds (shape.getRight() + i * (knobWidth + knobGap), titleHeight, knobWidth, knobHeight);
            // The label starts 10 px above the shape knob's bottom, over the backdrop drawn in
            // paintCaptions.
            shapeLabel->setBounds (shape.getX(), shape.getBottom() - 10, shape.getWidth(), shape.getHeight());
            break;
        }
    }
}

//==============================================================================
void SamplerSoundControlComponent::mouseDown (const juce::MouseEvent&)
{
    if (auto* window = getParentComponent())
        dragStartPosition = window->getPosition();
}

void SamplerSoundControlComponent::mouseDrag (const juce::MouseEvent& e)
{
    auto* window = getParentComponent();
    auto* panel = findParentComponentOfClass<SamplerSoundControlPanel>();
    if (window == nullptr || panel == nullptr)
        return;
    // The offset is measured in panel coordinates, which stay still while the window moves. In
    // this component's coordinates it would shift with every move.
    const auto offset = e.getEventRelativeTo (panel).getOffsetFromDragStart();
    // placeWindow clamps the result inside the panel.
    panel->placeWindow (*window, dragStartPosition + offset);
}
