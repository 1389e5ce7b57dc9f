/*
 * A modal rename panel: a translucent dark backdrop with a caption, a blue-on-transparent text
 * field and a close button in the top-right corner. Return, Escape and the close button all end
 * the modal state with the same result, 1, so the caller cannot tell them apart by the result and
 * reads getName() afterwards instead. Only Return with non-empty text replaces the stored name;
 * every other exit leaves the name it was given.
 */
#include "GroupNameComponent.h"
#include "EditorIcons.h"

GroupNameComponent::GroupNameComponent (const juce::String& n) : name (n)
{
    auto normal = EditorIcons::closeButton (false);
    auto over = EditorIcons::closeButton (true);
    // The normal image doubles as the pressed image, so the button shows no separate down state.
    closeButton.setImages (normal.get(), over.get(), normal.get());
    // Clicking the button then leaves keyboard focus in the text field, where Return and Escape
    // are handled.
    closeButton.setWantsKeyboardFocus (false);
    closeButton.addListener (this);
    addAndMakeVisible (closeButton);

    const juce::Colour clear (0x00ffffff), blue (0xff008fd4), white (0xffffffff);
    textField.setFont (juce::Font (15.0f));
    textField.setColour (juce::TextEditor::backgroundColourId, clear);
    textField.setColour (juce::TextEditor::shadowColourId, clear);
    textField.setColour (juce::CaretComponent::caretColourId, blue);
    textField.setColour (juce::TextEditor::highlightColourId, blue);
    textField.setColour (juce::TextEditor::outlineColourId, blue);
    textField.setColour (juce::TextEditor::focusedOutlineColourId, blue);
    textField.setColour (juce::TextEditor::textColourId, white);
    textField.setColour (juce::TextEditor::highlightedTextColourId, white);
    // Passing false keeps this initial text from reaching listeners as an edit.
    textField.setText (name, false);
    textField.addListener (this);
    addAndMakeVisible (textField);
}

GroupNameComponent::~GroupNameComponent()
{
    textField.removeListener (this);
    closeButton.removeListener (this);
}

void GroupNameComponent::textEditorReturnKeyPressed (juce::TextEditor&)
{
    // An emptied field keeps the old name: clearing the text and pressing Return exits with the
    // name unchanged.
    if (textField.getText().isNotEmpty())
        name = textField.getText();
    exitModalState (1);
}

void GroupNameComponent::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    exitModalState (1);
}

void GroupNameComponent::buttonClicked (juce::Button*)
{
    exitModalState (1);
}

void GroupNameComponent::resized()
{
    // The top 26 pixels stay free for the caption painted at y = 2; the field is inset 10 pixels
    // at the left, right and bottom.
    textField.setBounds (getLocalBounds().withTrimmedTop (26).reduced (10, 0).withTrimmedBottom (10));
    closeButton.setBounds (getWidth() - 20, 0, 20, 20);
}

void GroupNameComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.65f));
    g.setColour (juce::Colours::white);
    const auto f = textField.getBounds();
    // The caption takes the field's x and width and spans a band as tall as the field, starting at
    // y = 2.
    g.drawText ("New Group Name:", f.getX(), 2, f.getWidth(), f.getHeight(), juce::Justification::centredLeft, false);
}
