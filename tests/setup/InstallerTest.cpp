// The installer layer on real setup databases built by wixl, in a sandbox:
// installs, reinstalls, feature changes, removal, and every failure undone.
#include "InstallerTestSupport.h"
#include "SetupTestSupport.h"
#include "platform/TDesktopEntry.h"
#include "platform/TFileSystem.h"
#include "platform/TInstaller.h"
#include "platform/TInstallerLock.h"
#include "platform/TMsiDatabase.h"
#include "platform/TRegistry.h"
#include "platform/TShellFolders.h"
#include "text/TText.h"

#include <gtest/gtest.h>

#include <random>
#include <sys/mount.h>
#include <unistd.h>

using namespace ostrel;
using namespace ostrel::test;

namespace {

const char* const kProductCode = "{6A1F0C2E-3B4D-4E5F-8A9B-0C1D2E3F4A5B}";

// A fixed seed makes the content the same on every run, so a payload can be compared byte for byte
// after an install, a reinstall or a rollback. Each mt19937 output is cut to its low byte by the
// cast.
std::string randomBytes(size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(random());
    return s;
}

// Every package shares kProductCode, so only the version changes between builds, as when 2.0.0 is
// installed over 1.0.0 of the same product.
std::string productWxs(const std::string& version = "1.0.0") { return demoProductWxs(kProductCode, version); }

// A small shell script, installed as "demo", whose execute bit must survive installation.
const std::string kProgram = "#!/bin/sh\necho demo\n";

class Installer : public SandboxedSystem {
protected:
    // Builds a package in its own folder holding "demo" and "data.bin". The statements are SQL run
    // on the setup database's tables before the package is used, which is how tests plant
    // conditions, bad rows or broken values. Distinct folders keep one altered package from
    // overwriting another.
    std::string msi(const std::vector<std::string>& statements = {}, const std::string& folder = "src",
                    const std::string& version = "1.0.0")
    {
        return buildMsi(t / folder, productWxs(version), {{"demo", kProgram}, {"data.bin", data}}, statements);
    }

    // The caller keeps the observer and inspects its lines, progress counts or positions
    // afterwards.
    int run(const std::string& package, const std::string& commandLine, RecordingObserver& o)
    {
        return TInstaller::run({package, commandLine, {}}, o);
    }
    // Keeps the observer's lines in log only when the code is non-zero, so that `<< log` after an
    // ASSERT shows why a run failed. On success, log keeps whatever it held before.
    int run(const std::string& package, const std::string& commandLine)
    {
        RecordingObserver o;
        int code = run(package, commandLine, o);
        if (code != 0) log = o.allLines();
        return code;
    }

    // Both folders end in '/', so file names can be appended directly.
    std::string installDir() const { return TShellFolders::path(TShellFolders::Folder::ProgramFiles) + "Tervanis/Demo/"; }
    std::string menuDir() const { return TShellFolders::path(TShellFolders::Folder::Programs) + "Demo Product/"; }
    // Reads a string from the 32-bit view of the current user's key. The tests compare against ""
    // for a value that a feature removal took away.
    std::string registry(const std::string& name)
    {
        return TRegistry::readString(TRegistry::Root::CurrentUser, "Software\\Tervanis\\Demo", name, TRegistry::View::Bits32);
    }

