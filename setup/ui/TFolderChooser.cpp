/*
 * Builds a modal folder-picker window from a folders-only FileTreeComponent, a
 * DirectoryContentsList that a background scanner thread fills, a path label, and OK and Cancel
 * buttons. The window owns the content but shows it non-owned. OK, Cancel, Enter, Escape and the
 * close button all just set result_. run pumps the message loop until result_ is set or the window
 * leaves the desktop, then reads the chosen folder. The tree reports selection changes back to
 * Content, which keeps chosen and the path label in step.
 */
#include "TFolderChooser.h"

#include "TSetupLookAndFeel.h"
#include "TWindowPlacement.h"

namespace ostrel {

namespace {

const juce::Colour kFace(0xfff0f0f0);
const juce::Font kFont(13.0f);
} // namespace

juce::File TFolderChooser::existingFolder(const std::string& start)
{
    // An empty or relative start falls back to the root. Otherwise the loop climbs through the
    // parents until it reaches a directory, stopping at the root, whose parent is itself. For
    // example, "/opt/app/new" with only "/opt" existing gives "/opt".
    juce::File f(start.empty() || start[0] != '/' ? std::string("/") : start);
    while (!f.isDirectory() && f.getParentDirectory() != f) f = f.getParentDirectory();
    return f;
}

// Enter chooses, as in any dialog, rather than opening the folder (the
// arrow keys open and close folders).
class FolderTree : public juce::FileTreeComponent {
public:
    using juce::FileTreeComponent::FileTreeComponent;
    std::function<void()> onEnter;
    bool keyPressed(const juce::KeyPress& key) override
    {
        // Enter is taken only when a handler is set; every other key goes on to the tree.
        if (key.isKeyCode(juce::KeyPress::returnKey) && onEnter) {
            onEnter();
            return true;
        }
        return juce::FileTreeComponent::keyPressed(key);
    }
};

class TFolderChooser::Content : public juce::Component, private juce::FileBrowserListener {
public:
    // scanner is declared before folders, and folders before tree, so each is constructed after
    // the object it uses. The null filter lets every folder through.
    Content(TFolderChooser& owner, const juce::File& start) : folders(nullptr, scanner), tree(folders)
    {
        setSize(460, 420);
        scanner.startThread(juce::Thread::Priority::low);
        folders.setDirectory(juce::File("/"), true, false); // folders only
        tree.refresh();                                     // its root item was made for the list's folder before there was one
        prompt.setText("Choose the folder to install into:", juce::dontSendNotification);
        path.setColour(juce::Label::backgroundColourId, juce::Colours::white);
        path.setColour(juce::Label::outlineColourId, juce::Colour(0xff7a7a7a));
        path.setColour(juce::Label::textColourId, juce::Colours::black);
        path.setMinimumHorizontalScale(1.0f);
        for (auto* l : {&prompt, &pathCaption, &path}) {
            l->setFont(kFont);
            addAndMakeVisible(*l);
        }
        prompt.setBorderSize({});
        pathCaption.setText("Folder:", juce::dontSendNotification);
        pathCaption.setBorderSize({});
        tree.setColour(juce::TreeView::backgroundColourId, juce::Colours::white);
        tree.setColour(juce::TreeView::linesColourId, juce::Colour(0xffa0a0a0));
        tree.setColour(juce::DirectoryContentsDisplayComponent::textColourId, juce::Colours::black);
        tree.setColour(juce::DirectoryContentsDisplayComponent::highlightColourId, juce::Colour(0xffcce8ff));
        tree.setColour(juce::DirectoryContentsDisplayComponent::highlightedTextColourId, juce::Colours::black);
        tree.setItemHeight(20);
        tree.setDefaultOpenness(false);
        tree.addListener(this);
        addAndMakeVisible(tree);
        ok.setButtonText("OK");
        cancel.setButtonText("Cancel");
        for (auto* b : {&ok, &cancel}) {
            TSetupLookAndFeel::setFormFont(*b, kFont);
            addAndMakeVisible(*b);
        }
        ok.onClick = [&owner] { owner.finish(true); };
        cancel.onClick = [&owner] { owner.finish(false); };
        tree.onEnter = [&owner] { owner.finish(true); };
        prompt.setBounds(16, 14, 428, 18);
        tree.setBounds(16, 38, 428, 290);
        pathCaption.setBounds(16, 342, 52, 22);
        path.setBounds(68, 340, 376, 24);
        // The buttons are right-aligned: Cancel sits 16 pixels from the 460-pixel right edge at x
        // 364, and OK sits 8 pixels to its left at x 276.
        ok.setBounds(460 - 16 - 80 - 8 - 80, 380, 80, 26);
        cancel.setBounds(460 - 16 - 80, 380, 80, 26);
        chosen = start;
        showChosen();
    }

