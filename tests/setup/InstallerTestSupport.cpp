/*
 * Helpers for setup tests. buildMsi writes payload files and a WiX source into a folder, compiles
 * them to product.msi with wixl and can then run extra statements on the result through
 * TMsiDatabase. demoProductWxs supplies a two-feature product source for it. folderListing turns a
 * folder tree into a sorted path-to-content map, so listings taken before and after a setup can be
 * compared. RecordingObserver records installer callbacks, and SandboxedSystem prepares a
 * sandboxed registry and temporary folder before each test.
 */
#include "InstallerTestSupport.h"

#include "SetupTestSupport.h"
#include "platform/TFileSystem.h"
#include "platform/TMsiDatabase.h"
#include "platform/TRegistry.h"
#include "platform/TShellFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace ostrel::test {

std::string buildMsi(const std::string& folder, const std::string& wxs,
                     const std::vector<std::pair<std::string, std::string>>& files, const std::vector<std::string>& statements)
{
    makeFolders(folder);
    for (const auto& [name, bytes] : files) writeFile(joinPath(folder, name), bytes);
    const std::string source = joinPath(folder, "product.wxs"), msi = joinPath(folder, "product.msi");
    writeFile(source, wxs);
    // The shell first changes into the folder, so the relative Source names in the WiX source find
    // the files written above. The tool's output is printed only when the exit code is not 0.
    ProcessResult r = runProcess("/bin/sh", {"-c", "cd '" + folder + "' && wixl -o product.msi product.wxs"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // Each statement is executed in turn, and one commit at the end saves them all. A failing
    // statement is reported but does not stop the later ones. If the database cannot be opened,
    // the path is returned without running any statements.
    if (!statements.empty()) {
        std::string error;
        auto db = TMsiDatabase::open(msi, true, error);
        EXPECT_TRUE(db) << error;
        if (!db) return msi;
        for (const std::string& s : statements) EXPECT_TRUE(db->execute(s, error)) << error;
        EXPECT_TRUE(db->commit(error)) << error;
    }
    return msi;
}

// Two features: Complete (level 1: program, data, registry) and Extra
// (level 3: launchers and a created folder), like a product with an option.
std::string demoProductWxs(const std::string& productCode, const std::string& version)
{
    // The raw string is split twice to splice in the product code and the version. The upgrade
    // code and component GUIDs stay fixed across every build.
    return R"(<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id=")" +
           productCode + R"(" Name="Demo Product" Language="1033" Version=")" + version +
           R"(" Manufacturer="Tervanis" UpgradeCode="{6A1F0C2E-3B4D-4E5F-8A9B-0C1D2E3F4A5C}">
    <Package InstallerVersion="200" Compressed="yes" />
    <Media Id="1" Cabinet="demo.cab" EmbedCab="yes" />
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="ProgramFilesFolder">
        <Directory Id="VENDORDIR" Name="Tervanis">
          <Directory Id="INSTALLDIR" Name="Demo">
            <Component Id="Main" Guid="{6A1F0C2E-3B4D-4E5F-8A9B-000000000001}">
              <File Id="demo" Name="demo" Source="demo" KeyPath="yes"/>
              <File Id="data" Name="data.bin" Source="data.bin"/>
              <RegistryValue Root="HKCU" Key="Software\Tervanis\Demo" Name="Path" Value="[INSTALLDIR]" Type="string"/>
              <RegistryValue Root="HKCU" Key="Software\Tervanis\Demo" Name="Count" Value="7" Type="integer"/>
            </Component>
          </Directory>
        </Directory>
      </Directory>
      <Directory Id="ProgramMenuFolder">
        <Directory Id="MenuDir" Name="Demo Product">
          <Component Id="Launchers" Guid="{6A1F0C2E-3B4D-4E5F-8A9B-000000000002}">
            <Shortcut Id="launch" Name="Launch Demo" Target="[INSTALLDIR]demo" Arguments="--open &quot;my file.sml&quot; 100%" WorkingDirectory="INSTALLDIR" Description="Starts the demo"/>
            <RegistryValue Root="HKCU" Key="Software\Tervanis\Demo" Name="Launchers" Value="1" Type="integer" KeyPath="yes"/>
            <CreateFolder/>
          </Component>
        </Directory>
      </Directory>
    </Directory>
    <Feature Id="Complete" Level="1">
      <ComponentRef Id="Main"/>
      <Feature Id="Extra" Level="3"><ComponentRef Id="Launchers"/></Feature>
    </Feature>
  </Product>
</Wix>
)";
}

namespace {

// Keys are relative to the starting folder with a leading '/', and folders get a trailing '/'.
// lstat is used so that links are recorded as their target and never followed. A path that cannot
// be stat'ed adds nothing.
void list(const std::string& path, const std::string& relative, std::map<std::string, std::string>& out)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return;
    if (S_ISLNK(st.st_mode)) {
        char target[4096];
        ssize_t n = readlink(path.c_str(), target, sizeof target);
        // readlink does not terminate the buffer, so only n bytes are taken; a failed read gives
        // an empty target.
        out[relative] = "link:" + std::string(target, n > 0 ? size_t(n) : 0);
    } else if (S_ISDIR(st.st_mode)) {
        out[relative + "/"] = "folder";
        for (const std::string& name : listFolder(path)) list(joinPath(path, name), relative + "/" + name, out);
    } else {
        out[relative] = "file:" + readFile(path);
    }
}

} // namespace

// Example: a folder holding file x with bytes "hi" and an empty subfolder d gives {"/": "folder",
// "/d/": "folder", "/x": "file:hi"}. The map sorts its keys, so two listings compare with ==.
std::map<std::string, std::string> folderListing(const std::string& folder)
{
    std::map<std::string, std::string> out;
    list(folder, "", out);
    return out;
}

// positionsRise latches to false once any call moves backwards or exceeds its maximum, and it
// never resets. lastPosition starts at -1, so a first call at 0 still counts as rising.
void RecordingObserver::progress(long long position, long long maximum, const std::string& text)
{
    ++progressCalls;
    if (position < lastPosition) positionsRise = false;
    if (position > maximum) positionsRise = false;
    lastPosition = position;
    lastMaximum = maximum;
    texts.push_back(text);
}

// The sandbox variable lives as long as the fixture. One value is written under each registry root
// so both stores exist before the test runs.
void SandboxedSystem::SetUp()
{
    sandbox_ = std::make_unique<ScopedEnvironment>("OSTREL_SANDBOX", sandbox());
    for (auto root : {TRegistry::Root::CurrentUser, TRegistry::Root::LocalMachine})
        ASSERT_TRUE(TRegistry::write(root, "SOFTWARE\\Existing", "x", {TRegistry::Type::String, "1"}));
    // The result is discarded; the call is made only for its effect on the sandboxed temporary
    // folder.
    TShellFolders::path(TShellFolders::Folder::Temporary);
}

// Each logged line gets a trailing newline; an empty log gives an empty string.
std::string RecordingObserver::allLines() const
{
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    return all;
}

} // namespace ostrel::test
