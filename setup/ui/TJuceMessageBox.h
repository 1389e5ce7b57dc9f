#pragma once

#include "../platform/TMessageBox.h"

namespace ostrel {

// Message boxes as modal windows of the wizard's look (TMessageForm). JUCE's window system starts on
// the first box, so a setup that shows none never opens the display.
class TJuceMessageBox : public TMessageBox {
public:
    void show(const std::string& caption, const std::string& text, Icon icon) override;
    Answer ask(const std::string& caption, const std::string& text, Icon icon, Buttons buttons) override;
    Answer ask(const std::string& caption, const std::string& text, Icon icon, Buttons buttons, Answer preferred) override;

    // Starts JUCE's message system once for the process (idempotent).
    static void initialise();
    // Whether a display is there to show boxes on.
    static bool displayAvailable();
};

} // namespace ostrel
