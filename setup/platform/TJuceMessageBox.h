#pragma once

#include "TMessageBox.h"

namespace ostrel {

// Message boxes as modal JUCE alert windows. JUCE's window system starts on
// the first box, so a setup that shows none never opens the display.
class TJuceMessageBox : public TMessageBox {
public:
    void show(const std::string& caption, const std::string& text, Icon icon) override;
    Answer ask(const std::string& caption, const std::string& text, Icon icon, Buttons buttons) override;

    // Starts JUCE's message system once for the process (idempotent).
    static void initialise();
    // Whether a display is there to show boxes on.
    static bool displayAvailable();
};

} // namespace ostrel
