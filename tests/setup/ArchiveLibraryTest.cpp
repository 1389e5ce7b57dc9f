/*
 * Tests the archive library loaded from the setup build folder, both through the TArchiveLibrary
 * wrapper and through its C entry points resolved with dlopen. Well-formed archives are made with
 * the 7z tool through make7z, while hostile ones are written entry by entry with libarchive in
 * writeRaw7z. Each test gets a fresh library load and a fresh temporary folder from the fixture.
 * Results are checked through lastError codes and through the files that land on disk: 1001 for a
 * missing file, 1002 for an illegal wildcard, 1003 for an archive that cannot be opened and 1004
 * for the hostile 7-Zip entries.
 */
#include "SetupTestSupport.h"
#include "engine/TArchiveLibrary.h"
#include "platform/TFileSystem.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ostrel;
using namespace ostrel::test;

namespace {

// Hostile archives cannot be made with the 7z tool (it cleans names), so
// they are written in 7-Zip format with libarchive.
struct RawEntry {
    // An entry is a regular file unless symlink is set; hardlink is only read for regular files
    // and adds a hard-link target to that file.
    RawEntry(std::string n, std::string c, std::string s = {}, std::string h = {}) :
        name(std::move(n)), contents(std::move(c)), symlink(std::move(s)), hardlink(std::move(h))
    { }

    std::string name;
    std::string contents;
    std::string symlink;  // makes a symbolic link
    std::string hardlink; // makes a hard link
};

// Writes the entries in the given order with fixed permissions, 0777 for links and 0644 for files;
// passing tar switches to restricted pax so that a hard link can be stored.
void writeRaw7z(const std::string& path, const std::vector<RawEntry>& entries, bool tar = false)
{
    archive* a = archive_write_new();
    if (tar) archive_write_set_format_pax_restricted(a); // 7-Zip has no hard links
    else archive_write_set_format_7zip(a);
    // An ASSERT in a void helper only leaves this function; the test that called it keeps running.
    ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
    for (const RawEntry& r : entries) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, r.name.c_str());
        if (!r.symlink.empty()) {
            archive_entry_set_filetype(e, AE_IFLNK);
            archive_entry_set_symlink(e, r.symlink.c_str());
            archive_entry_set_perm(e, 0777);
        } else {
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_perm(e, 0644);
            // The size is set before the header so that the data written next matches it; a
            // hard-link entry also declares its contents' size, which is zero in these tests.
            archive_entry_set_size(e, la_int64_t(r.contents.size()));
            if (!r.hardlink.empty()) archive_entry_set_hardlink(e, r.hardlink.c_str());
        }
        archive_write_header(a, e);
        // Links carry no data, and an empty file needs no write call.
        if (r.symlink.empty() && !r.contents.empty()) archive_write_data(a, r.contents.data(), r.contents.size());
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
}

class ArchiveLibrary : public ::testing::Test {
protected:
    // Every test needs the library loaded; on failure the test stops and the loader's error text
    // is shown.
    void SetUp() override { ASSERT_TRUE(lib.load(setupBin() + "/oqa.lib")) << lib.error(); }

    // Everything below `root` except the target folder's contents.
    static std::vector<std::string> entriesOf(const std::string& folder)
    {
        // Recurses through listFolder and returns paths relative to folder, joined with "/" and
        // sorted after each level; for example an area holding outside/victim.txt and an empty
        // target gives {"outside", "outside/victim.txt", "target"}.
        std::vector<std::string> all;
        for (const auto& n : listFolder(folder)) {
            all.push_back(n);
            for (const auto& sub : entriesOf(joinPath(folder, n))) all.push_back(n + "/" + sub);
        }
        std::sort(all.begin(), all.end());
        return all;
    }

    TArchiveLibrary lib;
    TempFolder t;
};

