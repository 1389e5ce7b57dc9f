#pragma once

#include "../engine/TDialogHost.h"
#include "TPageEnvironment.h"
#include "TPoolTemplate.h"

#include <map>
#include <memory>
#include <string>

namespace ostrel {

// The wizard pages of one run, keyed by their "Display Dialog" command index.
// Keeps the wizard in one place on screen: a page of the previous page's size
// takes its position (centred too while that one was), any other page is
// centred.
class TDialogPool : public TDialogHost {
public:
    explicit TDialogPool(TPageEnvironment& environment);
    ~TDialogPool() override;

    void build(const std::string& key, const std::string& formFile) override;
    int show(const std::string& key, bool modal, std::string& custom) override;
    void hideCurrent() override;
    int runProgress(const std::string& dialogName, TPageWorker& worker) override;

    TPoolTemplate* page(const std::string& key) const;
    TPoolTemplate* current() const { return current_; }
    // Called with every page as it is shown (screenshots in tests).
    std::function<void(TPoolTemplate&)> onShown;
    void setRefreshInterval(int milliseconds) { refreshMs_ = milliseconds; }

private:
    void place(TPoolTemplate& page);
    void remember(const TPoolTemplate& page);
    void closeCurrent();

    TPageEnvironment& environment_;
    std::unique_ptr<juce::TimeSliceThread> folderThread_;
    std::map<std::string, std::unique_ptr<TPoolTemplate>> pages_;
    TPoolTemplate* current_ = nullptr; // the page up now (modeless) or last shown
    juce::Rectangle<int> previous_;    // where the last page stood
    bool previousCentred_ = false;     // ... centred, and not moved since
    juce::BorderSize<int> frame_;      // the frame the window manager gave the last page
    int refreshMs_ = 1000;
};

} // namespace ostrel
