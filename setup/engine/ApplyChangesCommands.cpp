// "Apply Changes" and "Apply Patch": the recorded installation goes to the
// installer worker; success registers the product and fills its engine cache,
// a removal takes both away again.
#include "../platform/TFileSystem.h"
#include "../platform/TInstallTransaction.h"
#include "../platform/TRegistry.h"
#include "../platform/TSandbox.h"
#include "../text/TText.h"
#include "TCommandTable.h"
#include "TDialogHost.h"
#include "TEngineCache.h"
#include "TInterpreter.h"
#include "TMSIThread.h"
#include "TRegistration.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>

namespace ostrel {

namespace {

const char* const kInstallerLibrary = "libostrelinstaller.so";

// A value as the installer's command line reads it back whole: quoted, a
// quote inside written twice, where it holds a separator or a quote.
std::string commandLineValue(const std::string& v)
{
    const bool plain = std::none_of(v.begin(), v.end(), [](char c) { return isWhitespace(c) || c == '"'; });
    return plain ? v : quotedText(v, '"');
}

enum class Mode { Install, Advertise, Remove };

// The installer's command line, in the order the installer documents take it.
std::string commandLine(TInterpreter& run, Mode mode, int productState, const std::string& target)
{
    auto isTrue = [&run](const char* name) { return textIsTrue(run.getVariable(name)); };
    std::string c = isTrue("ALLUSERS") ? "ALLUSERS=1 " : "ALLUSERS=\"\" ";
    if (run.getVariable("QELN_DISABLE_ROLLBACK") == "TRUE") c += "DISABLEROLLBACK=1 ";
    if (run.getVariable("QELN_DISABLE_VISTA_RESTART_MANAGER") == "TRUE") c += "MSIRESTARTMANAGERCONTROL=Disable ";
    if (mode == Mode::Remove) {
        c += "REMOVE=ALL ";
    } else {
        if (productState == 1 && mode == Mode::Install) c += "ADDLOCAL=ALL ADVERTISE=\"\" ";
        else if (productState == 5) c += "REINSTALL=ALL REINSTALLMODE=vomus ";
        else if (mode == Mode::Advertise) c += "ADVERTISE=ALL ";
        else c += "ADDLOCAL=ALL ";
        // The installer's own removal entry stays hidden: the setup registers itself.
        c += "ARPSYSTEMCOMPONENT=1 ARPNOREMOVE=1 ARPNOMODIFY=1 ARPNOREPAIR=1 ARPINSTALLLOCATION=" + quotedText(target, '"') + " ";
    }
    const std::string data = run.context().payloadFolder, installer = folderOf(run.context().databaseCopy);
    c += "SRCDIR=" + commandLineValue(data) + " SOURCELIST=" + commandLineValue(data + ";" + installer) +
         " MEDIAPACKAGEPATH=" + commandLineValue(installer) + " REBOOT=R ";
    return c;
}

std::string logHeader(TInterpreter& run, const std::string& package, const std::string& commandLine)
{
    std::string h = "=== Installer run ===\r\nCommand line: " + commandLine + "\r\nProperties:\r\n";
    for (const auto& [name, value] : run.recorded().properties()) h += "  " + name + " = " + value + "\r\n";
    h += "Database: " + package + "\r\nProduct code: " + run.getVariable("PRODUCTCODE") +
         "\r\nData folder: " + run.context().payloadFolder + "\r\nMedia folder: " + folderOf(package) +
         "\r\nInstaller folder: " + run.context().setupFolder + "\r\n";
    return h;
}

// The installer worker as a progress page drives it. The installer reports
// in its own units (QELN_thMin..QELN_thMax); the page gets them as a percent.
class TInstallerPageWorker : public TPageWorker {
public:
    TInstallerPageWorker(TMSIThread::Job job, TVariableManager& variables) :
        thread_(std::move(job), variables), variables_(variables)
    { }

