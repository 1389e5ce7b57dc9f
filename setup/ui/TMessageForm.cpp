/*
 * Shows a modal message box as a desktop window of its own and returns the answer chosen. The
 * constructor builds a Content component that holds the wrapped message and one button per Choice,
 * and sizes it from the text layout. run() centres the window, puts it on the desktop and pumps
 * the JUCE message loop until finish() records an answer from a button click, a key or the close
 * box. dismissAnswer() picks the answer for a box closed without a button. drawMessageIcon paints
 * each icon from vector shapes.
 */
#include "TMessageForm.h"

#include "TPageControl.h"
#include "TSetupLookAndFeel.h"
#include "TWindowPlacement.h"

namespace ostrel {

namespace {

const juce::Colour kFace(0xfff0f0f0);
const juce::Font kFont(13.0f);

} // namespace

// Draws into the largest square centred in area, so a non-square area still gives an undistorted
// icon.
void drawMessageIcon(juce::Graphics& g, TMessageBox::Icon icon, juce::Rectangle<float> area)
{
    using I = TMessageBox::Icon;
    const juce::Rectangle<float> r =
        area.withSizeKeepingCentre(std::min(area.getWidth(), area.getHeight()), std::min(area.getWidth(), area.getHeight()));
    if (icon == I::Warning) {
        juce::Path triangle;
        triangle.addTriangle(r.getCentreX(), r.getY() + 1.0f, r.getRight() - 1.0f, r.getBottom() - 2.0f, r.getX() + 1.0f,
                             r.getBottom() - 2.0f);
        triangle = triangle.createPathWithRoundedCorners(3.0f);
        g.setColour(juce::Colour(0xfff2c12e));
        g.fillPath(triangle);
        g.setColour(juce::Colour(0xffa07800));
        g.strokePath(triangle, juce::PathStrokeType(1.0f));
        g.setColour(juce::Colours::black);
        g.setFont(juce::Font(r.getHeight() * 0.6f, juce::Font::bold));
        g.drawText("!", r.withTrimmedTop(r.getHeight() * 0.25f).withTrimmedBottom(2.0f), juce::Justification::centred, false);
        return;
    }
    // Error and the remaining icons share a filled disc with a darker rim; only the glyph on top
    // differs.
    const juce::Colour disc = icon == I::Error ? juce::Colour(0xffd83b2a) : juce::Colour(0xff1e6fd0);
    g.setColour(disc);
    g.fillEllipse(r.reduced(0.5f));
    g.setColour(disc.darker(0.3f));
    g.drawEllipse(r.reduced(0.5f), 1.0f);
    g.setColour(juce::Colours::white);
    if (icon == I::Error) {
        // The cross spans the middle 40 percent of the disc, and its strokes are a tenth of the
        // disc's width thick.
        const juce::Rectangle<float> x = r.reduced(r.getWidth() * 0.3f);
        g.drawLine({x.getTopLeft(), x.getBottomRight()}, r.getWidth() * 0.1f);
        g.drawLine({x.getTopRight(), x.getBottomLeft()}, r.getWidth() * 0.1f);
        return;
    }
    // The glyph is sized to the disc, so that it stays inside it whatever the font.
    g.setFont(juce::Font(r.getHeight() * 0.68f, juce::Font::bold));
    g.drawText(icon == I::Question ? "?" : "i", r, juce::Justification::centred, false);
}

class TMessageForm::Content : public juce::Component {
public:
    // Buttons are created in choice order with focus order 1, 2 and so on, so Tab visits them left
    // to right. Each click calls owner.finish with that choice's answer, so owner must outlive the
    // buttons.
    Content(TMessageForm& owner, const std::string& text, TMessageBox::Icon icon, const std::vector<Choice>& choices) :
        icon_(icon)
    {
        // The engine's texts break lines with CR.
        message.setText(juce::String(text).replace("\r\n", "\n").replace("\r", "\n"), juce::dontSendNotification);
        message.setFont(kFont);
        message.setJustificationType(juce::Justification::topLeft);
        message.setBorderSize({});
        message.setColour(juce::Label::textColourId, juce::Colours::black);
        addAndMakeVisible(message);
        for (size_t i = 0; i < choices.size(); ++i) {
            auto button = std::make_unique<juce::TextButton>(TPageControl::withoutAccelerator(choices[i].text));
            // The button shows the caption without "&", while the look and feel marks the letter
            // at the accelerator index. keyPressed matches letters against that same index.
            TSetupLookAndFeel::setMnemonic(*button, TPageControl::acceleratorIndex(choices[i].text));
            TSetupLookAndFeel::setFormFont(*button, kFont);
            button->setExplicitFocusOrder(int(i) + 1);
            const TMessageBox::Answer answer = choices[i].answer;
            button->onClick = [&owner, answer] { owner.finish(answer); };
            addAndMakeVisible(*button);
            buttons.push_back(std::move(button));
        }
        layOut();
    }