TEST_F(ArchiveLibrary, ListsAndExtractsARealSevenZipArchive)
{
    // The large entry checks that list reports the unpacked size and that extraction writes the
    // whole file.
    std::string big(200000, 'z');
    make7z(t / "res.7z", {{"welcome.dfm", "object Form"}, {"sub/deeper/readme.txt", "read me"}, {"big.bin", big}});

    std::vector<TArchiveLibrary::Entry> entries;
    ASSERT_TRUE(lib.list(t / "res.7z", entries)) << lib.lastErrorText();
    std::vector<std::string> names;
    for (const auto& e : entries) {
        names.push_back(e.name);
        if (e.name == "big.bin") {
            EXPECT_EQ(e.size, int64_t(big.size()));
        }
    }
    // Nested names come back as full relative paths with forward slashes.
    EXPECT_NE(std::find(names.begin(), names.end(), "sub/deeper/readme.txt"), names.end());

    ASSERT_TRUE(lib.extractAll(t / "res.7z", t / "out")) << lib.lastErrorText();
    EXPECT_EQ(readFile(t / "out/welcome.dfm"), "object Form");
    EXPECT_EQ(readFile(t / "out/sub/deeper/readme.txt"), "read me");
    EXPECT_EQ(readFile(t / "out/big.bin"), big);

    // A second extraction replaces what is there.
    writeFile(t / "out/welcome.dfm", "changed");
    // The same target is reused on purpose: extracting over existing files must replace them, not
    // skip them.
    ASSERT_TRUE(lib.extractAll(t / "res.7z", t / "out")) << lib.lastErrorText();
    EXPECT_EQ(readFile(t / "out/welcome.dfm"), "object Form");
}

TEST_F(ArchiveLibrary, FailuresCarryTheirCodes)
{
    // list and extractAll both set lastError, so each failing call is checked right after it.
    std::vector<TArchiveLibrary::Entry> entries;
    EXPECT_FALSE(lib.list(t / "missing.7z", entries));
    EXPECT_EQ(lib.lastError(), 1001);
    EXPECT_EQ(TArchiveLibrary::listErrorText(lib.lastError()), "The archive file was not found");
    EXPECT_FALSE(lib.extractAll(t / "missing.7z", t / "out"));
    EXPECT_EQ(lib.lastError(), 1001);

    // 4096 copies of one byte value make a file that is no archive, so it fails at opening rather
    // than during reading.
    writeFile(t / "noise.7z", std::string(4096, '\x5a'));
    EXPECT_FALSE(lib.extractAll(t / "noise.7z", t / "out"));
    EXPECT_EQ(lib.lastError(), 1003);
    EXPECT_EQ(TArchiveLibrary::listErrorText(1003), "The archive cannot be opened: unsupported archive or incorrect password");

    // A real archive cut short and one with damaged packed data.
    make7z(t / "good.7z", {{"a.txt", std::string(50000, 'a')}, {"b.txt", "bbb"}});
    std::string good = readFile(t / "good.7z");
    // Keeping only the first half cuts the archive short; both extractAll and list must then fail,
    // with any nonzero code.
    writeFile(t / "cut.7z", good.substr(0, good.size() / 2));
    EXPECT_FALSE(lib.extractAll(t / "cut.7z", t / "cut"));
    EXPECT_NE(lib.lastError(), 0);
    EXPECT_FALSE(lib.list(t / "cut.7z", entries));

    std::string flipped = good;
    // Inverts the 20 bytes at offsets 40 to 59 with XOR 0xff; the size check keeps a short file
    // from being indexed past its end.
    for (size_t i = 40; i < 60 && i < flipped.size(); ++i) flipped[i] = char(flipped[i] ^ 0xff);
    writeFile(t / "flipped.7z", flipped);
    EXPECT_FALSE(lib.extractAll(t / "flipped.7z", t / "flipped"));
    EXPECT_NE(lib.lastError(), 0);
    // A damaged-data failure reports text that starts with "#", unlike the fixed texts of codes
    // 1001 and 1003.
    EXPECT_EQ(lib.lastErrorText().substr(0, 1), "#");
}

