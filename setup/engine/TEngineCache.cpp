/*
 * Finds the folder that holds a product's engine cache and writes the run's saved selections into
 * it. folder picks a root from the variables and the registry and appends the revision code.
 * saveSelections rewrites <setup name>.dat in a folder that folder has chosen, and carries over
 * the head of an existing file so its component part survives a rerun.
 */
#include "TEngineCache.h"

#include "../platform/TFileSystem.h"
#include "../platform/TRegistry.h"
#include "../platform/TShellFolders.h"
#include "TScriptLists.h"
#include "TVariableManager.h"

namespace ostrel {

namespace {

const char* const kIdentCache = "SOFTWARE\\Tervanis\\Ostrel\\Ident.Cache\\";

std::string lastFolderName(std::string path)
{
    // Trailing slashes go first, so "/opt/cache/R1/" yields "R1" rather than an empty name.
    path = nativePath(path);
    while (!path.empty() && path.back() == '/') path.pop_back();
    return fileNameOf(path);
}

} // namespace

std::string TEngineCache::folder(const TVariableManager& variables, const std::string& productCode,
                                 const std::string& revisionCode)
{
    std::string overrideRoot = variables.get("OVERRIDECACHE");
    // The override wins outright, and its folder is named by the revision code: "/srv/c" with
    // revision "R1" gives "/srv/c/R1/".
    if (!overrideRoot.empty()) return withTrailingSlash(joinPath(nativePath(overrideRoot), revisionCode));
    // Only the folder recorded in the run's own scope: an all-users entry
    // must never lead into one user's private folders, nor a per-user one
    // into a copy the user may not change.
    const bool allUsers = textIsTrue(variables.get("ALLUSERS"));
    const auto root = allUsers ? TRegistry::Root::LocalMachine : TRegistry::Root::CurrentUser;
    std::string recorded = TRegistry::readString(root, kIdentCache + productCode, "");
    // A recorded folder is used only when its last name matches the revision code, ignoring case;
    // a folder of another revision falls through to the default.
    if (!recorded.empty() && equalsIgnoringCase(lastFolderName(recorded), revisionCode))
        return withTrailingSlash(nativePath(recorded));
    auto base = allUsers ? TShellFolders::Folder::CommonAppData : TShellFolders::Folder::LocalAppData;
    return TShellFolders::path(base) + "ostrel/" + revisionCode + "/";
}

bool TEngineCache::saveSelections(const std::string& cacheFolder, const std::string& setupName, const TVariableManager& variables,
                                  const std::vector<std::string>& persistent, const std::string& dataFolder, bool wow64)
{
    if (!makeFolders(cacheFolder, 0755)) return false;
    std::string file = cacheFolder + setupName + ".dat";
    std::string head;
    std::string old;
    if (readWholeFile(file, old)) {
        // Keep the component lists and the four value lines after them.
        std::vector<std::string> lines = splitLines(old);
        // i ends one line past the sixth "$" line, and the head then takes the four value lines
        // after it. A file with fewer than six separators, or fewer than four lines after them,
        // leaves head empty and gets a fresh one.
        size_t separators = 0, i = 0;
        for (; i < lines.size() && separators < 6; ++i)
            if (lines[i] == "$") ++separators;
        if (separators == 6 && i + 4 <= lines.size()) {
            for (size_t k = 0; k < i + 4; ++k) head += lines[k] + "\r\n";
        }
    }
    if (head.empty()) {
        for (int list = 0; list < 6; ++list) head += "$\r\n";
        head += variables.get("TARGETDIR") + "\r\n" + variables.get("ALLUSERS") + "\r\n" + variables.get("STARTMENU") + "\r\n" +
                dataFolder + "\r\n";
    }
    std::string text = head;
    // Each persistent variable takes two lines: its name, then its value.
    for (const std::string& name : persistent) text += name + "\r\n" + newlineReferences(variables.get(name), true) + "\r\n";
    text += std::string("QELN64WOW\r\n") + truthText(wow64) + "\r\n";
    text += "OVERRIDECACHE\r\n" + variables.get("OVERRIDECACHE") + "\r\n";
    return writeFileAtomically(file, text, 0644);
}

} // namespace ostrel
