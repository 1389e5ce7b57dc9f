// Commands the script language has but this engine does not run yet. They
// are known to the static check (so scripts using them pass it) and raise a
// runtime error when reached.
#include "TCommandTable.h"

namespace ostrel {

void addPendingCommands(TCommandTable& t)
{
    using R = ParamRole;
    const char* plain[] = {
        "Apply Patch", "Advertised File Type", "Advertised Shortcut", "Call DLL Function", "Check Disk Space",
        "Check File Version", "Check Process", "Check Registry", "Check Service", "Control IIS Site", "Control Service",
        "Convert Path", "Copy/Move Local Files", "Create File Type", "Create Folder", "Create IIS Site",
        "Create ODBC DSN", "Create Share", "Create Shortcut", "Create Virtual Folder", "Define Component",
        "Delete Component", "Delete Files", "Delete Files Recursive", "Delete IIS Site", "Delete Registry",
        "Delete Scheduled Task", "Delete Share", "Delete Virtual Folder", "Edit INI File",
        "Evaluate Expression", "Extract 7Zip Archive", "Find All Files", "Generate Native Images",
        "Get Component Space", "Get IIS Property", "Get IIS Site Index",
        "Get IIS Site List", "Get INI File Settings", "Get OS or SP Level", "Install Assembly",
        "Install ODBC Driver", "Install Service", "Is MSI Setup Installed", "Load Feature Selections",
        "Localization Variable", "MessageBalloon", "Read Registry",
        "Reboot and Resume", "Reboot Computer", "Register Assembly", "Register Library", "Remove Assemblies",
        "Run .NET Installer Class", "Run Light Mode Setup", "Run Program", "Run Program As",
        "Save Feature Selections", "Schedule Task", "Set 64 Bit Mode", "Set Access Control", "Set Component Choice",
        "Set Component Space", "Set Component State", "Set Environment", "Set IIS Property", "Set Component Visibility",
        "System Tray", "Terminate Program", "Transform Instance", "Write Registry", "(Un)Install MSI Setup"};
    for (const char* name : plain) t.add({name, CommandKind::Action, nullptr, {}});

    t.add({"Get System Settings", CommandKind::Action, nullptr, {{1, R::WrittenVariable}}, 2});
    t.add({"Get Folder Location", CommandKind::Action, nullptr, {{1, R::WrittenVariable}}, 3});
    t.add({"Get Component State", CommandKind::Action, nullptr, {{2, R::WrittenVariable}}, 2});
    t.add({"Set Component State", CommandKind::Action, nullptr, {}, 2});
    t.add({"Define Component", CommandKind::Action, nullptr, {}, 3});
    t.add({"Create Folder", CommandKind::Action, nullptr, {}, 1});
    t.add({"Create Shortcut", CommandKind::Action, nullptr, {}, 9});
    t.add({"(Un)Install MSI Setup", CommandKind::Action, nullptr, {}, 2});
    t.add({"MessageBox", CommandKind::Action, nullptr, {{5, R::OptionalWrittenVariable}}, 5});
    t.add({"Apply Changes", CommandKind::Action, nullptr, {{2, R::OptionalWrittenVariable}}, 4});
    t.add({"Install Files", CommandKind::Action, nullptr, {{3, R::TargetFolder}}, 12});
    t.add({"Web Media Block", CommandKind::Action, nullptr, {{1, R::WebMediaName}, {2, R::WebMediaUrl}}, 3});
}

} // namespace ostrel
