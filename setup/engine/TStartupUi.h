#pragma once

#include "TDialogHost.h"
#include "TSetupContext.h"
#include "TVariableManager.h"

#include <string>
#include <vector>

namespace ostrel {

// The window system's part of start-up: the splash and "preparing" forms,
// the language choice and the wizard pages. Start-up runs without one when
// there is no display; a silent setup never calls it.
class TStartupUi {
public:
    virtual ~TStartupUi() = default;
    // The splash (when setup.bmp lies beside the program) and the "preparing" form.
    virtual void showStartupForms(const TSetupContext& context) = 0;
    virtual void buildProgress(int built, int total) = 0;
    virtual void closeStartupForms() = 0;
    // The language the user picks among `languages`; empty keeps the default.
    virtual std::string chooseLanguage(const TSetupContext& context, const std::vector<std::string>& languages) = 0;
    // The run's wizard pages, writing into `variables`.
    virtual TDialogHost& pages(TSetupContext& context, TVariableManager& variables) = 0;
};

} // namespace ostrel
