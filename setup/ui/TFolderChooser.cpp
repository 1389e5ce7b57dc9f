#include "TFolderChooser.h"

#include "TSetupLookAndFeel.h"

namespace ostrel {

namespace {
const juce::Colour kFace(0xfff0f0f0);
const juce::Font kFont(13.0f);
} // namespace

juce::File TFolderChooser::existingFolder(const std::string& start)
{
    juce::File f(start.empty() || start[0] != '/' ? std::string("/") : start);
    while (!f.isDirectory() && f.getParentDirectory() != f) f = f.getParentDirectory();
    return f;
}

class TFolderChooser::Content : public juce::Component {
public:
    Content(TFolderChooser& owner, const juce::File& start)
        : browser(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories, start, nullptr,
                  nullptr)
    {
        setSize(460, 420);
        prompt.setText("Choose the folder to install into:", juce::dontSendNotification);
        prompt.setFont(kFont);
        prompt.setBorderSize({});
        addAndMakeVisible(prompt);
        addAndMakeVisible(browser);
        ok.setButtonText("OK");
        cancel.setButtonText("Cancel");
        for (auto* b : {&ok, &cancel}) {
            TSetupLookAndFeel::setFormFont(*b, kFont);
            addAndMakeVisible(*b);
        }
        ok.onClick = [&owner] { owner.finish(true); };
        cancel.onClick = [&owner] { owner.finish(false); };
        prompt.setBounds(16, 14, 428, 18);
        browser.setBounds(12, 38, 436, 326);
        ok.setBounds(460 - 16 - 80 - 8 - 80, 380, 80, 26);
        cancel.setBounds(460 - 16 - 80, 380, 80, 26);
    }
    void paint(juce::Graphics& g) override { g.fillAll(kFace); }

    juce::Label prompt;
    juce::FileBrowserComponent browser;
    juce::TextButton ok, cancel;
};

TFolderChooser::TFolderChooser(const std::string& title, const std::string& start)
    : juce::DocumentWindow(title, kFace, juce::DocumentWindow::closeButton, false)
{
    setLookAndFeel(&TSetupLookAndFeel::instance());
    content_ = std::make_unique<Content>(*this, existingFolder(start));
    setUsingNativeTitleBar(true);
    setContentNonOwned(content_.get(), true);
    setResizable(false, false);
    // The browser took its boxes' colours from the default look when it was
    // made; it takes them again from the wizard's.
    sendLookAndFeelChange();
}

TFolderChooser::~TFolderChooser()
{
    clearContentComponent();
    setLookAndFeel(nullptr);
}

juce::FileBrowserComponent& TFolderChooser::browser() { return content_->browser; }

juce::File TFolderChooser::folder() const
{
    const juce::FileBrowserComponent& b = content_->browser;
    const juce::File highlighted = b.getHighlightedFile();
    return highlighted.isDirectory() ? highlighted : b.getRoot();
}

void TFolderChooser::finish(bool ok) { result_ = ok ? 1 : 0; }

bool TFolderChooser::keyPressed(const juce::KeyPress& key)
{
    if (key.isKeyCode(juce::KeyPress::escapeKey)) {
        finish(false);
        return true;
    }
    if (key.isKeyCode(juce::KeyPress::returnKey)) {
        finish(true);
        return true;
    }
    return false;
}

bool TFolderChooser::run(std::string& chosen)
{
    result_ = -1;
    centreWithSize(getWidth(), getHeight());
    addToDesktop(getDesktopWindowStyleFlags());
    setVisible(true);
    enterModalState(true);
    toFront(true);
    while (result_ < 0 && isOnDesktop()) juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    exitModalState(0);
    setVisible(false);
    removeFromDesktop();
    if (result_ != 1) return false;
    chosen = folder().getFullPathName().toStdString();
    return true;
}

} // namespace ostrel
