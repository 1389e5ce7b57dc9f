#include "TRegistration.h"

#include "../platform/TFileSystem.h"
#include "../platform/TRegistry.h"
#include "TScriptLists.h"
#include "TVariableManager.h"

namespace ostrel {

namespace {

using Root = TRegistry::Root;

bool put(Root root, const std::string& key, const std::string& name, const std::string& value)
{
    return TRegistry::write(root, key, name, {TRegistry::Type::String, value});
}

} // namespace

bool TRegistration::registerProduct(const Product& p)
{
    const Root root = p.allUsers ? Root::LocalMachine : Root::CurrentUser;
    const std::string program = p.cacheFolder + p.programName;
    const std::string byCode = std::string(uninstallKey) + p.productCode;
    const std::string byTitle = std::string(uninstallKey) + p.title;
    bool ok = put(root, byCode, "UninstallString", program);
    const std::pair<const char*, std::string> values[] = {
        {"DisplayIcon", program},
        {"DisplayName", p.title},
        {"UninstallString", "\"" + program + "\" REMOVE=TRUE MODIFY=FALSE"},
        {"ModifyPath", program},
        {"Publisher", p.company},
        {"Contact", p.publisher},
        {"HelpLink", p.infoUrl},
        {"URLUpdateInfo", p.updateUrl},
        {"Comments", p.legalNotice},
        {"InstallLocation", p.targetFolder},
    };
    for (const auto& [name, value] : values) ok = put(root, byTitle, name, value) && ok;
    ok = put(root, std::string(identCacheKey) + p.productCode, "", p.cacheFolder) && ok;
    return ok;
}

void TRegistration::unregisterProduct(const std::string& productCode, const std::string& title)
{
    for (Root root : {Root::CurrentUser, Root::LocalMachine}) {
        for (const std::string& key : {std::string(uninstallKey) + productCode, std::string(uninstallKey) + title,
                                       std::string(identCacheKey) + productCode}) {
            // The parents go too when nothing else is left in them.
            if (TRegistry::deleteKey(root, key)) TRegistry::deleteEmptyKeys(root, key.substr(0, key.rfind('\\')));
        }
    }
}

TRegistration::Installed TRegistration::find(const std::string& title, const std::string& productCode,
                                             const std::string& revisionCode, std::string& cacheFolder)
{
    cacheFolder.clear();
    if (title.empty()) return Installed::No;
    for (Root root : {Root::CurrentUser, Root::LocalMachine}) {
        std::string command = TRegistry::readString(root, std::string(uninstallKey) + title, "UninstallString");
        size_t open = command.find('"');
        size_t close = open == std::string::npos ? open : command.find('"', open + 1);
        if (close == std::string::npos) continue;
        const std::string program = command.substr(open + 1, close - open - 1);
        std::string instance;
        if (!readWholeFile(folderOf(program) + "instance.dat", instance)) continue;
        std::vector<std::string> lines = splitLines(instance);
        if (lines.size() < 2 || !equalsIgnoringCase(lines[0], productCode)) continue;
        cacheFolder = folderOf(program);
        return equalsIgnoringCase(lines[1], revisionCode) ? Installed::ThisRevision : Installed::OtherRevision;
    }
    return Installed::No;
}

} // namespace ostrel
