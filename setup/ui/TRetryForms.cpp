/*
 * Builds the retry prompts as small fixed-layout windows and runs each one as a modal loop. The
 * TRetryForm base creates the face component, and its add helpers place labels, edits, radio
 * choices and the Yes/No pair on it at absolute pixel bounds, keeping every child alive in owned_.
 * The derived forms only lay out their controls in their constructors and read the answers back by
 * component ID. run pumps the message loop until a button, the close box or the timeout calls
 * finish, which sets result_ and stops the timer; a timed form's timer calls the virtual timedOut,
 * so a subclass decides what an unanswered form answers.
 */
#include "TRetryForms.h"

#include "TPageControl.h"
#include "TSetupForms.h"
#include "TSetupLookAndFeel.h"
#include "TUiTexts.h"

namespace ostrel {

namespace {

// An 8-point size at 96 pixels per inch plus one pixel, about 11.67 pixels high, used by every
// label and edit of these forms.
const juce::Font kFont(8.0f * 96.0f / 72.0f + 1.0f);

// The form's face: the window background and the setup icon 24 pixels square at 16,16, beside
// which each form puts its question text from x 56.
class Face : public juce::Component {
public:
    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colour(0xfff0f0f0));
        drawSetupIcon(g, juce::Rectangle<float>(16, 16, 24, 24));
    }
};

// The round mark drawn before an info label; its letter is sized to 80 percent of the mark's
// height so it fits inside the circle.
class InfoMark : public juce::Component {
public:
    void paint(juce::Graphics& g) override
    {
        // Inset by half a pixel so the edge of the circle stays inside the component's bounds.
        auto r = getLocalBounds().toFloat().reduced(0.5f);
        g.setColour(juce::Colour(0xff0078d7));
        g.fillEllipse(r);
        g.setColour(juce::Colours::white);
        g.setFont(juce::Font(r.getHeight() * 0.8f, juce::Font::bold));
        g.drawText("i", r, juce::Justification::centred);
    }
};

// Every text shown on these forms passes through TPageControl::withoutAccelerator before it
// reaches a label, button or choice.
std::string plain(const std::string& s) { return TPageControl::withoutAccelerator(s); }

} // namespace

// A timed form gets standardTimeoutMs and an untimed one 0, which run takes as no timer at all.
// The window only borrows content_, so its deletion is left to the unique_ptr; the true argument
// sizes the window to the width and height given here.
TRetryForm::TRetryForm(const TMessageTable& texts, const std::string& caption, int width, int height, bool timed) :
    juce::DocumentWindow(caption, juce::Colour(0xfff0f0f0), juce::DocumentWindow::closeButton, true), texts_(texts),
    timeoutMs_(timed ? standardTimeoutMs : 0)
{
    setLookAndFeel(&TSetupLookAndFeel::instance());
    content_ = std::make_unique<Face>();
    content_->setSize(width, height);
    setUsingNativeTitleBar(true);
    setContentNonOwned(content_.get(), true);
}

TRetryForm::~TRetryForm()
{
    // Stopped first so no tick can call timedOut on a form being destroyed; the content is then
    // detached before content_ deletes it, and owned_, declared after content_, deletes the
    // children before content_ goes.
    stopTimer();
    clearContentComponent();
    setLookAndFeel(nullptr);
}

// With info set, a 16-pixel InfoMark takes the top-left of bounds and the text moves 24 pixels
// right: for {16, 202, 280, 44} the mark stands at 16,202 and the label gets {40, 202, 256, 44}.
juce::Label& TRetryForm::addLabel(const std::string& text, juce::Rectangle<int> bounds, bool info)
{
    auto* label = own(new juce::Label());
    label->setText(plain(text), juce::dontSendNotification);
    label->setFont(kFont);
    label->setJustificationType(juce::Justification::topLeft);
    // A scale of 1 keeps the label from squeezing its text horizontally to make it fit.
    label->setMinimumHorizontalScale(1.0f);
    // No border, so the text starts exactly at the bounds given and lines up with the other
    // controls.
    label->setBorderSize({});
    label->setColour(juce::Label::textColourId, juce::Colours::black);
    if (info) {
        auto* mark = own(new InfoMark());
        content_->addAndMakeVisible(mark);
        mark->setBounds(bounds.getX(), bounds.getY(), 16, 16);
        bounds = bounds.withTrimmedLeft(24);
    }
    content_->addAndMakeVisible(label);
    label->setBounds(bounds);
    return *label;
}

