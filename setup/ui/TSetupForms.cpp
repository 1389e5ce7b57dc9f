/*
 * Draws the setup's start-up windows: the bitmap splash, the window that shows progress while the
 * wizard is prepared, and the language chooser, all on the shared TSetupLookAndFeel with one face
 * colour and font. TSetupInit and TSetLanguage each hold a nested Content component with a fixed
 * pixel layout that the window only borrows, so their destructors detach it before the unique_ptr
 * deletes it. TSetupInit's bar reads progress_ by reference, so setProgress only stores a fraction
 * and repaints. TSetLanguage::run pumps the message loop until OK, Cancel or the close box sets
 * result_, then reads the chosen text.
 */
#include "TSetupForms.h"

#include "TBitmapFile.h"
#include "TPageControl.h"
#include "TSetupLookAndFeel.h"
#include "TUiTexts.h"

namespace ostrel {

namespace {

const juce::Colour kFace(0xfff0f0f0);

// 8 points at 96 pixels per inch plus one pixel, about 11.67 pixels, the same size the retry forms
// use.
juce::Font formFont() { return juce::Font(8.0f * 96.0f / 72.0f + 1.0f); }

class IconView : public juce::Component {
public:
    void paint(juce::Graphics& g) override { drawSetupIcon(g, getLocalBounds().toFloat()); }
};

// Gives a form label the common look: accelerator marking removed, no border, text from the
// top-left in black, never squeezed horizontally.
void styleLabel(juce::Label& label, const std::string& text)
{
    label.setText(TPageControl::withoutAccelerator(text), juce::dontSendNotification);
    label.setFont(formFont());
    label.setJustificationType(juce::Justification::topLeft);
    label.setMinimumHorizontalScale(1.0f);
    label.setBorderSize({});
    label.setColour(juce::Label::textColourId, juce::Colours::black);
}

} // namespace

void drawSetupIcon(juce::Graphics& g, juce::Rectangle<float> area)
{
    // The icon is drawn on a 32-unit grid scaled by the shorter side of area: a 24 by 24 area
    // gives a scale of 0.75, so grid point (4, 14) lands 3 and 10.5 pixels in from the corner. A
    // non-square area keeps the icon square, anchored at its top-left.
    const float s = std::min(area.getWidth(), area.getHeight()) / 32.0f;
    const auto at = [&](float x, float y) { return juce::Point<float>(area.getX() + x * s, area.getY() + y * s); };
    juce::Path box;
    // The carton fills grid rows 14 to 30 across columns 4 to 28.
    box.addQuadrilateral(at(4, 14).x, at(4, 14).y, at(28, 14).x, at(28, 14).y, at(28, 30).x, at(28, 30).y, at(4, 30).x,
                         at(4, 30).y);
    g.setColour(juce::Colour(0xffc8955a));
    g.fillPath(box);
    g.setColour(juce::Colour(0xff8a5a2b));
    g.strokePath(box, juce::PathStrokeType(1.0f * s));
    // The arrow's shaft runs from row 2 to row 11 and its head ends at row 19, inside the carton,
    // so it is drawn after the carton to lie on top of it.
    juce::Path arrow;
    arrow.startNewSubPath(at(13, 2));
    arrow.lineTo(at(19, 2));
    arrow.lineTo(at(19, 11));
    arrow.lineTo(at(23, 11));
    arrow.lineTo(at(16, 19));
    arrow.lineTo(at(9, 11));
    arrow.lineTo(at(13, 11));
    arrow.closeSubPath();
    g.setColour(juce::Colour(0xff2d7dd2));
    g.fillPath(arrow);
    g.setColour(juce::Colour(0xff1b4f8a));
    g.strokePath(arrow, juce::PathStrokeType(0.8f * s));
}

std::unique_ptr<TSetupSplash> TSetupSplash::fromFile(const std::string& bitmapPath)
{
    // Null when the picture cannot be loaded; otherwise the component takes exactly the picture's
    // size.
    juce::Image picture = loadBitmapFile(bitmapPath);
    if (!picture.isValid()) return nullptr;
    auto splash = std::make_unique<TSetupSplash>();
    splash->picture_ = picture;
    splash->setSize(picture.getWidth(), picture.getHeight());
    return splash;
}

void TSetupSplash::paint(juce::Graphics& g) { g.drawImageAt(picture_, 0, 0); }

void TSetupSplash::showCentred()
{
    // The user area leaves out reserved parts of the screen such as a taskbar, so the splash is
    // centred in what remains visible.
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    setBounds(area.withSizeKeepingCentre(getWidth(), getHeight()));
    // Put on the desktop as a window of its own with only the temporary flag, so it gets no title
    // bar or frame.
    addToDesktop(juce::ComponentPeer::windowIsTemporary);
    setVisible(true);
    repaint();
}

class TSetupInit::Content : public juce::Component {
public:
    // The bar keeps a reference to the window's progress_ and reads it whenever it paints.
    Content(const TMessageTable& texts, double& progress) : bar(progress)
    {
        setSize(369, 89);
        addAndMakeVisible(icon);
        icon.setBounds(16, 16, 32, 32);
        styleLabel(message, texts.text(PreparingText));
        addAndMakeVisible(message);
        message.setBounds(56, 16, 297, 33);
        // No percentage text: the bar shows only its filled part.
        bar.setPercentageDisplay(false);
        bar.setColour(juce::ProgressBar::backgroundColourId, juce::Colour(0xffe6e6e6));
        bar.setColour(juce::ProgressBar::foregroundColourId, juce::Colour(0xff06b025));
        addAndMakeVisible(bar);
        bar.setBounds(16, 56, 337, 17);
    }
    void paint(juce::Graphics& g) override { g.fillAll(kFace); }
    IconView icon;
    juce::Label message;
    juce::ProgressBar bar;
};

// The 0 for the title-bar buttons gives no close box, and closeButtonPressed does nothing, so the
// person cannot close this window.
TSetupInit::TSetupInit(const TMessageTable& texts) : juce::DocumentWindow(texts.text(WizardText), kFace, 0, true)
{
    setLookAndFeel(&TSetupLookAndFeel::instance());
    content_ = std::make_unique<Content>(texts, progress_);
    setUsingNativeTitleBar(true);
    setContentNonOwned(content_.get(), true);
}

TSetupInit::~TSetupInit()
{
    clearContentComponent();
    setLookAndFeel(nullptr);
}

// Without a splash the window is centred; with one, its top-left goes 50 pixels right of the
// splash's centre and 25 below it, pulled back to keep 45 pixels from the screen's bottom and 25
// from its right. For a splash at {400, 300, 480, 320} the corner is 690, 645; on a 1024 by 768
// screen a window 120 high moves up to 603.
void TSetupInit::place(const juce::Component* splash)
{
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    if (!splash) {
        centreWithSize(getWidth(), getHeight());
    } else {
        const auto s = splash->getBounds();
        int left = s.getX() + s.getWidth() / 2 + 50, top = s.getBottom() + 25;
        top = std::min(top, screen.getHeight() - getHeight() - 45);
        left = std::min(left, screen.getWidth() - getWidth() - 25);
        setTopLeftPosition(left, top);
    }
    setVisible(true);
}

void TSetupInit::setProgress(int built, int total)
{
    // A total of 0 or less shows an empty bar instead of dividing by zero; 3 of 12 built gives
    // 0.25.
    progress_ = total > 0 ? double(built) / double(total) : 0.0;
    // The stored value is only read when the bar paints, so it is asked to repaint here.
    content_->bar.repaint();
}

class TSetLanguage::Content : public juce::Component {
public:
    explicit Content(const TMessageTable& texts)
    {
        setSize(241, 127);
        addAndMakeVisible(icon);
        icon.setBounds(16, 16, 32, 32);
        styleLabel(message, texts.text(SelectLanguageText));
        addAndMakeVisible(message);
        message.setBounds(56, 16, 169, 33);
        addAndMakeVisible(list);
        list.setBounds(56, 56, 169, 22);
        ok.setButtonText(TPageControl::withoutAccelerator(texts.text(OkText)));
        cancel.setButtonText(TPageControl::withoutAccelerator(texts.text(CancelText)));
        ok.addShortcut(juce::KeyPress(juce::KeyPress::returnKey));
        cancel.addShortcut(juce::KeyPress(juce::KeyPress::escapeKey));
        addAndMakeVisible(ok);
        addAndMakeVisible(cancel);
        ok.setBounds(72, 88, 75, 25);
        cancel.setBounds(152, 88, 75, 25);
    }
    void paint(juce::Graphics& g) override { g.fillAll(kFace); }
    IconView icon;
    juce::Label message;
    juce::ComboBox list;
    juce::TextButton ok, cancel;
};

TSetLanguage::TSetLanguage(const TMessageTable& texts, const std::vector<std::string>& languages,
                           const std::string& preselected) :
    juce::DocumentWindow(texts.text(SelectLanguageCaption), kFace, juce::DocumentWindow::closeButton, true)
{
    setLookAndFeel(&TSetupLookAndFeel::instance());
    content_ = std::make_unique<Content>(texts);
    // Item IDs start at 1 because a ComboBox takes ID 0 as no selection; the preselected language
    // is matched ignoring case.
    int id = 1;
    for (const std::string& language : languages) {
        content_->list.addItem(language, id);
        if (equalsIgnoringCase(language, preselected)) content_->list.setSelectedId(id, juce::dontSendNotification);
        ++id;
    }
    // When no language matched, the first is selected, so OK returns it.
    if (content_->list.getSelectedId() == 0) content_->list.setSelectedItemIndex(0, juce::dontSendNotification);
    content_->ok.onClick = [this] { finish(true); };
    content_->cancel.onClick = [this] { finish(false); };
    setUsingNativeTitleBar(true);
    setContentNonOwned(content_.get(), true);
}

TSetLanguage::~TSetLanguage()
{
    clearContentComponent();
    setLookAndFeel(nullptr);
}

juce::ComboBox& TSetLanguage::languages() { return content_->list; }
juce::TextButton& TSetLanguage::okButton() { return content_->ok; }
juce::TextButton& TSetLanguage::cancelButton() { return content_->cancel; }

void TSetLanguage::finish(bool ok) { result_ = ok ? 1 : 0; }

std::string TSetLanguage::run()
{
    result_ = -1;
    centreWithSize(getWidth(), getHeight());
    setVisible(true);
    toFront(true);
    while (result_ < 0) juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    setVisible(false);
    // Cancel and the close box both give the empty string; OK gives the text shown in the list.
    return result_ == 1 ? content_->list.getText().toStdString() : std::string();
}

} // namespace ostrel
