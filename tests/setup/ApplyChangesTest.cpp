// "Apply Changes" end to end in a sandbox: a compiled script in a real setup
// program installs a product from a real database through the installer
// library, registers it, runs again in maintenance and removes it from its
// engine cache; an older revision is taken away by the plug-in.
#include "InstallerTestSupport.h"
#include "SetupTestSupport.h"
#include "engine/TMSIThread.h"
#include "engine/TRegistration.h"
#include "engine/TVariableManager.h"
#include "platform/TFileSystem.h"
#include "platform/TInstallerLock.h"
#include "platform/TRegistry.h"
#include "platform/TShellFolders.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace ostrel;
using namespace ostrel::test;

namespace {

// These codes give the product's identity in every script, and each revision code also names its
// setup cache folder.
const char* const kProductCode = "{6A1F0C2E-3B4D-4E5F-8A9B-0C1D2E3F4A5B}";
const char* const kRevision1 = "{11111111-0000-4000-8000-000000000001}";
const char* const kRevision2 = "{11111111-0000-4000-8000-000000000002}";

// Builds a setup script for one revision. It declares the installer plug-in and sets its
// variables, then runs extra before looking up the program files folder. Next it applies the
// changes with INSTALLNOW and REMOVE, and writes one line to $OUT$: MAINTENANCE, NEEDSUPGRADE,
// RESULT and LASTERROR in brackets, as in "FALSE FALSE COMPLETE []".
std::string script(const char* revision, const std::string& extra = "")
{
    return std::string("@title Demo Product\n@productcode ") + kProductCode + "\n@revisioncode " + revision +
           "\n@company Tervanis\n@publisher Tervanis Support\n@infourl https://example.invalid/info\n"
           "@plugin (Un)Install MSI Setup\n"
           "Set Variable | REMOVE | FALSE\n"
           "Set Variable | INSTALLNOW | TRUE\n"
           "Set Variable | REMOVEOLD |\nSet Variable | ERROROLD |\n" +
           extra +
           "Get Folder Location | PROGRAMFILES | 20 | FALSE\n"
           "Set Variable | TARGETDIR | $PROGRAMFILES$\\Demo Product\n"
           "Apply Changes | progress | RESULT | $INSTALLNOW$ | $REMOVE$\n"
           "Write to Text File | $OUT$ | $MAINTENANCE$ $NEEDSUPGRADE$ $RESULT$ [$LASTERROR$]\n";
}

// Each test gets a SandboxedSystem and its folder t. SetUp builds the installer database once;
// setup and run then make and start setup programs that use it.
class ApplyChanges : public SandboxedSystem {
protected:
    void SetUp() override
    {
        SandboxedSystem::SetUp();
        // The database holds two files, and the content of demo is what the reinstall check
        // expects to find restored.
        msi_ = buildMsi(t / "src", demoProductWxs(kProductCode), {{"demo", "#!/bin/sh\necho demo\n"}, {"data.bin", "data"}});
    }

    // A setup program folder with the script, the database and the installer library.
    SetupFolder setup(const std::string& name, const std::string& source)
    {
        SetupParts parts{compileSource(source)};
        parts.resources = {{"msisetupplugin.so", readFile(setupBin() + "/plugins/msisetupplugin.so")}};
        // The copies use EXPECT, so a failed copy is reported while the test goes on with an
        // incomplete folder.
        SetupFolder s = makeSetup(t / name, parts);
        EXPECT_TRUE(copyFileAtomically(msi_, s.folder + "setup.msi"));
        EXPECT_TRUE(copyFileAtomically(setupBin() + "/libostrelinstaller.so", s.folder + "libostrelinstaller.so"));
        return s;
    }

