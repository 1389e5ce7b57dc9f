/*
 * Runs a compiled setup script command by command. run prepares per-command tables (specs, enabled
 * flags, labels, headers) and runs the static check. It then predefines and bootstraps variables,
 * sets the run's defaults and command-line overrides, and steps index_ through the commands. If,
 * Else, End and wizard loops move index_ by scanning for matching markers; other commands call
 * their handler, which reads parameters and writes variables through this class. index_ is
 * advanced before each command runs, so any handler or branch routine may reassign it; finish
 * closes the open text file and saves persistent variables.
 */
#include "TInterpreter.h"

#include "../platform/TFileSystem.h"
#include "../platform/TMessageBox.h"
#include "../platform/TRegistry.h"
#include "../platform/TSystem.h"
#include "../platform/TDesktopEntry.h"
#include "TEngineCache.h"
#include "TRegistration.h"
#include "TScriptCheck.h"

#include <algorithm>
#include <unistd.h>
#include <climits>
#include <cstdio>

namespace ostrel {

const char* const TInterpreter::overrideOrigin = "Inject Override Command Line";

namespace {

const char* const kRunKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\";

// Formats the local time in the current locale; strftime returns 0 when the result does not fit in
// 128 bytes, which gives an empty string.
std::string clockText(const char* format, std::time_t now)
{
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[128];
    size_t n = std::strftime(buffer, sizeof buffer, format, &local);
    return std::string(buffer, n);
}

} // namespace

// componentSizes holds name/size pairs. The first entry whose name matches ignoring case and whose
// size parses is returned, else 0; an odd trailing name is never read.
long long componentSize(const TScriptLists& script, const std::string& component)
{
    for (size_t i = 0; i + 1 < script.componentSizes.size(); i += 2) {
        long long size;
        if (equalsIgnoringCase(script.componentSizes[i], component) && parseWholeNumber(script.componentSizes[i + 1], size))
            return size;
    }
    return 0;
}

// Accepts an optional sign followed by at least one decimal digit and nothing else, so "", "+", "
// 1" and "1.0" fail. The bound is one higher for a negative number: "9223372036854775808" fails
// but "-9223372036854775808" passes. value is left untouched on failure.
bool parseWholeNumber(std::string_view text, long long& value)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i == text.size()) return false;
    unsigned long long v = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return false;
        // Stops before v * 10 + 9 could wrap the unsigned value.
        if (v > (ULLONG_MAX - 9) / 10) return false;
        v = v * 10 + unsigned(c - '0');
        if (v > (unsigned long long)LLONG_MAX + (negative ? 1 : 0)) return false;
    }
    value = negative ? (long long)(0 - v) : (long long)v;
    return true;
}

// Splits on dots into at most four fields, with missing ones 0: "1.2" gives 1,2,0,0, and
// "1.2.3.4.5" gives 1,2,3,4 because the split stops after the fourth part. A last part that is not
// a number counts as 0 ("1.2.beta" gives 1,2,0,0); an earlier one throws.
void parseVersion(std::string_view text, long long fields[4])
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos || parts.size() == 4) break;
        start = dot + 1;
    }
    for (int i = 0; i < 4; ++i) fields[i] = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        long long v;
        if (parseWholeNumber(parts[i], v)) fields[i] = v;
        else if (i + 1 == parts.size()) fields[i] = 0;
        else throw TRuntimeError("'" + std::string(parts[i]) + "' is not a valid integer value");
    }
}

// Code 6 is a version greater-than. For codes 0 to 4, two whole numbers compare numerically: code
// 2 as greater-than, every other code as equality, so "10" and "010" are equal under code 0.
// Otherwise 0 is exact equality, 1 containment, 2 byte-wise greater-than, 3 containment ignoring
// case and 4 equality ignoring case; any other code throws.
bool compareValues(int code, const std::string& left, const std::string& right)
{
    if (code == 6) {
        long long a[4], b[4];
        parseVersion(left, a);
        parseVersion(right, b);
        for (int i = 0; i < 4; ++i)
            if (a[i] != b[i]) return a[i] > b[i];
        return false;
    }
    long long l, r;
    if ((code >= 0 && code <= 4) && parseWholeNumber(left, l) && parseWholeNumber(right, r)) return code == 2 ? l > r : l == r;
    switch (code) {
    case 0: return left == right;
    case 1: return left.find(right) != std::string::npos;
    case 2: return left.compare(right) > 0; // std::string compares bytes as unsigned
    case 3: return upperCased(left).find(upperCased(right)) != std::string::npos;
    case 4: return equalsIgnoringCase(left, right);
    default: throw TRuntimeError("Unknown comparison code " + std::to_string(code));
    }
}

