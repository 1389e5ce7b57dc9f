/*
 * Gives every setup window one look on top of JUCE's light V4 scheme: the constructor recolours
 * the standard widgets, and the draw overrides paint text buttons, check and radio boxes, labels
 * and group frames. Settings for a single component travel in that component's property set rather
 * than in this object: setFormFont, setMnemonic and setDefaultButton write them, and formFont,
 * mnemonic and the draw methods read them back while painting. drawMarkedText is the shared text
 * painter that underlines a control's mnemonic letter. instance() hands out one object shared by
 * all windows.
 */
#include "TSetupLookAndFeel.h"

namespace ostrel {

namespace {
const juce::Colour kFace(0xfff0f0f0), kAccent(0xff0078d7), kText(0xff000000), kBorder(0xffadadad);
// Keys under which the form font, mnemonic index and default flag are stored on each component.
const juce::Identifier kFontHeight("setupFontHeight"), kFontStyle("setupFontStyle"), kFontName("setupFontName"),
    kMnemonic("setupMnemonic"), kDefault("setupDefault");

// Draws `text` in one line at `area` with `justification` and underlines its
// letter at `index` where the whole text fits; a text that does not fit is
// drawn fitted, without the mark.
void drawMarkedText(juce::Graphics& g, const juce::String& text, int index, juce::Rectangle<int> area,
                    juce::Justification justification, const juce::Font& font)
{
    g.setFont(font);
    const float width = font.getStringWidthFloat(text);
    // Falls back to fitted text without a mark when the index lies outside the text (including -1
    // for no mnemonic), the text is wider than area, or it contains a line break; the fitted text
    // may use as many lines as the font's height fits into area, at least one.
    if (index < 0 || index >= text.length() || width > float(area.getWidth()) || text.containsChar('\n')) {
        g.drawFittedText(text, area, justification, std::max(1, int(float(area.getHeight()) / font.getHeight())), 1.0f);
        return;
    }
    // Known to fit, so drawn in one line; the steps below redo the same justification to find
    // where the marked letter ends up.
    g.drawText(text, area, justification, false);
    float left = float(area.getX());
    // For "Next" 24 pixels wide, centred in a 75-pixel area, the text starts 25.5 pixels in from
    // the area's left.
    if (justification.testFlags(juce::Justification::horizontallyCentred)) left += (float(area.getWidth()) - width) / 2.0f;
    else if (justification.testFlags(juce::Justification::right)) left += float(area.getWidth()) - width;
    float top = float(area.getY());
    if (justification.testFlags(juce::Justification::verticallyCentred))
        top += (float(area.getHeight()) - font.getHeight()) / 2.0f;
    else if (justification.testFlags(juce::Justification::bottom)) top += float(area.getHeight()) - font.getHeight();
    // x adds the width of the letters before the mark and w is the width of the marked letter
    // itself, so with a proportional font the line sits under exactly that letter.
    const float x = left + font.getStringWidthFloat(text.substring(0, index));
    const float w = font.getStringWidthFloat(text.substring(index, index + 1));
    // A one-pixel line one pixel below the baseline, snapped to whole pixels.
    g.fillRect(juce::Rectangle<float>(x, top + font.getAscent() + 1.0f, w, 1.0f).toNearestInt());
}
} // namespace

// Starts from the light colour scheme and overrides the colours of every widget the setup uses
// with the face, text, border and accent colours defined above.
TSetupLookAndFeel::TSetupLookAndFeel() : juce::LookAndFeel_V4(juce::LookAndFeel_V4::getLightColourScheme())
{
    setColour(juce::ResizableWindow::backgroundColourId, kFace);
    setColour(juce::DocumentWindow::textColourId, kText);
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
    setColour(juce::TextEditor::backgroundColourId, juce::Colours::white);
    setColour(juce::TextEditor::textColourId, kText);
    setColour(juce::TextEditor::outlineColourId, juce::Colour(0xff7a7a7a));
    setColour(juce::TextEditor::focusedOutlineColourId, kAccent);
    setColour(juce::TextEditor::highlightColourId, juce::Colour(0xffcce4f7));
    setColour(juce::CaretComponent::caretColourId, kText);
    setColour(juce::ListBox::backgroundColourId, juce::Colours::white);
    setColour(juce::ListBox::textColourId, kText);
    setColour(juce::DirectoryContentsDisplayComponent::highlightColourId, juce::Colour(0xffcce4f7));
    setColour(juce::DirectoryContentsDisplayComponent::textColourId, kText);
    setColour(juce::DirectoryContentsDisplayComponent::highlightedTextColourId, kText);
    setColour(juce::FileBrowserComponent::currentPathBoxBackgroundColourId, juce::Colours::white);
    setColour(juce::FileBrowserComponent::currentPathBoxTextColourId, kText);
    setColour(juce::FileBrowserComponent::currentPathBoxArrowColourId, juce::Colour(0xff404040));
    setColour(juce::FileBrowserComponent::filenameBoxBackgroundColourId, juce::Colours::white);
    setColour(juce::FileBrowserComponent::filenameBoxTextColourId, kText);
    setColour(juce::Label::textColourId, kText);
    setColour(juce::TreeView::backgroundColourId, juce::Colours::white);
    setColour(juce::TreeView::selectedItemBackgroundColourId, juce::Colour(0xffcce4f7));
}

TSetupLookAndFeel& TSetupLookAndFeel::instance()
{
    // Never destroyed: windows may still point at it while the process ends.
    static auto* lookAndFeel = new TSetupLookAndFeel();
    return *lookAndFeel;
}

void TSetupLookAndFeel::setFormFont(juce::Component& c, const juce::Font& font)
{
    auto& p = c.getProperties();
    // Only height, style flags and typeface name are stored; formFont rebuilds the font from these
    // three.
    p.set(kFontHeight, font.getHeight());
    p.set(kFontStyle, font.getStyleFlags());
    p.set(kFontName, font.getTypefaceName());
}

juce::Font TSetupLookAndFeel::formFont(const juce::Component& c, float fallbackHeight)
{
    const auto& p = c.getProperties();
    // A component with no stored height gets a plain font of fallbackHeight. A stored name is
    // applied unless it is empty or the default sans-serif name, in which case the default
    // typeface stays.
    if (!p.contains(kFontHeight)) return juce::Font(fallbackHeight);
    juce::Font font(float(double(p[kFontHeight])), int(p[kFontStyle]));
    const juce::String name = p[kFontName].toString();
    if (name.isNotEmpty() && name != juce::Font::getDefaultSansSerifFontName()) font.setTypefaceName(name);
    return font;
}

void TSetupLookAndFeel::setMnemonic(juce::Component& c, int index)
{
    c.getProperties().set(kMnemonic, index);
    // The repaint shows or removes the underline at once; -1 or an index outside the text draws no
    // mark.
    c.repaint();
}

int TSetupLookAndFeel::mnemonic(const juce::Component& c)
{
    const juce::var* v = c.getProperties().getVarPointer(kMnemonic);
    // -1 when no mnemonic was set, which drawMarkedText takes as no mark.
    return v ? int(*v) : -1;
}

// Unlike setMnemonic this does not repaint; the accent border appears at the button's next paint.
void TSetupLookAndFeel::setDefaultButton(juce::Component& c, bool isDefault) { c.getProperties().set(kDefault, isDefault); }

void TSetupLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                                             bool highlighted, bool down)
{
    auto r = button.getLocalBounds().toFloat().reduced(0.5f);
    // Pressed wins over hovered, and hovered over the given colour; a disabled button always gets
    // the faded grey, pressed or not.
    juce::Colour fill = down ? juce::Colour(0xffcce4f7) : highlighted ? juce::Colour(0xffe5f1fb) : background;
    if (!button.isEnabled()) fill = juce::Colour(0xffcccccc).withAlpha(0.5f);
    g.setColour(fill);
    g.fillRoundedRectangle(r, 2.0f);
    // Only an enabled button that wants keyboard focus and has it counts as focused and gets a
    // 2-pixel accent border; hover and the default flag give a 1-pixel accent border.
    const bool focused = button.isEnabled() && button.getWantsKeyboardFocus() && button.hasKeyboardFocus(false);
    const bool isDefault = button.isEnabled() && bool(button.getProperties()[kDefault]);
    g.setColour(highlighted || focused || isDefault ? kAccent : button.isEnabled() ? kBorder : juce::Colour(0xffbfbfbf));
    g.drawRoundedRectangle(r, 2.0f, focused ? 2.0f : 1.0f);
}