    void layOut()
    {
        // The text wraps at 360 pixels; the box is as wide as the text or the
        // button row needs, whichever is more.
        const int textLeft = 68, maxText = 360, buttonW = 80, buttonH = 26, gap = 8;
        juce::AttributedString s;
        s.append(message.getText(), kFont);
        juce::TextLayout layout;
        layout.createLayout(s, float(maxText));
        const int textW = std::min(maxText, int(std::ceil(layout.getWidth())) + 2);
        const int textH = std::max(32, int(std::ceil(layout.getHeight())) + 2);
        // With two buttons the row is 2 × 88 − 8 = 168 pixels, so the box is at least 168 + 32 =
        // 200 wide. A 100-pixel text needs 68 + 102 + 24 = 194, so the row wins.
        const int rowW = int(buttons.size()) * (buttonW + gap) - gap;
        const int width = std::max(textLeft + textW + 24, rowW + 2 * 16);
        // band is the white area above the buttons: a 24-pixel top margin, the text (at least 32,
        // the icon's height) and 20 below. paint fills it white.
        band = 24 + textH + 20;
        setSize(width, band + buttonH + 2 * 12);
        // Text shorter than the icon is centred on it: a 16-pixel line starts (32 − 16) / 2 = 8
        // pixels below the icon's top.
        message.setBounds(textLeft, 24 + std::max(0, (32 - int(std::ceil(layout.getHeight()))) / 2), textW, textH);
        // The button row is right-aligned with a 16-pixel margin.
        int x = width - 16 - rowW;
        for (auto& b : buttons) {
            b->setBounds(x, band + 12, buttonW, buttonH);
            x += buttonW + gap;
        }
    }

    void paint(juce::Graphics& g) override
    {
        g.fillAll(kFace);
        g.setColour(juce::Colours::white);
        g.fillRect(0, 0, getWidth(), band);
        drawMessageIcon(g, icon_, juce::Rectangle<float>(20.0f, 24.0f, 32.0f, 32.0f));
    }

