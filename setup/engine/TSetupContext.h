#pragma once

#include "TCommandLine.h"
#include "TDialogHost.h"
#include "TMessageTable.h"
#include "TRecordedInstallation.h"
#include "TSetupLog.h"

#include <string>

namespace ostrel {

// What start-up learns once and the interpreter and commands read.
// Folders are native paths with a trailing "/".
struct TSetupContext {
    std::string programPath; // the running setup program
    std::string setupFolder;
    std::string setupName; // program file name without extension
    std::string temporaryFolder;
    std::string supportFolder; // oqa<N>, empty until created
    std::string resourceArchive;
    std::string setupDatabase; // beside the program
    std::string databaseCopy;  // the copy in the support folder
    std::string payloadFolder;

    TCommandLine commandLine;
    TMessageTable messages;
    TSetupLog log;

    bool silent = false;
    // The window system's wizard pages; null when the setup runs without one.
    TDialogHost* dialogs = nullptr;
    std::string title; // the product title, for captions
    // The running script's components and selections; null outside its run.
    TRecordedInstallation* recorded = nullptr;

    // The caption of the setup's message boxes.
    std::string caption() const
    {
        const std::string& wizard = messages.text(TMessageTable::WizardCaption);
        return title.empty() ? wizard : title + " - " + wizard;
    }
};

} // namespace ostrel
