#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ostrel {

// The look of the setup's windows: light faces, dark text, round radio
// buttons. One instance for the process; it outlives every window.
class TSetupLookAndFeel : public juce::LookAndFeel_V4 {
public:
    TSetupLookAndFeel();
    static TSetupLookAndFeel& instance();

    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down) override;
    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& background, bool highlighted,
                              bool down) override;
};

} // namespace ostrel
