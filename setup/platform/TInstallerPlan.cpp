/*
 * Reads the tables of a setup database into maps, turns properties and Directory rows into
 * absolute folder paths and file targets, and picks the features and components a run acts on.
 * Calls go in order: load first, then resolve (overrides applied, standard folders filled in,
 * every Directory row resolved, each file given its target), then chooseFeatures and
 * chooseComponents. The last two evaluate conditions through lookup, which reads the plan's
 * current properties, files, folders and installed or chosen sets. Each resolved folder is also
 * written back as a property, so formatted text and conditions can name it.
 */
#include "TInstallerPlan.h"

#include "../text/TText.h"
#include "TFileSystem.h"
#include "TInstallTransaction.h"
#include "TShellFolders.h"

#include <algorithm>
#include <cstdlib>

namespace ostrel {

namespace {

// Empty text gives 0, and so does text that atoi cannot read, so a blank Level or Sequence reads
// as 0.
int number(const std::string& s) { return s.empty() ? 0 : std::atoi(s.c_str()); }

// Empty items are dropped and blanks are kept: "A,,B," gives {"A", "B"}.
std::vector<std::string> splitList(const std::string& s)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t i = 0; i <= s.size(); ++i)
        if (i == s.size() || s[i] == ',') {
            if (i > start) out.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    return out;
}

// Case is ignored, so "all" also counts.
bool isAll(const std::string& s) { return equalsIgnoringCase(s, "ALL"); }

} // namespace

// The part after the first bar is the long name, or the whole field when there is no bar:
// "PROGRA~1|Program Files" gives "Program Files". A name that is empty, "." or "..", or holds a
// slash, backslash or NUL is refused, so joining it to a folder never leaves that folder.
bool TInstallerPlan::longName(const std::string& field, std::string& out, std::string& error)
{
    size_t bar = field.find('|');
    out = bar == std::string::npos ? field : field.substr(bar + 1);
    if (out.empty() || out == "." || out == ".." || out.find_first_of("/\\") != std::string::npos ||
        out.find('\0') != std::string::npos) {
        error = "The name \"" + field + "\" would lead out of its folder";
        return false;
    }
    return true;
}

// Tables are read in a fixed order and the first failing read returns the database's error. In the
// map-filled tables a later row with the same key replaces an earlier one.
bool TInstallerPlan::load(TMsiDatabase& db, std::string& error)
{
    std::vector<TMsiDatabase::Row> rows;
    if (!db.table("Property", "`Property`, `Value`", rows, error)) return false;
    for (auto& r : rows) properties[r[0]] = r[1];
    if (!db.table("Directory", "`Directory`, `Directory_Parent`, `DefaultDir`", rows, error)) return false;
    for (auto& r : rows) directoryRows_[r[0]] = r;
    if (!db.table("Feature", "`Feature`, `Feature_Parent`, `Level`", rows, error)) return false;
    for (auto& r : rows) features[r[0]] = {r[1], number(r[2])};
    if (!db.table("Condition", "`Feature_`, `Level`, `Condition`", conditionRows_, error)) return false;
    if (!db.table("FeatureComponents", "`Feature_`, `Component_`", rows, error)) return false;
    for (auto& r : rows) featureComponents[r[0]].push_back(r[1]);
    if (!db.table("Component", "`Component`, `Directory_`, `Attributes`, `Condition`, `KeyPath`", rows, error)) return false;
    // The Attributes column (r[2]) is stored last, as a number, after name, folder, condition and
    // key path.
    for (auto& r : rows) components[r[0]] = {r[0], r[1], r[3], r[4], number(r[2])};
    if (!db.table("File", "`File`, `Component_`, `FileName`, `FileSize`, `Sequence`", rows, error)) return false;
    for (auto& r : rows) files.push_back({r[0], r[1], r[2], std::atoll(r[3].c_str()), number(r[4]), {}});
    // std::sort is not stable, so files with the same Sequence may come in any order.
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.sequence < b.sequence; });
    if (!db.table("Media", "`LastSequence`, `Cabinet`", rows, error)) return false;
    for (auto& r : rows) media.push_back({number(r[0]), r[1]});
    std::sort(media.begin(), media.end(), [](const Media& a, const Media& b) { return a.lastSequence < b.lastSequence; });
    if (!db.table("Registry", "`Registry`, `Root`, `Key`, `Name`, `Value`, `Component_`", registryRows, error)) return false;
    if (!db.table("Shortcut", "`Shortcut`, `Directory_`, `Name`, `Component_`, `Target`, `Arguments`, `Description`, `WkDir`",
                  shortcutRows, error))
        return false;
    if (!db.table("CreateFolder", "`Directory_`, `Component_`", createFolderRows, error)) return false;
    if (!db.table("RemoveFile", "`FileKey`, `Component_`, `FileName`, `DirProperty`, `InstallMode`", removeFileRows, error))
        return false;
    // resolve looks components up with at(), which throws for an unknown key; this check turns
    // that case into an error message.
    for (const File& f : files)
        if (!components.count(f.component)) {
            error = "File " + f.key + " belongs to the unknown component " + f.component;
            return false;
        }
    return true;
}

