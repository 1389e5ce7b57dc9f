// The editor's own setup from build/dist, end to end and silent in a sandbox:
// install per user, start the editor through its launcher, find the removal
// entries, run again in maintenance, remove from the engine cache, and find
// the sandbox as it was.
#include "InstallerTestSupport.h"
#include "SetupTestSupport.h"
#include "engine/TRegistration.h"
#include "platform/TDesktopEntry.h"
#include "platform/TFileSystem.h"
#include "platform/TRegistry.h"
#include "platform/TShellFolders.h"
#include "text/TText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/stat.h>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>

using namespace ostrel;
using namespace ostrel::test;

namespace {

const char* const kProductCode = "{F1C0A5E2-7B3D-4C8E-9A16-2D5B7E9C0A11}";
const char* const kRevision = "{F1C0A5E2-7B3D-4C8E-9A16-2D5B7E9C0A12}";

// The Exec line of a launcher, split by the desktop entry quoting rules.
std::vector<std::string> execOf(const std::string& launcher)
{
    std::string text = readFile(launcher);
    size_t at = text.find("\nExec=");
    if (at == std::string::npos) return {};
    std::string exec = unescaped(text.substr(at + 6, text.find('\n', at + 6) - at - 6));
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, any = false;
    for (size_t i = 0; i < exec.size(); ++i) {
        char c = exec[i];
        if (quoted && c == '\\' && i + 1 < exec.size()) word += exec[++i];
        else if (c == '"') quoted = !quoted, any = true;
        else if (c == ' ' && !quoted) {
            if (any) words.push_back(word);
            word.clear();
            any = false;
        } else word += c, any = true;
    }
    if (any) words.push_back(word);
    return words;
}

bool windowShows(const std::string& title)
{
    ProcessResult r = runProcess("/usr/bin/xwininfo", {"-root", "-tree"});
    return r.out.find(title) != std::string::npos;
}

class ProductSetup : public SandboxedSystem {
protected:
    int setup(const std::string& program, std::vector<std::string> arguments)
    {
        // Per user, also when the tests run as root.
        arguments.insert(arguments.begin(), {"/s", "ALLUSERS=FALSE"});
        last = runProcess(program, arguments, {{"OSTREL_SANDBOX", t / "sandbox"}}, 180);
        return last.exitCode;
    }

    std::string uninstall(const std::string& name)
    {
        return TRegistry::readString(TRegistry::Root::CurrentUser, std::string(TRegistration::uninstallKey) + "ZelvoMap", name);
    }