    // Opened down to the start, which is chosen and in view. Each level's
    // folders are read on the scanner thread and reach the tree as messages,
    // which are waited for (briefly: a slow disk leaves the tree less open).
    void openAtStart()
    {
        const juce::File start = chosen;
        const juce::uint32 giveUp = juce::Time::getMillisecondCounter() + 2000;
        // A selection opens the levels it finds read; asked again, it goes on
        // through the levels read since.
        while (tree.getSelectedFile() != start && juce::Time::getMillisecondCounter() < giveUp) {
            tree.setSelectedFile(start);
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        }
        if (auto* item = tree.getSelectedItem(0)) tree.scrollToKeepItemVisible(item);
        // chosen is reset after the loop because each intermediate selection fired
        // selectionChanged and may have changed it.
        chosen = start;
        showChosen();
    }

    ~Content() override
    {
        // The tree is detached from this listener and its items are deleted before the scanner
        // thread is stopped.
        tree.removeListener(this);
        tree.deleteRootItem();
        scanner.stopThread(2000);
    }
    void paint(juce::Graphics& g) override { g.fillAll(kFace); }
    void focusTree() { tree.grabKeyboardFocus(); }

    juce::File chosen;

private:
    void showChosen() { path.setText(chosen.getFullPathName(), juce::dontSendNotification); }
    void selectionChanged() override
    {
        const juce::File f = tree.getSelectedFile();
        // Only a directory becomes the choice. A selection that is cleared or is not a folder
        // leaves the previous choice shown.
        if (f.isDirectory()) {
            chosen = f;
            showChosen();
        }
    }
    // These are required by FileBrowserListener; only selection changes drive the choice.
    void fileClicked(const juce::File&, const juce::MouseEvent&) override { }
    void fileDoubleClicked(const juce::File&) override { }
    void browserRootChanged(const juce::File&) override { }

    juce::TimeSliceThread scanner{"FolderChooserScanner"};
    juce::DirectoryContentsList folders;
    FolderTree tree;
    juce::Label prompt, pathCaption, path;

public:
    juce::TextButton ok, cancel;
};

TFolderChooser::TFolderChooser(const std::string& title, const std::string& start) :
    juce::DocumentWindow(title, kFace, juce::DocumentWindow::closeButton, false)
{
    setLookAndFeel(&TSetupLookAndFeel::instance());
    // The start handed to Content is already an existing folder, so openAtStart has a real folder
    // to open the tree down to.
    content_ = std::make_unique<Content>(*this, existingFolder(start));
    setUsingNativeTitleBar(true);
    // The content is non-owned and the window resizes to fit it, taking Content's 460x420 size.
    // The destructor clears the content before content_ deletes it.
    setContentNonOwned(content_.get(), true);
    setResizable(false, false);
}

TFolderChooser::~TFolderChooser()
{
    // The content is detached before the unique_ptr deletes it, and the look-and-feel is unset
    // before the window goes.
    clearContentComponent();
    setLookAndFeel(nullptr);
}

juce::File TFolderChooser::folder() const { return content_->chosen; }

// Sets 1 for OK and 0 for cancel. The value stays -1 while undecided, which keeps run's loop
// going.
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
    // Other keys are not consumed here.
    return false;
}

bool TFolderChooser::run(std::string& chosen)
{
    // result_ is reset so that a second run waits for a new choice.
    result_ = -1;
    // The tree is opened before the window is shown, so it appears already expanded at the start
    // folder.
    content_->openAtStart();
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    setTopLeftPosition(centredClient(area, getWidth(), getHeight(), {}));
    addToDesktop(getDesktopWindowStyleFlags());
    setVisible(true);
    enterModalState(true);
    toFront(true);
    content_->focusTree();
    TSettling settling;
    // The loop also ends if the window leaves the desktop some other way; result_ is then still
    // -1, which counts as a cancel.
    while (result_ < 0 && isOnDesktop()) {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        settling.keepCentred(*this, area);
    }
    exitModalState(0);
    setVisible(false);
    removeFromDesktop();
    // Any result other than OK, including -1, leaves chosen untouched and returns false.
    if (result_ != 1) return false;
    chosen = folder().getFullPathName().toStdString();
    return true;
}

} // namespace ostrel