// ALLUSERS counts as set when it is non-empty and not "0", and then the machine-wide locations are
// used. Only properties still empty are filled, so values from the Property table or the command
// line win.
void TInstallerPlan::setStandardFolders()
{
    using F = TShellFolders::Folder;
    const bool all = propertyIsTrue("ALLUSERS");
    const std::pair<const char*, F> standard[] = {
        {"ProgramFilesFolder", all ? F::CommonProgramFiles : F::ProgramFiles},
        {"ProgramFiles64Folder", all ? F::CommonProgramFiles : F::ProgramFiles},
        {"CommonFilesFolder", all ? F::CommonFiles : F::ProgramFiles},
        {"CommonFiles64Folder", all ? F::CommonFiles : F::ProgramFiles},
        {"ProgramMenuFolder", all ? F::CommonPrograms : F::Programs},
        {"StartMenuFolder", all ? F::CommonPrograms : F::Programs},
        {"DesktopFolder", F::Desktop},
        {"StartupFolder", all ? F::CommonStartup : F::Startup},
        {"AppDataFolder", F::LocalAppData},
        {"LocalAppDataFolder", F::LocalAppData},
        {"CommonAppDataFolder", F::CommonAppData},
        {"PersonalFolder", F::Documents},
        {"TempFolder", F::Temporary},
        {"FontsFolder", all ? F::CommonFonts : F::Fonts},
        {"SystemFolder", F::System},
        {"System64Folder", F::System},
        {"WindowsFolder", F::SystemRoot},
    };
    for (const auto& [name, folder] : standard)
        if (property(name).empty() && (folder != F::Temporary || directoryRows_.count(name)))
            properties[name] = TShellFolders::path(folder); // the temporary folder is made on asking
    // ProgramFilesFolder was filled just above unless it was given, so TARGETDIR falls back to it.
    if (property("TARGETDIR").empty()) properties["TARGETDIR"] = properties["ProgramFilesFolder"];
}

bool TInstallerPlan::resolve(const std::vector<std::pair<std::string, std::string>>& overrides, std::string& error)
{
    // Overrides are written before the standard folders are filled, so a folder given on the
    // command line is kept as given.
    for (const auto& [name, value] : overrides) properties[name] = value;
    setStandardFolders();
    // Every Directory row is resolved, not only those that files use, so a bad row anywhere fails
    // the run.
    for (const auto& [id, row] : directoryRows_)
        if (!resolveFolder(id, 0, error)) return false;
    for (File& f : files) {
        std::string name;
        const Component& c = components.at(f.component);
        auto folder = folders.find(c.directory);
        if (folder == folders.end()) {
            error = "Component " + c.name + " names the unknown folder " + c.directory;
            return false;
        }
        if (!longName(f.name, name, error)) return false;
        // Folder paths always end in a slash, so the target is a plain join: "/opt/App/" plus
        // "a.txt".
        f.target = folder->second.path + name;
    }
    return true;
}