TInterpreter::TInterpreter(const TScriptLists& script, TVariableManager& variables, TSetupContext& context,
                           const TCommandTable& commands) :
    script_(script),
    variables_(variables), context_(context), commands_(commands)
{ }

// Expands the text, then collapses each run of backslashes to one. A path starting with two
// backslashes keeps that leading pair, so a network path stays a network path.
std::string TInterpreter::expandAsPath(std::string_view text) const
{
    std::string s = expand(text);
    bool network = s.size() >= 2 && s[0] == '\\' && s[1] == '\\';
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && !out.empty() && out.back() == '\\' && !(network && i == 1)) continue;
        out += s[i];
    }
    return out;
}

// The origin is ignored here; setVariable is the path that honours command-line overrides.
void TInterpreter::defineVariable(std::string_view name, std::string_view value, std::string_view)
{
    variables_.set(name, value); // set defines a missing name: one path for both
}

void TInterpreter::setVariable(std::string_view name, std::string_view value, std::string_view origin)
{
    // In a silent run, a name given on the command line holds its value: only the override origin
    // may change it, so neither the script nor a handler can undo an override. In an interactive
    // run the lock does not apply.
    if (silent_ && !overrideNames_.empty() && origin != overrideOrigin && overrideNames_.count(upperCased(name))) return;
    variables_.set(name, value);
}

void TInterpreter::terminateWithExitCode(int code)
{
    outcome_.exitCodeSet = true;
    outcome_.exitCode = code;
    stop_ = true;
}

// Persistent names form a list without duplicates, ignoring case; the first spelling is kept, and
// removal matches any case.
void TInterpreter::markPersistent(const std::string& name, bool persistent)
{
    auto it =
        std::find_if(persistent_.begin(), persistent_.end(), [&](const std::string& n) { return equalsIgnoringCase(n, name); });
    if (persistent && it == persistent_.end()) persistent_.push_back(name);
    if (!persistent && it != persistent_.end()) persistent_.erase(it);
}

// Paths compare exactly: on this file system two names that differ in case
// are two files.
void TInterpreter::forgetOpenTextFile(const std::string& path)
{
    if (!openTextFile_.path.empty() && openTextFile_.path == nativePath(path)) {
        openTextFile_.path.clear();
        openTextFile_.file.reset();
    }
}

// Strips one pair of enclosing dollar signs: "$RESULT$" gives "RESULT", while "$" alone and
// "RESULT" stay as they are.
std::string TInterpreter::resultName(const std::string& parameter)
{
    if (parameter.size() >= 2 && parameter.front() == '$' && parameter.back() == '$')
        return parameter.substr(1, parameter.size() - 2);
    return parameter;
}

void TInterpreter::store(std::string_view name, std::string_view value, std::string_view commandName)
{
    // Goes through setVariable, so a silent run's command-line override also blocks a command's
    // result.
    setVariable(upperCased(name), value, std::string(commandName) + " Action");
}

void TInterpreter::defineIfMissing(std::string_view name, std::string_view commandName)
{
    // An empty name is allowed and defines nothing.
    if (!name.empty() && !variables_.exists(name)) defineVariable(upperCased(name), "", std::string(commandName) + " Action");
}

long long TInterpreter::wholeNumber(size_t command, int n) const
{
    // The parameter is expanded before parsing, so a reference to a variable holding "42" yields
    // 42; anything else throws.
    std::string text = expand(param(command, n));
    long long value;
    if (!parseWholeNumber(text, value)) throw TRuntimeError("'" + text + "' is not a valid integer value");
    return value;
}

std::string TInterpreter::commandHeader(size_t command) const
{
    auto it = headers_.find(command);
    // headers_ is filled by prepare from the script's folder identifiers, and a command without an
    // entry there has no header to give.
    if (it == headers_.end()) throw TRuntimeError("Unable to obtain command headers. Please rebuild your project.");
    return it->second;
}

