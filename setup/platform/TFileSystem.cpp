#include "TFileSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel {

std::string nativePath(std::string_view scriptPath)
{
    std::string out(scriptPath);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

std::string withTrailingSlash(std::string_view folder)
{
    std::string out(folder);
    if (!out.empty() && out.back() != '/') out += '/';
    return out;
}

std::string joinPath(std::string_view folder, std::string_view name)
{
    if (folder.empty()) return std::string(name);
    return withTrailingSlash(folder) + std::string(name);
}

std::string folderOf(std::string_view path)
{
    std::string p = nativePath(path);
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

std::string fileNameOf(std::string_view path)
{
    std::string p = nativePath(path);
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

bool fileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool folderExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool pathExists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

bool makeFolders(const std::string& path, unsigned mode)
{
    if (path.empty()) return false;
    std::string p = nativePath(path);
    for (size_t i = 1; i <= p.size(); ++i) {
        if (i < p.size() && p[i] != '/') continue;
        std::string part = p.substr(0, i);
        if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return false;
    }
    return folderExists(p);
}

bool readWholeFile(const std::string& path, std::string& out)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out.clear();
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, unsigned mode, bool durable)
{
    std::string temp = path + ".tmp.XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    const char* p = bytes.data();
    size_t left = bytes.size();
    bool ok = true;
    while (left > 0) {
        ssize_t w = ::write(fd, p, left);
        if (w < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        p += w;
        left -= size_t(w);
    }
    ok = ok && fchmod(fd, mode) == 0 && (!durable || fsync(fd) == 0);
    ok = (::close(fd) == 0) && ok;
    if (ok && std::rename(temp.c_str(), path.c_str()) == 0) return true;
    ::unlink(temp.c_str());
    return false;
}

bool copyFileAtomically(const std::string& from, const std::string& to, bool durable)
{
    std::string bytes;
    return readWholeFile(from, bytes) && writeFileAtomically(to, bytes, 0644, durable);
}

std::vector<std::string> listFolder(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* d = opendir(folder.c_str());
    if (!d) return names;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
    return names;
}

void removeFolderContents(const std::string& folder)
{
    for (const std::string& name : listFolder(folder)) {
        std::string path = joinPath(folder, name);
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            chmod(path.c_str(), 0700);
            removeFolderContents(path);
            rmdir(path.c_str());
        } else {
            unlink(path.c_str());
        }
    }
}

void removeFolderTree(const std::string& folder)
{
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0) return;
    if (!S_ISDIR(st.st_mode)) {
        unlink(folder.c_str());
        return;
    }
    for (int pass = 0; pass < 3; ++pass) removeFolderContents(folder);
    rmdir(folder.c_str());
}

} // namespace ostrel