    juce::Label message;
    std::vector<std::unique_ptr<juce::TextButton>> buttons;
    int band = 0;

private:
    TMessageBox::Icon icon_;
};

// default_ is clamped to the last choice, so an out-of-range defaultChoice selects the last
// button. choices must not be empty, because buttons are indexed by default_.
TMessageForm::TMessageForm(const std::string& caption, const std::string& text, TMessageBox::Icon icon,
                           std::vector<Choice> choices, size_t defaultChoice) :
    juce::DocumentWindow(caption, kFace, juce::DocumentWindow::closeButton, false),
    icon_(icon), choices_(std::move(choices)), default_(std::min(defaultChoice, choices_.size() - 1))
{
    setLookAndFeel(&TSetupLookAndFeel::instance());
    content_ = std::make_unique<Content>(*this, text, icon, choices_);
    TSetupLookAndFeel::setDefaultButton(*content_->buttons[default_], true);
    setUsingNativeTitleBar(true);
    // The window shows Content without owning it; content_ owns it.
    setContentNonOwned(content_.get(), true);
    setResizable(false, false);
    setAlwaysOnTop(true);
}

TMessageForm::~TMessageForm()
{
    // Runs before content_ is destroyed, so the window never holds a Content that is gone. The
    // look and feel is also unset before the window dies.
    clearContentComponent();
    setLookAndFeel(nullptr);
}

std::vector<juce::TextButton*> TMessageForm::buttons() const
{
    std::vector<juce::TextButton*> out;
    for (auto& b : content_->buttons) out.push_back(b.get());
    return out;
}

juce::TextButton* TMessageForm::defaultButton() const { return content_->buttons[default_].get(); }

juce::String TMessageForm::message() const { return content_->message.getText(); }

// Cancel wins, then No, else the last button. An OK-only box gives Ok, and Abort/Retry/Ignore
// gives Ignore.
TMessageBox::Answer TMessageForm::dismissAnswer() const
{
    for (const Choice& c : choices_)
        if (c.answer == TMessageBox::Answer::Cancel) return c.answer;
    for (const Choice& c : choices_)
        if (c.answer == TMessageBox::Answer::No) return c.answer;
    return choices_.back().answer;
}

void TMessageForm::finish(TMessageBox::Answer answer)
{
    answer_ = answer;
    answered_ = true;
}

bool TMessageForm::keyPressed(const juce::KeyPress& key)
{
    const juce::ModifierKeys mods = key.getModifiers();
    if (key.isKeyCode(juce::KeyPress::escapeKey)) {
        finish(dismissAnswer());
        return true;
    }
    // Enter presses the focused button, or the default one when none has focus. It goes through
    // triggerClick, so it reaches finish just like a mouse click.
    if (key.isKeyCode(juce::KeyPress::returnKey)) {
        size_t pressed = default_;
        for (size_t i = 0; i < content_->buttons.size(); ++i)
            if (content_->buttons[i]->hasKeyboardFocus(false)) pressed = i;
        content_->buttons[pressed]->triggerClick();
        return true;
    }
    // Arrows move focus between the buttons. When the move leaves focus where it was, it wraps to
    // the first button for Right or the last for Left.
    if (key.isKeyCode(juce::KeyPress::leftKey) || key.isKeyCode(juce::KeyPress::rightKey)) {
        const bool forwards = key.isKeyCode(juce::KeyPress::rightKey);
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        moveKeyboardFocusToSibling(forwards);
        if (focused == juce::Component::getCurrentlyFocusedComponent() && !content_->buttons.empty())
            content_->buttons[forwards ? 0 : content_->buttons.size() - 1]->grabKeyboardFocus();
        return true;
    }
    // When the key yields a control character or none, its key code stands in for the letter. Both
    // sides are lowercased, so "y" and "Y" both press "&Yes".
    if (!mods.isCtrlDown() && !mods.isCommandDown()) {
        juce::juce_wchar letter = key.getTextCharacter();
        if (letter < ' ') letter = juce::juce_wchar(key.getKeyCode());
        letter = juce::CharacterFunctions::toLowerCase(letter);
        for (auto& b : content_->buttons) {
            const int at = TSetupLookAndFeel::mnemonic(*b);
            if (at >= 0 && juce::CharacterFunctions::toLowerCase(b->getButtonText()[at]) == letter) {
                b->triggerClick();
                return true;
            }
        }
    }
    return false;
}

// The window takes the focus when the window manager hands it over; the
// default button takes it from there.
void TMessageForm::focusGained(FocusChangeType)
{
    if (!content_->buttons.empty()) content_->buttons[default_]->grabKeyboardFocus();
}

TMessageBox::Answer TMessageForm::run()
{
    // answered_ is reset so the same form can be run again.
    answered_ = false;
    // The primary display's usable area is taken once and reused by the loop to keep the window
    // centred.
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    setBounds(area.withSizeKeepingCentre(getWidth(), getHeight()));
    addToDesktop(getDesktopWindowStyleFlags());
    setVisible(true);
    enterModalState(true);
    content_->buttons[default_]->grabKeyboardFocus();
    TSettling settling;
    // Pumps the message loop in 10-millisecond slices until finish is called or the window leaves
    // the desktop some other way.
    while (!answered_ && isOnDesktop()) {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        settling.keepCentred(*this, area);
    }
    exitModalState(0);
    setVisible(false);
    removeFromDesktop();
    // A window that left the desktop without an answer gives the same answer as Esc.
    return answered_ ? answer_ : dismissAnswer();
}

// "&" marks each mnemonic letter. OK and Cancel carry none, so no letter presses them.
std::vector<TMessageForm::Choice> TMessageForm::choicesOf(TMessageBox::Buttons buttons)
{
    using A = TMessageBox::Answer;
    switch (buttons) {
    case TMessageBox::Buttons::AbortRetryIgnore: return {{"&Abort", A::Abort}, {"&Retry", A::Retry}, {"&Ignore", A::Ignore}};
    case TMessageBox::Buttons::Ok: return {{"OK", A::Ok}};
    case TMessageBox::Buttons::OkCancel: return {{"OK", A::Ok}, {"Cancel", A::Cancel}};
    case TMessageBox::Buttons::RetryCancel: return {{"&Retry", A::Retry}, {"Cancel", A::Cancel}};
    case TMessageBox::Buttons::YesNo: return {{"&Yes", A::Yes}, {"&No", A::No}};
    case TMessageBox::Buttons::YesNoCancel: return {{"&Yes", A::Yes}, {"&No", A::No}, {"Cancel", A::Cancel}};
    }
    // A Buttons value outside the listed ones gets a single OK button.
    return {{"OK", A::Ok}};
}

} // namespace ostrel
