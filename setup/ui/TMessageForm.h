#pragma once

#include "../platform/TMessageBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

namespace ostrel {

// A message box in the wizard's own light look, a window of its own in the
// desktop's frame. Enter presses the focused button, which starts as the
// default one; Esc and the close box answer Cancel (or No where the box has
// no Cancel); a button's first letter, alone or with Alt, presses it.
class TMessageForm : public juce::DocumentWindow {
public:
    struct Choice {
        std::string text; // "&Yes"
        TMessageBox::Answer answer;
    };

    TMessageForm(const std::string& caption, const std::string& text, TMessageBox::Icon icon, std::vector<Choice> choices,
                 size_t defaultChoice);
    ~TMessageForm() override;

    // Shows the box centred, modal, and waits for an answer.
    TMessageBox::Answer run();

    TMessageBox::Icon icon() const { return icon_; }
    std::vector<juce::TextButton*> buttons() const;
    // The button that has the focus when the box comes up.
    juce::TextButton* defaultButton() const;
    juce::String message() const;
    // The answer the box gives when dismissed without a button.
    TMessageBox::Answer dismissAnswer() const;

    void closeButtonPressed() override { finish(dismissAnswer()); }
    bool keyPressed(const juce::KeyPress& key) override;
    void focusGained(FocusChangeType) override;

    // The buttons of a set, in their order, labelled with their mnemonics.
    static std::vector<Choice> choicesOf(TMessageBox::Buttons buttons);

private:
    class Content;
    void finish(TMessageBox::Answer answer);
    std::unique_ptr<Content> content_;
    TMessageBox::Icon icon_;
    std::vector<Choice> choices_;
    size_t default_;
    bool answered_ = false;
    TMessageBox::Answer answer_ = TMessageBox::Answer::Ok;
};

// Draws a message box's icon in `area`: a blue disc with "?" or "i", a yellow
// triangle with "!", a red disc with a cross.
void drawMessageIcon(juce::Graphics& g, TMessageBox::Icon icon, juce::Rectangle<float> area);

} // namespace ostrel
