#pragma once

#include "../engine/TMessageTable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

namespace ostrel {

// The setup's own icon: a carton with an arrow into it, drawn in `area`.
void drawSetupIcon(juce::Graphics& g, juce::Rectangle<float> area);

// The borderless splash: the picture "setup.bmp" from beside the program,
// the window sized to it and centred.
class TSetupSplash : public juce::Component {
public:
    // Null when there is no readable picture.
    static std::unique_ptr<TSetupSplash> fromFile(const std::string& bitmapPath);
    void paint(juce::Graphics& g) override;
    void showCentred();

private:
    juce::Image picture_;
};

// "Preparing the wizard": icon, message and a bar over the page builds.
class TSetupInit : public juce::DocumentWindow {
public:
    explicit TSetupInit(const TMessageTable& texts);
    ~TSetupInit() override;
    // Beside the splash when there is one (pulled back on screen), else centred.
    void place(const juce::Component* splash);
    void setProgress(int built, int total);
    double progress() const { return progress_; }
    void closeButtonPressed() override { }

private:
    class Content;
    std::unique_ptr<Content> content_;
    double progress_ = 0;
};

// "Select Setup Language": the languages offered, OK and Cancel.
class TSetLanguage : public juce::DocumentWindow {
public:
    TSetLanguage(const TMessageTable& texts, const std::vector<std::string>& languages, const std::string& preselected);
    ~TSetLanguage() override;
    // The chosen language, or empty after Cancel.
    std::string run();
    void closeButtonPressed() override { finish(false); }
    juce::ComboBox& languages();
    juce::TextButton& okButton();
    juce::TextButton& cancelButton();

private:
    class Content;
    void finish(bool ok);
    std::unique_ptr<Content> content_;
    int result_ = -1;
};

} // namespace ostrel