juce::TextEditor& TRetryForm::addEdit(const juce::String& name, const std::string& caption, juce::Rectangle<int> bounds)
{
    // The caption takes the first 100 pixels, lowered 3, and the edit starts 104 pixels in: {28,
    // 86, 249, 22} gives the label {28, 89, 100, 19} and the edit {132, 86, 145, 22}.
    addLabel(caption, bounds.withWidth(100).withTrimmedTop(3));
    auto* edit = own(new juce::TextEditor(name));
    edit->setComponentID(name);
    edit->setFont(kFont);
    edit->setColour(juce::TextEditor::backgroundColourId, juce::Colours::white);
    edit->setColour(juce::TextEditor::textColourId, juce::Colours::black);
    edit->setColour(juce::TextEditor::outlineColourId, juce::Colour(0xff7a7a7a));
    content_->addAndMakeVisible(edit);
    edit->setBounds(bounds.withTrimmedLeft(104));
    return *edit;
}

juce::ToggleButton& TRetryForm::addChoice(const juce::String& name, const std::string& text, juce::Rectangle<int> bounds, bool on)
{
    auto* choice = own(new juce::ToggleButton(plain(text)));
    choice->setComponentID(name);
    // Every choice on a form joins radio group 1, so switching one on switches its siblings off;
    // this is how ToqaExtract::timedOut turns Extract off when it turns Download on. The initial
    // state is set without notification, so no click handler runs while the form is built.
    choice->setRadioGroupId(1);
    choice->setToggleState(on, juce::dontSendNotification);
    choice->setColour(juce::ToggleButton::textColourId, juce::Colours::black);
    content_->addAndMakeVisible(choice);
    choice->setBounds(bounds);
    return *choice;
}

void TRetryForm::addButtons(const std::string& yes, const std::string& no)
{
    // The pair is laid out from the bottom-right corner: 75 by 25 each, 12 pixels above the
    // bottom, No 16 pixels from the right edge and Yes 8 pixels left of it. On the 310 by 290
    // proxy form y is 253, No stands at x 219 and Yes at x 136.
    const int w = 75, h = 25, y = content_->getHeight() - h - 12, right = content_->getWidth() - 16;
    auto* noButton = own(new juce::TextButton(plain(no)));
    auto* yesButton = own(new juce::TextButton(plain(yes)));
    yesButton->setComponentID("Yes");
    noButton->setComponentID("No");
    yesButton->addShortcut(juce::KeyPress(juce::KeyPress::returnKey));
    noButton->addShortcut(juce::KeyPress(juce::KeyPress::escapeKey));
    yesButton->onClick = [this] { finish(true); };
    noButton->onClick = [this] { finish(false); };
    content_->addAndMakeVisible(yesButton);
    content_->addAndMakeVisible(noButton);
    noButton->setBounds(right - w, y, w, h);
    yesButton->setBounds(right - 2 * w - 8, y, w, h);
}

juce::Button* TRetryForm::button(const juce::String& name) const
{
    // Searches only the face's direct children; null when none has that ID or it is not a button.
    return dynamic_cast<juce::Button*>(content_->findChildWithID(name));
}

juce::TextEditor* TRetryForm::edit(const juce::String& name) const
{
    return dynamic_cast<juce::TextEditor*>(content_->findChildWithID(name));
}

void TRetryForm::finish(bool yes)
{
    // Stopping the timer here keeps a tick that comes after a button press from answering the form
    // a second time. Result 1 is Yes, 0 is No, and any value from 0 up ends the loop in run.
    stopTimer();
    result_ = yes ? 1 : 0;
}

void TRetryForm::timerCallback()
{
    // One-shot: the timer is stopped before timedOut, so it fires at most once per run.
    stopTimer();
    timedOut();
}

