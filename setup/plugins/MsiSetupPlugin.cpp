// "(Un)Install MSI Setup": installs or removes a product through the
// installer layer from within a running setup, typically to take an older
// version away before the new one goes on.
//
// Parameter text (comma text), by position:
//   1 the installer's command line ("REMOVE=ALL")
//   2 TRUE: act on the installed product named in 3 (its own database, or its
//     record when that is gone); FALSE: on the package named in 5
//   3 product code
//   4 show the installer's own windows (this installer has none)
//   5 package path
//   6 installer log file (appended; empty: none)
//   7 the variable that receives the outcome: "ERROR", "REBOOT" or empty
//   8 the variable that receives the error text
//   9 TRUE: a product that is not installed is no error
#include "../text/TCommaText.h"
#include "../engine/TRegistration.h"
#include "../engine/TVariableManager.h"
#include "../text/TText.h"
#include "../platform/TFileSystem.h"
#include "../platform/TInstalledProduct.h"
#include "../platform/TInstaller.h"
#include "../platform/TInstallerLock.h"
#include "../platform/TRegistry.h"
#include "../engine/OstrelPlugin.h"

#include <cstdio>
#include <cstring>

namespace {

using namespace ostrel;

class PluginObserver : public TInstallerObserver {
public:
    PluginObserver(OstrelPluginProgress p, void* d, const std::string& logFile) : progress_(p), data_(d)
    {
        if (!logFile.empty()) log_ = std::fopen(logFile.c_str(), "ab");
    }
    ~PluginObserver() override
    {
        if (log_) std::fclose(log_);
    }
    void progress(long long position, long long maximum, const std::string& text) override
    {
        int percent = maximum > 0 ? int(position * 100 / maximum) : 0;
        if (progress_ && progress_(percent, text.c_str(), data_) == 0) stop_ = true;
    }
    bool cancelRequested() override { return stop_; }
    void log(const std::string& line) override
    {
        if (log_) std::fprintf(log_, "%s\r\n", line.c_str());
    }

private:
    OstrelPluginProgress progress_;
    void* data_;
    std::FILE* log_ = nullptr;
    bool stop_ = false;
};

std::string field(const std::vector<std::string>& f, size_t n) { return n < f.size() ? f[n] : std::string(); }

std::string variable(const std::vector<std::string>& table, const std::string& name)
{
    for (size_t i = 0; i + 1 < table.size(); i += 2)
        if (equalsIgnoringCase(table[i], name)) return table[i + 1];
    return {};
}

// The older setup's own entries go with its product: cache and keys.
void forgetOlderSetup(const std::string& productCode, const std::string& title, TInstallTransaction& transaction)
{
    std::string error;
    for (auto root : {TRegistry::Root::CurrentUser, TRegistry::Root::LocalMachine}) {
        std::string cache = TRegistry::readString(root, std::string(TRegistration::identCacheKey) + productCode, "");
        if (!cache.empty() && fileExists(withTrailingSlash(cache) + "instance.dat")) transaction.removeTree(cache, error);
    }
    TRegistration::unregisterProduct(productCode, title, transaction);
}

// A removal of the older product and of its setup's entries is one
// transaction: a failure or a kill in between leaves the older version whole.
int removeOlder(TInstaller::Request request, bool allUsers, TInstallerObserver& observer, const std::string& productCode,
                const std::string& title)
{
    TInstallerLock lock(allUsers);
    if (!lock.held()) return TInstaller::AnotherInstallation;
    const std::string journal = TInstallTransaction::journalFile(allUsers);
    TInstallTransaction::recover(journal);
    TInstallTransaction transaction(journal);
    request.properties.emplace_back(TInstaller::journalProperty, journal);
    int code = TInstaller::run(request, observer);
    if (code != 0 && code != TInstaller::RestartRequired && code != TInstaller::RestartStarted) return code;
    forgetOlderSetup(productCode, title, transaction);
    return transaction.commit() ? code : TInstaller::Failed;
}

std::string run(const char* variables, const char* parameters, OstrelPluginProgress progress, void* data)
{
    std::vector<std::string> table = splitCommaText(variables ? variables : "");
    std::vector<std::string> f = splitCommaText(parameters ? parameters : "");
    const std::string commandLine = field(f, 0), productCode = field(f, 2);
    const bool byProduct = textIsTrue(field(f, 1)), missingIsFine = textIsTrue(field(f, 8));
    const std::string outcomeName = field(f, 6), errorName = field(f, 7);
    TInstaller::Request request;
    request.commandLine = commandLine;
    request.package = field(f, 4);
    TInstalledProduct installed;
    if (byProduct) {
        if (!TInstalledProduct::find(productCode, installed)) {
            if (missingIsFine) return joinCommaText({outcomeName, "", errorName, ""});
            return joinCommaText({outcomeName, "ERROR", errorName, TInstaller::errorText(TInstaller::UnknownProduct)});
        }
        request.package = fileExists(installed.package) ? installed.package : std::string();
        request.properties.emplace_back("ProductCode", productCode);
        request.properties.emplace_back("ALLUSERS", installed.allUsers ? "1" : "");
    }
    PluginObserver observer(progress, data, field(f, 5));
    int code = byProduct && commandLine.find("REMOVE=") != std::string::npos
                   ? removeOlder(request, installed.allUsers, observer, productCode, variable(table, "TITLE"))
                   : TInstaller::run(request, observer);
    if (code == TInstaller::UnknownProduct && missingIsFine) code = 0;
    if (code == 0) return joinCommaText({outcomeName, "", errorName, ""});
    if (code == TInstaller::RestartRequired || code == TInstaller::RestartStarted)
        return joinCommaText({outcomeName, "REBOOT", errorName, ""});
    std::string text = TInstaller::errorText(code);
    if (text.empty()) text = "The installer ended with code " + std::to_string(code);
    return joinCommaText({outcomeName, "ERROR", errorName, text});
}

} // namespace

extern "C" __attribute__((visibility("default"))) int RunTimeExecute(void*, const char* variables, const char* parameters,
                                                                     OstrelPluginProgress progress, void* data, char* result)
{
    // The first call learns the length; both calls do the work only once.
    static thread_local std::string last;
    static thread_local bool pending = false;
    if (!result || !pending) {
        try {
            last = run(variables, parameters, progress, data);
        } catch (...) {
            return -1;
        }
        pending = !result;
    } else {
        pending = false;
    }
    if (result) std::memcpy(result, last.c_str(), last.size() + 1);
    return static_cast<int>(last.size());
}
