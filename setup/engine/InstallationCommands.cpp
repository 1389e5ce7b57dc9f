// Commands that record what the installer is to change (folders, shortcuts,
// files, components), the message box, the bitness and restarts.
#include "../platform/TDesktopEntry.h"
#include "../platform/TFileSystem.h"
#include "../platform/TMessageBox.h"
#include "../platform/TRegistry.h"
#include "../platform/TSystem.h"
#include "TCommandTable.h"
#include "TInterpreter.h"

namespace ostrel {

namespace {

// "A"H = TRUE and "P"H"_n" for each recorded value, n from 1.
void record(TInterpreter& run, size_t command, const std::vector<std::string>& values)
{
    // The header names the command's recorded properties; the three registrations that call this
    // function set needsHeader below.
    const std::string header = run.commandHeader(command);
    TRecordedInstallation& r = run.recorded();
    r.setProperty("A" + header, "TRUE");
    // For a header H and two values, this yields AH = TRUE, PH_1 and PH_2, with the values kept in
    // their order.
    for (size_t n = 0; n < values.size(); ++n) r.setProperty("P" + header + "_" + std::to_string(n + 1), values[n]);
    r.markExecuted(command);
}

void createFolder(TInterpreter& run, size_t command) { record(run, command, {run.expandAsPath(run.param(command, 1))}); }

// Recorded in the order the setup database reads them: folder, target,
// name, description, arguments, working folder, icon, hot key, show command.
void createShortcut(TInterpreter& run, size_t command)
{
    std::vector<std::string> values{run.expandAsPath(run.param(command, 3)), run.expandAsPath(run.param(command, 1)),
                                    run.expand(run.param(command, 2)), run.expand(run.param(command, 4))};
    // Parameters 5 to 9 are expanded as text rather than as paths, which gives nine recorded
    // values in all.
    for (int n = 5; n <= 9; ++n) values.push_back(run.expand(run.param(command, n)));
    record(run, command, values);
}

// Strips every trailing slash and backslash, so "Data\/" becomes "Data" and a name made only of
// separators becomes empty.
std::string blockName(std::string name)
{
    while (!name.empty() && (name.back() == '\\' || name.back() == '/')) name.pop_back();
    return name;
}

void installFiles(TInterpreter& run, size_t command)
{
    const std::string target = run.expandAsPath(run.param(command, 3));
    const TScriptLists& script = run.script();
    TRecordedInstallation& r = run.recorded();
    // The command's own media name comes from commandMedia at its index. Past the end of that
    // list, or when the name strips to empty, the block opened by the last Web Media Block is
    // used.
    std::string block = command < script.commandMedia.size() ? blockName(script.commandMedia[command]) : std::string();
    if (block.empty()) block = r.openMediaBlock;
    // Web media: the block's archive is fetched and unpacked before the
    // installer runs; the download forms take it from here.
    if (script.buildMode == 2 && !block.empty()) {
        TRecordedInstallation::MediaBlock m;
        m.name = block;
        m.archive = joinPath(run.context().payloadFolder, block + ".7zip");
        m.targetFolder = target;
        const std::vector<std::string>& passwords = script.webMediaPasswords;
        std::string scrambled;
        bool found = false;
        // The password list holds name and scrambled-text pairs. The block's own name is looked
        // for first, then "offline". A match ends both searches because the inner loop checks
        // found, and a lone last item is never read.
        for (const char* wanted : {block.c_str(), "offline"})
            for (size_t i = 0; !found && i + 1 < passwords.size(); i += 2)
                if (equalsIgnoringCase(passwords[i], wanted)) {
                    scrambled = passwords[i + 1];
                    found = true;
                }
        // With no match the block is still added, and its password stays as constructed.
        if (found && !unscrambleMediaPassword(scrambled, m.password))
            throw TRuntimeError("The password of web media block " + block + " is damaged. Please rebuild your project.");
        r.addMediaBlock(m);
    }
    // The target is recorded whether or not a media block was added.
    record(run, command, {target});
}

void webMediaBlock(TInterpreter& run, size_t command)
{
    // This block stays open for every later Install Files whose own media name is missing.
    run.recorded().openMediaBlock = blockName(run.expand(run.param(command, 1)));
}

void defineComponent(TInterpreter& run, size_t command)
{
    TRecordedInstallation::Component c;
    c.name = run.expand(run.param(command, 1));
    c.selected = textIsTrue(run.expand(run.param(command, 2)));
    c.description = run.expand(run.param(command, 3));
    c.size = componentSize(run.script(), c.name);
    run.recorded().defineComponent(c);
}

TRecordedInstallation::Component& namedComponent(TInterpreter& run, size_t command)
{
    std::string name = run.expand(run.param(command, 1));
    TRecordedInstallation::Component* c = run.recorded().component(name);
    // Set and Get Component State both go through here, so a name that was not defined earlier
    // stops the run with this error.
    if (!c) throw TRuntimeError("Component not defined: " + name);
    return *c;
}

void setComponentState(TInterpreter& run, size_t command)
{
    namedComponent(run, command).selected = textIsTrue(run.expand(run.param(command, 2)));
}

void getComponentState(TInterpreter& run, size_t command)
{
    bool selected = namedComponent(run, command).selected;
    run.store(TInterpreter::resultName(run.param(command, 2)), truthText(selected), "Get Component State");
}

void messageBox(TInterpreter& run, size_t command)
{
    static const TMessageBox::Icon icons[] = {TMessageBox::Icon::Information, TMessageBox::Icon::Question,
                                              TMessageBox::Icon::Warning, TMessageBox::Icon::Error};
    static const TMessageBox::Buttons sets[] = {
        TMessageBox::Buttons::AbortRetryIgnore, TMessageBox::Buttons::Ok,    TMessageBox::Buttons::OkCancel,
        TMessageBox::Buttons::RetryCancel,      TMessageBox::Buttons::YesNo, TMessageBox::Buttons::YesNoCancel};
    // Both numbers are read before the silent check. A silent run therefore reads them too, but it
    // shows no box and leaves the result variable undefined.
    long long icon = run.wholeNumber(command, 3);
    long long buttons = run.wholeNumber(command, 4);
    if (run.silent()) return;
    const std::string& name = run.param(command, 5);
    run.defineIfMissing(name, "MessageBox");
    TMessageBox::Answer answer =
        TMessageBox::current().ask(run.expand(run.param(command, 1)), run.expand(run.param(command, 2)),
                                   icon >= 0 && icon <= 3 ? icons[icon] : TMessageBox::Icon::Information,
                                   buttons >= 0 && buttons <= 5 ? sets[buttons] : TMessageBox::Buttons::Ok);
    if (!name.empty()) run.store(name, TMessageBox::answerText(answer), "MessageBox");
}

// "Win32" keeps the 32-bit registry view; any other bitness ("x64") selects
// the 64-bit one. A truth value chooses between the two.
void set64BitMode(TInterpreter& run, size_t command)
{
    std::string bitness = run.expand(run.param(command, 1));
    // Any other text, such as "x64", passes to setBitness unchanged.
    if (textIsTrue(bitness)) bitness = "x64";
    else if (bitness.empty() || equalsIgnoringCase(bitness, "FALSE") || equalsIgnoringCase(bitness, "Win32")) bitness = "Win32";
    run.setBitness(bitness);
}

void rebootComputer(TInterpreter& run, size_t)
{
    TSystem::restartComputer();
    // The restart is requested before the interpreter is told to stop.
    run.terminate();
}

// The Run entry starts this setup again with its command line; start-up
// removes it once that run is under way.
void rebootAndResume(TInterpreter& run, size_t)
{
    const std::string productCode = run.getVariable("PRODUCTCODE");
    // The value name is characters 1 to 8 of the product code, so at least nine characters are
    // needed. A shorter code writes no entries, but the computer still restarts.
    if (productCode.size() >= 9) {
        // The program path is quoted so that a path with blanks stays one word; the run's
        // command-line tail follows as it was given.
        std::string commandLine = "\"" + run.context().programPath + "\"";
        if (!run.context().commandLine.tail.empty()) commandLine += " " + run.context().commandLine.tail;
        // All-users installs write under LocalMachine and others under CurrentUser; the same truth
        // value picks the resume entry file below.
        auto root = textIsTrue(run.getVariable("ALLUSERS")) ? TRegistry::Root::LocalMachine : TRegistry::Root::CurrentUser;
        TRegistry::write(root, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\", productCode.substr(1, 8),
                         {TRegistry::Type::String, commandLine});
        // What starts it at the next login on this system: an autostart entry.
        TDesktopEntry entry;
        entry.name = run.getVariable("TITLE") + " Setup";
        entry.program = run.context().programPath;
        entry.arguments = splitQuotedWords(run.context().commandLine.tail);
        const std::string file = TDesktopEntry::resumeEntryFile(productCode, textIsTrue(run.getVariable("ALLUSERS")));
        // The entry's folder may not exist yet, so it is made before the file is written.
        makeFolders(folderOf(file));
        writeFileAtomically(file, entry.text());
    }
    TSystem::restartComputer();
    run.terminate();
}

} // namespace

void addInstallationCommands(TCommandTable& t)
{
    using R = ParamRole;
    // Only the three commands that call record are wrapped, so only they get needsHeader.
    auto recording = [](TCommandSpec spec) {
        spec.needsHeader = true;
        return spec;
    };
    t.add(recording({"Create Folder", CommandKind::Action, &createFolder, {{1, R::Text}}, 1}));
    t.add(recording({"Create Shortcut", CommandKind::Action, &createShortcut, {{1, R::Text}, {3, R::Text}}, 9}));
    // Parameter 3 gets the target-folder role; it is the same parameter installFiles expands as
    // the target path.
    t.add(recording({"Install Files", CommandKind::Action, &installFiles, {{3, R::TargetFolder}}, 12}));
    // Parameter 1 is the name that webMediaBlock stores. Parameter 2 is given the URL role, but
    // that handler does not read it.
    t.add({"Web Media Block", CommandKind::Action, &webMediaBlock, {{1, R::WebMediaName}, {2, R::WebMediaUrl}}, 3});
    t.add({"Define Component", CommandKind::Action, &defineComponent, {}, 3});
    t.add({"Set Component State", CommandKind::Action, &setComponentState, {}, 2});
    t.add({"Get Component State", CommandKind::Action, &getComponentState, {{2, R::WrittenVariable}}, 2});
    t.add({"MessageBox", CommandKind::Action, &messageBox, {{5, R::OptionalWrittenVariable}}, 5});
    t.add({"Set 64 Bit Mode", CommandKind::Action, &set64BitMode, {}, 1});
    t.add({"Reboot Computer", CommandKind::Action, &rebootComputer, {}});
    t.add({"Reboot and Resume", CommandKind::Action, &rebootAndResume, {}});
}

} // namespace ostrel