    // 300000 random bytes. The size appears in the "has 300000 bytes" failure text and exceeds the
    // 128k tmpfs. Random bytes barely compress, so the cabinet stays near this size.
    std::string data = randomBytes(300000, 7);
    std::string log;
};

// With an empty command line, only features within the install level are installed. ADDLOCAL=ALL
// then adds Extra on top, and REMOVE=ALL must restore the sandbox listing taken before anything
// ran.
TEST_F(Installer, InstallsTheDefaultFeaturesThenAllThenRemovesWithoutATrace)
{
    const std::string package = msi();
    const auto before = folderListing(sandbox());

    RecordingObserver o;
    ASSERT_EQ(run(package, "", o), 0) << o.allLines();
    // Progress never goes backwards and ends exactly at its maximum.
    EXPECT_TRUE(o.positionsRise);
    EXPECT_EQ(o.lastPosition, o.lastMaximum);
    EXPECT_EQ(readFile(installDir() + "demo"), kProgram);
    EXPECT_EQ(readFile(installDir() + "data.bin"), data);
    // Mode 0 tests existence only when X_OK is not given. X_OK checks the execute permission
    // carried over from the packaged file.
    EXPECT_EQ(access((installDir() + "demo").c_str(), X_OK), 0) << "programs keep their execute bit";
    EXPECT_NE(access((installDir() + "data.bin").c_str(), X_OK), 0);
    EXPECT_EQ(registry("Path"), installDir());
    TRegistry::Value count;
    ASSERT_TRUE(
        TRegistry::read(TRegistry::Root::CurrentUser, "Software\\Tervanis\\Demo", "Count", count, TRegistry::View::Bits32));
    EXPECT_EQ(count.type, TRegistry::Type::Number);
    // Count is stored as a number, not as a string, and its data reads back as "7".
    EXPECT_EQ(count.data, "7");
    EXPECT_FALSE(pathExists(menuDir())) << "Extra is above the install level";
    // Starts as true so the check below proves that isInstalled wrote false rather than leaving
    // the flag alone.
    bool advertised = true;
    EXPECT_TRUE(TInstaller::isInstalled(kProductCode, &advertised));
    EXPECT_FALSE(advertised);

    ASSERT_EQ(run(package, "ADDLOCAL=ALL"), 0) << log;
    const std::string launcher = menuDir() + "Launch Demo.desktop";
    std::string entry = readFile(launcher);
    EXPECT_NE(entry.find("Name=Launch Demo\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("Comment=Starts the demo\n"), std::string::npos) << entry;
    // The argument with a space is quoted, and the '%' in "100%" is doubled as desktop entry Exec
    // values require.
    EXPECT_NE(entry.find("Exec=" + installDir() + "demo --open \"my file.sml\" 100%%\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("Path=" + installDir() + "\n"), std::string::npos) << entry;
    EXPECT_EQ(registry("Launchers"), "1");

    ASSERT_EQ(run(package, "REMOVE=ALL"), 0) << log;
    EXPECT_FALSE(TInstaller::isInstalled(kProductCode));
    // Equality with the first listing means that no folder made by the install, including the menu
    // folder, is left behind.
    EXPECT_EQ(folderListing(sandbox()), before);
    // Only the status matters: the parent key itself is gone, so the lookup reports NoKey. The
    // value read into the temporary is discarded.
    EXPECT_EQ(TRegistry::lookup(TRegistry::Root::CurrentUser, "Software\\Tervanis", "", *std::make_unique<TRegistry::Value>(),
                                TRegistry::View::Bits32),
              TRegistry::Status::NoKey);
}

TEST_F(Installer, FeatureSelectionByListInstallLevelAndRemoveList)
{
    const std::string package = msi();
    // Each case starts from nothing and ends with REMOVE=ALL, so cases do not see each other's
    // features.
    struct Case {
        const char* commandLine;
        bool program, launcher;
    };
    // INSTALLLEVEL=3 admits Extra by level. ADDLOCAL=Complete takes the parent alone.
    // ADDLOCAL=Extra pulls in its parent as well. When Extra is named in both ADDLOCAL and REMOVE,
    // the removal wins.
    const Case cases[] = {
        {"INSTALLLEVEL=3", true, true},
        {"ADDLOCAL=Complete", true, false},
        {"ADDLOCAL=Extra", true, true}, // a feature comes with its parent
        {"ADDLOCAL=Extra REMOVE=Extra", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        ASSERT_EQ(run(package, c.commandLine), 0) << log;
        EXPECT_EQ(fileExists(installDir() + "demo"), c.program);
        EXPECT_EQ(fileExists(menuDir() + "Launch Demo.desktop"), c.launcher);
        ASSERT_EQ(run(package, "REMOVE=ALL"), 0) << log;
    }
    // Taking one feature away from an installed product keeps the others.
    ASSERT_EQ(run(package, "ADDLOCAL=ALL"), 0) << log;
    // Removing one feature from an installed product takes away its launcher folder and its
    // registry value, but leaves the Main component's file.
    ASSERT_EQ(run(package, "REMOVE=Extra"), 0) << log;
    EXPECT_TRUE(fileExists(installDir() + "demo"));
    EXPECT_FALSE(pathExists(menuDir()));
    EXPECT_EQ(registry("Launchers"), "");
}

TEST_F(Installer, ComponentConditionsSeeTheProperties)
{
    // The condition reads properties. VersionNT defaults to 601 through the Property table, so an
    // empty command line passes (601 >= 500), and SKIPMAIN=1 fails through NOT. VersionNT=400
    // fails unless Forced=YES matches "yes", since ~= compares without regard to case.
    const std::string package = msi({"UPDATE `Component` SET `Condition` = 'NOT SKIPMAIN AND (VersionNT >= 500 OR Forced ~= "
                                     "\"yes\")' WHERE `Component` = 'Main'",
                                     "INSERT INTO `Property` (`Property`, `Value`) VALUES ('VersionNT', '601')"});
    struct Case {
        const char* commandLine;
        bool installed;
    };
    const Case cases[] = {{"", true}, {"SKIPMAIN=1", false}, {"VersionNT=400", false}, {"VersionNT=400 Forced=YES", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        ASSERT_EQ(run(package, c.commandLine), 0) << log;
        EXPECT_EQ(fileExists(installDir() + "demo"), c.installed);
        ASSERT_EQ(run(package, "REMOVE=ALL"), 0) << log;
    }
    // The condition "(VersionNT" lacks its closing parenthesis. The run fails with a parse message
    // rather than treating the component as absent. The "broken" folder keeps the earlier package
    // intact.
    const std::string broken = msi({"UPDATE `Component` SET `Condition` = '(VersionNT' WHERE `Component` = 'Main'"}, "broken");
    RecordingObserver o;
    EXPECT_EQ(run(broken, "", o), TInstaller::Failed);
    EXPECT_NE(o.allLines().find("missing ')'"), std::string::npos) << o.allLines();
}

TEST_F(Installer, ReinstallRestoresChangedFilesAndTargetDirectoryFollowsTheProperty)
{
    const std::string package = msi();
    // The space in the folder name is why the value is quoted on the command line.
    const std::string target = t / "sandbox/custom place/";
    ASSERT_EQ(run(package, "INSTALLDIR=\"" + target + "\""), 0) << log;
    EXPECT_EQ(readFile(target + "data.bin"), data);
    writeFile(target + "data.bin", "damaged by the user");
    // REINSTALL=ALL with mode vomus rewrites the file the user damaged. The reinstall is given the
    // same INSTALLDIR again.
    ASSERT_EQ(run(package, "REINSTALL=ALL REINSTALLMODE=vomus INSTALLDIR=\"" + target + "\""), 0) << log;
    EXPECT_EQ(readFile(target + "data.bin"), data);
    ASSERT_EQ(run(package, "REMOVE=ALL"), 0) << log;
    // Removal takes away the custom target folder itself, not only its files.
    EXPECT_FALSE(pathExists(target));
}

// A folder named through ".." (the setup puts the launchers' icon beside the
// menu folder, which a fresh system lacks) lies where the path leads, whether
// or not the folder it climbs out of exists; that folder is never made.
TEST_F(Installer, AFolderNamedThroughDotDotIsWhereThePathLeads)
{
    const std::string package = msi();
    // Example trace: "a/./b/../../place/" goes a, then a/b, back to a, back to the base, then
    // place, so the file lands in base/place/. Neither "a" nor "a/b" is ever created, and the same
    // holds after removal.
    const std::string base = t / "sandbox/";
    const struct {
        const char* given;
        const char* lands;
        const char* neverMade;
    } cases[] = {
        {"missing/../place", "place/", "missing"},
        {"share/applications/../icons/apps/", "share/icons/apps/", "share/applications"},
        {"a/./b/../../place/", "place/", "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        ASSERT_EQ(run(package, "INSTALLDIR=\"" + base + c.given + "\""), 0) << log;
        EXPECT_EQ(readFile(base + c.lands + "data.bin"), data);
        EXPECT_FALSE(pathExists(base + c.neverMade));
        ASSERT_EQ(run(package, "REMOVE=ALL"), 0) << log;
        EXPECT_FALSE(pathExists(base + c.lands + "data.bin"));
        EXPECT_FALSE(pathExists(base + c.neverMade));
    }
}

TEST_F(Installer, AdvertiseRegistersLaunchersOnlyUntilAFullInstall)
{
    const std::string package = msi();
    // ADVERTISE=ALL registers the product as advertised and writes its launchers without
    // installing any file.
    ASSERT_EQ(run(package, "ADVERTISE=ALL"), 0) << log;
    bool advertised = false;
    EXPECT_TRUE(TInstaller::isInstalled(kProductCode, &advertised));
    EXPECT_TRUE(advertised);
    EXPECT_FALSE(fileExists(installDir() + "demo"));
    EXPECT_TRUE(fileExists(menuDir() + "Launch Demo.desktop"));
    // ADVERTISE="" clears the property, so this run is a full install. isInstalled then reports
    // the product as no longer merely advertised.
    ASSERT_EQ(run(package, "ADDLOCAL=ALL ADVERTISE=\"\""), 0) << log;
    EXPECT_TRUE(TInstaller::isInstalled(kProductCode, &advertised));
    EXPECT_FALSE(advertised);
    EXPECT_TRUE(fileExists(installDir() + "demo"));
}

TEST_F(Installer, RemoveFileRowsRunAtTheirMoment)
{
    // InstallMode 1 runs the row at install and 2 at removal. So old.txt, left by an earlier
    // version, goes during the install, and *.log files go during removal.
    const std::string package =
        msi({"INSERT INTO `RemoveFile` (`FileKey`, `Component_`, `FileName`, `DirProperty`, `InstallMode`) "
             "VALUES ('logs', 'Main', '*.log', 'INSTALLDIR', 2)",
             "INSERT INTO `RemoveFile` (`FileKey`, `Component_`, `FileName`, `DirProperty`, `InstallMode`) "
             "VALUES ('stale', 'Main', 'old.txt', 'INSTALLDIR', 1)"});
    makeFolders(installDir());
    writeFile(installDir() + "old.txt", "from an earlier version");
    ASSERT_EQ(run(package, ""), 0) << log;
    EXPECT_FALSE(pathExists(installDir() + "old.txt"));
    writeFile(installDir() + "run.log", "written by the program");
    writeFile(installDir() + "keep.txt", "the user's");
    ASSERT_EQ(run(package, "REMOVE=ALL"), 0) << log;
    EXPECT_FALSE(pathExists(installDir() + "run.log"));
    // keep.txt matches no row, so removal leaves it and the folder holding it.
    EXPECT_EQ(readFile(installDir() + "keep.txt"), "the user's");
}

// Every failure leaves the sandbox as it was, down to a file the install replaced.
struct FailureCase {
    const char* name;
    std::vector<std::string> statements;
    std::string commandLine;
    int code;
    const char* logFragment;
};

TEST_F(Installer, FailuresLeaveNothingBehind)
{
    // FileSize 5 disagrees with the 300000 bytes in the cabinet. Sequence 3 with LastSequence
    // raised to 3 lies in the cabinet's range but is absent from it. Sequence 9 lies past every
    // LastSequence. In "x|../../../etc" the long name after '|' climbs out of its parent.
    // ELSEWHERE is set only on the command line and has no Directory row.
    const FailureCase cases[] = {
        {"size mismatch", {"UPDATE `File` SET `FileSize` = 5 WHERE `File` = 'data'"}, "", TInstaller::Failed, "has 300000 bytes"},
        {"file missing from the cabinet",
         {"INSERT INTO `File` (`File`, `Component_`, `FileName`, `FileSize`, `Attributes`, `Sequence`) VALUES ('ghost', 'Main', "
          "'ghost.txt', 3, 512, 3)",
          "UPDATE `Media` SET `LastSequence` = 3"},
         "",
         TInstaller::Failed,
         "missing from the cabinet"},
        {"file outside every cabinet",
         {"INSERT INTO `File` (`File`, `Component_`, `FileName`, `FileSize`, `Attributes`, `Sequence`) VALUES ('ghost', 'Main', "
          "'ghost.txt', 3, 512, 9)"},
         "",
         TInstaller::Failed,
         "lies in no cabinet"},
        {"folder name leaving its parent",
         {"UPDATE `Directory` SET `DefaultDir` = '..' WHERE `Directory` = 'INSTALLDIR'"},
         "",
         TInstaller::Failed,
         "would lead out"},
        {"folder name with separators",
         {"UPDATE `Directory` SET `DefaultDir` = 'x|../../../etc' WHERE `Directory` = 'INSTALLDIR'"},
         "",
         TInstaller::Failed,
         "would lead out"},
        {"file name with separators",
         {"UPDATE `File` SET `FileName` = 'a|../../escape' WHERE `File` = 'data'"},
         "",
         TInstaller::Failed,
         "would lead out"},
        {"unbalanced reference in a registry value",
         {"UPDATE `Registry` SET `Value` = '[INSTALLDIR' WHERE `Name` = 'Path'"},
         "",
         TInstaller::Failed,
         "Unbalanced '['"},
        {"RemoveFile in a folder that is only a property",
         {"INSERT INTO `RemoveFile` (`FileKey`, `Component_`, `FileName`, `DirProperty`, `InstallMode`) "
          "VALUES ('wipe', 'Main', '*', 'ELSEWHERE', 1)"},
         "ELSEWHERE=" + t / "sandbox/elsewhere",
         TInstaller::Failed,
         "names no folder of the setup database"},
        {"malformed command line", {}, "ADDLOCAL", TInstaller::InvalidCommandLine, "expected PROPERTY=value"},
        {"relative folder property", {}, "INSTALLDIR=relative/path", TInstaller::Failed, "not an absolute path"},
        {"removal of a product that is not installed", {}, "REMOVE=ALL", TInstaller::UnknownProduct, "not installed"},
    };
    // Numbers each case's build folder, so every altered package is built apart from the others.
    int n = 0;
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string package = msi(c.statements, "case" + std::to_string(n++));
        // A file of the user's beside the installation must be left alone.
        makeFolders(installDir());
        writeFile(installDir() + "notes.txt", "the user's own file");
        makeFolders(t / "sandbox/elsewhere");
        writeFile(t / "sandbox/elsewhere/precious.txt", "not the installer's");
        const auto before = folderListing(sandbox());
        RecordingObserver o;
        // " ADDLOCAL=ALL" is appended to every line. The malformed case therefore parses "ADDLOCAL
        // ADDLOCAL=ALL", and the removal case carries an ADDLOCAL as well.
        EXPECT_EQ(run(package, c.commandLine + " ADDLOCAL=ALL", o), c.code);
        EXPECT_NE(o.allLines().find(c.logFragment), std::string::npos) << o.allLines();
        EXPECT_EQ(folderListing(sandbox()), before);
        EXPECT_FALSE(TInstaller::isInstalled(kProductCode));
        // Clears the folders made for the user's file, so the next case starts without them.
        removeFolderTree(TShellFolders::path(TShellFolders::Folder::ProgramFiles) + "Tervanis/");
    }
}

// A path the installation writes that holds something the product did not
// put there stops the run before it changes anything, and says which path.
TEST_F(Installer, WhatTheProductDoesNotOwnStopsTheRunBeforeAnyChange)
{
    const std::string package = msi();
    struct Case {
        const char* name;
        std::string path;
        bool folder;
    };
    const Case cases[] = {
        {"the user's file where the program goes", installDir() + "demo", false},
        {"the user's file where a launcher goes", menuDir() + "Launch Demo.desktop", false},
        {"a folder where a data file goes", installDir() + "data.bin", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In the folder case, a folder sits where data.bin must be written. In the other cases, a
        // user file sits at the target, with its parent folders created first.
        if (c.folder) makeFolders(c.path);
        else {
            makeFolders(folderOf(c.path));
            writeFile(c.path, "the user's own");
        }
        const auto before = folderListing(sandbox());
        RecordingObserver o;
        EXPECT_EQ(run(package, "ADDLOCAL=ALL", o), TInstaller::Failed);
        // The failure text names the exact path that blocked the run.
        EXPECT_NE(TInstaller::failureText().find("The file " + c.path + " was not installed by this setup"), std::string::npos)
            << TInstaller::failureText();
        EXPECT_EQ(folderListing(sandbox()), before);
        EXPECT_FALSE(TInstaller::isInstalled(kProductCode));
        // Both folders are cleared so that the next case finds only its own obstacle.
        removeFolderTree(installDir());
        removeFolderTree(menuDir());
    }
    // The product's own files, changed since, are replaced as before.
    ASSERT_EQ(run(package, "ADDLOCAL=ALL"), 0) << log;
    writeFile(installDir() + "demo", "changed");
    // Version 2.0.0 is built in its own folder under the same product code. It overwrites "demo",
    // which the earlier install wrote and the test changed afterwards.
    ASSERT_EQ(run(buildMsi(t / "v2", productWxs("2.0.0"), {{"demo", kProgram}, {"data.bin", data}}), "ADDLOCAL=ALL"), 0) << log;
    EXPECT_EQ(readFile(installDir() + "demo"), kProgram);
}

TEST_F(Installer, DamagedDatabasesAndCabinetsFail)
{
    const std::string good = msi();
    std::string bytes = readFile(good);
    // "MSCF" is the cabinet header signature, so cab is the offset of the embedded cabinet within
    // the database file.
    size_t cab = bytes.find("MSCF");
    ASSERT_NE(cab, std::string::npos);
    struct Damage {
        const char* name;
        std::string bytes;
        int code;
    };
    std::string flipped = bytes;
    // XOR with a non-zero mask changes the byte 20000 bytes into the cabinet, leaving the database
    // tables readable.
    flipped[cab + 20000] = static_cast<char>(flipped[cab + 20000] ^ 0x5A);
    std::string truncatedCab = bytes;
    // The cabinet's stream loses its tail: the rest of its sectors read as zeros.
    std::fill(truncatedCab.begin() + static_cast<long>(cab) + 60000, truncatedCab.begin() + static_cast<long>(cab) + 200000,
              '\0');
    // Two cases damage the database itself and two damage only the cabinet. All four must give the
    // same failure text.
    const Damage cases[] = {
        {"not a database", "this is not a setup database", TInstaller::BadPackage},
        {"cut in half", bytes.substr(0, bytes.size() / 2), TInstaller::BadPackage},
        {"cabinet byte flipped", flipped, TInstaller::Failed},
        {"cabinet truncated", truncatedCab, TInstaller::Failed},
    };
    const auto before = folderListing(sandbox());
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.name);
        // Every case writes the same file name, so the expected failure text can name damaged.msi.
        const std::string package = t / "damaged.msi";
        writeFile(package, d.bytes);
        RecordingObserver o;
        int code = run(package, "ADDLOCAL=ALL", o);
        // A database cut short may still open and then fail on its tables.
        if (d.code == TInstaller::BadPackage) EXPECT_TRUE(code == TInstaller::BadPackage || code == TInstaller::Failed) << code;
        else EXPECT_EQ(code, d.code) << o.allLines();
        // Even a package that fails to open must report something to the observer.
        EXPECT_FALSE(o.lines.empty());
        EXPECT_EQ(TInstaller::failureText(), "setup database damaged: damaged.msi") << o.allLines();
        EXPECT_EQ(folderListing(sandbox()), before);
    }
}

TEST_F(Installer, ALinkInsideTheTargetIsNeverFollowedOut)
{
    const std::string package = msi();
    const std::string outside = t / "outside/";
    makeFolders(outside);
    makeFolders(TShellFolders::path(TShellFolders::Folder::ProgramFiles) + "Tervanis");
    // The install folder is a symbolic link to a folder outside. The run must stop at the link
    // instead of writing through it, so outside stays empty and the link itself remains.
    ASSERT_EQ(symlink(outside.c_str(), (TShellFolders::path(TShellFolders::Folder::ProgramFiles) + "Tervanis/Demo").c_str()), 0);
    const auto before = folderListing(sandbox());
    RecordingObserver o;
    EXPECT_EQ(run(package, "", o), TInstaller::Failed);
    EXPECT_NE(o.allLines().find("Refusing to follow the link"), std::string::npos) << o.allLines();
    EXPECT_TRUE(listFolder(outside).empty());
    EXPECT_EQ(folderListing(sandbox()), before);
}

TEST_F(Installer, CancelAtEveryProgressStepUndoesTheInstall)
{
    const std::string package = msi();
    // A first install, and a reinstall over a program file changed since.
    for (bool installed : {false, true}) {
        SCOPED_TRACE(installed ? "reinstall" : "first install");
        if (installed) {
            ASSERT_EQ(run(package, "ADDLOCAL=ALL"), 0) << log;
            writeFile(installDir() + "data.bin", "changed since the install: a reinstall replaces it");
        }
        // For the reinstall pass, the listing includes the changed data.bin, which a cancelled run
        // must put back.
        const auto before = folderListing(sandbox());
        RecordingObserver full;
        // An uncancelled run counts how many progress calls an install makes. Afterwards the state
        // from before is restored: the change is rewritten for a reinstall, or the product is
        // removed for a first install.
        ASSERT_EQ(run(package, "ADDLOCAL=ALL", full), 0);
        if (installed) writeFile(installDir() + "data.bin", "changed since the install: a reinstall replaces it");
        else ASSERT_EQ(run(package, "REMOVE=ALL"), 0) << log;
        ASSERT_EQ(folderListing(sandbox()), before);
        // At least six calls are required, so the loop really cancels at several different steps.
        ASSERT_GE(full.progressCalls, 6);
        // The observer built with at asks to cancel at that progress call. The last call is left
        // out of the loop.
        for (int at = 1; at < full.progressCalls; ++at) {
            SCOPED_TRACE("cancel at progress call " + std::to_string(at));
            RecordingObserver o(at);
            EXPECT_EQ(run(package, "ADDLOCAL=ALL", o), TInstaller::Cancelled);
            EXPECT_EQ(folderListing(sandbox()), before);
        }
    }
}

TEST_F(Installer, ACancelledRemovalLeavesTheProductInstalled)
{
    const std::string package = msi();
    ASSERT_EQ(run(package, "ADDLOCAL=ALL"), 0) << log;
    const auto installed = folderListing(sandbox());
    // Cancel at each step until the removal is through before the request comes.
    int cancelled = 0;
    // Cancel at call 1, 2, 3 and so on until a run gets through. Every cancelled removal must
    // leave files, registry and installed state exactly as they were.
    for (int at = 1;; ++at) {
        SCOPED_TRACE(at);
        RecordingObserver o(at);
        int code = run(package, "REMOVE=ALL", o);
        if (code == 0) break;
        ASSERT_EQ(code, TInstaller::Cancelled);
        ++cancelled;
        EXPECT_EQ(folderListing(sandbox()), installed);
        EXPECT_TRUE(TInstaller::isInstalled(kProductCode));
        EXPECT_EQ(registry("Path"), installDir());
    }
    // At least three distinct points must have been cancellable. The final successful run has
    // removed the product.
    EXPECT_GE(cancelled, 3);
    EXPECT_FALSE(TInstaller::isInstalled(kProductCode));
}

TEST_F(Installer, WithoutRollbackAFailedInstallKeepsWhatItWrote)
{
    // The unbalanced '[' in the registry value fails the run. With DISABLEROLLBACK=1, data.bin,
    // already written, stays.
    const std::string package = msi({"UPDATE `Registry` SET `Value` = '[INSTALLDIR' WHERE `Name` = 'Path'"});
    EXPECT_EQ(run(package, "DISABLEROLLBACK=1"), TInstaller::Failed);
    EXPECT_EQ(readFile(installDir() + "data.bin"), data);
}

TEST_F(Installer, AnotherInstallationHoldsTheLockUntilItEnds)
{
    const std::string package = msi();
    {
        // The lock built with false is held for the rest of the block, so a per-user run returns
        // AnotherInstallation and creates no install folder. Runs with ALLUSERS=1 take a different
        // lock and succeed.
        TInstallerLock other(false);
        ASSERT_TRUE(other.held());
        RecordingObserver o;
        EXPECT_EQ(run(package, "", o), TInstaller::AnotherInstallation);
        EXPECT_FALSE(pathExists(installDir()));
        // The machine's lock is another one.
        EXPECT_EQ(run(package, "ALLUSERS=1"), 0) << log;
        EXPECT_EQ(run(package, "ALLUSERS=1 REMOVE=ALL"), 0) << log;
    }
    // Once the other holder goes out of scope, the per-user lock is free again and its lock file
    // is gone.
    EXPECT_EQ(run(package, ""), 0) << log;
    EXPECT_FALSE(pathExists(TInstallerLock::lockFile(false))) << "the lock file goes with its holder";
}

TEST_F(Installer, AllUsersInstallsIntoTheMachineFolders)
{
    const std::string package = msi();
    // ALLUSERS=1 maps the folders to their common counterparts. The per-user install folder is
    // never created.
    ASSERT_EQ(run(package, "ALLUSERS=1 ADDLOCAL=ALL"), 0) << log;
    const std::string program = TShellFolders::path(TShellFolders::Folder::CommonProgramFiles) + "Tervanis/Demo/demo";
    EXPECT_EQ(readFile(program), kProgram);
    EXPECT_TRUE(fileExists(TShellFolders::path(TShellFolders::Folder::CommonPrograms) + "Demo Product/Launch Demo.desktop"));
    EXPECT_FALSE(pathExists(installDir()));
    // The removal finds the machine-wide install without ALLUSERS being repeated.
    ASSERT_EQ(run(package, "REMOVE=ALL"), 0) << log;
    EXPECT_FALSE(pathExists(program));
}

// A full disk: the target is a small tmpfs (mounting needs root; elsewhere
// the test says so and is skipped).
TEST_F(Installer, AFullDiskFailsAndLeavesTheDiskAsItWas)
{
    const std::string package = msi();
    const std::string small = t / "small";
    makeFolders(small);
    // 128k cannot hold the 300000-byte data.bin, so the install must run out of space partway
    // through.
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=128k") != 0) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    // The destructor unmounts on every path out of the test after a successful mount, including
    // failed expectations. A skip happens before the guard exists.
    struct Unmount {
        std::string folder;
        ~Unmount() { umount(folder.c_str()); }
    } unmount{small};
    writeFile(small + "/existing.txt", "kept");
    // Only the small file system is compared, and existing.txt must survive the failed run.
    const auto before = folderListing(small);
    RecordingObserver o;
    EXPECT_EQ(run(package, "INSTALLDIR=" + small + "/Demo", o), TInstaller::Failed);
    EXPECT_NE(o.allLines().find("No space left"), std::string::npos) << o.allLines();
    // The reason shown is the target's, never a damaged setup database.
    EXPECT_NE(TInstaller::failureText().find("No space left"), std::string::npos) << TInstaller::failureText();
    EXPECT_EQ(TInstaller::failureText().find("damaged"), std::string::npos) << TInstaller::failureText();
    EXPECT_EQ(folderListing(small), before);
    EXPECT_FALSE(TInstaller::isInstalled(kProductCode));
}

TEST(InstallerCommandLine, PairsQuotesAndMistakes)
{
    struct Case {
        const char* line;
        std::vector<std::pair<std::string, std::string>> pairs;
    };
    // The first '=' splits the name from the value. A quoted span may hold spaces, "" inside
    // quotes gives one quote, and a quoted span joins any unquoted text that follows it. Runs of
    // spaces between pairs are ignored.
    const Case good[] = {
        {"", {}},
        {"ALLUSERS=1 ", {{"ALLUSERS", "1"}}},
        {"ALLUSERS=\"\" ADDLOCAL=ALL", {{"ALLUSERS", ""}, {"ADDLOCAL", "ALL"}}},
        {"ARPINSTALLLOCATION=\"/opt/My Product/\"  REBOOT=R", {{"ARPINSTALLLOCATION", "/opt/My Product/"}, {"REBOOT", "R"}}},
        {"A=\"say \"\"hi\"\"\"", {{"A", "say \"hi\""}}},
        {"SOURCELIST=\"/a b\";/c", {{"SOURCELIST", "/a b;/c"}}},
        {"X=a=b", {{"X", "a=b"}}},
    };
    for (const Case& c : good) {
        SCOPED_TRACE(c.line);
        std::vector<std::pair<std::string, std::string>> out;
        std::string error;
        ASSERT_TRUE(TInstaller::parseCommandLine(c.line, out, error)) << error;
        EXPECT_EQ(out, c.pairs);
    }
    // These are rejected in order: a name without '=', an empty name, an unclosed quote, a name
    // beginning with a digit, and a word with no '=' before the next pair.
    for (const char* bad : {"ALLUSERS", "=1", "A=\"open", "1A=2", "A B=1"}) {
        SCOPED_TRACE(bad);
        std::vector<std::pair<std::string, std::string>> out;
        std::string error;
        EXPECT_FALSE(TInstaller::parseCommandLine(bad, out, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(DesktopEntry, ExecQuotingFollowsTheDesktopEntryRules)
{
    // Plain words pass unchanged, and '%' is doubled without quoting. A space, an empty argument
    // or ';' forces double quotes. Inside those quotes, '"', '$', '\' and '`' each get a
    // backslash.
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/app/run", "/opt/app/run"},
        {"/opt/My App/run", "\"/opt/My App/run\""},
        {"100%", "100%%"},
        {"a\"b", "\"a\\\"b\""},
        {"$HOME", "\"\\$HOME\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"`cmd`", "\"\\`cmd\\`\""},
        {"", "\"\""},
        {"semi;colon", "\"semi;colon\""},
    };
    for (const auto& [argument, quoted] : cases) {
        SCOPED_TRACE(argument);
        EXPECT_EQ(TDesktopEntry::quoteArgument(argument), quoted);
    }
    // Inside the file, the Exec value's own backslashes are escaped once more.
    TDesktopEntry e;
    e.name = "X";
    e.program = "/opt/x";
    e.arguments = {"back\\slash"};
    // back\slash becomes "back\\slash" as an argument. Escaping the Exec value for the file
    // doubles each backslash again, giving four.
    EXPECT_NE(e.text().find("Exec=/opt/x \"back\\\\\\\\slash\"\n"), std::string::npos) << e.text();
    // An empty quoted word stays as an empty word. "" inside quotes gives one quote, and in c""d
    // the empty quoted span joins c and d into "cd".
    EXPECT_EQ(splitQuotedWords("--open \"my file\" \"\" \"a\"\"b\" c\"\"d"),
              (std::vector<std::string>{"--open", "my file", "", "a\"b", "cd"}));
}

TEST(InstallerPatch, APatchPackageIsReportedAsUnsupported)
{
    // This test uses no fixture and points the sandbox variable at its own temporary folder.
    TempFolder t;
    ScopedEnvironment sandbox("OSTREL_SANDBOX", t / "sandbox");
    RecordingObserver o;
    writeFile(t / "fix.msp", "not a patch");
    // A file that is no setup package at all returns 1635. A real setup database that is not a
    // patch returns PatchUnsupported and logs why.
    EXPECT_EQ(TInstaller::applyPatch(t / "fix.msp", "", o), 1635);
    const std::string package = buildMsi(t / "src", productWxs(), {{"demo", kProgram}, {"data.bin", "x"}});
    RecordingObserver p;
    EXPECT_EQ(TInstaller::applyPatch(package, "", p), TInstaller::PatchUnsupported);
    EXPECT_NE(p.allLines().find("cannot be applied"), std::string::npos);
}

} // namespace
