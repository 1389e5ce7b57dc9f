#pragma once

#include "../engine/TStartupUi.h"
#include "TDialogPool.h"
#include "TSetupForms.h"

#include <functional>
#include <memory>

namespace ostrel {

// Start-up's forms and the wizard pages on JUCE. JUCE starts on first use,
// so a setup that never shows anything never opens the display.
class TSetupUi : public TStartupUi {
public:
    TSetupUi();
    ~TSetupUi() override;

    void showStartupForms(const TSetupContext& context) override;
    void buildProgress(int built, int total) override;
    void closeStartupForms() override;
    std::string chooseLanguage(const TSetupContext& context, const std::vector<std::string>& languages) override;
    TDialogHost& pages(TSetupContext& context, TVariableManager& variables) override;

    TDialogPool* pool() const { return pool_.get(); }
    // Called with every page shown (after the pool's own callback).
    std::function<void(TPoolTemplate&)> onPageShown;
    // Replaces the folder browser (tests answer it themselves).
    std::function<bool(const std::string& start, std::string& chosen)> browseFolder;

private:
    std::unique_ptr<TSetupSplash> splash_;
    std::unique_ptr<TSetupInit> init_;
    std::unique_ptr<TPageEnvironment> environment_;
    std::unique_ptr<TDialogPool> pool_;
    std::vector<TSetupComponent> components_; // the pages' copy of the script's components
};

} // namespace ostrel
