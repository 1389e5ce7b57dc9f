// The setup's message boxes as real JUCE alert windows, answered by pressing
// their buttons. Needs a display: the test suite runs under xvfb-run.
#include "platform/TJuceMessageBox.h"
#include "platform/TSystem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

using namespace ostrel;

namespace {

struct Seen {
    juce::String title;
    juce::MessageBoxIconType icon = juce::MessageBoxIconType::NoIcon;
    juce::StringArray buttons;
};

// Once the box is up (it is the modal component), note what it shows and
// press the named button; until then, look again at the next message.
void pressWhenShown(const juce::String& button, Seen* seen)
{
    juce::MessageManager::callAsync([button, seen] {
        auto* window = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
        if (!window) {
            pressWhenShown(button, seen);
            return;
        }
        seen->title = window->getName();
        seen->icon = window->getAlertType();
        juce::TextButton* target = nullptr;
        for (auto* child : window->getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*>(child)) {
                seen->buttons.add(b->getButtonText());
                if (b->getButtonText() == button) target = b;
            }
        if (target) target->triggerClick();
        else window->exitModalState(0);
    });
}

class JuceMessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!TJuceMessageBox::displayAvailable()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
        TJuceMessageBox::initialise();
    }
};

TEST_F(JuceMessageBoxTest, EveryButtonOfEverySetAnswersAsItSays)
{
    using B = TMessageBox::Buttons;
    using A = TMessageBox::Answer;
    struct Case {
        B buttons;
        const char* press;
        A answer;
        juce::StringArray shown;
    };
    const std::vector<Case> cases = {
        {B::AbortRetryIgnore, "Abort", A::Abort, {"Abort", "Retry", "Ignore"}},
        {B::AbortRetryIgnore, "Retry", A::Retry, {"Abort", "Retry", "Ignore"}},
        {B::AbortRetryIgnore, "Ignore", A::Ignore, {"Abort", "Retry", "Ignore"}},
        {B::Ok, "OK", A::Ok, {"OK"}},
        {B::OkCancel, "OK", A::Ok, {"OK", "Cancel"}},
        {B::OkCancel, "Cancel", A::Cancel, {"OK", "Cancel"}},
        {B::RetryCancel, "Retry", A::Retry, {"Retry", "Cancel"}},
        {B::RetryCancel, "Cancel", A::Cancel, {"Retry", "Cancel"}},
        {B::YesNo, "Yes", A::Yes, {"Yes", "No"}},
        {B::YesNo, "No", A::No, {"Yes", "No"}},
        {B::YesNoCancel, "No", A::No, {"Yes", "No", "Cancel"}},
        {B::YesNoCancel, "Cancel", A::Cancel, {"Yes", "No", "Cancel"}},
        // closed without a button: Cancel where there is one, else the last button
        {B::YesNoCancel, "", A::Cancel, {"Yes", "No", "Cancel"}},
        {B::YesNo, "", A::No, {"Yes", "No"}},
    };
    TJuceMessageBox box;
    for (const Case& c : cases) {
        Seen seen;
        pressWhenShown(c.press, &seen);
        A answer = box.ask("ZelvoMap - Ostrel Wizard", "Line one\r\rLine three", TMessageBox::Icon::Question, c.buttons);
        EXPECT_EQ(TMessageBox::answerText(answer), std::string(TMessageBox::answerText(c.answer))) << c.press;
        EXPECT_EQ(seen.buttons, c.shown) << c.press;
        EXPECT_EQ(seen.title, "ZelvoMap - Ostrel Wizard");
    }
}

TEST_F(JuceMessageBoxTest, IconsFollowTheKindOfMessage)
{
    using I = TMessageBox::Icon;
    TJuceMessageBox box;
    for (auto [icon, shown] : std::vector<std::pair<I, juce::MessageBoxIconType>>{
             {I::Information, juce::MessageBoxIconType::InfoIcon},
             {I::Question, juce::MessageBoxIconType::QuestionIcon},
             {I::Warning, juce::MessageBoxIconType::WarningIcon},
             {I::Error, juce::MessageBoxIconType::WarningIcon}}) {
        Seen seen;
        pressWhenShown("OK", &seen);
        box.show("Caption", "Text", icon);
        EXPECT_EQ(seen.icon, shown);
        EXPECT_EQ(seen.buttons, juce::StringArray{"OK"});
    }
}

// The screen settings of "Get System Settings" read the X display itself;
// JUCE sees the same screen.
TEST_F(JuceMessageBoxTest, TheScreenSettingsDescribeTheDisplay)
{
    TSystem::Screen screen = TSystem::screen();
    ASSERT_TRUE(screen.present);
    const auto* main = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE(main, nullptr);
    const double scale = main->scale;
    EXPECT_EQ(juce::roundToInt(main->totalArea.getWidth() * scale), screen.width);
    EXPECT_EQ(juce::roundToInt(main->totalArea.getHeight() * scale), screen.height);
    EXPECT_GE(screen.depth, 8);
    EXPECT_GT(screen.dotsPerInch, 0);
}

} // namespace
