#include "TSetupLookAndFeel.h"

namespace ostrel {

namespace {
const juce::Colour kFace(0xfff0f0f0), kAccent(0xff0078d7), kText(0xff000000), kBorder(0xffadadad);
}

TSetupLookAndFeel::TSetupLookAndFeel() : juce::LookAndFeel_V4(juce::LookAndFeel_V4::getLightColourScheme())
{
    setColour(juce::ResizableWindow::backgroundColourId, kFace);
    setColour(juce::TextButton::buttonColourId, juce::Colour(0xffe1e1e1));
    setColour(juce::TextButton::textColourOffId, kText);
    setColour(juce::TextButton::textColourOnId, kText);
    setColour(juce::ComboBox::backgroundColourId, juce::Colours::white);
    setColour(juce::ComboBox::textColourId, kText);
    setColour(juce::ComboBox::outlineColourId, kBorder);
    setColour(juce::ComboBox::arrowColourId, juce::Colour(0xff404040));
    setColour(juce::PopupMenu::backgroundColourId, juce::Colours::white);
    setColour(juce::PopupMenu::textColourId, kText);
    setColour(juce::PopupMenu::highlightedBackgroundColourId, juce::Colour(0xffcce4f7));
    setColour(juce::PopupMenu::highlightedTextColourId, kText);
    setColour(juce::ProgressBar::foregroundColourId, juce::Colour(0xff06b025));
    setColour(juce::ProgressBar::backgroundColourId, juce::Colour(0xffe6e6e6));
    setColour(juce::Slider::thumbColourId, kAccent);
    setColour(juce::Slider::trackColourId, juce::Colour(0xffc0c0c0));
    setColour(juce::ScrollBar::thumbColourId, juce::Colour(0xffc2c2c2));
    setColour(juce::AlertWindow::backgroundColourId, kFace);
    setColour(juce::AlertWindow::textColourId, kText);
}

TSetupLookAndFeel& TSetupLookAndFeel::instance()
{
    // Never destroyed: windows may still point at it while the process ends.
    static auto* lookAndFeel = new TSetupLookAndFeel();
    return *lookAndFeel;
}

void TSetupLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                                             bool highlighted, bool down)
{
    auto r = button.getLocalBounds().toFloat().reduced(0.5f);
    juce::Colour fill = down ? juce::Colour(0xffcce4f7) : highlighted ? juce::Colour(0xffe5f1fb) : background;
    if (!button.isEnabled()) fill = juce::Colour(0xffcccccc).withAlpha(0.5f);
    g.setColour(fill);
    g.fillRoundedRectangle(r, 2.0f);
    const bool isDefault = button.isEnabled() && button.getWantsKeyboardFocus() && button.hasKeyboardFocus(false);
    g.setColour(highlighted || isDefault ? kAccent : button.isEnabled() ? kBorder : juce::Colour(0xffbfbfbf));
    g.drawRoundedRectangle(r, 2.0f, 1.0f);
}

void TSetupLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    const float box = 13.0f;
    const float y = (float(button.getHeight()) - box) / 2.0f;
    const juce::Rectangle<float> mark(2.0f, y, box, box);
    const bool on = button.getToggleState();
    const juce::Colour edge = !button.isEnabled() ? juce::Colour(0xffbcbcbc) : highlighted ? kAccent : juce::Colour(0xff333333);
    g.setColour(juce::Colours::white);
    if (button.getRadioGroupId() != 0) {
        g.fillEllipse(mark);
        g.setColour(edge);
        g.drawEllipse(mark.reduced(0.5f), 1.0f);
        if (on) g.fillEllipse(mark.reduced(3.5f));
    } else {
        g.fillRect(mark);
        g.setColour(edge);
        g.drawRect(mark, 1.0f);
        if (on) {
            juce::Path tick;
            tick.startNewSubPath(mark.getX() + 3.0f, mark.getCentreY());
            tick.lineTo(mark.getX() + 5.5f, mark.getBottom() - 3.5f);
            tick.lineTo(mark.getRight() - 3.0f, mark.getY() + 3.0f);
            g.strokePath(tick, juce::PathStrokeType(1.6f));
        }
    }
    g.setColour(button.findColour(juce::ToggleButton::textColourId).withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f));
    g.setFont(juce::Font(std::min(13.0f, float(button.getHeight()) - 6.0f)));
    g.drawFittedText(button.getButtonText(), juce::Rectangle<int>(int(box) + 8, 0, button.getWidth() - int(box) - 8, button.getHeight()),
                     juce::Justification::centredLeft, 2, 1.0f);
}

} // namespace ostrel