juce::Font TSetupLookAndFeel::getTextButtonFont(juce::TextButton& button, int buttonHeight)
{
    // Without a stored form font the size is 60 percent of the button's height, at most 13: a
    // 25-pixel button gets 13, a 20-pixel one 12.
    return formFont(button, std::min(13.0f, float(buttonHeight) * 0.6f));
}

void TSetupLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // Hover and press leave the text alone; the on or off text colour follows the toggle state, at
    // half alpha when disabled.
    g.setColour(button.findColour(button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId)
                    .withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f));
    // The text area is the button inset 4 pixels across and 2 down, the text centred in it.
    drawMarkedText(g, button.getButtonText(), mnemonic(button), button.getLocalBounds().reduced(4, 2),
                   juce::Justification::centred, getTextButtonFont(button, button.getHeight()));
}

void TSetupLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    // A 13-pixel box 2 pixels from the left, centred vertically; a button in a radio group gets a
    // round box whose dot is 6 pixels wide, any other a square with a tick.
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
    // The fallback font is 6 pixels less than the button's height, at most 13; the text starts 8
    // pixels right of the box, at x 21.
    const juce::Font font = formFont(button, std::min(13.0f, float(button.getHeight()) - 6.0f));
    const juce::Rectangle<int> text(int(box) + 8, 0, button.getWidth() - int(box) - 8, button.getHeight());
    g.setColour(button.findColour(juce::ToggleButton::textColourId).withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f));
    drawMarkedText(g, button.getButtonText(), mnemonic(button), text, juce::Justification::centredLeft, font);
    if (button.hasKeyboardFocus(false)) {
        // The focus mark of a box: a dotted frame round its text.
        const float w = std::min(float(text.getWidth()), font.getStringWidthFloat(button.getButtonText()) + 4.0f);
        juce::Rectangle<float> frame(float(text.getX()) - 2.0f, (float(button.getHeight()) - font.getHeight()) / 2.0f - 1.0f, w,
                                     font.getHeight() + 2.0f);
        g.setColour(kAccent);
        const float dashes[] = {1.0f, 1.0f};
        juce::Path outline;
        outline.addRectangle(frame);
        juce::Path dotted;
        // Dashes one pixel on and one off, turned into an outline path that is then filled.
        juce::PathStrokeType(1.0f).createDashedStroke(dotted, outline, dashes, 2);
        g.fillPath(dotted);
    }
}

