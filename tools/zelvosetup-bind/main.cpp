// zelvosetup-bind DATABASE STORED-SCRIPT: ties the setup database's components
// to the script's commands. The n-th command that changes the system (in
// script order) owns component "Cmd<n>": its condition becomes the command's
// "A" property, its folder the command's first value ("P..._1"); a shortcut
// takes its target, description and arguments from the command's values.
// Commands without such a component own no rows.
#include "../../setup/engine/TCommandTable.h"
#include "../../setup/engine/TScriptLists.h"
#include "../../setup/platform/TFileSystem.h"
#include "../../setup/platform/TMsiDatabase.h"
#include "../../setup/text/TText.h"

#include <cstdio>
#include <map>

using namespace ostrel;

namespace {

// An SQL string literal.
std::string quoted(const std::string& s) { return quotedText(s, '\''); }

// Returns true without changing anything when the database has no component of that name;
// otherwise runs its statements in order and stops at the first that fails, with error set and
// nothing committed by main. For header "B1C50003" the folder is "PB1C50003_1", the condition
// "AB1C50003" and a shortcut's target "[PB1C50003_2]".
bool bindCommand(TMsiDatabase& db, const std::string& commandName, const std::string& component, const std::string& header,
                 std::string& error)
{
    const std::string value = "P" + header + "_";
    const std::string folder = value + "1";
    std::vector<TMsiDatabase::Row> rows;
    if (!db.select("SELECT `Component` FROM `Component` WHERE `Component` = " + quoted(component), rows, error)) return false;
    if (rows.empty()) return true;
    // The new directory sits under TARGETDIR with DefaultDir '.', so it adds no folder name of its
    // own; the component is then moved into it and gated by the command's "A" property.
    std::vector<std::string> statements = {"INSERT INTO `Directory` (`Directory`, `Directory_Parent`, `DefaultDir`) VALUES (" +
                                               quoted(folder) + ", 'TARGETDIR', '.')",
                                           "UPDATE `Component` SET `Condition` = " + quoted("A" + header) + ", `Directory_` = " +
                                               quoted(folder) + " WHERE `Component` = " + quoted(component)};
    if (commandName == "Create Shortcut")
        statements.push_back("UPDATE `Shortcut` SET `Directory_` = " + quoted(folder) +
                             ", `Target` = " + quoted("[" + value + "2]") + ", `Description` = " + quoted("[" + value + "4]") +
                             ", `Arguments` = " + quoted("[" + value + "5]") + " WHERE `Component_` = " + quoted(component));
    if (commandName == "Create Folder") {
        // Any rows the component already had are dropped, so it creates exactly the command's
        // folder.
        statements.push_back("DELETE FROM `CreateFolder` WHERE `Component_` = " + quoted(component));
        statements.push_back("INSERT INTO `CreateFolder` (`Directory_`, `Component_`) VALUES (" + quoted(folder) + ", " +
                             quoted(component) + ")");
    }
    for (const std::string& s : statements)
        if (!db.execute(s, error)) return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Exit status 2 is kept for a wrong argument count, 1 for every other failure.
    if (argc != 3) {
        std::fprintf(stderr, "usage: zelvosetup-bind DATABASE STORED-SCRIPT\n");
        return 2;
    }
    std::string stored, error;
    if (!readWholeFile(argv[2], stored)) {
        std::fprintf(stderr, "%s: cannot be read\n", argv[2]);
        return 1;
    }
    TScriptLists script;
    try {
        script = parseStoredScript(stored);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[2], e.what());
        return 1;
    }
    // folderIdentifiers holds pairs of header and decimal command index, counted from zero as the
    // compiler wrote them; a trailing unpaired item is ignored.
    std::map<size_t, std::string> headers;
    for (size_t i = 0; i + 1 < script.folderIdentifiers.size(); i += 2)
        headers[std::stoul(script.folderIdentifiers[i + 1])] = script.folderIdentifiers[i];
    auto db = TMsiDatabase::open(argv[1], true, error);
    if (!db) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const TCommandTable& table = TCommandTable::standard();
    int n = 0;
    // Only enabled commands whose table entry needs a header are bound, and only they advance n,
    // so a disabled command takes no component number.
    for (size_t i = 0; i < script.commandCount(); ++i) {
        const TCommandSpec* spec = table.find(script.commandNames[i]);
        if (!spec || !spec->needsHeader || script.isDisabled(i)) continue;
        auto h = headers.find(i);
        if (h == headers.end()) {
            // Reported counting from one, while i counts from zero.
            std::fprintf(stderr, "%s: command %zu has no header\n", argv[2], i + 1);
            return 1;
        }
        if (!bindCommand(*db, script.commandNames[i], "Cmd" + std::to_string(++n), h->second, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    // Nothing is committed unless every command was bound; any earlier failure returns before this
    // point.
    if (!db->commit(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