// Results are kept in folders, so each folder is resolved once. Recursion deeper than 64 parents
// is reported as a loop.
bool TInstallerPlan::resolveFolder(const std::string& id, int depth, std::string& error)
{
    if (folders.count(id)) return true;
    auto row = directoryRows_.find(id);
    if (row == directoryRows_.end()) {
        error = "Unknown folder " + id;
        return false;
    }
    if (depth > 64) {
        error = "The Directory table loops at " + id;
        return false;
    }
    // A folder named by a property (set on the command line, by the run or
    // as a standard folder) is a root of its own.
    std::string given = property(id);
    if (!given.empty()) {
        std::string path = nativePath(given);
        // nativePath may return an empty string; path[0] then reads the terminating NUL and the
        // folder is refused as not absolute.
        if (path[0] != '/') {
            error = "The folder " + id + " is not an absolute path: " + given;
            return false;
        }
        // "..": a folder beside a standard one ("applications/../icons") is
        // named by where it lies, as the transaction sees it; the kernel
        // would need the folder the ".." climbs out of to exist.
        path = withTrailingSlash(lexicallyNormal(path));
        folders[id] = {path, path};
        properties[id] = path;
        return true;
    }
    const std::string& parent = row->second[1];
    std::string target = row->second[2];
    // DefaultDir may hold "target:source"; only the target part is kept: "MyApp:Src" gives
    // "MyApp".
    target = target.substr(0, target.find(':'));
    // A row with no parent, or that names itself as parent, is a root and resolves to TARGETDIR.
    if (parent.empty() || parent == id) {
        std::string path = withTrailingSlash(nativePath(property("TARGETDIR")));
        folders[id] = {path, path};
        properties[id] = path;
        return true;
    }
    if (!resolveFolder(parent, depth + 1, error)) return false;
    Folder f = folders[parent];
    std::string name;
    // "." or "SHORT|." keeps the parent's folder. Without a bar, find gives npos and npos + 1
    // wraps to 0, so the whole name is tested. Parent "/opt/" with "APP|My App" gives "/opt/My
    // App/".
    if (target != "." && target.substr(target.find('|') + 1) != ".") {
        if (!longName(target, name, error)) return false;
        f.path += name + "/";
    }
    folders[id] = f;
    // Written back so later formatted text such as "[INSTALLDIR]" reads the resolved path.
    properties[id] = f.path;
    return true;
}

std::string TInstallerPlan::property(const std::string& name) const
{
    auto it = properties.find(name);
    return it == properties.end() ? std::string() : it->second;
}

// Only empty and "0" are false; any other text, "false" included, counts as true.
bool TInstallerPlan::propertyIsTrue(const std::string& name) const
{
    std::string v = property(name);
    return !v.empty() && v != "0";
}

// The first character picks the kind of lookup: % reads the environment, # gives a file's target,
// $ a component's folder, ? and & the state of a component or feature as "3" (installed or chosen)
// or "2", and ! a file's target, falling back to a feature's installed state. Unknown names give
// empty text, and any other symbol is read whole as a property name. The function holds this plan
// and must not be used after the plan is gone.
TMsiLookup TInstallerPlan::lookup() const
{
    return [this](std::string_view symbol) -> std::string {
        if (symbol.empty()) return {};
        char prefix = symbol[0];
        std::string name(symbol.substr(1));
        switch (prefix) {
        case '%': {
            const char* v = std::getenv(name.c_str());
            return v ? v : "";
        }
        case '#':
            for (const File& f : files)
                if (f.key == name) return f.target;
            return {};
        case '$': {
            // In a formatted text: the component's folder. In a condition the
            // caller asks with "?"/"$" for states, handled below.
            auto c = components.find(name);
            if (c == components.end()) return {};
            auto folder = folders.find(c->second.directory);
            return folder == folders.end() ? std::string() : folder->second.path;
        }
        case '?': return components.count(name) ? (installedComponents.count(name) ? "3" : "2") : "";
        case '&': return features.count(name) ? (chosenFeatures.count(name) ? "3" : "2") : "";
        case '!':
            // "!File" in text is a file's path, "!Feature" in a condition the
            // feature's installed state.
            for (const File& f : files)
                if (f.key == name) return f.target;
            return features.count(name) ? (installedFeatures.count(name) ? "3" : "2") : "";
        default: return property(std::string(symbol));
        }
    };
}

