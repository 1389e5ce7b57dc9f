#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ostrel {

// The look of the setup's windows: light faces, dark text, round radio
// buttons. One instance for the process; it outlives every window.
//
// A control's form font and the letter of its mnemonic travel as component
// properties (setFormFont, setMnemonic), so that the look draws buttons,
// boxes, labels and group boxes in the page's font with the letter underlined.
class TSetupLookAndFeel : public juce::LookAndFeel_V4 {
public:
    TSetupLookAndFeel();
    static TSetupLookAndFeel& instance();

    static void setFormFont(juce::Component& c, const juce::Font& font);
    static juce::Font formFont(const juce::Component& c, float fallbackHeight);
    // `index` is the position of the underlined letter in the shown text, -1 for none.
    static void setMnemonic(juce::Component& c, int index);
    static int mnemonic(const juce::Component& c);
    // The button Enter presses carries an accent frame.
    static void setDefaultButton(juce::Component& c, bool isDefault);

    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down) override;
    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& background, bool highlighted,
                              bool down) override;
    void drawButtonText(juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;
    juce::Font getTextButtonFont(juce::TextButton& button, int buttonHeight) override;
    void drawLabel(juce::Graphics& g, juce::Label& label) override;
    void drawGroupComponentOutline(juce::Graphics& g, int width, int height, const juce::String& text,
                                   const juce::Justification& position, juce::GroupComponent& group) override;
};

} // namespace ostrel