void TInterpreter::prepare()
{
    // Every per-command table is sized to the command count and reset, so branch targets cached in
    // an earlier run never carry over. A -1 in nextBranch_ or matchingEnd_ means not yet scanned.
    const size_t n = script_.commandCount();
    specs_.assign(n, nullptr);
    enabled_.assign(n, 0);
    nextBranch_.assign(n, -1);
    matchingEnd_.assign(n, -1);
    for (size_t i = 0; i < n; ++i) {
        enabled_[i] = !script_.isDisabled(i);
        specs_[i] = commands_.find(script_.commandNames[i]);
    }
    // Plug-in names the script was built with run as plug-in calls, whatever
    // else the name may mean.
    pluginSpec_ = TCommandSpec{"", CommandKind::Action, &runPluginCommand, {}, 2};
    // The shared pluginSpec_ stores two parameters per command, and its handler is
    // runPluginCommand for every plug-in.
    for (size_t i = 0; i < n; ++i)
        for (const std::string& plugin : script_.pluginNames)
            if (script_.commandNames[i] == plugin) specs_[i] = &pluginSpec_;
    headers_.clear();
    // folderIdentifiers holds header/index pairs. A pair whose index is not a non-negative whole
    // number is dropped, and for a repeated index the first header stays, since emplace never
    // replaces.
    for (size_t i = 0; i + 1 < script_.folderIdentifiers.size(); i += 2) {
        long long index;
        if (parseWholeNumber(script_.folderIdentifiers[i + 1], index) && index >= 0)
            headers_.emplace(size_t(index), script_.folderIdentifiers[i]);
    }
    labels_.clear();
    // Labels are keyed upper-cased, so Go To Label matches any case. With two enabled labels of
    // one name the first one wins, and disabled labels cannot be jumped to.
    for (size_t i = 0; i < n; ++i)
        if (enabled_[i] && specs_[i] && specs_[i]->kind == CommandKind::Label) labels_.emplace(upperCased(param(i, 1)), i);
    overrideNames_.clear();
    const auto& o = context_.commandLine.overrides;
    // Only names are kept here; applyOverrides sets the values later.
    for (size_t i = 0; i < o.size(); i += 2) overrideNames_.insert(o[i]);
}

void TInterpreter::predefine()
{
    const char* origin = "Pre-Initialization";
    // These run before bootstrap because TEngineCache::folder reads ALLUSERS, which is predefined
    // here from whether the process is an administrator.
    for (const char* name : {"QELN_thProgress", "QELN_thMin"}) defineVariable(name, "0", origin);
    defineVariable("QELN_thMax", "100", origin);
    defineVariable("QELN_thProgressText", "", origin);
    defineVariable("QELN_thFinished", "FALSE", origin);
    defineVariable("QELN_thCancelled", "FALSE", origin);
    defineVariable("TARGETDIR", "", origin);
    defineVariable("STARTMENU", script_.title, origin);
    defineVariable("ALLUSERS", truthText(TSystem::isAdministrator()), origin);
}

void TInterpreter::bootstrap()
{
    const char* origin = "Bootstrap";
    std::string productCode = script_.productCode;
    std::string revisionCode = script_.revisionCode;
    std::string instance;
    // Lines of instance.dat override, in order, the product code, the revision code and the title;
    // missing lines keep the script's values.
    if (readWholeFile(context_.setupFolder + "instance.dat", instance)) {
        std::vector<std::string> lines = splitLines(instance);
        if (lines.size() > 0) productCode = lines[0];
        if (lines.size() > 1) revisionCode = lines[1];
        if (lines.size() > 2) context_.title = lines[2];
    }
    defineVariable("PRODUCTCODE", productCode, origin);
    defineVariable("REVISIONCODE", revisionCode, origin);
    std::string cache = TEngineCache::folder(variables_, productCode, revisionCode);
    defineVariable("UNINSTALLLINK", cache + fileNameOf(context_.programPath), origin);
    defineVariable("ENGINECACHE", cache, origin);
    defineVariable("DATADIR", context_.payloadFolder, origin);
    // Installed from this revision: maintenance; from another one: the old
    // version is removed first.
    registered_ = TRegistration::find(context_.title.empty() ? script_.title : context_.title, productCode, revisionCode);
    // At most one of NEEDSUPGRADE and MAINTENANCE is TRUE, and both are FALSE when no registration
    // is found.
    defineVariable("NEEDSUPGRADE", truthText(registered_.state == TRegistration::Installed::OtherRevision), origin);
    defineVariable("MAINTENANCE", truthText(registered_.state == TRegistration::Installed::ThisRevision), origin);
}

