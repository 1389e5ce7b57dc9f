/*
 * Writes, removes and looks up a product's uninstall and engine-cache registry entries through a
 * TInstallTransaction. registerProduct first clears the opposite root with unregisterIn, then
 * writes two batches of string values into the product's own root, with a test pause between them.
 * find reads back the quoted program path from the title key's "UninstallString" and checks the
 * instance.dat beside it against the product and revision codes.
 */
#include "TRegistration.h"

#include "../platform/TFileSystem.h"
#include "../platform/TRegistry.h"
#include "../platform/TTestPause.h"
#include "TScriptLists.h"
#include "TVariableManager.h"

namespace ostrel {

namespace {

using Root = TRegistry::Root;

// The keys of a product's registration, in a root.
std::vector<std::string> keysOf(const std::string& productCode, const std::string& title)
{
    // There are three keys per product: uninstall by product code, uninstall by title, and the
    // engine cache key by product code. registerProduct writes under the same three.
    return {std::string(TRegistration::uninstallKey) + productCode, std::string(TRegistration::uninstallKey) + title,
            std::string(TRegistration::identCacheKey) + productCode};
}

void unregisterIn(Root root, const std::string& productCode, const std::string& title, TInstallTransaction& transaction)
{
    for (const std::string& key : keysOf(productCode, title)) {
        // Each value in the key is deleted through the transaction one at a time, in the 64-bit
        // view, with a test pause after each deletion.
        for (const std::string& name : TRegistry::valueNames(root, key)) {
            transaction.deleteRegistry(root, key, name, TRegistry::View::Bits64);
            pauseForTest("registration");
        }
        // The parents go too when nothing else is left in them.
        TRegistry::deleteEmptyKeys(root, key);
    }
}

} // namespace

bool TRegistration::registerProduct(const Product& p, TInstallTransaction& transaction, std::string& error)
{
    const Root root = p.allUsers ? Root::LocalMachine : Root::CurrentUser;
    // The opposite root is cleared first, so a product switched between per-user and all-users
    // ends up registered in one root only.
    unregisterIn(p.allUsers ? Root::CurrentUser : Root::LocalMachine, p.productCode, p.title, transaction);
    const std::string program = p.cacheFolder + p.programName;
    const std::string title = std::string(uninstallKey) + p.title;
    const auto text = [](const std::string& key, const char* name, const std::string& value) {
        return TRegistry::Write{key, name, {TRegistry::Type::String, value}};
    };
    // The title key's "UninstallString" wraps the program in double quotes, for example
    // "C:/cache/setup.exe" REMOVE=TRUE MODIFY=FALSE, so that find can cut the path back out.
    const std::vector<TRegistry::Write> first = {
        text(std::string(uninstallKey) + p.productCode, "UninstallString", program),
        text(title, "DisplayIcon", program),
        text(title, "DisplayName", p.title),
        text(title, "UninstallString", "\"" + program + "\" REMOVE=TRUE MODIFY=FALSE"),
        text(title, "ModifyPath", program),
        text(title, "Publisher", p.company),
        text(title, "Contact", p.publisher),
    };
    const std::vector<TRegistry::Write> rest = {
        text(title, "HelpLink", p.infoUrl),
        text(title, "URLUpdateInfo", p.updateUrl),
        text(title, "Comments", p.legalNotice),
        text(title, "InstallLocation", p.targetFolder),
        text(std::string(identCacheKey) + p.productCode, "", p.cacheFolder),
    };
    // When the first batch fails, the second is never attempted and error carries the reason.
    if (!transaction.setRegistryValues(root, first, TRegistry::View::Bits64, error)) return false;
    pauseForTest("registration");
    return transaction.setRegistryValues(root, rest, TRegistry::View::Bits64, error);
}

void TRegistration::unregisterProduct(const std::string& productCode, const std::string& title, TInstallTransaction& transaction)
{
    for (Root root : {Root::CurrentUser, Root::LocalMachine}) unregisterIn(root, productCode, title, transaction);
}

TRegistration::Found TRegistration::find(const std::string& title, const std::string& productCode,
                                         const std::string& revisionCode)
{
    Found found;
    if (title.empty()) return found;
    // The per-user root is tried before the machine root, and the first root that leads to a
    // matching instance.dat wins.
    for (Root root : {Root::CurrentUser, Root::LocalMachine}) {
        std::string command = TRegistry::readString(root, std::string(uninstallKey) + title, "UninstallString");
        size_t open = command.find('"');
        // When there is no opening quote, close stays npos. That case and a missing closing quote
        // both skip this root.
        size_t close = open == std::string::npos ? open : command.find('"', open + 1);
        if (close == std::string::npos) continue;
        const std::string program = command.substr(open + 1, close - open - 1);
        std::string instance;
        if (!readWholeFile(folderOf(program) + "instance.dat", instance)) continue;
        std::vector<std::string> lines = splitLines(instance);
        // The first line of instance.dat must equal the product code and the second is compared
        // with the revision code, both ignoring case.
        if (lines.size() < 2 || !equalsIgnoringCase(lines[0], productCode)) continue;
        found.cacheFolder = folderOf(program);
        found.installLocation = TRegistry::readString(root, std::string(uninstallKey) + title, "InstallLocation");
        // allUsers reports the root the entry was found in.
        found.allUsers = root == Root::LocalMachine;
        found.state = equalsIgnoringCase(lines[1], revisionCode) ? Installed::ThisRevision : Installed::OtherRevision;
        return found;
    }
    return found;
}

} // namespace ostrel
