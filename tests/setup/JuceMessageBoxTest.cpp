// The setup's message boxes as real windows, answered by pressing their
// buttons. Needs a display: the test suite runs under xvfb-run.
#include "ui/TJuceMessageBox.h"
#include "platform/TSystem.h"
#include "ui/TMessageForm.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

using namespace ostrel;

namespace {

struct Seen {
    juce::String title;
    TMessageBox::Icon icon = TMessageBox::Icon::Information;
    juce::StringArray buttons;
    juce::String focused; // the button Enter presses
    bool nativeFrame = false;
};

// Once the box is up (it is the modal component), note what it shows and
// press the named button; until then, look again at the next message.
void pressWhenShown(const juce::String& button, Seen* seen)
{
    juce::MessageManager::callAsync([button, seen] {
        auto* window = dynamic_cast<TMessageForm*>(juce::Component::getCurrentlyModalComponent());
        if (!window) {
            pressWhenShown(button, seen);
            return;
        }
        seen->title = window->getName();
        seen->icon = window->icon();
        seen->nativeFrame = window->isUsingNativeTitleBar() && window->isOnDesktop();
        seen->focused = window->defaultButton()->getButtonText();
        juce::TextButton* target = nullptr;
        for (auto* b : window->buttons()) {
            seen->buttons.add(b->getButtonText());
            if (b->getButtonText() == button) target = b;
        }
        if (target) target->triggerClick();
        else window->closeButtonPressed();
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
        EXPECT_TRUE(seen.nativeFrame) << "a window of its own in the desktop's frame";
    }
}

// The question whose safe answer is No has No under Enter; others the first button.
TEST_F(JuceMessageBoxTest, TheDefaultButtonIsTheOneAsked)
{
    using B = TMessageBox::Buttons;
    using A = TMessageBox::Answer;
    TJuceMessageBox box;
    for (auto [buttons, preferred, focused] : std::vector<std::tuple<B, A, const char*>>{{B::YesNo, A::No, "No"},
                                                                                         {B::YesNo, A::Yes, "Yes"},
                                                                                         {B::OkCancel, A::Ok, "OK"},
                                                                                         {B::YesNoCancel, A::Cancel, "Cancel"}}) {
        Seen seen;
        pressWhenShown("", &seen);
        const A answer = box.ask("Caption", "Are you sure you want to cancel?", TMessageBox::Icon::Question, buttons, preferred);
        EXPECT_EQ(seen.focused, focused);
        // Closed without a button: Cancel where the box has one, else No.
        EXPECT_EQ(TMessageBox::answerText(answer), std::string(buttons == B::YesNo ? "NO" : "CANCEL"));
    }
}

TEST_F(JuceMessageBoxTest, IconsFollowTheKindOfMessage)
{
    using I = TMessageBox::Icon;
    TJuceMessageBox box;
    for (I icon : {I::Information, I::Question, I::Warning, I::Error}) {
        Seen seen;
        pressWhenShown("OK", &seen);
        box.show("Caption", "Text", icon);
        EXPECT_EQ(int(seen.icon), int(icon));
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