TEST_F(ArchiveLibrary, EncryptedSevenZipArchivesFailWithTheOpenError)
{
    // The -p switch encrypts the data; without a password, extraction must fail with the open
    // error and must not leave the plain text behind.
    make7z(t / "secret.7z", {{"a.txt", "secret data"}}, {"-pSecret1"});
    EXPECT_FALSE(lib.extractAll(t / "secret.7z", t / "out"));
    EXPECT_EQ(lib.lastError(), 1003) << lib.lastErrorText();
    EXPECT_FALSE(fileExists(t / "out/a.txt") && readFile(t / "out/a.txt") == "secret data");

    // The -mhe=on switch also encrypts the header, so the entry names cannot be read; list fails
    // with 1003 even when it is given the right password.
    make7z(t / "hidden.7z", {{"a.txt", "secret data"}}, {"-pSecret1", "-mhe=on"});
    std::vector<TArchiveLibrary::Entry> entries;
    EXPECT_FALSE(lib.list(t / "hidden.7z", entries, "Secret1"));
    EXPECT_EQ(lib.lastError(), 1003) << lib.lastErrorText();
}

TEST_F(ArchiveLibrary, HostileArchivesWriteNothingOutsideTheTarget)
{
    // Both folders sit under area, so one check of area's whole tree catches a file that lands on
    // either side.
    makeFolders(t / "area/target");
    makeFolders(t / "area/outside");
    const std::string outsideAbs = t / "area/outside/abs.txt";
    struct Case {
        const char* what;
        std::vector<RawEntry> entries;
    };
    // Each case tries to place a file or link outside target by its name, by a link that leads
    // out, or by a chain of links whose combined path leaves target; the harmless fine.txt entries
    // must not be written either, so a refused archive writes nothing at all.
    const std::vector<Case> cases = {
        {"absolute name", {{"fine.txt", "ok"}, {outsideAbs, "planted"}}},
        {"dot-dot name", {{"fine.txt", "ok"}, {"../outside/dots.txt", "planted"}}},
        {"dot-dot deeper", {{"a/b/../../../outside/deep.txt", "planted"}}},
        {"backslash dot-dot", {{"..\\outside\\back.txt", "planted"}}},
        {"drive letter", {{"C:\\outside\\drive.txt", "planted"}}},
        {"link out then write through it", {{"escape", "", "../outside"}, {"escape/through.txt", "planted"}}},
        {"absolute link", {{"etc", "", "/etc"}}},
        {"link chained through another link", {{"sub/b", "", ".."}, {"a", "", "sub/b/.."}}},
        {"hard link to a file outside (tar)", {{"hard.txt", "", "", "../outside/victim.txt"}}},
    };
    // The file outside gives the hard-link case something to point at, and its content is checked
    // after every case.
    writeFile(t / "area/outside/victim.txt", "victim");
    for (const Case& c : cases) {
        std::string archive = t / "hostile.7z";
        // The same archive path and target are reused for every case, so anything left over from
        // one case would also fail the next.
        writeRaw7z(archive, c.entries, std::string(c.what).find("(tar)") != std::string::npos);
        EXPECT_FALSE(lib.extractAll(archive, t / "area/target")) << c.what;
        // Only 7-Zip archives open at all: the tar archive is refused unread.
        const bool tar = std::string(c.what).find("(tar)") != std::string::npos;
        // The 7-Zip archives open but hold a refused entry, which gives 1004.
        EXPECT_EQ(lib.lastError(), tar ? 1003 : 1004) << c.what << ": " << lib.lastErrorText();
        // The tree of area must still be exactly the two folders and the victim file: target stays
        // empty and nothing new appears outside.
        EXPECT_EQ(entriesOf(t / "area"), (std::vector<std::string>{"outside", "outside/victim.txt", "target"})) << c.what;
        EXPECT_EQ(readFile(t / "area/outside/victim.txt"), "victim");
    }

    // A link already in the target is not followed: it is replaced or refused.
    symlink((t / "area/outside").c_str(), (t / "area/target/planted").c_str());
    writeRaw7z(t / "through.7z", {{"planted/file.txt", "planted"}});
    // The result is not checked: replacing the link and refusing the entry both pass, as long as
    // outside gains nothing.
    lib.extractAll(t / "through.7z", t / "area/target");
    EXPECT_EQ(listFolder(t / "area/outside"), std::vector<std::string>{"victim.txt"});

    // Links that stay inside are fine.
    makeFolders(t / "area/ok");
    // alias.txt resolves relative to data/ to real.txt, and top points at data; both stay within
    // the target.
    writeRaw7z(t / "inside.7z", {{"data/real.txt", "real"}, {"data/alias.txt", "", "real.txt"}, {"top", "", "data"}});
    ASSERT_TRUE(lib.extractAll(t / "inside.7z", t / "area/ok")) << lib.lastErrorText();
    // Reading through the alias returns the real file's content, so links that stay inside are
    // actually created.
    EXPECT_EQ(readFile(t / "area/ok/data/alias.txt"), "real");
}

