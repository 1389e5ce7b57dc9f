#include "TJuceMessageBox.h"

#include "TSystem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <vector>

namespace ostrel {

namespace {

struct Choice {
    const char* text;
    TMessageBox::Answer answer;
};

std::vector<Choice> choicesOf(TMessageBox::Buttons buttons)
{
    using A = TMessageBox::Answer;
    switch (buttons) {
    case TMessageBox::Buttons::AbortRetryIgnore: return {{"Abort", A::Abort}, {"Retry", A::Retry}, {"Ignore", A::Ignore}};
    case TMessageBox::Buttons::Ok: return {{"OK", A::Ok}};
    case TMessageBox::Buttons::OkCancel: return {{"OK", A::Ok}, {"Cancel", A::Cancel}};
    case TMessageBox::Buttons::RetryCancel: return {{"Retry", A::Retry}, {"Cancel", A::Cancel}};
    case TMessageBox::Buttons::YesNo: return {{"Yes", A::Yes}, {"No", A::No}};
    case TMessageBox::Buttons::YesNoCancel: return {{"Yes", A::Yes}, {"No", A::No}, {"Cancel", A::Cancel}};
    }
    return {{"OK", A::Ok}};
}

juce::MessageBoxIconType iconOf(TMessageBox::Icon icon)
{
    switch (icon) {
    case TMessageBox::Icon::Question: return juce::MessageBoxIconType::QuestionIcon;
    case TMessageBox::Icon::Information: return juce::MessageBoxIconType::InfoIcon;
    default: return juce::MessageBoxIconType::WarningIcon; // JUCE draws errors and warnings alike
    }
}

} // namespace

// Never called: its presence makes JUCE treat the setup as the standalone
// program it is (its X error handlers and window properties included).
juce::JUCEApplicationBase* noApplication() { return nullptr; }

// JUCE's message system stays up for the rest of the process: shutting it
// down among the static destructors at exit would free what others still
// reference.
void TJuceMessageBox::initialise()
{
    static const bool started = [] {
        if (!juce::JUCEApplicationBase::createInstance) juce::JUCEApplicationBase::createInstance = &noApplication;
        new juce::ScopedJuceInitialiser_GUI();
        return true;
    }();
    (void)started;
}

// A display that is named but cannot be reached counts as none: JUCE would
// crash on it.
bool TJuceMessageBox::displayAvailable() { return TSystem::screen().present; }

void TJuceMessageBox::show(const std::string& caption, const std::string& text, Icon icon)
{
    ask(caption, text, icon, Buttons::Ok);
}

TMessageBox::Answer TJuceMessageBox::ask(const std::string& caption, const std::string& text, Icon icon, Buttons buttons)
{
    initialise();
    // The engine's texts break lines with CR.
    juce::String message = juce::String(text).replace("\r\n", "\n").replace("\r", "\n");
    juce::AlertWindow window(juce::String(caption), message, iconOf(icon));
    const std::vector<Choice> choices = choicesOf(buttons);
    int cancel = 0;
    for (size_t i = 0; i < choices.size(); ++i) {
        const bool isCancel = choices[i].answer == Answer::Cancel;
        if (isCancel) cancel = int(i) + 1;
        window.addButton(choices[i].text, int(i) + 1,
                         isCancel ? juce::KeyPress(juce::KeyPress::escapeKey)
                         : i == 0 ? juce::KeyPress(juce::KeyPress::returnKey)
                                  : juce::KeyPress());
    }
    window.setEscapeKeyCancels(cancel != 0);
    window.setAlwaysOnTop(true);
    int result = window.runModalLoop();
    // A box closed without a button: Cancel where the set has one, else the last button.
    if (result < 1 || result > int(choices.size())) result = cancel != 0 ? cancel : int(choices.size());
    return choices[size_t(result - 1)].answer;
}

} // namespace ostrel