    // Runs a setup silently, with its arguments placed after /s, the output file and
    // ALLUSERS=FALSE, inside the sandbox named by OSTREL_SANDBOX. It keeps the process result in
    // last for failure messages and returns the lines the script wrote.
    std::vector<std::string> run(const std::string& program, std::vector<std::string> arguments = {})
    {
        // Per user, also when the tests run as root.
        arguments.insert(arguments.begin(), {"/s", "OUT=" + t / "out.txt", "ALLUSERS=FALSE"});
        // Any result file from an earlier run is removed first, so an empty return means this run
        // wrote nothing.
        removeFolderTree(t / "out.txt");
        last = runProcess(program, arguments, {{"OSTREL_SANDBOX", t / "sandbox"}});
        return readLines(t / "out.txt");
    }

    std::string uninstall(const std::string& name)
    {
        // Reads a value under the current user's uninstall entry for the display name; the tests
        // expect an empty string once the entry is gone.
        return TRegistry::readString(TRegistry::Root::CurrentUser, std::string(TRegistration::uninstallKey) + "Demo Product",
                                     name);
    }
    std::string installed() const { return TShellFolders::path(TShellFolders::Folder::ProgramFiles) + "Tervanis/Demo/demo"; }

    std::string msi_;
    ProcessResult last;
};

TEST_F(ApplyChanges, InstallRegistersMaintenanceReinstallsRemovalFromTheCacheLeavesNoTrace)
{
    SetupFolder s = setup("app", script(kRevision1));
    const auto before = folderListing(t / "sandbox");

    const std::string log = t / "setup-log.txt";
    // A first run reports no maintenance, no upgrade needed, a complete install and no error text.
    // LOGGED names the log the installer writes into.
    ASSERT_EQ(run(s.program, {"LOGGED=" + log}), std::vector<std::string>{"FALSE FALSE COMPLETE []"}) << last.err;
    EXPECT_EQ(last.exitCode, 0) << last.err;
    // The installer writes into the setup log after a header of its settings.
    const std::string logged = readFile(log);
    // ALLUSERS=FALSE on the setup's command line reaches the installer as ALLUSERS="", and header
    // lines end in a carriage return and line feed.
    for (const char* line : {"Command line: ALLUSERS=\"\" ADDLOCAL=ALL ARPSYSTEMCOMPONENT=1 ", "Properties:\r\n", "Database: ",
                             "Product code: {6A1F0C2E", "Installer folder: ", "Installation completed successfully\r\n"})
        EXPECT_NE(logged.find(line), std::string::npos) << line << " in\n" << logged;
    EXPECT_TRUE(fileExists(installed()));
    const std::string cache = TShellFolders::path(TShellFolders::Folder::LocalAppData) + "ostrel/" + kRevision1 + "/";
    // The setup program, its library and the database are kept in the revision's cache folder,
    // from which the removal entry later runs.
    for (const char* f :
         {"setup", "oqa.lib", "libostrelinstaller.so", "setup.msi", "setup.res", "instance.dat", "setup.par", "setup.lan"})
        EXPECT_TRUE(fileExists(cache + f)) << f;
    // instance.dat holds three lines: the product code, the revision code and the title.
    EXPECT_EQ(readLines(cache + "instance.dat"), (std::vector<std::string>{kProductCode, kRevision1, "Demo Product"}));
    // The entry under the display name quotes the cached setup's path and adds the removal
    // arguments, while the entry under the product code holds the bare path.
    EXPECT_EQ(uninstall("UninstallString"), "\"" + cache + "setup\" REMOVE=TRUE MODIFY=FALSE");
    EXPECT_EQ(uninstall("DisplayName"), "Demo Product");
    EXPECT_EQ(uninstall("DisplayIcon"), cache + "setup");
    EXPECT_EQ(uninstall("ModifyPath"), cache + "setup");
    EXPECT_EQ(uninstall("Publisher"), "Tervanis");
    EXPECT_EQ(uninstall("Contact"), "Tervanis Support");
    EXPECT_EQ(uninstall("HelpLink"), "https://example.invalid/info");
    EXPECT_EQ(uninstall("InstallLocation"), t / "sandbox/opt/Demo Product/"); // where folder code 20 points
    EXPECT_EQ(TRegistry::readString(TRegistry::Root::CurrentUser, std::string(TRegistration::uninstallKey) + kProductCode,
                                    "UninstallString"),
              cache + "setup");
    // The default value of the ident cache key for this product code points at the cache folder.
    EXPECT_EQ(TRegistry::readString(TRegistry::Root::CurrentUser, std::string(TRegistration::identCacheKey) + kProductCode, ""),
              cache);

    // Started again, the setup finds its product: maintenance, a reinstall.
    writeFile(installed(), "damaged");
    // With the file overwritten, the second run finds the product installed: MAINTENANCE is TRUE,
    // and the installer gets REINSTALL instead of ADDLOCAL.
    EXPECT_EQ(run(s.program, {"LOGGED=" + log}), std::vector<std::string>{"TRUE FALSE COMPLETE []"}) << last.err;
    EXPECT_NE(readFile(log).find("Command line: ALLUSERS=\"\" REINSTALL=ALL REINSTALLMODE=vomus ARPSYSTEMCOMPONENT=1 "),
              std::string::npos)
        << readFile(log);
    EXPECT_EQ(readFile(installed()), "#!/bin/sh\necho demo\n");

    // The removal entry's command line, from the cache.
    EXPECT_EQ(run(cache + "setup", {"REMOVE=TRUE", "MODIFY=FALSE"}), std::vector<std::string>{"TRUE FALSE COMPLETE []"})
        << last.err;
    // Removal through the cached setup deletes its own cache folder and the uninstall entry, and
    // leaves the sandbox listing as it was before the install.
    EXPECT_FALSE(pathExists(cache));
    EXPECT_EQ(uninstall("DisplayName"), "");
    EXPECT_EQ(folderListing(t / "sandbox"), before);
}

// Folder names may hold quotes and tabs: the installer's command line, which
// quotes such values, still gives each setting its whole value.
TEST_F(ApplyChanges, QuotesAndTabsInTheSetupAndTargetFoldersReachTheInstallerWhole)
{
    std::string source = script(kRevision1);
    const std::string plain = "\\Demo Product\n";
    // Only the TARGETDIR line ends in a backslash, Demo Product and a newline, so find hits that
    // line. The new folder name holds a quote and a tab, as the setup folder's name does.
    source.replace(source.find(plain), plain.size(), "\\Demo \"Q\tProduct\n");
    SetupFolder s = setup("app \"one\ttwo", source);
    ASSERT_EQ(run(s.program), std::vector<std::string>{"FALSE FALSE COMPLETE []"}) << last.err;
    EXPECT_TRUE(fileExists(installed()));
    // InstallLocation keeps the quote and the tab, showing the value crossed the installer's
    // command line whole.
    EXPECT_EQ(uninstall("InstallLocation"), t / "sandbox/opt/Demo \"Q\tProduct/");
}

TEST_F(ApplyChanges, ANewRevisionRemovesTheOldOneThroughThePlugin)
{
    SetupFolder old = setup("old", script(kRevision1));
    ASSERT_EQ(run(old.program), std::vector<std::string>{"FALSE FALSE COMPLETE []"}) << last.err;
    // Guarded by an If on NEEDSUPGRADE, the plug-in is called to remove the product under
    // $PRODUCTCODE$, and the next line reports REMOVEOLD and ERROROLD.
    const std::string removeOld = "If | NEEDSUPGRADE | 0 | TRUE\n"
                                  "(Un)Install MSI Setup | REMOVE=ALL,TRUE,$PRODUCTCODE$,FALSE,,,REMOVEOLD,ERROROLD,TRUE | "
                                  "plugins\\msisetupplugin.so\n"
                                  "Write to Text File | $OUT$ | old removed: [$REMOVEOLD$] [$ERROROLD$]\n"
                                  "End\n";
    SetupFolder next = setup("new", script(kRevision2, removeOld));
    // Stopped while the old version goes and signalled, the new setup leaves
    // the old version whole: undone before it ends, or by the next setup
    // that starts after a kill.
    SetupFolder idle = setup("idle", "@title Idle\nWrite to Text File | $OUT$ | idle\n");
    // Each pass starts the new setup with OSTREL_PAUSE_AT=removing, under which it stops itself,
    // so waitpid with WUNTRACED returns while it is stopped.
    for (int sig : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(strsignal(sig));
        const auto before = folderListing(t / "sandbox");
        int pid = startProcess(next.program, {"/s", "OUT=" + t / "out.txt", "ALLUSERS=FALSE"},
                               {{"OSTREL_SANDBOX", t / "sandbox"}, {"OSTREL_PAUSE_AT", "removing"}});
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
        ASSERT_TRUE(WIFSTOPPED(status));
        EXPECT_FALSE(fileExists(installed())) << "stopped after the old program was taken away";
        // A stopped process keeps SIGTERM pending until SIGCONT, so both signals are sent; SIGKILL
        // ends the process even while it is stopped.
        kill(pid, sig);
        kill(pid, SIGCONT);
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // Either way, the process must end by that very signal, whatever it undoes first.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig);
        if (sig == SIGKILL) {
            // The idle setup only writes idle; starting it is what brings back the killed run's
            // changes before the listing check.
            EXPECT_EQ(run(idle.program), std::vector<std::string>{"idle"}) << last.err;
        }
        // before is taken anew on each pass, so each signal must leave the sandbox exactly as that
        // pass found it.
        EXPECT_TRUE(folderListing(t / "sandbox") == before);
    }
    std::vector<std::string> out = run(next.program);
    // The uninterrupted run reports the old removal with an empty result and error, then
    // NEEDSUPGRADE TRUE and a complete install.
    ASSERT_EQ(out, (std::vector<std::string>{"old removed: [] []", "FALSE TRUE COMPLETE []"})) << last.err;
    const std::string oldCache = TShellFolders::path(TShellFolders::Folder::LocalAppData) + "ostrel/" + kRevision1 + "/";
    const std::string newCache = TShellFolders::path(TShellFolders::Folder::LocalAppData) + "ostrel/" + kRevision2 + "/";
    // The old revision's cache is gone, and the uninstall entry now runs the new revision's cached
    // setup.
    EXPECT_FALSE(pathExists(oldCache));
    EXPECT_TRUE(fileExists(newCache + "setup"));
    EXPECT_EQ(uninstall("UninstallString"), "\"" + newCache + "setup\" REMOVE=TRUE MODIFY=FALSE");
    EXPECT_TRUE(fileExists(installed()));
}

TEST_F(ApplyChanges, AnotherInstallationIsWaitedForThenTheInstallGoesOn)
{
    SetupFolder s = setup("app", script(kRevision1));
    // Holding the installer lock in this process stands for another installation in progress.
    auto other = std::make_unique<TInstallerLock>(false);
    ASSERT_TRUE(other->held());
    int pid = startProcess(s.program, {"/s", "OUT=" + t / "out.txt", "ALLUSERS=FALSE"}, {{"OSTREL_SANDBOX", t / "sandbox"}});
    // The setup keeps trying while the lock is held.
    std::this_thread::sleep_for(std::chrono::milliseconds(4000));
    // After four seconds, neither the result file nor the program exists, so the setup has not got
    // past the lock.
    EXPECT_FALSE(pathExists(t / "out.txt"));
    EXPECT_FALSE(pathExists(installed()));
    // Releasing the lock lets the waiting setup finish the install, and waitpid then waits for it
    // to end.
    other.reset();
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(readLines(t / "out.txt"), std::vector<std::string>{"FALSE FALSE COMPLETE []"});
    EXPECT_TRUE(fileExists(installed()));
}

TEST_F(ApplyChanges, FailuresReachTheResultVariable)
{
    struct Case {
        const char* name;
        std::string arguments, damage;
        std::string expected;
    };
    // Each case gets its own setup folder named after it, and its expected line carries ERROR with
    // the installer's message in LASTERROR.
    const Case cases[] = {
        {"damaged database", "", "database", "FALSE FALSE ERROR [setup database damaged: setup.msi]"},
        {"removal of what is not installed", "REMOVE=TRUE", "",
         "FALSE FALSE ERROR [This action is only valid for products that are currently installed]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetupFolder s = setup(std::string("case-") + c.name, script(kRevision1));
        if (c.damage == "database") writeFile(s.folder + "setup.msi", "not a database at all");
        std::vector<std::string> arguments;
        if (!c.arguments.empty()) arguments.push_back(c.arguments);
        EXPECT_EQ(run(s.program, arguments), std::vector<std::string>{c.expected}) << last.err;
        // Neither failure leaves an uninstall entry.
        EXPECT_EQ(uninstall("DisplayName"), "");
    }
    SetupFolder s = setup("nolib", script(kRevision1));
    // Without the installer library, no result line is checked; the message naming the missing
    // path must reach standard error.
    removeFolderTree(s.folder + "libostrelinstaller.so");
    run(s.program);
    EXPECT_NE(last.err.find("Library not found: " + s.folder + "libostrelinstaller.so"), std::string::npos) << last.err;
}

// The worker's own interface, as the progress page drives it: progress
// values, the retry text while another installation holds the installer, and
// a cancel request that ends the wait.
TEST_F(ApplyChanges, TheWorkerReportsRetriesAndStopsWhenCancelled)
{
    // TMSIThread is driven directly here and reports through the QELN_th variables of the variable
    // manager rather than through a script.
    TVariableManager variables;
    TMSIThread::Job job;
    job.library = setupBin() + "/libostrelinstaller.so";
    job.package = msi_;
    job.commandLine = "ADDLOCAL=ALL";
    {
        TInstallerLock other(false);
        ASSERT_TRUE(other.held());
        TMSIThread worker(job, variables);
        worker.start();
        // Polls until the worker shows the retry text or ends; the retry text comes with progress
        // already at its maximum.
        while (variables.get("QELN_thProgressText") != "Windows Installer." && !worker.finished())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(variables.get("QELN_thProgress"), variables.get("QELN_thMax"));
        EXPECT_FALSE(worker.finished()) << "it waits for the other installation";
        worker.requestCancel();
        // Cancelling ends the wait: the worker returns 1618, sets QELN_thFinished to TRUE and
        // keeps the other installation's message.
        EXPECT_EQ(worker.wait(), 1618);
        EXPECT_EQ(variables.get("QELN_thFinished"), "TRUE");
        EXPECT_NE(worker.errorText().find("Another installation is already in progress"), std::string::npos);
    }
    // The lock is released at the end of the block, so a fresh worker on the same job installs and
    // returns 0.
    TMSIThread worker(job, variables);
    worker.start();
    EXPECT_EQ(worker.wait(), 0) << worker.errorText();
    EXPECT_EQ(variables.get("QELN_thProgress"), variables.get("QELN_thMax"));
    EXPECT_NE(variables.get("QELN_thMax"), "100") << "the installer's own scale";
    EXPECT_TRUE(fileExists(installed()));

    // A library path that does not exist gives libraryFailure, and the error text names that path.
    job.library = t / "nowhere.so";
    TMSIThread missing(job, variables);
    missing.start();
    EXPECT_EQ(missing.wait(), TMSIThread::libraryFailure);
    EXPECT_EQ(missing.errorText(), "Library not found: " + t / "nowhere.so");
}

} // namespace