// Maintenance works on the installation where it is: its registration, not a
// default or the command line, says where it lies and for whom it was made,
// so a repair can never move it. Only ALLUSERS given on the command line for
// the other scope leaves maintenance: that run installs anew there and takes
// the old installation and its registration away. An upgrade from another
// revision replaces the old installation in its place too, unless the
// command line names another place or scope.
void TInterpreter::keepRegisteredPlace()
{
    const bool upgrade = registered_.state == TRegistration::Installed::OtherRevision;
    if (registered_.state != TRegistration::Installed::ThisRevision && !upgrade) return;
    const bool scopeGiven = overrideNames_.count("ALLUSERS") != 0;
    // Set past the command line's hold on these names.
    if (!upgrade && scopeGiven && textIsTrue(variables_.get("ALLUSERS")) != registered_.allUsers) {
        variables_.set("MAINTENANCE", "FALSE");
        return;
    }
    // An upgrade into another scope keeps the command line's ALLUSERS and TARGETDIR.
    if (upgrade && scopeGiven && textIsTrue(variables_.get("ALLUSERS")) != registered_.allUsers) return;
    variables_.set("ALLUSERS", truthText(registered_.allUsers));
    if (upgrade && overrideNames_.count("TARGETDIR")) return;
    std::string location = nativePath(registered_.installLocation);
    while (location.size() > 1 && location.back() == '/') location.pop_back();
    if (!location.empty()) variables_.set("TARGETDIR", location);
}

// An installation for all users is the administrator's to change: a normal
// user who runs its maintenance, its removal or an upgrade of it is told so,
// and nothing runs (the installer could only fail half way, without a word).
void TInterpreter::refuseNormalUserOnMachineInstallation()
{
    // Refuses only when an installation exists, it was made for all users, this run is for all
    // users and the process is not an administrator.
    if (registered_.state == TRegistration::Installed::No || !registered_.allUsers || !textIsTrue(variables_.get("ALLUSERS")) ||
        TSystem::isAdministrator())
        return;
    const std::string text = variables_.get("TITLE") + " is installed for all users of this computer: only an "
                                                       "administrator can change or remove it. Run the setup again as root.";
    if (context_.silent) std::fprintf(stderr, "%s\n", text.c_str());
    else TMessageBox::current().show(context_.caption(), text, TMessageBox::Icon::Error);
    // Sets stop_, so the command loop in run never starts and the outcome becomes Terminated.
    terminateWithExitCode(1);
}

void TInterpreter::applyOverrides()
{
    const auto& o = context_.commandLine.overrides;
    // Overrides come as name/value pairs; a name with no value after it is not set.
    for (size_t i = 0; i + 1 < o.size(); i += 2) setVariable(o[i], o[i + 1], overrideOrigin);
}

void TInterpreter::refreshFromVariables()
{
    std::time_t now = std::time(nullptr);
    // DATE and TIME change at most once per second of clock time instead of being formatted before
    // every command.
    if (now != lastClock_) {
        lastClock_ = now;
        variables_.set("DATE", clockText("%x", now));
        variables_.set("TIME", clockText("%X", now));
    }
    uint64_t generation = variables_.watchedGeneration();
    // The cached settings below are re-read only when the watched generation differs from the last
    // one seen. LANGUAGE reloads translations only when its value actually changed.
    if (generation == seenGeneration_) return;
    seenGeneration_ = generation;
    silent_ = textIsTrue(variables_.get("SILENT"));
    context_.silent = silent_;
    context_.log.setPath(variables_.get("LOGGED"));
    context_.title = variables_.get("TITLE");
    overrideCache_ = variables_.get("OVERRIDECACHE");
    const std::string language = variables_.get("LANGUAGE");
    if (language != language_) {
        language_ = language;
        translations_.load(context_.supportFolder, language_);
    }
}

