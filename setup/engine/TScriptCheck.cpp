/*
 * Checks a parsed setup script in two passes before it runs and returns the first fault with its
 * 1-based command line. The first pass gathers every label and every variable name an enabled
 * command can define, along with the reserved, compile-time and command-line names. The second
 * pass walks the commands in order. It keeps If and Wizard Loop blocks on a stack and checks
 * labels, jumps and each parameter by its role. setVariableTarget and isIdentifier are public, so
 * the same reading of variable names is available outside the check.
 */
#include "TScriptCheck.h"

#include "TVariableManager.h"

#include <unordered_set>
#include <vector>

namespace ostrel {

namespace {

// These names count as defined before any command runs. The trailing nullptr ends the list for
// run's loop and for anyone walking reservedNames.
const char* const kReserved[] = {"QELN_thProgress",
                                 "QELN_thMin",
                                 "QELN_thMax",
                                 "QELN_thProgressText",
                                 "QELN_thFinished",
                                 "QELN_thCancelled",
                                 "TARGETDIR",
                                 "STARTMENU",
                                 "ALLUSERS",
                                 "PRODUCTCODE",
                                 "REVISIONCODE",
                                 "UNINSTALLLINK",
                                 "ENGINECACHE",
                                 "DATADIR",
                                 "NEEDSUPGRADE",
                                 "MAINTENANCE",
                                 "QELN_COMPRESS_INSTALLER_CACHE",
                                 "QELN_DISABLE_ROLLBACK",
                                 "QELN_DISABLE_VISTA_RESTART_MANAGER",
                                 "USERNAME",
                                 "USERCOMPANY",
                                 "IISHOST",
                                 "OVERRIDECACHE",
                                 "QELNLOGO",
                                 "PROGRESSTEXT",
                                 "PROGRESSMODE",
                                 "LASTERROR",
                                 "COPYWEBLOCK",
                                 "SELECTED",
                                 "WINDOWHANDLE",
                                 "PROGRESS",
                                 "EXEFILE",
                                 "EXEDIR",
                                 "ABORT",
                                 "REBOOTCOMPUTER",
                                 "MINIMUM",
                                 "PERSONALIZED",
                                 "REPAIR",
                                 "REMOVE",
                                 "ADVERTISE",
                                 "RUNAPP",
                                 "COMPLETE",
                                 "MODIFY",
                                 "WIZARD",
                                 "VERSION",
                                 "SILENT",
                                 "LOGGED",
                                 "CMDLINE",
                                 "REBOOTNOW",
                                 "SFXPATH",
                                 "SFXFILE",
                                 "GPOPATH",
                                 "NEWLINE",
                                 "ROOTDIR",
                                 "TITLE",
                                 "COMPANY",
                                 "DATE",
                                 "TIME",
                                 "TEMPDIR",
                                 "SUPPORTDIR",
                                 "MSIFILE",
                                 "LANGUAGE",
                                 nullptr};

// The marker is 11 characters long, which is the offset setVariableTarget adds to reach the text
// after it; persistence is set only when that text is exactly "TRUE".
const char* const kPersistentMarker = "$QELN$QELN$";

bool legalFileName(const std::string& name)
{
    if (name == "." || name == "..") return false;
    for (char c : name)
        if (static_cast<unsigned char>(c) < 32 || std::string("\\/:*?\"<>|").find(c) != std::string::npos) return false;
    return true;
}

} // namespace

// The array itself is returned, and callers stop at its nullptr entry.
const char* const* TScriptCheck::reservedNames() { return kReserved; }

bool TScriptCheck::isIdentifier(std::string_view name)
{
    if (name.empty()) return false;
    // An ASCII letter or underscore must come first and digits may follow, so "_A1" passes while
    // "1A" and "A-B" do not.
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (!letter(name[0])) return false;
    for (char c : name)
        if (!letter(c) && !(c >= '0' && c <= '9')) return false;
    return true;
}

std::string TScriptCheck::setVariableTarget(const std::string& parameter, bool* hasMarker, bool* persistent)
{
    std::string name = parameter;
    // For example, "NAME$QELN$QELN$TRUE" sets hasMarker and persistent and yields "NAME". Without
    // the marker, persistent is left untouched.
    size_t marker = name.find(kPersistentMarker);
    if (hasMarker) *hasMarker = marker != std::string::npos;
    if (marker != std::string::npos) {
        if (persistent) *persistent = name.compare(marker + 11, std::string::npos, "TRUE") == 0;
        name = name.substr(0, marker);
    }
    // One pair of enclosing dollars is then stripped, so "$NAME$" gives "NAME" and "$$" gives an
    // empty name.
    if (name.size() >= 2 && name.front() == '$' && name.back() == '$') name = name.substr(1, name.size() - 2);
    return name;
}

TScriptCheck::Result TScriptCheck::run(const TScriptLists& script, const TCommandTable& commands, const TCommandLine& commandLine)
{
    const size_t n = script.commandCount();
    std::vector<const TCommandSpec*> specs(n);
    // Disabled commands, and any name find does not resolve, get nullptr and are skipped by both
    // passes.
    for (size_t i = 0; i < n; ++i) specs[i] = script.isDisabled(i) ? nullptr : commands.find(script.commandNames[i]);

    std::unordered_set<std::string> defined;
    // All names are compared upper-cased, so a reference matches a definition in any case.
    for (const char* const* r = kReserved; *r; ++r) defined.insert(upperCased(*r));
    // Compile-time variables are name/value pairs, so only even positions are names; a trailing
    // unpaired entry is ignored.
    for (size_t i = 0; i + 1 < script.compileVariables.size(); i += 2) defined.insert(upperCased(script.compileVariables[i]));
    // Command-line overrides are also read as pairs, and the names at even positions are added as
    // stored.
    for (size_t i = 0; i < commandLine.overrides.size(); i += 2) defined.insert(commandLine.overrides[i]);
    std::unordered_set<std::string> labels;
    // Jumps make script order say little about run order: a variable any
    // command writes counts as defined everywhere.
    for (size_t i = 0; i < n; ++i) {
        const TCommandSpec* s = specs[i];
        if (!s) continue;
        // Labels are collected in this pass so that a GoToLabel may jump forward to a label
        // defined later.
        if (s->kind == CommandKind::Label) labels.insert(upperCased(script.parameter(i, 1)));
        if (s->name == "Set Variable") defined.insert(upperCased(setVariableTarget(script.parameter(i, 1))));
        for (const ParamSpec& p : s->params)
            if (p.role == ParamRole::WrittenVariable || p.role == ParamRole::OptionalWrittenVariable) {
                std::string v = script.parameter(i, p.index);
                // A written variable may be given as $NAME$. The dollars are dropped before the
                // name is added, and an empty result adds nothing.
                if (v.size() >= 2 && v.front() == '$' && v.back() == '$') v = v.substr(1, v.size() - 2);
                if (!v.empty()) defined.insert(upperCased(v));
            }
    }

    auto fail = [](std::string message, size_t line) { return Result{std::move(message), line}; };
    std::vector<CommandKind> open;
    std::unordered_set<std::string> seenLabels;
    for (size_t i = 0; i < n; ++i) {
        const TCommandSpec* s = specs[i];
        if (!s) continue;
        const size_t line = i + 1;
        bool inWizard = !open.empty() && open.back() == CommandKind::WizardLoop;
        // Only the innermost open block is checked, so a Wizard Loop's own closing End passes here
        // and then pops it.
        if (inWizard && s->kind != CommandKind::DisplayDialog && s->kind != CommandKind::End && s->kind != CommandKind::NoOp)
            return fail("Statements other than DISPLAY DIALOG not allowed inside WIZARD LOOP", line);
        switch (s->kind) {
        case CommandKind::If:
        case CommandKind::WizardLoop: open.push_back(s->kind); break;
        case CommandKind::End:
            if (open.empty()) return fail("Too many END statements", line);
            open.pop_back();
            break;
        case CommandKind::Label: {
            // Labels must stay outside every open block and are unique ignoring case; the messages
            // show the name as written.
            if (!open.empty()) return fail("LABEL statements cannot be nested inside loops/conditionals", line);
            if (!seenLabels.insert(upperCased(script.parameter(i, 1))).second)
                return fail("LABEL re-defined: " + script.parameter(i, 1), line);
            break;
        }
        case CommandKind::GoToLabel:
            if (!labels.count(upperCased(script.parameter(i, 1))))
                return fail("LABEL undefined: " + script.parameter(i, 1), line);
            break;
        default: break;
        }
        // This points at the current command's Web Media Block name once it is seen, so that a
        // later URL parameter of the same command can depend on it.
        const std::string* mediaName = nullptr;
        for (const ParamSpec& p : s->params) {
            const std::string& value = script.parameter(i, p.index);
            switch (p.role) {
            case ParamRole::VariableName:
            case ParamRole::WrittenVariable: {
                // For "Set Variable", the marker and dollars are removed first, so a bare "$$"
                // ends up empty there; for other commands the explicit "$$" comparison catches it.
                std::string name = s->name == "Set Variable" ? setVariableTarget(value) : value;
                if (name.empty() || name == "$$") return fail("Variable required", line);
                break;
            }
            case ParamRole::OptionalWrittenVariable: break;
            case ParamRole::Text: {
                size_t pos = 0;
                // The loop scans $...$ pairs from left to right. Only a pair whose inside is an
                // identifier counts as a reference and must be defined.
                for (;;) {
                    size_t a = value.find('$', pos);
                    if (a == std::string::npos) break;
                    size_t b = value.find('$', a + 1);
                    if (b == std::string::npos) break;
                    std::string_view ref(value.data() + a + 1, b - a - 1);
                    if (isIdentifier(ref) && !defined.count(upperCased(ref)))
                        return fail("Variable not defined: " + std::string(ref), line);
                    // A non-identifier pair resumes at its closing dollar, which may open the next
                    // reference. In "costs 5$ for $USER$" the pair "$ for $" is passed over, and
                    // the search restarts at the dollar before USER, finding "$USER$".
                    pos = (isIdentifier(ref) ? b + 1 : b);
                }
                break;
            }
            case ParamRole::DialogName:
                if (value.empty()) return fail("Dialog name not specified", line);
                break;
            case ParamRole::TargetFolder:
                if (value.empty())
                    return fail("A target folder must be specified for files that are being installed.\rThe value "
                                "$TARGETDIR$ represents the destination folder chosen by the user.",
                                line);
                break;
            case ParamRole::WebMediaName:
                if (!value.empty() && !legalFileName(value)) return fail("Web Media Block name must be a legal file name", line);
                mediaName = &value;
                break;
            case ParamRole::WebMediaUrl:
                // A URL is required only when a non-empty media name appeared earlier among this
                // command's parameters.
                if (mediaName && !mediaName->empty() && value.empty())
                    return fail("Web Media Block must have at least one download URL", line);
                break;
            }
        }
    }
    if (!open.empty()) return fail("Insufficient END statements", 0);
    return Result{success, 0};
}

} // namespace ostrel
