#include "TJuceMessageBox.h"

#include "../platform/TSystem.h"
#include "TMessageForm.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <vector>

namespace ostrel {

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
    return ask(caption, text, icon, buttons, firstAnswer(buttons));
}

TMessageBox::Answer TJuceMessageBox::ask(const std::string& caption, const std::string& text, Icon icon, Buttons buttons,
                                         Answer preferred)
{
    initialise();
    std::vector<TMessageForm::Choice> choices = TMessageForm::choicesOf(buttons);
    size_t defaultChoice = 0;
    for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i].answer == preferred) defaultChoice = i;
    TMessageForm form(caption, text, icon, std::move(choices), defaultChoice);
    return form.run();
}

} // namespace ostrel