TInterpreter::Outcome TInterpreter::run()
{
    // All run state is reset here, so one interpreter can run the script again.
    outcome_ = Outcome{};
    stop_ = false;
    index_ = 0;
    depth_ = 0;
    inWizard_ = false;
    silent_ = context_.silent;
    TSetupLog& log = context_.log;

    log.trace("    <Variables>");
    prepare();
    log.trace("    </Variables>");

    log.trace("    <CompileScript>");
    // With the static check off, the run proceeds as if the check had passed.
    TScriptCheck::Result check = staticCheck_ ? TScriptCheck::run(script_, commands_, context_.commandLine)
                                              : TScriptCheck::Result{TScriptCheck::success, 0};
    if (!check.ok()) {
        outcome_.kind = Outcome::Kind::CheckFailed;
        outcome_.message = check.message;
        outcome_.line = check.line;
        return outcome_;
    }
    log.trace("    </CompileScript>");

    predefine();
    log.trace("    <BootStrap>");
    bootstrap();
    log.trace("    </BootStrap>");

    // Either the database copy or a patch named after the setup beside it must exist; without
    // both, the run ends before any command.
    if (!fileExists(context_.databaseCopy) && !fileExists(folderOf(context_.databaseCopy) + context_.setupName + ".msp")) {
        outcome_.kind = Outcome::Kind::DatabaseMissing;
        return outcome_;
    }

    log.trace("    <qeln>");
    recorded_.clear();
    {
        TRecordedInstallation::Component predefined;
        predefined.name = TRecordedInstallation::predefinedComponent;
        predefined.selected = true;
        predefined.size = componentSize(script_, predefined.name);
        recorded_.defineComponent(predefined);
    }
    const char* origin = "Initialization";
    // defineVariable always sets, so each of these replaces any value predefine or bootstrap gave
    // the same name. OVERRIDECACHE is guarded so that a value already present is kept.
    auto def = [&](const char* name, const std::string& value) { defineVariable(name, value, origin); };
    def("QELN_COMPRESS_INSTALLER_CACHE", "TRUE");
    def("QELN_DISABLE_ROLLBACK", "FALSE");
    def("QELN_DISABLE_VISTA_RESTART_MANAGER", "FALSE");
    std::string owner = TRegistry::readString(TRegistry::Root::LocalMachine, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\",
                                              "RegisteredOwner");
    def("USERNAME", owner.empty() ? TSystem::userFullName() : owner);
    def("USERCOMPANY", TRegistry::readString(TRegistry::Root::LocalMachine, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\",
                                             "RegisteredOrganization"));
    def("IISHOST", "localhost");
    if (!variables_.exists("OVERRIDECACHE")) def("OVERRIDECACHE", "");
    for (const char* name : {"QELNLOGO", "PROGRESSTEXT", "PROGRESSMODE", "LASTERROR", "COPYWEBLOCK"}) def(name, "");
    for (const char* name : {"SELECTED", "WINDOWHANDLE", "PROGRESS"}) def(name, "0");
    def("EXEFILE", context_.programPath);
    def("EXEDIR", context_.setupFolder);
    for (const char* name : {"ABORT", "REBOOTCOMPUTER", "MINIMUM", "PERSONALIZED", "REPAIR", "REMOVE", "ADVERTISE"})
        def(name, "FALSE");
    for (const char* name : {"RUNAPP", "COMPLETE", "MODIFY"}) def(name, "TRUE");
    def("WIZARD", "NEXT");
    def("VERSION", script_.version);
    def("SILENT", truthText(context_.silent));
    def("LOGGED", context_.log.path());
    def("CMDLINE", context_.commandLine.tail);
    def("REBOOTNOW", "OK");
    std::string outer = nativePath(context_.commandLine.outerPackage);
    def("SFXPATH", outer.empty() ? "" : folderOf(outer));
    def("SFXFILE", fileNameOf(outer));
    std::string gpo = nativePath(context_.commandLine.gpoPath);
    def("GPOPATH", gpo.empty() ? "" : folderOf(gpo));
    def("NEWLINE", "\r\n");
    def("ROOTDIR", context_.setupFolder);
    def("TITLE", context_.title.empty() ? script_.title : context_.title);
    def("COMPANY", script_.company);
    std::time_t now = std::time(nullptr);
    def("DATE", clockText("%x", now));
    def("TIME", clockText("%X", now));
    def("TEMPDIR", context_.temporaryFolder);
    def("SUPPORTDIR", context_.supportFolder);
    def("MSIFILE", context_.databaseCopy);

    // A "Reboot and Resume" of an earlier run left a Run entry; this is that run.
    if (variables_.get("PRODUCTCODE").size() >= 9) {
        std::string valueName = variables_.get("PRODUCTCODE").substr(1, 8);
        TRegistry::deleteValue(TRegistry::Root::CurrentUser, kRunKey, valueName);
        TRegistry::deleteValue(TRegistry::Root::LocalMachine, kRunKey, valueName);
        for (bool allUsers : {false, true}) {
            const std::string entry = TDesktopEntry::resumeEntryFile(variables_.get("PRODUCTCODE"), allUsers);
            if (pathExists(entry)) ::unlink(entry.c_str());
        }
    }

    // Language: offered by the support files; without a language form the
    // preselected one is taken.
    std::string language;
    if (!context_.supportFolder.empty() && fileExists(context_.supportFolder + context_.title + ".mtx")) {
        std::vector<std::string> offered;
        for (const std::string& f : listFolder(context_.supportFolder)) {
            // "translations." has 13 characters, so ext is what follows it. A Map or Original
            // file, or any name containing "shared", is not a language.
            if (lowerCased(f).rfind("translations.", 0) != 0) continue;
            std::string ext = f.substr(13);
            if (ext == "Map" || ext == "Original" || lowerCased(f).find("shared") != std::string::npos) continue;
            offered.push_back(ext);
        }
        if (script_.languagePrompt && !offered.empty()) {
            std::string wanted = TSystem::userInterfaceLanguageName();
            auto match = [&](const std::string& l) { return equalsIgnoringCase(l, wanted); };
            // The interface language is taken when it is offered under that name, ignoring case;
            // otherwise the script's default is used. With no prompt or no offered language,
            // LANGUAGE stays empty.
            language = std::any_of(offered.begin(), offered.end(), match) ? wanted : script_.defaultLanguage;
        }
    }
    def("LANGUAGE", language);

    for (const char* name : {"SILENT", "LOGGED", "TITLE", "OVERRIDECACHE", "LANGUAGE"}) variables_.watch(name);
    // Overrides go in before keepRegisteredPlace, which needs the command line's ALLUSERS to
    // decide the scope, and before the refusal check, which reads the final ALLUSERS.
    applyOverrides();
    keepRegisteredPlace();
    refuseNormalUserOnMachineInstallation();
    // ALLUSERS or OVERRIDECACHE from the command line move the engine cache;
    // the removal link must point where the cache will be.
    const std::string cache = TEngineCache::folder(variables_, variables_.get("PRODUCTCODE"), variables_.get("REVISIONCODE"));
    // For example, ALLUSERS=TRUE on the command line can turn the per-user cache folder into the
    // machine one, and both variables then move with it.
    if (cache != variables_.get("ENGINECACHE")) {
        variables_.set("ENGINECACHE", cache);
        variables_.set("UNINSTALLLINK", cache + fileNameOf(context_.programPath));
    }

    const size_t n = script_.commandCount();
    try {
        while (index_ < n && !stop_) {
            refreshFromVariables();
            // index_ moves past the command before it runs, so a handler or branch routine that
            // sets index_ decides what runs next; otherwise the next command follows.
            const size_t i = index_++;
            // Disabled commands, NoOp and Label are passed over without being counted and without
            // touching ABORT.
            if (!enabled_[i]) continue;
            const TCommandSpec* spec = specs_[i];
            if (!spec) throw TRuntimeError("Unknown command: " + script_.commandNames[i]);
            if (spec->kind == CommandKind::NoOp || spec->kind == CommandKind::Label) continue;
            // ABORT mirrors the cancel request before each counted command. It goes through
            // setVariable, so a silent run's override of ABORT holds.
            setVariable("ABORT", truthText(cancelRequested_), "Cancel State");
            ++outcome_.commandsExecuted;
            switch (spec->kind) {
            case CommandKind::If: runIf(i); break;
            case CommandKind::ElseIf:
            // Reaching an Else or Else If in sequence means the branch above it was taken, so the
            // rest of the block is skipped.
            case CommandKind::Else: leaveBlockToEnd(i); break;
            case CommandKind::End: runEnd(); break;
            case CommandKind::WizardLoop: runWizardLoop(i); break;
            case CommandKind::GoToLabel: runGoTo(i); break;
            default:
                if (!spec->handler) throw TRuntimeError("Command not available in this setup engine: " + spec->name);
                spec->handler(*this, i);
            }
        }
        // Finished is the default kind, and a stop through terminateWithExitCode turns it into
        // Terminated.
        if (stop_ && outcome_.kind == Outcome::Kind::Finished) outcome_.kind = Outcome::Kind::Terminated;
    } catch (const std::exception& e) {
        outcome_.kind = Outcome::Kind::RuntimeError;
        outcome_.line = index_;
        outcome_.message = e.what();
        if (!silent_) {
            TMessageBox::current().show(context_.caption(),
                                        context_.messages.text(TMessageTable::RuntimeErrorInScript) + "\r\rLine " +
                                            std::to_string(index_) + ": " + e.what(),
                                        TMessageBox::Icon::Error);
        }
    }
    finish();
    return outcome_;
}