// The C interface itself: a chosen entry by wildcard, an illegal wildcard,
// and an overwrite callback that keeps what is there.
TEST_F(ArchiveLibrary, ExtractsChosenEntriesAndAsksBeforeOverwriting)
{
    // Opens the same library file directly so that its exported C functions can be called without
    // the wrapper.
    void* handle = dlopen((setupBin() + "/oqa.lib").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr);
    // Taking decltype of the header's declarations gives each dlsym result the exact function
    // type.
    auto extract = reinterpret_cast<decltype(&ExtractArchive)>(dlsym(handle, "ExtractArchive"));
    auto lastError = reinterpret_cast<decltype(&GetLastArchiveError)>(dlsym(handle, "GetLastArchiveError"));
    ASSERT_TRUE(extract && lastError);
    make7z(t / "a.7z", {{"docs/one.txt", "1"}, {"docs/two.txt", "2"}, {"bin/tool", "t"}});

    const char* wanted[] = {"docs/t*.txt"};
    // A nonzero return means success; docs/t*.txt matches only docs/two.txt, so one.txt and
    // bin/tool are left out while the docs folder is created to hold two.txt.
    ASSERT_NE(extract((t / "a.7z").c_str(), 1, (t / "pick").c_str(), wanted, 1, 0, "", nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(entriesOf(t / "pick"), (std::vector<std::string>{"docs", "docs/two.txt"}));

    const char* illegal[] = {"../docs/*"};
    // A pattern that climbs with .. is refused with 1002, and the call returns 0.
    EXPECT_EQ(extract((t / "a.7z").c_str(), 1, (t / "pick").c_str(), illegal, 1, 0, "", nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(lastError(0), 1002);

    writeFile(t / "pick/docs/two.txt", "mine");
    // Lambdas without captures convert to plain function pointers, which the C interface needs.
    auto keep = [](const char*) { return int(OQA_OVERWRITE_SKIP); };
    // A null list with a count of 0 extracts everything; the callback answers skip for the file
    // that exists, so only the missing files are written.
    ASSERT_NE(extract((t / "a.7z").c_str(), 1, (t / "pick").c_str(), nullptr, 0, 0, "", nullptr, nullptr, nullptr, keep), 0);
    EXPECT_EQ(readFile(t / "pick/docs/two.txt"), "mine");
    EXPECT_EQ(readFile(t / "pick/docs/one.txt"), "1");

    // A progress callback that returns 0 stops the extraction, and the call fails with the cancel
    // code.
    auto stop = [](const char*, int64_t, int64_t) { return 0; };
    EXPECT_EQ(extract((t / "a.7z").c_str(), 1, (t / "stop").c_str(), nullptr, 0, 0, "", nullptr, stop, nullptr, nullptr), 0);
    EXPECT_EQ(lastError(0), OQA_ERROR_CANCELLED);
    dlclose(handle);
}

} // namespace