    void start() override { thread_.start(); }
    Progress progress() const override
    {
        auto number = [this](const char* name) { return std::atoll(variables_.get(name).c_str()); };
        const long long minimum = number("QELN_thMin"), maximum = number("QELN_thMax"), position = number("QELN_thProgress");
        Progress p;
        p.position = maximum > minimum ? std::clamp((position - minimum) * 100 / (maximum - minimum), 0LL, 100LL) : 0;
        p.text = variables_.get("QELN_thProgressText");
        return p;
    }
    void cancel() override { thread_.requestCancel(); }
    bool finished() const override { return thread_.finished(); }
    bool waitFinished(int milliseconds) const { return thread_.waitFinished(milliseconds); }
    void wait() override { thread_.wait(); }
    // Asked once the work has ended: joining the finished thread is immediate.
    int resultCode() const override { return thread_.wait(); }
    std::string errorText() const { return thread_.errorText(); }

private:
    mutable TMSIThread thread_;
    TVariableManager& variables_;
};

// Runs the worker to its end, under the progress page named `pageName` when
// the setup shows pages; a cancel of the run is passed on to it.
int runWorker(TInterpreter& run, const std::string& pageName, TMSIThread::Job job, std::string& errorText)
{
    // The setup log starts (and so truncates) with its first tag: that tag
    // comes before the installer's lines, which are appended.
    run.context().log.trace("    <InstallerRun>");
    struct EndTag {
        TSetupLog& log;
        ~EndTag() { log.trace("    </InstallerRun>"); }
    } endTag{run.context().log};
    TInstallerPageWorker worker(std::move(job), run.variables());
    int code;
    if (run.context().dialogs && !run.silent()) {
        code = runWorkerWithPage(run.context().dialogs, run.silent(), pageName, worker);
    } else {
        worker.start();
        bool passedOn = false;
        // Woken at the worker's end, not at the next look: a silent run ends
        // as soon as its work does.
        while (!worker.waitFinished(20)) {
            if (run.cancelRequested() && !passedOn) {
                worker.cancel();
                passedOn = true;
            }
        }
        code = worker.resultCode();
    }
    errorText = worker.errorText();
    if (code == TMSIThread::libraryFailure) throw TRuntimeError(errorText);
    return code;
}

// The cache keeps what a maintenance run needs: the program, its companions,
// the installer library and what this run knew. Written through the
// installation's transaction, so that it is there exactly when the product is.
void fillEngineCache(TInterpreter& run, const std::string& cache, TInstallTransaction& transaction)
{
    const TSetupContext& c = run.context();
    std::string error;
    auto check = [&error](bool ok) {
        if (!ok) throw TRuntimeError(error);
    };
    check(transaction.createFolder(cache, cache, error));
    const std::string program = cache + fileNameOf(c.programPath);
    if (c.programPath != program) {
        check(transaction.copyFile(cache, c.programPath, program, 0755, error));
        for (const std::string& name : {std::string("oqa.lib"), std::string(kInstallerLibrary), c.setupName + ".res"})
            if (fileExists(c.setupFolder + name))
                check(transaction.copyFile(cache, c.setupFolder + name, cache + name, 0644, error));
        if (fileExists(c.setupDatabase))
            check(transaction.copyFile(cache, c.setupDatabase, cache + fileNameOf(c.setupDatabase), 0644, error));
    }
    std::string parameters;
    for (const std::string& line : run.recorded().parameterRecords()) parameters += line + "\r\n";
    check(transaction.writeFile(cache, cache + c.setupName + ".par", parameters, 0644, error));
    check(transaction.writeFile(cache, cache + c.setupName + ".lan", run.getVariable("LANGUAGE") + "\r\n", 0644, error));
    check(transaction.writeFile(cache, cache + "instance.dat",
                                run.getVariable("PRODUCTCODE") + "\r\n" + run.getVariable("REVISIONCODE") + "\r\n" +
                                    run.getVariable("TITLE") + "\r\n",
                                0644, error));
}

// The engine caches that earlier registrations of the product name go with
// them: another scope's (an installation converted between per user and all
// users) and another revision's (the version an upgrade replaced).
void dropReplacedCaches(const std::string& productCode, const std::string& cache, TInstallTransaction& transaction)
{
    for (auto root : {TRegistry::Root::CurrentUser, TRegistry::Root::LocalMachine}) {
        const std::string recorded =
            nativePath(TRegistry::readString(root, std::string(TRegistration::identCacheKey) + productCode, ""));
        std::string error;
        if (!recorded.empty() && withTrailingSlash(recorded) != cache &&
            fileExists(withTrailingSlash(recorded) + "instance.dat") && !transaction.removeTree(recorded, error))
            throw TRuntimeError(error);
    }
}

// Whoever an installation is for repairs and removes it with the setup copy
// its entries name: for all users, every user must be able to start it. In a
// sandbox its folder stands for the root.
bool everyoneCanStart(const std::string& program)
{
    const std::string top = TSandbox::active() ? TSandbox::root() : "/";
    struct stat st;
    if (::stat(program.c_str(), &st) != 0 || (st.st_mode & (S_IROTH | S_IXOTH)) != (S_IROTH | S_IXOTH)) return false;
    for (std::string f = folderOf(program); f.size() > top.size(); f = folderOf(f.substr(0, f.size() - 1)))
        if (::stat(f.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH)) return false;
    return true;
}

void registerInstall(TInterpreter& run, const std::string& target, TInstallTransaction& transaction)
{
    const std::string cache =
        TEngineCache::folder(run.variables(), run.getVariable("PRODUCTCODE"), run.getVariable("REVISIONCODE"));
    const bool allUsers = textIsTrue(run.getVariable("ALLUSERS"));
    dropReplacedCaches(run.getVariable("PRODUCTCODE"), cache, transaction);
    fillEngineCache(run, cache, transaction);
    const std::string program = cache + fileNameOf(run.context().programPath);
    if (allUsers && !everyoneCanStart(program))
        throw TRuntimeError("The setup copy " + program +
                            " could not be started by every user the installation is for: "
                            "choose a setup cache folder that every user can read");
    const TScriptLists& s = run.script();
    TRegistration::Product p{run.getVariable("PRODUCTCODE"),
                             run.getVariable("REVISIONCODE"),
                             run.getVariable("TITLE"),
                             cache,
                             fileNameOf(run.context().programPath),
                             target,
                             allUsers,
                             s.company,
                             s.publisher,
                             s.infoUrl,
                             s.updateUrl,
                             s.legalNotice};
    std::string error;
    if (!TRegistration::registerProduct(p, transaction, error))
        throw TRuntimeError("Cannot register " + p.title + " for removal: " + error);
}

void unregister(TInterpreter& run, TInstallTransaction& transaction)
{
    const std::string cache =
        TEngineCache::folder(run.variables(), run.getVariable("PRODUCTCODE"), run.getVariable("REVISIONCODE"));
    TRegistration::unregisterProduct(run.getVariable("PRODUCTCODE"), run.getVariable("TITLE"), transaction);
    std::string error;
    if (pathExists(cache) && !transaction.removeTree(cache, error)) throw TRuntimeError(error);
    // The data folder the cache lay in goes too when the setup left nothing else there.
    transaction.removeEmptyFolder(folderOf(cache.substr(0, cache.size() - 1)));
}

void report(TInterpreter& run, size_t command, int code, const std::string& errorText)
{
    std::string name = TInterpreter::resultName(run.param(command, 2));
    std::string result;
    if (code == 0) result = "COMPLETE";
    else if (code == 1641 || code == 3010) {
        result = "REBOOT";
        run.setVariable("REBOOTCOMPUTER", "TRUE", "Apply Changes");
    } else if (code == 1602) result = "CANCEL";
    else {
        result = "ERROR";
        std::string text = errorText.empty() ? run.context().messages.text(TMessageTable::GeneralSetupFailure) : errorText;
        if (!text.empty() && text.back() == '.') text.pop_back();
        run.setVariable("LASTERROR", text, "Apply Changes");
        // A silent run shows no message box: its reason goes where a
        // script's runtime errors go.
        if (run.silent()) std::fprintf(stderr, "%s\n", text.c_str());
    }
    if (!name.empty()) run.store(name, result, "Apply Changes");
}

std::string installerLibrary(TInterpreter& run) { return run.context().setupFolder + kInstallerLibrary; }

void applyChanges(TInterpreter& run, size_t command)
{
    const bool install = textIsTrue(run.expand(run.param(command, 3)));
    const bool remove = textIsTrue(run.expand(run.param(command, 4)));
    const Mode mode = remove ? Mode::Remove : install ? Mode::Install : Mode::Advertise;
    const std::string target = withTrailingSlash(nativePath(run.getVariable("TARGETDIR")));
    TMSIThread::Job job;
    job.library = installerLibrary(run);
    job.package = run.context().databaseCopy.empty() ? run.context().setupDatabase : run.context().databaseCopy;
    int state = TMSIThread::productState(job.library, run.getVariable("PRODUCTCODE"));
    job.commandLine = commandLine(run, mode, state, target);
    job.properties = run.recorded().properties();
    job.properties.emplace_back("TARGETDIR", target);
    job.logFile = run.context().log.path();
    if (!job.logFile.empty()) job.logHeader = logHeader(run, job.package, job.commandLine);
    job.transactional = true;
    job.allUsers = textIsTrue(run.getVariable("ALLUSERS"));
    job.rollback = run.getVariable("QELN_DISABLE_ROLLBACK") != "TRUE";
    // Runs on the worker, inside the installation's transaction.
    if (mode == Mode::Remove) job.finish = [&run](TInstallTransaction& t) { unregister(run, t); };
    else job.finish = [&run, target](TInstallTransaction& t) { registerInstall(run, target, t); };
    std::string errorText;
    int code = runWorker(run, run.expand(run.param(command, 1)), job, errorText);
    report(run, command, code, errorText);
    if (mode == Mode::Remove && (code == 0 || code == 1641 || code == 3010)) run.markRemoved();
}

void applyPatch(TInterpreter& run, size_t command)
{
    TMSIThread::Job job;
    job.library = installerLibrary(run);
    job.patch = true;
    job.package = run.context().setupFolder + run.context().setupName + ".msp";
    job.commandLine = commandLine(run, Mode::Install, 5, withTrailingSlash(nativePath(run.getVariable("TARGETDIR"))));
    job.logFile = run.context().log.path();
    if (!job.logFile.empty()) job.logHeader = logHeader(run, job.package, job.commandLine);
    std::string errorText;
    report(run, command, runWorker(run, run.expand(run.param(command, 1)), job, errorText), errorText);
}

} // namespace

void addApplyChangesCommands(TCommandTable& t)
{
    using R = ParamRole;
    t.add({"Apply Changes", CommandKind::Action, &applyChanges, {{2, R::OptionalWrittenVariable}}, 4});
    t.add({"Apply Patch", CommandKind::Action, &applyPatch, {{2, R::OptionalWrittenVariable}}, 4});
}

} // namespace ostrel