void TInterpreter::finish()
{
    TSetupLog& log = context_.log;
    log.trace("    </qeln>");
    log.trace("    <ExitScript>");
    openTextFile_.path.clear();
    openTextFile_.file.reset();
    log.trace("    </ExitScript>");
    // Selections are saved only when the script marked variables persistent and the product was
    // not removed. The cache folder is recomputed because the script may have changed ALLUSERS or
    // OVERRIDECACHE.
    if (!persistent_.empty() && !removed_) {
        std::string cache = TEngineCache::folder(variables_, variables_.get("PRODUCTCODE"), variables_.get("REVISIONCODE"));
        TEngineCache::saveSelections(cache, context_.setupName, variables_, persistent_, "", bitness_ != "Win32");
    }
}

// Walks forward from a marker, counting nested If and Wizard Loop blocks, and skips disabled and
// unknown commands. An End at level 0 closes the marker's block; with stopAtBranch, an Else or
// Else If at level 0 is returned first. Example: for If(3) If(4) End(5) Else(6) End(7), the scan
// from 3 gives 6 with branches and 7 without. It returns the command count when nothing matches.
size_t TInterpreter::scanForward(size_t marker, bool stopAtBranch) const
{
    const size_t n = script_.commandCount();
    int level = 0;
    for (size_t i = marker + 1; i < n; ++i) {
        if (!enabled_[i] || !specs_[i]) continue;
        switch (specs_[i]->kind) {
        case CommandKind::If:
        case CommandKind::WizardLoop: ++level; break;
        case CommandKind::End:
            if (level == 0) return i;
            --level;
            break;
        case CommandKind::ElseIf:
        case CommandKind::Else:
            if (level == 0 && stopAtBranch) return i;
            break;
        default: break;
        }
    }
    return n;
}

