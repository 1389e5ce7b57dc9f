#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The small editor that slides down under the tree's header to rename a group.
    It runs modally; Return takes a non-empty text as the new name, Escape and the
    close button keep the old one. */
class GroupNameComponent : public juce::Component,
                           public juce::TextEditor::Listener,
                           public juce::Button::Listener
{
public:
    explicit GroupNameComponent (const juce::String& name);
    ~GroupNameComponent() override;

    const juce::String& getName() const noexcept { return name; }
    juce::TextEditor& getTextField() noexcept { return textField; }
    juce::Button& getCloseButton() noexcept { return closeButton; }

    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void buttonClicked (juce::Button*) override;
    void resized() override;
    void paint (juce::Graphics&) override;

private:
    juce::String name;
    juce::DrawableButton closeButton { "Close Button", juce::DrawableButton::ImageFitted };
    juce::TextEditor textField;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GroupNameComponent)
};