void TSetupLookAndFeel::drawLabel(juce::Graphics& g, juce::Label& label)
{
    g.fillAll(label.findColour(juce::Label::backgroundColourId));
    // While the label is being edited its editor shows the text, so only the background is
    // painted.
    if (label.isBeingEdited()) return;
    g.setColour(label.findColour(juce::Label::textColourId).withMultipliedAlpha(label.isEnabled() ? 1.0f : 0.5f));
    // The label's border size is taken off first, so a label with no border draws from its very
    // edge.
    const juce::Rectangle<int> area = label.getBorderSize().subtractedFrom(label.getLocalBounds());
    drawMarkedText(g, label.getText(), mnemonic(label), area, label.getJustificationType(), getLabelFont(label));
}

void TSetupLookAndFeel::drawGroupComponentOutline(juce::Graphics& g, int width, int height, const juce::String& text,
                                                  const juce::Justification&, juce::GroupComponent& group)
{
    // A flat frame whose top line runs through the middle of the caption,
    // the caption in the page's font on the page's face.
    const juce::Font font = formFont(group, 13.0f);
    // With a font 13 high, top is 6 and the frame's top line runs at 6.5, through the middle of
    // the caption.
    const float top = std::floor(font.getHeight() / 2.0f);
    const juce::Rectangle<float> frame(0.5f, top + 0.5f, float(width) - 1.0f, float(height) - top - 1.0f);
    g.setColour(group.findColour(juce::GroupComponent::outlineColourId).withMultipliedAlpha(group.isEnabled() ? 1.0f : 0.5f));
    g.drawRect(frame, 1.0f);
    if (text.isEmpty()) return;
    // The caption starts 8 pixels in and is capped at the group's width less 16, so even a long
    // caption ends inside the frame's top line.
    const int textWidth = std::min(width - 16, int(std::ceil(font.getStringWidthFloat(text))));
    const juce::Rectangle<int> caption(8, 0, textWidth, int(std::ceil(font.getHeight())));
    // The caption's rectangle is filled with the parent's background, or the face colour when
    // there is no parent, cutting the frame line behind the text.
    g.setColour(group.getParentComponent() ? group.getParentComponent()->findColour(juce::ResizableWindow::backgroundColourId)
                                           : kFace);
    g.fillRect(caption);
    g.setColour(group.findColour(juce::GroupComponent::textColourId).withMultipliedAlpha(group.isEnabled() ? 1.0f : 0.5f));
    g.setFont(font);
    // The true argument cuts a caption too wide for the capped rectangle with an ellipsis.
    g.drawText(text, caption, juce::Justification::centredLeft, true);
}

} // namespace ostrel
