// The editor's setup stopped by signals at each step a test can reach: an
// install, a repair and a removal, each sent SIGTERM, SIGHUP or SIGKILL (the
// last followed by another run of the setup) while its files are staged,
// while the editor is put in place, while launchers are written and while the
// registration is written. Afterwards the installation is wholly as it was or
// wholly done, with no hidden copies, stage or support folders, and where the
// editor should be there it starts and shows its window; a repair never
// leaves the product without its editor or launchers, not even while it is
// stopped half way.
#include "InstallerTestSupport.h"
#include "SetupTestSupport.h"
#include "platform/TFileSystem.h"
#include "platform/TInstallTransaction.h"
#include "platform/TRegistry.h"
#include "platform/TSandbox.h"
#include "platform/TShellFolders.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ostrel;
using namespace ostrel::test;

namespace {

using Listing = std::map<std::string, std::string>;

const char* const kRevision = "{F1C0A5E2-7B3D-4C8E-9A16-2D5B7E9C0A12}";

enum class Operation { Install, Repair, Remove };

const char* nameOf(Operation o) { return o == Operation::Install ? "install" : o == Operation::Repair ? "repair" : "remove"; }

std::string differences(const Listing& a, const Listing& b)
{
    std::string out;
    for (const auto& [path, what] : a) {
        auto other = b.find(path);
        if (other == b.end()) out += "  only before: " + path + "\n";
        else if (other->second != what) out += "  changed: " + path + "\n";
    }
    for (const auto& [path, what] : b)
        if (!a.count(path)) out += "  only after: " + path + "\n";
    return out;
}

// Key names in the registry store compare without regard to case, and a
// parent key keeps the spelling it was first written with: an undo that
// writes the values back in reverse order may spell a shared parent
// differently ("SOFTWARE" for "Software"). The listing compares key names as
// the store does. The setup's log in the temporary folder, which every run
// that gets as far as the installation writes, is no part of the installation
// and is left out.
Listing comparable(Listing listing)
{
    listing.erase("/tmp/ZelvoMapSetup.log");
    for (auto& [path, content] : listing) {
        if (path.size() < 4 || path.compare(path.size() - 4, 4, ".reg") != 0) continue;
        std::string out;
        size_t start = 0;
        for (size_t end; (end = content.find('\n', start)) != std::string::npos; start = end + 1) {
            std::string line = content.substr(start, end - start + 1);
            if (line.compare(0, 9, "file:KEY\t") == 0 || line.compare(0, 4, "KEY\t") == 0)
                for (char& c : line) c = char(std::toupper(static_cast<unsigned char>(c)));
            out += line;
        }
        content = out + content.substr(start);
    }
    return listing;
}

class ProductSignals : public SandboxedSystem {
protected:
    std::string cache() const { return TShellFolders::path(TShellFolders::Folder::LocalAppData) + "ostrel/" + kRevision + "/"; }
    std::string editor() const
    {
        return TShellFolders::path(TShellFolders::Folder::Profile) + ".local/opt/Tervanis/ZelvoMap/ZelvoMap";
    }
    std::vector<std::string> launchers() const
    {
        const std::string menu = TShellFolders::path(TShellFolders::Folder::Programs);
        return {menu + "ZelvoMap/ZelvoMap.desktop", menu + "ZelvoMap/Uninstall ZelvoMap.desktop",
                TShellFolders::path(TShellFolders::Folder::Desktop) + "ZelvoMap.desktop"};
    }

