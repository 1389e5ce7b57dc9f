// Commands the script language has but this engine does not run yet. They
// are known to the static check (so scripts using them pass it) and raise a
// runtime error when reached.
#include "TCommandTable.h"

namespace ostrel {

void addPendingCommands(TCommandTable& t)
{
    using R = ParamRole;
    // Every name here is registered alike, with no handler, no parameter roles and no trailing
    // number, so no parameter of these commands is marked as a variable name or a written
    // variable. "Apply Patch" is listed here as well, while ApplyChangesCommands.cpp registers
    // that name with applyPatch and an optional written variable at parameter 2.
    const char* plain[] = {"Apply Patch",
                           "Advertised File Type",
                           "Advertised Shortcut",
                           "Call DLL Function",
                           "Check Disk Space",
                           "Check File Version",
                           "Check Service",
                           "Control IIS Site",
                           "Control Service",
                           "Convert Path",
                           "Copy/Move Local Files",
                           "Create File Type",
                           "Create IIS Site",
                           "Create ODBC DSN",
                           "Create Share",
                           "Create Virtual Folder",
                           "Delete Component",
                           "Delete Files",
                           "Delete Files Recursive",
                           "Delete IIS Site",
                           "Delete Registry",
                           "Delete Scheduled Task",
                           "Delete Share",
                           "Delete Virtual Folder",
                           "Edit INI File",
                           "Evaluate Expression",
                           "Extract 7Zip Archive",
                           "Find All Files",
                           "Generate Native Images",
                           "Get Component Space",
                           "Get IIS Property",
                           "Get IIS Site Index",
                           "Get IIS Site List",
                           "Get INI File Settings",
                           "Install Assembly",
                           "Install ODBC Driver",
                           "Install Service",
                           "Is MSI Setup Installed",
                           "Load Feature Selections",
                           "Localization Variable",
                           "MessageBalloon",
                           "Register Assembly",
                           "Register Library",
                           "Remove Assemblies",
                           "Run .NET Installer Class",
                           "Run Light Mode Setup",
                           "Run Program As",
                           "Save Feature Selections",
                           "Schedule Task",
                           "Set Access Control",
                           "Set Component Choice",
                           "Set Component Space",
                           "Set Environment",
                           "Set IIS Property",
                           "Set Component Visibility",
                           "System Tray",
                           "Terminate Program",
                           "Transform Instance",
                           "Write Registry",
                           "(Un)Install MSI Setup"};
    // The loop adds "(Un)Install MSI Setup" once along with the others; the line after the loop
    // adds it a second time.
    for (const char* name : plain) t.add({name, CommandKind::Action, nullptr, {}});

    // This second registration of the name carries a trailing 2, where the plain one in the loop
    // carries none.
    t.add({"(Un)Install MSI Setup", CommandKind::Action, nullptr, {}, 2});
    // Parameter 2 gets the optional written-variable role and the trailing number is 4, matching
    // the registration that ApplyChangesCommands.cpp gives this name along with its handler.
    t.add({"Apply Changes", CommandKind::Action, nullptr, {{2, R::OptionalWrittenVariable}}, 4});
}

} // namespace ostrel
