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
    std::string exec = TDesktopEntry::unescapeValue(text.substr(at + 6, text.find('\n', at + 6) - at - 6));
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
    for (const std::string& launcher : {menu + "ZelvoMap/ZelvoMap.desktop",
                                        TShellFolders::path(TShellFolders::Folder::Desktop) + "ZelvoMap.desktop"})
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
    EXPECT_EQ(TRegistry::readString(TRegistry::Root::CurrentUser, std::string(TRegistration::identCacheKey) + kProductCode, ""), cache);

    // The launcher's command line starts the editor, which shows its window.
    if (std::getenv("DISPLAY")) {
        std::vector<std::string> exec = execOf(menu + "ZelvoMap/ZelvoMap.desktop");
        ASSERT_FALSE(exec.empty());
        // What the editor itself writes (settings, caches) is the user's, not
        // the setup's: it goes outside the sandbox.
        int pid = startProcess(exec[0], {exec.begin() + 1, exec.end()},
                               {{"HOME", t / "editor-home"}, {"XDG_CONFIG_HOME", t / "editor-home/.config"},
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

// A system without one of the editor's packages: the package database says so
// through dpkg-query, here one that reports libasound2 as not installed.
TEST_F(ProductSetup, AMissingPackageIsNamedAndNothingIsInstalled)
{
    const std::string bin = t / "bin";
    makeFolders(bin);
    writeFile(bin + "/dpkg-query", "#!/bin/sh\n"
                                   "/usr/bin/dpkg-query \"$@\" | grep -v '^libasound2 '\n");
    chmod((bin + "/dpkg-query").c_str(), 0755);
    const auto before = folderListing(t / "sandbox");
    last = runProcess(ZELVO_DIST "/ZelvoMapSetup", {"/s", "ALLUSERS=FALSE"},
                      {{"OSTREL_SANDBOX", t / "sandbox"}, {"PATH", bin + ":" + std::getenv("PATH")}}, 180);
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