    // The editor is there and can be started, with every launcher and the
    // icon they show.
    bool productWhole() const
    {
        if (!fileExists(TShellFolders::path(TShellFolders::Folder::LocalAppData) + "icons/hicolor/scalable/apps/zelvomap.svg"))
            return false;
        struct stat st;
        if (stat(editor().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(editor().c_str(), X_OK) != 0 ||
            st.st_size < 100000)
            return false;
        for (const std::string& l : launchers())
            if (!fileExists(l)) return false;
        return true;
    }

    // The installed editor, started as the launcher starts it, maps its main
    // window on the test's display (found through the X server); then it is
    // closed again. What it writes of its own goes to a home of its own.
    bool editorStarts() const
    {
        TempFolder home;
        makeFolders(home / "run", 0700);
        const int pid = startProcess(editor(), {},
                                     {{"HOME", home / "home"},
                                      {"XDG_CONFIG_HOME", home / "config"},
                                      {"XDG_CACHE_HOME", home / "cache"},
                                      {"XDG_RUNTIME_DIR", home / "run"}});
        bool shown = false, ended = false;
        int status = 0;
        for (int i = 0; i < 300 && !shown && !ended; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ended = waitpid(pid, &status, WNOHANG) == pid;
            // Its main window, mapped and named after the document ("Untitled - ZelvoMap").
            shown = !runProcess("/usr/bin/xdotool", {"search", "--onlyvisible", "--name", " - ZelvoMap$"}).out.empty();
        }
        if (!ended) {
            kill(pid, SIGTERM);
            waitpid(pid, &status, 0);
        }
        return shown;
    }

    // A fresh sandbox at the same place, so that listings compare.
    void reset()
    {
        removeFolderTree(sandbox());
        sandbox_.reset(); // gives the variable back before SetUp sets it again
        SandboxedSystem::SetUp();
        ASSERT_EQ(TSandbox::root(), sandbox() + "/");
    }

    std::vector<std::string> arguments(Operation o) const
    {
        std::vector<std::string> a{"/s", "ALLUSERS=FALSE"};
        if (o == Operation::Remove) a.insert(a.end(), {"REMOVE=TRUE", "MODIFY=FALSE"});
        return a;
    }
    std::string program(Operation o) const
    {
        return o == Operation::Remove ? cache() + "ZelvoMapSetup" : ZELVO_DIST "/ZelvoMapSetup";
    }

    int run(const std::string& program, const std::vector<std::string>& args)
    {
        ProcessResult r = runProcess(program, args, {{"OSTREL_SANDBOX", sandbox()}}, 180);
        if (r.exitCode != 0) ADD_FAILURE() << program << ": " << r.err;
        return r.exitCode;
    }

    // What the operation starts from.
    void prepare(Operation o)
    {
        reset();
        if (o != Operation::Install) {
            ASSERT_EQ(run(ZELVO_DIST "/ZelvoMapSetup", arguments(Operation::Install)), 0);
        }
    }

    // The sandbox after the operation ran to its end, undisturbed.
    Listing done(Operation o)
    {
        prepare(o);
        EXPECT_EQ(run(program(o), arguments(o)), 0);
        return comparable(folderListing(sandbox()));
    }
};

TEST_F(ProductSignals, EverySignalAtEveryStepLeavesTheInstallationWholeAsBeforeOrWhollyDone)
{
    struct Phase {
        Operation operation;
        const char* step;
    };
    const Phase phases[] = {
        {Operation::Install, "staged"},       {Operation::Install, "copying"},     {Operation::Install, "launchers"},
        {Operation::Install, "registration"}, {Operation::Repair, "staged"},       {Operation::Repair, "copying"},
        {Operation::Repair, "launchers"},     {Operation::Repair, "registration"}, {Operation::Remove, "removing"},
        {Operation::Remove, "registration"},
    };
    std::map<Operation, Listing> finished;
    for (Operation o : {Operation::Install, Operation::Repair, Operation::Remove}) finished[o] = done(o);
    // The editor is started where it should be; that needs a display.
    const bool display = std::getenv("DISPLAY") && *std::getenv("DISPLAY");
    if (!display) std::printf("No DISPLAY: the installed editor is checked on disk only, not started\n");

    for (const Phase& phase : phases)
        for (int sig : {SIGTERM, SIGHUP, SIGKILL}) {
            SCOPED_TRACE(std::string(nameOf(phase.operation)) + ", " + phase.step + ", " + strsignal(sig));
            prepare(phase.operation);
            const Listing before = comparable(folderListing(sandbox()));
            const bool wasWhole = phase.operation != Operation::Install;
            int pid = startProcess(program(phase.operation), arguments(phase.operation),
                                   {{"OSTREL_SANDBOX", sandbox()}, {"OSTREL_PAUSE_AT", phase.step}});
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
            ASSERT_TRUE(WIFSTOPPED(status)) << "the setup never reached the step";
            if (phase.operation == Operation::Repair) {
                EXPECT_TRUE(productWhole()) << "a repair left the product without its editor or a launcher";
            }

            kill(pid, sig);
            kill(pid, SIGCONT);
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
            if (sig == SIGKILL) {
                // Any next run settles what the killed one left, here one that stops before it changes anything.
                std::vector<std::string> args = arguments(phase.operation);
                args.push_back("CANCEL=TRUE");
                ProcessResult next = runProcess(program(phase.operation), args, {{"OSTREL_SANDBOX", sandbox()}}, 180);
                EXPECT_NE(next.exitCode, -1) << next.err;
            }

            const Listing after = comparable(folderListing(sandbox()));
            const bool asBefore = after == before, asDone = after == finished[phase.operation];
            EXPECT_TRUE(asBefore || asDone) << "as before:\n"
                                            << differences(before, after) << "as done:\n"
                                            << differences(finished[phase.operation], after);
            const bool shouldBeWhole = asDone ? phase.operation != Operation::Remove : wasWhole;
            EXPECT_EQ(productWhole(), shouldBeWhole);
            if (shouldBeWhole && display) {
                EXPECT_TRUE(editorStarts()) << "the installed editor did not show its window";
            }
        }
}

// A power cut in the middle of a repair leaves the journal as far as it
// reached the disk: each change it names may or may not have been made, and
// a new file may have lost its data. The next run of the setup, whatever it
// is asked to do (here a start without a display, which itself changes
// nothing), puts everything back: the editor, the launchers, the icon and
// the registry as they were, and nothing the cut run created stays.
TEST_F(ProductSignals, ThePowerCutJournalOfARepairIsUndoneByTheNextRun)
{
    reset();
    ASSERT_EQ(run(ZELVO_DIST "/ZelvoMapSetup", arguments(Operation::Install)), 0);
    const Listing before = comparable(folderListing(sandbox()));
    const std::string target = folderOf(editor()), launcher = launchers()[0];
    const std::string icon =
        TShellFolders::path(TShellFolders::Folder::LocalAppData) + "icons/hicolor/scalable/apps/zelvomap.svg";
    const std::string stage = target + ".~ostrel-stage.999999/";
    const std::string editorBackup = target + ".~ZelvoMap.999999.1",
                      launcherBackup = folderOf(launcher) + ".~ZelvoMap.desktop.999999.2",
                      iconBackup = folderOf(icon) + ".~zelvomap.svg.999999.3";
    const std::string key = "Software\\Tervanis\\ZelvoMap";
    TRegistry::Value oldFolder;
    ASSERT_EQ(TRegistry::lookup(TRegistry::Root::CurrentUser, key, "InstallFolder", oldFolder, TRegistry::View::Bits32),
              TRegistry::Status::Found);

    // The lines that reached the disk, and the state of each change.
    std::string journal = "ostrel transaction 1\t\n";
    auto line = [&](std::vector<std::string> fields) {
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i) journal += "\t";
            for (char c : fields[i]) journal += c == '\\' ? std::string("\\\\") : std::string(1, c); // as the journal escapes
        }
        journal += "\n";
    };
    line({"T", stage}); // extracted in part
    makeFolders(stage, 0700);
    writeFile(stage + "0", std::string(4096, 'x'));
    line({"P", editor(), editorBackup}); // the old editor aside, the new one without its data
    ASSERT_EQ(link(editor().c_str(), editorBackup.c_str()), 0);
    ASSERT_EQ(rename((stage + "0").c_str(), editor().c_str()), 0);
    ASSERT_EQ(truncate(editor().c_str(), 0), 0);
    line({"P", launcher, launcherBackup}); // written down, never made
    line({"R", icon, iconBackup});         // taken aside
    ASSERT_EQ(rename(icon.c_str(), iconBackup.c_str()), 0);
    line({"F", target + "plugins"}); // created
    makeFolders(target + "plugins");
    line({"F", target + "plugins/more"});       // never created
    line({"P", target + "plugins/new.so", ""}); // created, its data lost
    writeFile(target + "plugins/new.so", "");
    line({"K", std::to_string(static_cast<int>(TRegistry::Root::CurrentUser)), "32", key, "InstallFolder", "1",
          std::to_string(static_cast<int>(oldFolder.type)), oldFolder.data});
    ASSERT_TRUE(TRegistry::write(TRegistry::Root::CurrentUser, key, "InstallFolder", {TRegistry::Type::String, "/elsewhere"},
                                 TRegistry::View::Bits32));
    writeFile(TInstallTransaction::journalFile(false), journal);
    ASSERT_NE(comparable(folderListing(sandbox())), before);

    ProcessResult next =
        runProcess(ZELVO_DIST "/ZelvoMapSetup", {"ALLUSERS=FALSE"}, {{"OSTREL_SANDBOX", sandbox()}, {"DISPLAY", ""}});
    EXPECT_EQ(next.exitCode, 17) << next.err;

    const Listing after = comparable(folderListing(sandbox()));
    EXPECT_TRUE(after == before) << differences(before, after);
    EXPECT_TRUE(productWhole());
    if (std::getenv("DISPLAY") && *std::getenv("DISPLAY")) {
        EXPECT_TRUE(editorStarts());
    }
}

} // namespace