bool TRetryForm::run()
{
    // -1 means still waiting; each pass of the loop below dispatches messages for up to 10
    // milliseconds, so buttons and timer are served while this call blocks its caller.
    result_ = -1;
    centreWithSize(getWidth(), getHeight());
    setVisible(true);
    toFront(true);
    // The timer runs only while the form is up.
    if (timeoutMs_ > 0) startTimer(timeoutMs_);
    while (result_ < 0) juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    stopTimer();
    // Hidden, not destroyed, so the caller can still read the answers from the controls.
    setVisible(false);
    return result_ == 1;
}

// Untimed, so this form waits however long the answer takes. The four edits start from the current
// proxy settings, and the password edit shows a bullet for each character.
ToqaProxy::ToqaProxy(const TMessageTable& texts, const TProxySettings& current) :
    TRetryForm(texts, texts.text(RetryDownloadCaption), 310, 290, false)
{
    addLabel(texts.text(RetryDownloadQuestion), {56, 16, 238, 42});
    // own() is private to the base, so the group is kept in groupBox_ instead, which deletes it
    // with the form.
    auto* group = new juce::GroupComponent("", plain(texts.text(ProxyGroupText)));
    group->setColour(juce::GroupComponent::textColourId, juce::Colours::black);
    group->setColour(juce::GroupComponent::outlineColourId, juce::Colour(0xffa0a0a0));
    content().addAndMakeVisible(group);
    group->setBounds(16, 64, 273, 129);
    addEdit("Server", texts.text(ProxyServerText), {28, 86, 249, 22}).setText(current.server);
    addEdit("Port", texts.text(ProxyPortText), {28, 111, 249, 22}).setText(current.port);
    addEdit("User", texts.text(ProxyUserText), {28, 136, 249, 22}).setText(current.user);
    auto& password = addEdit("Password", texts.text(ProxyPasswordText), {28, 161, 249, 22});
    password.setPasswordCharacter(juce::juce_wchar(0x2022));
    password.setText(current.password);
    addLabel(texts.text(ProxyNoText), {16, 202, 280, 44}, true);
    addButtons(texts.text(YesText), texts.text(NoText));
    groupBox_.reset(group);
}

TProxySettings ToqaProxy::proxy() const
{
    // Server and port are trimmed of surrounding blanks; user name and password are returned
    // exactly as typed.
    return {edit("Server")->getText().trim().toStdString(), edit("Port")->getText().trim().toStdString(),
            edit("User")->getText().toStdString(), edit("Password")->getText().toStdString()};
}

// Timed: left unanswered for standardTimeoutMs, the base timedOut answers OK with whichever choice
// is on, Resume unless it was changed.
ToqaProxyEx::ToqaProxyEx(const TMessageTable& texts) : TRetryForm(texts, texts.text(RetryDownloadCaption), 435, 236, true)
{
    addLabel(texts.text(DownloadFailedText), {56, 16, 363, 32});
    addLabel(texts.text(WouldYouLikeText), {56, 56, 363, 18});
    addChoice("Resume", texts.text(ResumeText), {56, 78, 363, 22}, true);
    addChoice("NewCopy", texts.text(NewCopyText), {56, 102, 363, 22}, false);
    addLabel(texts.text(ResumeCancelText), {56, 136, 363, 44}, true);
    addButtons(texts.text(OkText), texts.text(CancelText));
}

bool ToqaProxyEx::resume() const { return button("Resume")->getToggleState(); }

// Extract starts on; the fresh copy replaces it only by the person's click or by the timeout.
ToqaExtract::ToqaExtract(const TMessageTable& texts) : TRetryForm(texts, texts.text(RetryExtractionCaption), 354, 200, true)
{
    addLabel(texts.text(RetryExtractionQuestion), {56, 16, 282, 32});
    addChoice("Download", texts.text(FreshCopyText), {56, 54, 292, 22}, false);
    addChoice("Extract", texts.text(ExtractAgainText), {56, 78, 292, 22}, true);
    addLabel(texts.text(ExtractCancelText), {56, 110, 282, 32}, true);
    addButtons(texts.text(OkText), texts.text(CancelText));
}

bool ToqaExtract::downloadFresh() const { return button("Download")->getToggleState(); }

void ToqaExtract::timedOut()
{
    // Unanswered, the form picks the fresh copy and answers OK.
    button("Download")->setToggleState(true, juce::dontSendNotification);
    finish(true);
}

} // namespace ostrel
