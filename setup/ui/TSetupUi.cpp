#include "TSetupUi.h"

#include "../platform/TJuceMessageBox.h"
#include "../platform/TMessageBox.h"
#include "TUiTexts.h"

namespace ostrel {

TSetupUi::TSetupUi() = default;

TSetupUi::~TSetupUi()
{
    closeStartupForms();
    pool_.reset();
}

void TSetupUi::showStartupForms(const TSetupContext& context)
{
    TJuceMessageBox::initialise();
    splash_ = TSetupSplash::fromFile(context.setupFolder + "setup.bmp");
    if (splash_) splash_->showCentred();
    init_ = std::make_unique<TSetupInit>(context.messages);
    init_->place(splash_.get());
    init_->setProgress(0, 1);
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
    pool_.reset();
    environment_ = std::make_unique<TPageEnvironment>(variables);
    TPageEnvironment& e = *environment_;
    const TMessageTable& texts = context.messages;
    e.supportFolder = context.supportFolder;
    e.caption = context.caption();
    e.units = {texts.text(BytesText), texts.text(KilobytesText), texts.text(MegabytesText)};
    e.cancelQuestion = texts.text(SureToCancelText);
    e.unableToPlay = texts.text(UnableToPlayText);
    e.browseFolder = browseFolder ? browseFolder : [](const std::string& start, std::string& chosen) {
        juce::FileChooser chooser("", juce::File(start).isDirectory() ? juce::File(start) : juce::File("/"));
        if (!chooser.browseForDirectory()) return false;
        chosen = chooser.getResult().getFullPathName().toStdString();
        return true;
    };
    pool_ = std::make_unique<TDialogPool>(e);
    pool_->onShown = [this](TPoolTemplate& page) {
        if (onPageShown) onPageShown(page);
    };
    return *pool_;
}

} // namespace ostrel