    ProcessResult last;
};

TEST_F(ProductSetup, InstallsStartsMaintainsAndRemovesTheEditor)
{
    const auto before = folderListing(t / "sandbox");
    ASSERT_EQ(setup(ZELVO_DIST "/ZelvoMapSetup", {}), 0) << last.err;

    const std::string program = TShellFolders::path(TShellFolders::Folder::Profile) + ".local/opt/Tervanis/ZelvoMap/ZelvoMap";
    EXPECT_TRUE(fileExists(program));
    const std::string menu = TShellFolders::path(TShellFolders::Folder::Programs);
    const std::string cache = TShellFolders::path(TShellFolders::Folder::LocalAppData) + "ostrel/" + kRevision + "/";
    // One menu entry per action, in the shortcut folder; one launcher on the desktop.
    EXPECT_FALSE(pathExists(menu + "Launch ZelvoMap.desktop"));
    for (const std::string& launcher :
         {menu + "ZelvoMap/ZelvoMap.desktop", TShellFolders::path(TShellFolders::Folder::Desktop) + "ZelvoMap.desktop"})
        EXPECT_EQ(execOf(launcher), std::vector<std::string>{program}) << launcher;
    EXPECT_EQ(execOf(menu + "ZelvoMap/Uninstall ZelvoMap.desktop"),
              (std::vector<std::string>{cache + "ZelvoMapSetup", "REMOVE=TRUE", "MODIFY=FALSE"}));

    // The uninstall entries.
    EXPECT_EQ(uninstall("DisplayName"), "ZelvoMap");
    EXPECT_EQ(uninstall("UninstallString"), "\"" + cache + "ZelvoMapSetup\" REMOVE=TRUE MODIFY=FALSE");
    EXPECT_EQ(uninstall("DisplayIcon"), cache + "ZelvoMapSetup");
    EXPECT_EQ(uninstall("ModifyPath"), cache + "ZelvoMapSetup");
    EXPECT_EQ(uninstall("Publisher"), "Tervanis");
    EXPECT_EQ(uninstall("HelpLink"), "https://www.tervanis.example/zelvomap");
    EXPECT_EQ(uninstall("URLUpdateInfo"), "https://www.tervanis.example/zelvomap/update");
    EXPECT_EQ(uninstall("InstallLocation"), folderOf(program));
    EXPECT_EQ(TRegistry::readString(TRegistry::Root::CurrentUser, std::string(TRegistration::identCacheKey) + kProductCode, ""),
              cache);

    // The launcher's command line starts the editor, which shows its window.
    if (std::getenv("DISPLAY")) {
        std::vector<std::string> exec = execOf(menu + "ZelvoMap/ZelvoMap.desktop");
        ASSERT_FALSE(exec.empty());
        // What the editor itself writes (settings, caches) is the user's, not
        // the setup's: it goes outside the sandbox.
        int pid = startProcess(exec[0], {exec.begin() + 1, exec.end()},
                               {{"HOME", t / "editor-home"},
                                {"XDG_CONFIG_HOME", t / "editor-home/.config"},
                                {"XDG_CACHE_HOME", t / "editor-home/.cache"}});
        bool shown = false;
        for (int i = 0; i < 300 && !shown; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            shown = windowShows("ZelvoMap");
        }
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(shown) << "no ZelvoMap window appeared";
    }

    // A second run is maintenance; without REMOVE it reinstalls.
    writeFile(program, "damaged");
    ASSERT_EQ(setup(ZELVO_DIST "/ZelvoMapSetup", {}), 0) << last.err;
    EXPECT_NE(readFile(program), "damaged");

    ASSERT_EQ(setup(cache + "ZelvoMapSetup", {"REMOVE=TRUE", "MODIFY=FALSE"}), 0) << last.err;
    EXPECT_FALSE(pathExists(cache));
    // All that stays is the setup's log of the last run in the temporary folder.
    auto after = folderListing(t / "sandbox");
    EXPECT_EQ(after.erase("/tmp/ZelvoMapSetup.log"), 1u);
    EXPECT_EQ(after, before);
}

// A system without one of the editor's packages: the package database says
// so, here a copy of this system's without libasound2.
TEST_F(ProductSetup, AMissingPackageIsNamedAndNothingIsInstalled)
{
    std::string status = readFile("/var/lib/dpkg/status");
    const size_t stanza = status.find("Package: libasound2\n");
    ASSERT_NE(stanza, std::string::npos) << "the editor needs libasound2";
    status.erase(stanza, status.find("\n\n", stanza) + 2 - stanza);
    makeFolders(t / "dpkg");
    writeFile(t / "dpkg/status", status);
    const auto before = folderListing(t / "sandbox");
    last = runProcess(ZELVO_DIST "/ZelvoMapSetup", {"/s", "ALLUSERS=FALSE"},
                      {{"OSTREL_SANDBOX", t / "sandbox"}, {"DPKG_ADMINDIR", t / "dpkg"}}, 180);
    EXPECT_EQ(last.exitCode, 1) << last.err;
    EXPECT_NE(last.err.find("these Debian packages are installed: libasound2"), std::string::npos) << last.err;
    EXPECT_EQ(folderListing(t / "sandbox"), before);
}

TEST_F(ProductSetup, TheArchiveHoldsTheWholeSetupFolder)
{
    ProcessResult r = runProcess("/bin/tar", {"-tzf", ZELVO_DIST_ARCHIVE});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* name : {"dist/ZelvoMapSetup", "dist/oqa.lib", "dist/libostrelinstaller.so", "dist/ZelvoMapSetup.res",
                             "dist/ZelvoMapSetup.msi", "dist/data/"})
        EXPECT_NE(r.out.find(name), std::string::npos) << name;
}

} // namespace

