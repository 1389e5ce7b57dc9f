#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>

namespace ostrel {

// "Browse for Folder": a tree of the folders of this system (folders only,
// no files and no file name to type) with the path of the chosen folder
// below it, in the wizard's light look, a window of its own in the desktop's
// frame, opened at the folder the page shows (its deepest existing part when
// it does not exist yet).
class TFolderChooser : public juce::DocumentWindow {
public:
    TFolderChooser(const std::string& title, const std::string& start);
    ~TFolderChooser() override;

    // Shows the chooser modal; true with `chosen` set when the user chose OK.
    bool run(std::string& chosen);
    juce::File folder() const;

    void closeButtonPressed() override { finish(false); }
    bool keyPressed(const juce::KeyPress& key) override;

    // `start`, or the deepest folder above it that exists.
    static juce::File existingFolder(const std::string& start);

private:
    class Content;
    void finish(bool ok);
    std::unique_ptr<Content> content_;
    int result_ = -1;
};

} // namespace ostrel
