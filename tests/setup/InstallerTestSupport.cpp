#include "InstallerTestSupport.h"

#include "SetupTestSupport.h"
#include "platform/TFileSystem.h"
#include "platform/TMsiDatabase.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace ostrel::test {

std::string buildMsi(const std::string& folder, const std::string& wxs,
                     const std::vector<std::pair<std::string, std::string>>& files,
                     const std::vector<std::string>& statements)
{
    makeFolders(folder);
    for (const auto& [name, bytes] : files) writeFile(joinPath(folder, name), bytes);
    const std::string source = joinPath(folder, "product.wxs"), msi = joinPath(folder, "product.msi");
    writeFile(source, wxs);
    ProcessResult r = runProcess("/bin/sh", {"-c", "cd '" + folder + "' && wixl -o product.msi product.wxs"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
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

namespace {

void list(const std::string& path, const std::string& relative, std::map<std::string, std::string>& out)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return;
    if (S_ISLNK(st.st_mode)) {
        char target[4096];
        ssize_t n = readlink(path.c_str(), target, sizeof target);
        out[relative] = "link:" + std::string(target, n > 0 ? size_t(n) : 0);
    } else if (S_ISDIR(st.st_mode)) {
        out[relative + "/"] = "folder";
        for (const std::string& name : listFolder(path)) list(joinPath(path, name), relative + "/" + name, out);
    } else {
        out[relative] = "file:" + readFile(path);
    }
}

} // namespace

std::map<std::string, std::string> folderListing(const std::string& folder)
{
    std::map<std::string, std::string> out;
    list(folder, "", out);
    return out;
}

void RecordingObserver::progress(long long position, long long maximum, const std::string& text)
{
    ++progressCalls;
    if (position < lastPosition) positionsRise = false;
    if (position > maximum) positionsRise = false;
    lastPosition = position;
    lastMaximum = maximum;
    texts.push_back(text);
}

std::string RecordingObserver::allLines() const
{
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    return all;
}

} // namespace ostrel::test
