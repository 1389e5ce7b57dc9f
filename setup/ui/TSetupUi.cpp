/*
 * Shows the setup's windows on JUCE: splash and progress forms while the script builds, a language
 * form, then a dialog pool for the wizard pages. pages() fills a page environment with texts, a
 * folder browser and two callbacks that copy components between the recorded installation and
 * components_, which the pages reach by pointer.
 */
#include "TSetupUi.h"

#include "TJuceMessageBox.h"
#include "../platform/TMessageBox.h"
#include "TFolderChooser.h"
#include "TUiTexts.h"

namespace ostrel {

TSetupUi::TSetupUi() = default;

TSetupUi::~TSetupUi()
{
    // pool_ is reset here so it is gone before components_, which its environment points to, is
    // destroyed.
    closeStartupForms();
    pool_.reset();
}

void TSetupUi::showStartupForms(const TSetupContext& context)
{
    TJuceMessageBox::initialise();
    splash_ = TSetupSplash::fromFile(context.setupFolder + "setup.bmp");
    // The splash is optional; without setup.bmp the progress form is placed with null.
    if (splash_) splash_->showCentred();
    init_ = std::make_unique<TSetupInit>(context.messages);
    init_->place(splash_.get());
    init_->setProgress(0, 1);
    // Turns the message loop briefly so the forms paint before start-up goes on.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
}

void TSetupUi::buildProgress(int built, int total)
{
    if (!init_) return;
    init_->setProgress(built, total);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
}

void TSetupUi::closeStartupForms()
{
    init_.reset();
    splash_.reset();
}

std::string TSetupUi::chooseLanguage(const TSetupContext& context, const std::vector<std::string>& languages)
{
    TJuceMessageBox::initialise();
    TSetLanguage form(context.messages, languages, "");
    return form.run();
}

TDialogHost& TSetupUi::pages(TSetupContext& context, TVariableManager& variables)
{
    TJuceMessageBox::initialise();
    // The old pool goes before the environment it was built from is replaced.
    pool_.reset();
    environment_ = std::make_unique<TPageEnvironment>(variables);
    TPageEnvironment& e = *environment_;
    const TMessageTable& texts = context.messages;
    e.supportFolder = context.supportFolder;
    e.caption = context.caption();
    e.units = {texts.text(BytesText), texts.text(KilobytesText), texts.text(MegabytesText)};
    e.cancelQuestion = texts.text(SureToCancelText);
    e.unableToPlay = texts.text(UnableToPlayText);
    // A test's browser wins; otherwise a folder chooser asks.
    e.browseFolder = browseFolder ? browseFolder : [](const std::string& start, std::string& chosen) {
        TFolderChooser chooser("Browse for Folder", start);
        return chooser.run(chosen);
    };
    e.components = &components_;
    // The script defines its components as it runs: each page reads them afresh.
    e.loadComponents = [this, &context] {
        components_.clear();
        if (!context.recorded) return;
        for (const TRecordedInstallation::Component& r : context.recorded->components()) {
            TSetupComponent c;
            c.name = r.name;
            c.description = r.description;
            c.size = r.size;
            c.selected = r.selected;
            // The predefined component stays in the list but is hidden from the pages.
            c.visible = r.name != TRecordedInstallation::predefinedComponent;
            components_.push_back(c);
        }
    };
    e.storeComponents = [this, &context] {
        if (!context.recorded) return;
        // Only the selection goes back, matched by name; a name the recording lacks is skipped.
        for (const TSetupComponent& c : components_)
            if (TRecordedInstallation::Component* r = context.recorded->component(c.name)) r->selected = c.selected;
    };
    pool_ = std::make_unique<TDialogPool>(e);
    pool_->onShown = [this](TPoolTemplate& page) {
        if (onPageShown) onPageShown(page);
    };
    return *pool_;
}

} // namespace ostrel
