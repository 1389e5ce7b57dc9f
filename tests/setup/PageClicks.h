#pragma once
// What a person does to wizard pages in tests: clicks, a cancel question
// answered No, and a screenshot of each page (under ZELVO_SCREENSHOT_DIR).
#include "platform/TMessageBox.h"
#include "ui/TPoolTemplate.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace ostrel::test {

// Answers every question with No, as a hesitant user does.
class AnswerNo : public TMessageBox {
public:
    std::vector<std::string> asked; // "caption|text"
    void show(const std::string& caption, const std::string& text, Icon) override { asked.push_back(caption + "|" + text); }
    Answer ask(const std::string& caption, const std::string& text, Icon icon, Buttons) override
    {
        show(caption, text, icon);
        return Answer::No;
    }
};

inline TPageControl& pageControl(TPoolTemplate& page, const char* name)
{
    TPageControl* c = page.find(name);
    if (!c) throw std::runtime_error(page.formName() + " has no " + name);
    return *c;
}

// A click: a disabled control ignores it, a check box turns, a radio button
// turns on.
inline void click(TPoolTemplate& page, const char* name)
{
    juce::Component& c = pageControl(page, name).component();
    if (!c.isEnabled()) return;
    if (auto* t = dynamic_cast<juce::ToggleButton*>(&c))
        t->setToggleState(t->getRadioGroupId() != 0 || !t->getToggleState(), juce::sendNotificationSync);
    else if (auto* b = dynamic_cast<juce::Button*>(&c)) b->onClick();
}

inline void saveSnapshot(TPoolTemplate& page, const std::string& name)
{
    juce::File dir(ZELVO_SCREENSHOT_DIR);
    dir.createDirectory();
    juce::File file = dir.getChildFile(juce::String(name) + ".png");
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(page.createComponentSnapshot(page.getLocalBounds()), out);
}

} // namespace ostrel::test