bool TInstallerPlan::format(const std::string& text, std::string& out, std::string& error) const
{
    TMsiFormat::Result r = TMsiFormat::format(text, lookup());
    if (!r.ok) {
        error = r.error;
        return false;
    }
    out = r.text;
    return true;
}

// A Condition row whose condition is true replaces its feature's level, and a later matching row
// wins. Rows for unknown features, and conditions that fail to evaluate, are ignored.
std::set<std::string> TInstallerPlan::chooseFeatures(const std::set<std::string>& installed) const
{
    // Levels after the Condition table.
    std::map<std::string, int> level;
    for (const auto& [name, f] : features) level[name] = f.level;
    for (const auto& row : conditionRows_) {
        TMsiCondition::Result r = TMsiCondition::evaluate(row[2], lookup());
        if (r.ok && r.value && level.count(row[0])) level[row[0]] = number(row[1]);
    }
    const std::string addLocal = property("ADDLOCAL"), reinstall = property("REINSTALL"), remove = property("REMOVE"),
                      advertise = property("ADVERTISE");
    // A blank INSTALLLEVEL means 1. With levels A=1 and B=3, nothing installed and no ADDLOCAL,
    // only A is chosen.
    int installLevel = property("INSTALLLEVEL").empty() ? 1 : number(property("INSTALLLEVEL"));
    std::set<std::string> chosen;
    // REMOVE=ALL chooses nothing, whatever else is set.
    if (isAll(remove)) return chosen;
    // When something is already installed and neither ADDLOCAL nor ADVERTISE is given, the run
    // starts from the installed features.
    if (!installed.empty() && addLocal.empty() && advertise.empty()) chosen = installed;
    for (const auto& [name, l] : level) {
        // A level of 0 or less turns a feature off, even under ALL.
        if (l <= 0) continue;
        if (isAll(addLocal) || isAll(reinstall) || isAll(advertise)) chosen.insert(name);
        else if (installed.empty() && addLocal.empty() && advertise.empty() && l <= installLevel) chosen.insert(name);
    }
    // A feature asked for by name brings its parents.
    for (const std::string& name : splitList(isAll(addLocal) ? std::string() : addLocal))
        for (std::string f = name; level.count(f) && level[f] > 0 && chosen.size() <= features.size(); f = features.at(f).parent)
            chosen.insert(f);
    // Names in REMOVE are erased after everything else is added, so REMOVE wins over ADDLOCAL.
    for (const std::string& f : splitList(remove)) chosen.erase(f);
    // A feature is there only with its parent.
    std::set<std::string> out;
    // A feature is dropped when it or any ancestor is not chosen. The walk stops at an empty
    // parent, at a name missing from the Feature table, or after 64 steps. With Child under Main
    // and only Child chosen, Child is dropped.
    for (const std::string& f : chosen) {
        std::string p = f;
        bool ok = true;
        for (int depth = 0; ok && !p.empty() && depth < 64; ++depth) {
            ok = chosen.count(p) > 0;
            auto it = features.find(p);
            p = it == features.end() ? std::string() : it->second.parent;
        }
        if (ok) out.insert(f);
    }
    return out;
}

// Components come from the FeatureComponents rows of the chosen features. A component shared by
// several features is kept once, and a feature with no rows adds nothing. An unknown component or
// a condition that fails to evaluate fails the whole choice.
bool TInstallerPlan::chooseComponents(const std::set<std::string>& chosen, std::set<std::string>& out, std::string& error) const
{
    out.clear();
    for (const std::string& f : chosen) {
        auto it = featureComponents.find(f);
        if (it == featureComponents.end()) continue;
        for (const std::string& c : it->second) {
            auto comp = components.find(c);
            if (comp == components.end()) {
                error = "Feature " + f + " names the unknown component " + c;
                return false;
            }
            // The condition reads the properties as they stand at this call.
            TMsiCondition::Result r = TMsiCondition::evaluate(comp->second.condition, lookup());
            if (!r.ok) {
                error = "Component " + c + ": " + r.error;
                return false;
            }
            if (r.value) out.insert(c);
        }
    }
    return true;
}

} // namespace ostrel
