#include "TInstallTransaction.h"

#include "TFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel {

namespace {

std::string systemError(const std::string& what, const std::string& path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

// "/a/b/../c/" -> "/a/c" (no trailing slash, links not consulted).
std::string lexicallyNormal(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/') {
            std::string p = path.substr(start, i - start);
            start = i + 1;
            if (p.empty() || p == ".") continue;
            if (p == "..") {
                if (!parts.empty()) parts.pop_back();
                continue;
            }
            parts.push_back(p);
        }
    std::string out;
    for (const std::string& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

bool copyBytes(const std::string& from, const std::string& to, unsigned mode, std::string& error)
{
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = systemError("Cannot read", from);
        return false;
    }
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (out < 0) {
        error = systemError("Cannot create", to);
        ::close(in);
        return false;
    }
    char buffer[1 << 16];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || ::write(out, buffer, static_cast<size_t>(n)) != n) {
            ok = false;
            break;
        }
    }
    if (!ok || ::fsync(out) != 0) {
        ok = false;
        error = systemError("Cannot write", to);
    }
    if (::close(out) != 0 && ok) {
        ok = false;
        error = systemError("Cannot write", to);
    }
    ::close(in);
    if (!ok) ::unlink(to.c_str());
    return ok;
}

} // namespace

bool pathIsInside(const std::string& path, const std::string& root)
{
    std::string p = lexicallyNormal(path), r = lexicallyNormal(root);
    if (r == "/") return true;
    return p == r || (p.size() > r.size() && p.compare(0, r.size(), r) == 0 && p[r.size()] == '/');
}

TInstallTransaction::TInstallTransaction(bool rollbackEnabled) : rollbackEnabled_(rollbackEnabled) {}

TInstallTransaction::~TInstallTransaction()
{
    if (!finished_) rollback();
}

bool TInstallTransaction::createFolder(const std::string& root, const std::string& folder, std::string& error)
{
    const std::string r = lexicallyNormal(root), f = lexicallyNormal(folder);
    if (!pathIsInside(f, r)) {
        error = "The folder " + folder + " lies outside " + root;
        return false;
    }
    if (!createRoot(r, error)) return false;
    // Walk down from the root: each level must be a real folder, never a link.
    std::string current = r == "/" ? "" : r;
    size_t i = r == "/" ? 1 : r.size() + 1;
    while (i <= f.size() && f.size() > r.size()) {
        size_t end = f.find('/', i);
        if (end == std::string::npos) end = f.size();
        current += "/" + f.substr(i, end - i);
        i = end + 1;
        struct stat st;
        if (::lstat(current.c_str(), &st) == 0) {
            if (S_ISLNK(st.st_mode)) {
                error = "Refusing to follow the link " + current + " below " + root;
                return false;
            }
            if (!S_ISDIR(st.st_mode)) {
                error = "Not a folder: " + current;
                return false;
            }
            continue;
        }
        if (::mkdir(current.c_str(), 0755) != 0) {
            error = systemError("Cannot create folder", current);
            return false;
        }
        journal_.push_back({Kind::CreatedFolder, current, {}});
        createdFolders_.push_back(current);
    }
    return true;
}

// The root's missing parents are made too (a first install into a fresh
// home), and journalled, so that a removal leaves no bare folders.
bool TInstallTransaction::createRoot(const std::string& root, std::string& error)
{
    std::vector<std::string> missing;
    struct stat st;
    for (std::string p = root; p.size() > 1 && ::stat(p.c_str(), &st) != 0; p = p.substr(0, p.rfind('/')))
        missing.push_back(p);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0755) != 0 && errno != EEXIST) {
            error = systemError("Cannot create folder", *it);
            return false;
        }
        journal_.push_back({Kind::CreatedFolder, *it});
        createdFolders_.push_back(*it);
    }
    if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "Not a folder: " + root;
        return false;
    }
    return true;
}

bool TInstallTransaction::setAside(const std::string& path, std::string& backup, std::string& error)
{
    backup.clear();
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return true;
    if (S_ISDIR(st.st_mode)) {
        error = "A folder stands where a file belongs: " + path;
        return false;
    }
    if (!rollbackEnabled_) {
        if (::unlink(path.c_str()) != 0) {
            error = systemError("Cannot replace", path);
            return false;
        }
        return true;
    }
    backup = folderOf(path) + ".~" + fileNameOf(path) + "." + std::to_string(::getpid()) + "." +
             std::to_string(++counter_);
    if (::rename(path.c_str(), backup.c_str()) != 0) {
        error = systemError("Cannot replace", path);
        backup.clear();
        return false;
    }
    return true;
}