size_t TInterpreter::nextBranch(size_t marker)
{
    // The scan is cached per marker; enabled_ and specs_ change only in prepare, so the result
    // stays valid for the whole run.
    if (nextBranch_[marker] < 0) nextBranch_[marker] = long(scanForward(marker, true));
    return size_t(nextBranch_[marker]);
}

size_t TInterpreter::matchingEnd(size_t marker)
{
    if (matchingEnd_[marker] < 0) matchingEnd_[marker] = long(scanForward(marker, false));
    return size_t(matchingEnd_[marker]);
}

bool TInterpreter::evaluateCondition(size_t command)
{
    std::string name = param(command, 1);
    // Parameter 1 names the variable, with or without enclosing dollar signs.
    if (name.size() >= 2 && name.front() == '$' && name.back() == '$') name = name.substr(1, name.size() - 2);
    const std::string& codeText = param(command, 2);
    long long code;
    if (!parseWholeNumber(codeText, code)) throw TRuntimeError("'" + codeText + "' is not a valid integer value");
    // Checked before it narrows: 4294967296 must not pass for code 0.
    if (code < 0 || code > 6) throw TRuntimeError("Unknown comparison code " + codeText);
    bool result;
    if (code == 5) result = variables_.exists(name);
    else result = compareValues(int(code), expand(getVariable(name)), expand(param(command, 3)));
    return result != textIsTrue(param(command, 4));
}