namespace {

using Listing = std::map<std::string, std::string>;

// The paths where two listings differ (their contents would flood the log).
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

// The sandbox without the setup's log: every run that gets as far as the
// installation writes it to the temporary folder, failed ones included (their
// failure page names it), and it is the user's to read, not installed.
const char* const kSetupLog = "/tmp/ZelvoMapSetup.log";
Listing withoutSetupLog(Listing listing)
{
    listing.erase(kSetupLog);
    return listing;
}

std::string profile() { return TShellFolders::path(TShellFolders::Folder::Profile); }
std::string userCache() { return TShellFolders::path(TShellFolders::Folder::LocalAppData) + "ostrel/" + kRevision + "/"; }

TEST_F(ProductSetup, RepairKeepsACustomFolderInstallationWhereItIs)
{
    const std::string custom = profile() + "Music/ZM";
    ASSERT_EQ(setup(ZELVO_DIST "/ZelvoMapSetup", {"TARGETDIR=" + custom}), 0) << last.err;
    ASSERT_TRUE(fileExists(custom + "/ZelvoMap"));
    const std::string launcher = TShellFolders::path(TShellFolders::Folder::Programs) + "ZelvoMap/ZelvoMap.desktop";
    const std::string desktopLauncher = TShellFolders::path(TShellFolders::Folder::Desktop) + "ZelvoMap.desktop";
    // Run again from the setup folder and from the engine cache, as the
    // maintenance entry would: each time a repair in the same place.
    for (const std::string& program : {std::string(ZELVO_DIST "/ZelvoMapSetup"), userCache() + "ZelvoMapSetup"}) {
        SCOPED_TRACE(program);
        writeFile(custom + "/ZelvoMap", "damaged");
        ASSERT_EQ(setup(program, {}), 0) << last.err;
        EXPECT_NE(readFile(custom + "/ZelvoMap"), "damaged");
        EXPECT_FALSE(pathExists(profile() + ".local/opt")) << "the editor went to the default folder";
        EXPECT_EQ(execOf(launcher), std::vector<std::string>{custom + "/ZelvoMap"});
        EXPECT_EQ(execOf(desktopLauncher), std::vector<std::string>{custom + "/ZelvoMap"});
        EXPECT_EQ(uninstall("InstallLocation"), custom + "/");
    }
    ASSERT_EQ(setup(userCache() + "ZelvoMapSetup", {"REMOVE=TRUE", "MODIFY=FALSE"}), 0) << last.err;
    EXPECT_FALSE(pathExists(custom));
}

TEST_F(ProductSetup, AUsersFileInTheWaySurvivesWithTheSetupsMessage)
{
    const std::string program = profile() + ".local/opt/Tervanis/ZelvoMap/ZelvoMap";
    makeFolders(folderOf(program));
    writeFile(program, "the user's own program");
    const Listing before = withoutSetupLog(folderListing(sandbox()));
    EXPECT_EQ(setup(ZELVO_DIST "/ZelvoMapSetup", {}), 1);
    EXPECT_EQ(last.err, "The file " + program +
                            " was not installed by this setup and is left as it is: move it away and "
                            "run the setup again\n");
    EXPECT_EQ(readFile(program), "the user's own program");
    EXPECT_TRUE(fileExists(sandbox() + kSetupLog)) << "the failure names a log that is not there";
    const Listing after = withoutSetupLog(folderListing(sandbox()));
    EXPECT_TRUE(after == before) << differences(before, after);
}

// A home in use (its XDG folders there, no trace of the setup yet) is, after
// an install and a removal, exactly as it was: registry files included.
TEST_F(ProductSetup, AHomeIsAsItWasAfterInstallAndRemove)
{
    removeFolderTree(TShellFolders::path(TShellFolders::Folder::LocalAppData) + "ostrel");
    for (const char* folder : {".local/share/applications", ".config", "Desktop", "Music"}) makeFolders(profile() + folder);
    writeFile(profile() + "Music/song.wav", "the user's");
    const Listing before = folderListing(profile());
    ASSERT_EQ(setup(ZELVO_DIST "/ZelvoMapSetup", {}), 0) << last.err;
    ASSERT_TRUE(pathExists(TRegistry::storeFile(TRegistry::Root::CurrentUser)));
    ASSERT_EQ(setup(userCache() + "ZelvoMapSetup", {"REMOVE=TRUE", "MODIFY=FALSE"}), 0) << last.err;
    const Listing after = folderListing(profile());
    EXPECT_TRUE(after == before) << differences(before, after);
}

// Per user, then for all users: one installation, one registration, one
// setup copy, in the machine's folders; and back.
TEST_F(ProductSetup, ConvertingBetweenPerUserAndAllUsersKeepsOneRegistration)
{
    using R = TRegistry::Root;
    const std::string machineCache = TShellFolders::path(TShellFolders::Folder::CommonAppData) + "ostrel/" + kRevision + "/";
    const std::string userProgram = profile() + ".local/opt/Tervanis/ZelvoMap/ZelvoMap";
    const std::string machineProgram = sandbox() + "/opt/Tervanis/ZelvoMap/ZelvoMap";
    auto entry = [](R root) {
        return TRegistry::readString(root, std::string(TRegistration::uninstallKey) + "ZelvoMap", "UninstallString");
    };
    ASSERT_EQ(setup(ZELVO_DIST "/ZelvoMapSetup", {}), 0) << last.err;
    ASSERT_EQ(runProcess(ZELVO_DIST "/ZelvoMapSetup", {"/s", "ALLUSERS=TRUE"}, {{"OSTREL_SANDBOX", sandbox()}}, 180).exitCode, 0);
    EXPECT_TRUE(fileExists(machineProgram));
    EXPECT_FALSE(pathExists(userProgram));
    EXPECT_EQ(entry(R::CurrentUser), "");
    EXPECT_EQ(entry(R::LocalMachine), "\"" + machineCache + "ZelvoMapSetup\" REMOVE=TRUE MODIFY=FALSE");
    EXPECT_FALSE(pathExists(userCache()));
    // Everyone it is for can read and run the setup copy the entry names.
    struct stat st;
    ASSERT_EQ(stat((machineCache + "ZelvoMapSetup").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0555, 0555u);
    ASSERT_EQ(stat(machineCache.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0555, 0555u);

    ASSERT_EQ(setup(ZELVO_DIST "/ZelvoMapSetup", {}), 0) << last.err; // ALLUSERS=FALSE: back to per user
    EXPECT_TRUE(fileExists(userProgram));
    EXPECT_FALSE(pathExists(machineProgram));
    EXPECT_EQ(entry(R::LocalMachine), "");
    EXPECT_EQ(entry(R::CurrentUser), "\"" + userCache() + "ZelvoMapSetup\" REMOVE=TRUE MODIFY=FALSE");
    EXPECT_FALSE(pathExists(machineCache));
}

// A damaged setup database: one line that says so, exit code 1, nothing of
// the database libraries' own complaints, and nothing installed.
TEST_F(ProductSetup, ADamagedSetupDatabaseIsOneClearLine)
{
    const std::string good = readFile(ZELVO_DIST "/ZelvoMapSetup.msi");
    std::string flipped = good;
    for (size_t i = good.size() / 3; i < good.size(); i += 4099) flipped[i] = char(flipped[i] ^ 0xA5);
    std::string zeroed = good;
    std::fill(zeroed.begin() + long(good.size() / 2), zeroed.end(), '\0');
    const std::pair<const char*, std::string> damage[] = {{"cut in half", good.substr(0, good.size() / 2)},
                                                          {"second half zeroed", zeroed},
                                                          {"bytes flipped", flipped},
                                                          {"not a database", "hello"}};
    const std::string dist = t / "dist";
    makeFolders(dist + "/data");
    for (const char* f : {"ZelvoMapSetup", "oqa.lib", "libostrelinstaller.so", "ZelvoMapSetup.res"})
        ASSERT_TRUE(copyFileAtomically(std::string(ZELVO_DIST "/") + f, dist + "/" + f));
    chmod((dist + "/ZelvoMapSetup").c_str(), 0755);
    for (const auto& [name, bytes] : damage) {
        SCOPED_TRACE(name);
        writeFile(dist + "/ZelvoMapSetup.msi", bytes);
        const Listing before = withoutSetupLog(folderListing(sandbox()));
        EXPECT_EQ(setup(dist + "/ZelvoMapSetup", {}), 1);
        EXPECT_EQ(last.err, "setup database damaged: ZelvoMapSetup.msi\n");
        const Listing after = withoutSetupLog(folderListing(sandbox()));
        EXPECT_TRUE(after == before) << differences(before, after);
    }
}

// The same setup folder carrying the script of another revision (a newer or
// an older version of the editor under the same product code).
std::string otherRevisionSetup(const std::string& folder)
{
    std::string script = readFile(ZELVO_DIST "/../dist-stage/ZelvoMapSetup.script");
    const size_t at = script.find(kRevision);
    if (at == std::string::npos) return {};
    script.replace(at, std::string(kRevision).size(), "{F1C0A5E2-7B3D-4C8E-9A16-2D5B7E9C0A99}");
    makeFolders(folder + "/data");
    for (const char* f : {"oqa.lib", "libostrelinstaller.so", "ZelvoMapSetup.res", "ZelvoMapSetup.msi"})
        if (!copyFileAtomically(std::string(ZELVO_DIST "/") + f, folder + "/" + f)) return {};
    const std::string program = folder + "/ZelvoMapSetup";
    writeFile(program, readFile(ZELVO_SETUP_BIN "/ZelvoMapSetup") + compileSource(script));
    chmod(program.c_str(), 0755);
    return program;
}

// An upgrade (another revision replaces the installation) keeps the folder
// and the scope the user chose at the first install, in both directions, as
// a repair does; the command line's choice of scope is not given here, and
// when the tests run as root the default would be all users.
TEST_F(ProductSetup, AnUpgradeReplacesTheInstallationWhereItIs)
{
    const std::string other = otherRevisionSetup(t / "other");
    ASSERT_FALSE(other.empty());
    const std::string custom = profile() + "Music/ZM";
    makeFolders(profile() + "Music");
    const Listing before = withoutSetupLog(folderListing(sandbox()));
    ASSERT_EQ(setup(ZELVO_DIST "/ZelvoMapSetup", {"TARGETDIR=" + custom}), 0) << last.err;
    const std::string launcher = TShellFolders::path(TShellFolders::Folder::Programs) + "ZelvoMap/ZelvoMap.desktop";
    for (const std::string& program : {other, std::string(ZELVO_DIST "/ZelvoMapSetup")}) {
        SCOPED_TRACE(program);
        last = runProcess(program, {"/s"}, {{"OSTREL_SANDBOX", sandbox()}}, 180);
        ASSERT_EQ(last.exitCode, 0) << last.err;
        EXPECT_TRUE(fileExists(custom + "/ZelvoMap"));
        EXPECT_FALSE(pathExists(profile() + ".local/opt")) << "the upgrade went to the default folder";
        EXPECT_FALSE(pathExists(sandbox() + "/opt")) << "the upgrade went to the machine's folders";
        EXPECT_EQ(execOf(launcher), std::vector<std::string>{custom + "/ZelvoMap"});
        EXPECT_EQ(uninstall("InstallLocation"), custom + "/");
        EXPECT_EQ(TRegistry::readString(TRegistry::Root::LocalMachine, std::string(TRegistration::uninstallKey) + "ZelvoMap",
                                        "UninstallString"),
                  "");
    }
    // The last revision's removal leaves nothing of either revision.
    ASSERT_EQ(setup(userCache() + "ZelvoMapSetup", {"REMOVE=TRUE", "MODIFY=FALSE"}), 0) << last.err;
    const Listing after = withoutSetupLog(folderListing(sandbox()));
    EXPECT_TRUE(after == before) << differences(before, after);
}

TEST_F(ProductSetup, ARelativeSandboxIsTakenFromTheCurrentFolder)
{
    makeFolders(t / "work");
    last = runProcess("/bin/sh", {"-c", "cd '" + t / "work" + "' && exec '" ZELVO_DIST "/ZelvoMapSetup' /s ALLUSERS=FALSE"},
                      {{"OSTREL_SANDBOX", "relative-box"}}, 180);
    EXPECT_EQ(last.exitCode, 0) << last.err;
    EXPECT_TRUE(fileExists(t / "work/relative-box/home/.local/opt/Tervanis/ZelvoMap/ZelvoMap"));
}

} // namespace

namespace {

// An all-users installation whose setup copy would lie where not every user
// can read it (a private cache folder) is refused and undone.
TEST_F(ProductSetup, AnAllUsersSetupCopyEveryUserCannotStartIsRefused)
{
    const std::string hidden = sandbox() + "/private";
    makeFolders(hidden);
    chmod(hidden.c_str(), 0700);
    const Listing before = withoutSetupLog(folderListing(sandbox()));
    last = runProcess(ZELVO_DIST "/ZelvoMapSetup", {"/s", "ALLUSERS=TRUE", "OVERRIDECACHE=" + hidden},
                      {{"OSTREL_SANDBOX", sandbox()}}, 180);
    EXPECT_EQ(last.exitCode, 1);
    EXPECT_NE(last.err.find("could not be started by every user"), std::string::npos) << last.err;
    EXPECT_TRUE(fileExists(sandbox() + kSetupLog)) << "the failure names a log that is not there";
    const Listing after = withoutSetupLog(folderListing(sandbox()));
    EXPECT_TRUE(after == before) << differences(before, after);
}

} // namespace