bool TInstallTransaction::placeFile(const std::string& root, const std::string& source, const std::string& target,
                                    unsigned mode, std::string& error)
{
    if (!createFolder(root, folderOf(target), error)) return false;
    std::string backup;
    if (!setAside(target, backup, error)) return false;
    journal_.push_back({Kind::PlacedFile, target, backup});
    if (::rename(source.c_str(), target.c_str()) == 0) {
        ::chmod(target.c_str(), mode);
        return true;
    }
    if (errno != EXDEV) {
        error = systemError("Cannot install", target);
        return false;
    }
    return copyBytes(source, target, mode, error);
}

bool TInstallTransaction::writeFile(const std::string& root, const std::string& target, const std::string& bytes,
                                    unsigned mode, std::string& error)
{
    if (!createFolder(root, folderOf(target), error)) return false;
    std::string temporary = folderOf(target) + ".~new." + fileNameOf(target) + "." + std::to_string(::getpid());
    if (!writeFileAtomically(temporary, bytes, mode)) {
        ::unlink(temporary.c_str());
        error = systemError("Cannot write", target);
        return false;
    }
    bool ok = placeFile(root, temporary, target, mode, error);
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

bool TInstallTransaction::removeFile(const std::string& path, std::string& error)
{
    std::string backup;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return true;
    if (!setAside(path, backup, error)) return false;
    if (!backup.empty()) journal_.push_back({Kind::RemovedFile, path, backup});
    return true;
}

void TInstallTransaction::removeEmptyFolder(const std::string& folder)
{
    std::string f = lexicallyNormal(folder);
    if (::rmdir(f.c_str()) == 0) journal_.push_back({Kind::RemovedFolder, f, {}});
    // Files set aside in it keep it until the run commits.
    else if (errno == ENOTEMPTY || errno == EEXIST) emptyAtCommit_.push_back(f);
}

bool TInstallTransaction::setRegistry(TRegistry::Root root, const std::string& key, const std::string& name,
                                      const TRegistry::Value& value, TRegistry::View view, std::string& error)
{
    Entry e{Kind::Registry, {}, {}};
    e.root = root;
    e.view = view;
    e.key = key;
    e.name = name;
    TRegistry::Status s = TRegistry::lookup(root, key, name, e.old, view);
    if (s == TRegistry::Status::ReadError) {
        error = "The registry store " + TRegistry::storeFile(root) + " is damaged";
        return false;
    }
    e.hadValue = s == TRegistry::Status::Found;
    if (!TRegistry::write(root, key, name, value, view)) {
        error = "Cannot write registry value " + key + "\\" + name;
        return false;
    }
    journal_.push_back(e);
    return true;
}

void TInstallTransaction::deleteRegistry(TRegistry::Root root, const std::string& key, const std::string& name,
                                         TRegistry::View view)
{
    Entry e{Kind::Registry, {}, {}};
    e.root = root;
    e.view = view;
    e.key = key;
    e.name = name;
    if (TRegistry::lookup(root, key, name, e.old, view) != TRegistry::Status::Found) return;
    e.hadValue = true;
    if (TRegistry::deleteValue(root, key, name, view)) {
        // Undoing a deletion writes the old value back.
        journal_.push_back(e);
    }
}

void TInstallTransaction::commit()
{
    for (const Entry& e : journal_)
        if (!e.backup.empty()) ::unlink(e.backup.c_str());
    std::sort(emptyAtCommit_.begin(), emptyAtCommit_.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& f : emptyAtCommit_) ::rmdir(f.c_str());
    journal_.clear();
    finished_ = true;
}

void TInstallTransaction::rollback()
{
    finished_ = true;
    if (!rollbackEnabled_) {
        journal_.clear();
        return;
    }
    for (auto it = journal_.rbegin(); it != journal_.rend(); ++it) {
        const Entry& e = *it;
        switch (e.kind) {
        case Kind::CreatedFolder: ::rmdir(e.path.c_str()); break;
        case Kind::PlacedFile:
            ::unlink(e.path.c_str());
            if (!e.backup.empty()) ::rename(e.backup.c_str(), e.path.c_str());
            break;
        case Kind::RemovedFile: ::rename(e.backup.c_str(), e.path.c_str()); break;
        case Kind::RemovedFolder: ::mkdir(e.path.c_str(), 0755); break;
        case Kind::Registry:
            if (e.hadValue) TRegistry::write(e.root, e.key, e.name, e.old, e.view);
            else {
                TRegistry::deleteValue(e.root, e.key, e.name, e.view);
                TRegistry::deleteEmptyKeys(e.root, e.key, e.view);
            }
            break;
        }
    }
    journal_.clear();
}

} // namespace ostrel
