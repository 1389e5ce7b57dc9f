/*
 * Checks the platform layer against the real file system. Each Sandboxed test points
 * OSTREL_SANDBOX at a fresh folder, and every shell folder and registry store must then resolve
 * inside it. The registry tests check case-insensitive keys and names, separate roots and the
 * 32-bit view. Other tests check the numbered, private support folder, finding the end of an ELF
 * image before appended bytes, and writes that become visible only whole, with no temporaries left
 * and no symbolic links followed during removal.
 */
#include "SetupTestSupport.h"
#include "engine/TStartup.h"
#include "platform/ElfImage.h"
#include "platform/TFileSystem.h"
#include "platform/TRegistry.h"
#include "platform/TShellFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using namespace ostrel;
using namespace ostrel::test;

namespace {

class Sandboxed : public ::testing::Test {
protected:
    // The sandbox path ends in "/" so that the prefix checks below match whole folder names. It is
    // exported before the test body runs, so platform calls made there resolve under it.
    void SetUp() override
    {
        sandbox = t / "sandbox/";
        makeFolders(sandbox);
        setenv("OSTREL_SANDBOX", sandbox.c_str(), 1);
    }
    // Unset again so that later tests in the same process do not resolve into a deleted folder.
    void TearDown() override { unsetenv("OSTREL_SANDBOX"); }
    TempFolder t;
    std::string sandbox;
};

TEST_F(Sandboxed, EveryPlatformFolderLivesInTheSandbox)
{
    using F = TShellFolders::Folder;
    for (F f : {F::Temporary, F::LocalAppData, F::CommonAppData, F::Desktop, F::Documents, F::Programs, F::CommonPrograms,
                F::ProgramFiles, F::CommonProgramFiles}) {
        std::string p = TShellFolders::path(f);
        EXPECT_EQ(p.rfind(sandbox, 0), 0u) << p;
        EXPECT_EQ(p.back(), '/');
    }
    for (auto r : {TRegistry::Root::CurrentUser, TRegistry::Root::LocalMachine, TRegistry::Root::ClassesRoot})
        EXPECT_EQ(TRegistry::storeFile(r).rfind(sandbox, 0), 0u);
}

// Keys accept "/" as well as "\\", a trailing separator and any case, and value names ignore case.
// A value written in the 32-bit view of LocalMachine lands under WOW6432Node of the same key.
// Deleting an already deleted value reports false.
TEST_F(Sandboxed, RegistryKeepsTypedValuesAcrossRootsAndViews)
{
    using R = TRegistry::Root;
    const std::string key = "SOFTWARE\\Tervanis\\Test";
    ASSERT_TRUE(TRegistry::write(R::CurrentUser, key, "Name", {TRegistry::Type::String, "tab\there\nline"}));
    ASSERT_TRUE(TRegistry::write(R::LocalMachine, key + "\\", "Count", {TRegistry::Type::Number, "42"}));
    ASSERT_TRUE(TRegistry::write(R::LocalMachine, key, "Wide", {TRegistry::Type::String, "32"}, TRegistry::View::Bits32));

    EXPECT_EQ(TRegistry::readString(R::CurrentUser, "software/tervanis/TEST", "NAME"), "tab\there\nline");
    EXPECT_EQ(TRegistry::readString(R::LocalMachine, key, "Name"), ""); // roots are separate
    TRegistry::Value v;
    ASSERT_TRUE(TRegistry::read(R::LocalMachine, key, "count", v));
    EXPECT_EQ(v.type, TRegistry::Type::Number);
    EXPECT_EQ(v.data, "42");
    EXPECT_EQ(TRegistry::readString(R::LocalMachine, key, "Wide"), "");
    EXPECT_EQ(TRegistry::readString(R::LocalMachine, "SOFTWARE\\WOW6432Node\\Tervanis\\Test", "Wide"), "32");

    EXPECT_TRUE(TRegistry::deleteValue(R::CurrentUser, key, "name"));
    EXPECT_FALSE(TRegistry::deleteValue(R::CurrentUser, key, "name"));
    EXPECT_EQ(TRegistry::readString(R::CurrentUser, key, "Name"), "");
}

// "oqa1" is a folder and "oqa2" is a dangling link. Both count as taken, so the first free number
// is 3 and the next call gets 4. lstat confirms that the result is a real folder rather than a
// link, and that it has mode 0700.
TEST_F(Sandboxed, SupportFolderIsTheFirstFreeNumberAndPrivate)
{
    std::string temp = TShellFolders::path(TShellFolders::Folder::Temporary);
    makeFolders(temp + "oqa1");
    symlink("/nonexistent", (temp + "oqa2").c_str()); // a dangling link planted under the next name
    std::string folder = TStartup::createSupportFolder(temp);
    EXPECT_EQ(folder, temp + "oqa3/");
    struct stat st;
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(TStartup::createSupportFolder(temp), temp + "oqa4/");
}

// For the built engine and the library, the image end equals the file size. Bytes appended to the
// engine leave the end where it was. A text file and a 100-byte truncation are both rejected, and
// an error text is filled in when one is asked for.
TEST(ElfImage, EndOfTheImageSeparatesAppendedBytes)
{
    TempFolder t;
    const std::string engine = readFile(setupBin() + "/ZelvoMapSetup");
    uint64_t end = 0;
    ASSERT_TRUE(elfImageEnd(setupBin() + "/ZelvoMapSetup", end));
    EXPECT_EQ(end, engine.size());
    writeFile(t / "with-tail", engine + "appended");
    ASSERT_TRUE(elfImageEnd(t / "with-tail", end));
    EXPECT_EQ(end, engine.size());

    ASSERT_TRUE(elfImageEnd(setupBin() + "/oqa.lib", end));
    EXPECT_EQ(end, readFile(setupBin() + "/oqa.lib").size());

    std::string error;
    writeFile(t / "text", "not an ELF file at all, just text");
    EXPECT_FALSE(elfImageEnd(t / "text", end, &error));
    EXPECT_FALSE(error.empty());
    writeFile(t / "cut", engine.substr(0, 100));
    EXPECT_FALSE(elfImageEnd(t / "cut", end));
}

TEST(FileSystem, AtomicWritesReplaceWholeFilesAndLeaveNoTemporaries)
{
    TempFolder t;
    // The second write replaces the whole file. The listing must then hold only "f.txt", and a
    // missing parent folder makes the write fail.
    ASSERT_TRUE(writeFileAtomically(t / "f.txt", "one"));
    ASSERT_TRUE(writeFileAtomically(t / "f.txt", "two"));
    EXPECT_EQ(readFile(t / "f.txt"), "two");
    EXPECT_EQ(listFolder(t.path()), std::vector<std::string>{"f.txt"});
    EXPECT_FALSE(writeFileAtomically(t / "missing/f.txt", "x"));
}

// Written and copied in blocks: pieces that straddle the 1 MiB buffer and a
// copy of several blocks arrive byte for byte.
TEST(FileSystem, LargeFilesArriveWholeThroughTheBlockWriterAndTheCopy)
{
    TempFolder t;
    std::string expected;
    {
        AtomicFileWriter out(t / "big.bin");
        uint32_t x = 12345;
        // The first two pieces total 1049000 bytes, just past 1048576, so the second piece crosses
        // the buffer boundary. The 2 MiB piece fills whole blocks.
        for (size_t piece : {size_t(1000), size_t(1048000), size_t(3), size_t(2u << 20), size_t(77)}) {
            std::string bytes(piece, '\0');
            for (char& c : bytes) c = char((x = x * 1103515245u + 12345u) >> 24);
            ASSERT_TRUE(out.append(bytes));
            expected += bytes;
        }
        EXPECT_FALSE(pathExists(t / "big.bin")) << "nothing is visible before the commit";
        ASSERT_TRUE(out.commit(false));
    }
    EXPECT_TRUE(readFile(t / "big.bin") == expected);
    ASSERT_TRUE(copyFileAtomically(t / "big.bin", t / "copy.bin", false));
    EXPECT_TRUE(readFile(t / "copy.bin") == expected);
    EXPECT_EQ(listFolder(t.path()).size(), 2u) << "no temporaries left";

    // A writer dropped before its commit leaves the old file as it was.
    {
        // Going out of scope without commit must discard "partial" and keep both the old contents
        // and the folder listing.
        AtomicFileWriter dropped(t / "copy.bin");
        ASSERT_TRUE(dropped.append("partial"));
    }
    EXPECT_TRUE(readFile(t / "copy.bin") == expected);
    EXPECT_EQ(listFolder(t.path()).size(), 2u);
}

// The link points at "keep", so following it would delete "precious.txt". "tree/a" is made
// read-only, yet the tree must still be gone afterwards.
TEST(FileSystem, RemovingATreeNeverFollowsLinks)
{
    TempFolder t;
    writeFile(t / "keep/precious.txt", "keep");
    writeFile(t / "tree/a/b.txt", "x");
    symlink((t / "keep").c_str(), (t / "tree/a/link").c_str());
    chmod((t / "tree/a").c_str(), 0500);
    removeFolderTree(t / "tree");
    EXPECT_FALSE(pathExists(t / "tree"));
    EXPECT_EQ(readFile(t / "keep/precious.txt"), "keep");
}

} // namespace