void TInterpreter::runIf(size_t command)
{
    // A true condition enters the block, which depth_ counts until its End or a leaving branch.
    if (evaluateCondition(command)) ++depth_;
    else skipFalse(command);
}

// Skip-false: on to the next branch of this block; an Else is entered, an
// Else If is a new condition, an End closes the skipped block.
void TInterpreter::skipFalse(size_t from)
{
    const size_t n = script_.commandCount();
    size_t marker = from;
    for (;;) {
        size_t b = nextBranch(marker);
        // With no further branch or End the block is unterminated, and the script ends here.
        if (b >= n) {
            index_ = n;
            return;
        }
        // The branch found starts one past its marker. An Else If whose condition fails becomes
        // the marker for the next search.
        index_ = b + 1;
        switch (specs_[b]->kind) {
        case CommandKind::Else: ++depth_; return;
        case CommandKind::End: return;
        default:
            if (evaluateCondition(b)) {
                ++depth_;
                return;
            }
            marker = b;
        }
    }
}

// A taken branch meets its Else / Else If: on past the End of the block.
void TInterpreter::leaveBlockToEnd(size_t marker)
{
    // The End is consumed here, not run, so depth_ drops here; min keeps index_ in range when the
    // block has no End.
    index_ = std::min(matchingEnd(marker) + 1, script_.commandCount());
    if (depth_ > 0) --depth_;
}

void TInterpreter::runEnd()
{
    if (depth_ > 0) --depth_;
}

void TInterpreter::runWizardLoop(size_t command)
{
    // Pages are the enabled Display Dialog commands anywhere inside the loop, nested blocks
    // included, in script order. Running starts at the first page, and a loop with no pages is
    // left at once.
    wizardEnd_ = matchingEnd(command);
    wizardPages_.clear();
    for (size_t i = command + 1; i < wizardEnd_; ++i)
        if (enabled_[i] && specs_[i] && specs_[i]->kind == CommandKind::DisplayDialog) wizardPages_.push_back(i);
    ++depth_;
    inWizard_ = true;
    wizardDirection_ = 1;
    wizardPos_ = 0;
    if (wizardPages_.empty()) leaveWizardLoop();
    else index_ = wizardPages_[0];
}

// Leaves at the loop's End, which is consumed with the loop.
void TInterpreter::leaveWizardLoop()
{
    inWizard_ = false;
    if (depth_ > 0) --depth_;
    index_ = std::min(wizardEnd_ + 1, script_.commandCount());
}

void TInterpreter::dialogFinished(size_t command, bool skipped)
{
    // Only the page the loop expects moves it; a dialog shown outside the loop or out of turn is
    // ignored.
    if (!inWizard_ || wizardPos_ >= wizardPages_.size() || wizardPages_[wizardPos_] != command) return;
    // A skipped page keeps the last direction, so going back over a skipped page continues back.
    if (!skipped) {
        const std::string& resultName = param(command, 2);
        // Parameter 2 names the variable with the page's result; without one, the page counts as
        // NEXT.
        std::string result = resultName.empty() ? std::string("NEXT") : upperCased(getVariable(resultName));
        if (result == "NEXT" || result == "NOTMODAL") wizardDirection_ = 1;
        else if (result == "BACK") wizardDirection_ = -1;
        else wizardDirection_ = 0; // CANCEL or a custom result: the script decides after the loop
    }
    // Leaves on cancel or a custom result, on BACK from the first page, or on NEXT from the last:
    // with three pages, NEXT at position 2 ends the loop.
    if (wizardDirection_ == 0 || (wizardDirection_ < 0 && wizardPos_ == 0) ||
        (wizardDirection_ > 0 && wizardPos_ + 1 >= wizardPages_.size())) {
        leaveWizardLoop();
        return;
    }
    wizardPos_ = size_t(long(wizardPos_) + wizardDirection_);
    index_ = wizardPages_[wizardPos_];
}

void TInterpreter::runGoTo(size_t command)
{
    // Labels match ignoring case, and the jump lands on the Label itself, which the loop passes
    // over. Block depth and wizard state are reset, since the jump can leave any block.
    auto it = labels_.find(upperCased(param(command, 1)));
    if (it == labels_.end()) throw TRuntimeError("LABEL undefined: " + param(command, 1));
    index_ = it->second;
    depth_ = 0;
    inWizard_ = false;
}

} // namespace ostrel
