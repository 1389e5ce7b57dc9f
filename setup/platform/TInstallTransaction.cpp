#include "TInstallTransaction.h"

#include "../text/TText.h"
#include "TFileSystem.h"
#include "TInstallerLock.h"
#include "TShellFolders.h"
#include "TTestPause.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <system_error>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel {

namespace {

const char* const kHeader = "ostrel transaction 1";
const char* const kFinal = "final"; // a run without rollback: nothing to undo

// One letter per kind of change.
const char kCreatedFolder = 'F', kPlacedFile = 'P', kRemovedFile = 'R', kRemovedFolder = 'D', kEmptyAtCommit = 'A',
           kTemporary = 'T', kRegistry = 'K', kCommitted = 'C';

std::string systemError(const std::string& what, const std::string& path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

// `durable` waits for the bytes to reach the disk. A new file that is renamed
// into place need not: every placed file is synced before the run commits.
bool copyBytes(const std::string& from, const std::string& to, unsigned mode, std::string& error, bool durable = true)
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
    bool ok = true;
    // In the kernel where it can; the file system may even share the blocks.
    for (;;) {
        ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (n > 0) continue;
        if (n == 0) goto copied;
        if (errno == EINTR) continue;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
            ok = false;
            goto copied;
        }
        break;
    }
    for (char buffer[1 << 16];;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || ::write(out, buffer, static_cast<size_t>(n)) != n) {
            ok = false;
            break;
        }
    }
copied:
    if (!ok || (durable && ::fsync(out) != 0)) {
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

bool present(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Waits until the file's data, or the folder's entries (names created,
// renamed or removed in it), are on the disk.
void syncPath(const std::string& path, bool folder)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | (folder ? O_DIRECTORY : 0));
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::string parentOf(const std::string& path) { return folderOf(lexicallyNormal(path)); }

// Each of `paths` (files, and folders for their entries) reaches the disk.
// One fsync after another costs a commit of the file system's journal each,
// a few milliseconds apiece on a plain disk; fsyncs that wait at the same
// time share one commit. So they are issued together from a few threads.
// Unlike a syncfs, this waits for nothing that other programs wrote.
void syncAll(const std::set<std::string>& paths)
{
    std::vector<std::pair<std::string, bool>> work;
    for (const std::string& path : paths) {
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)))
            work.emplace_back(path, S_ISDIR(st.st_mode));
    }
    std::atomic<size_t> next{0};
    auto drain = [&] {
        for (size_t i; (i = next++) < work.size();) syncPath(work[i].first, work[i].second);
    };
    std::vector<std::thread> helpers;
    const size_t threads = std::min<size_t>(8, work.size());
    try {
        for (size_t t = 1; t < threads; ++t) helpers.emplace_back(drain);
    } catch (const std::system_error&) {
        // No more threads: the ones there are do the rest.
    }
    drain();
    for (auto& t : helpers) t.join();
}

void removeAnything(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) removeFolderTree(path);
    else ::unlink(path.c_str());
}

// A journal as read back: its entries in the order they were made. The last
// line may have been cut by a kill while it was written: its change was
// never made (every change waits for its line to reach the disk).
struct Journal {
    bool final = false, committed = false;
    std::vector<std::vector<std::string>> entries;

    static bool read(const std::string& file, Journal& out)
    {
        std::string text;
        if (!readWholeFile(file, text)) return false;
        size_t start = 0;
        bool first = true;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            std::vector<std::string> f = unescapedTabFields(std::string_view(text).substr(start, end - start));
            if (first) {
                if (f[0] != kHeader) return false;
                out.final = f.size() > 1 && f[1] == kFinal;
                first = false;
            } else if (f[0].size() == 1 && f[0][0] == kCommitted) out.committed = true;
            else if (f[0].size() == 1) out.entries.push_back(std::move(f));
        }
        return !first;
    }

    // What the entries changed reaches the disk: the files put in place
    // (`files`) and the folders whose entries changed. Before a commit is
    // written, so that a power cut after it loses no installed file; before a
    // settled journal goes (its files were synced by the commit, or are the
    // old ones put back), so that a power cut after that finds nothing half
    // undone.
    void syncChanges(bool files) const
    {
        std::set<std::string> paths;
        for (const auto& e : entries) {
            if (e.size() < 2) continue;
            const char kind = e[0][0];
            if (files && kind == kPlacedFile && present(e[1])) paths.insert(e[1]);
            if (kind != kRegistry) paths.insert(parentOf(e[1]));
            if ((kind == kPlacedFile || kind == kRemovedFile) && e.size() > 2 && !e[2].empty()) paths.insert(parentOf(e[2]));
        }
        syncAll(paths);
    }

    void finishCommit() const
    {
        std::vector<std::string> emptyAtCommit;
        for (const auto& e : entries) {
            const char kind = e[0][0];
            if ((kind == kPlacedFile || kind == kRemovedFile) && e.size() > 2 && !e[2].empty()) ::unlink(e[2].c_str());
            else if (kind == kTemporary && e.size() > 1) removeAnything(e[1]);
            else if (kind == kEmptyAtCommit && e.size() > 1) emptyAtCommit.push_back(e[1]);
        }
        std::sort(emptyAtCommit.begin(), emptyAtCommit.end(),
                  [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
        for (const std::string& f : emptyAtCommit) ::rmdir(f.c_str());
    }

    // Each undo holds whether or not its change was made: a line is written
    // before its change, and a run may undo what another holder already undid.
    void undo() const
    {
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            const std::vector<std::string>& e = *it;
            const std::string path = e.size() > 1 ? e[1] : std::string();
            switch (e[0][0]) {
            case kCreatedFolder: ::rmdir(path.c_str()); break;
            case kPlacedFile:
                if (e.size() > 2 && !e[2].empty()) {
                    // One rename puts the old file back over the new one.
                    if (present(e[2])) ::rename(e[2].c_str(), path.c_str());
                } else ::unlink(path.c_str());
                break;
            case kRemovedFile:
                if (e.size() > 2 && present(e[2])) ::rename(e[2].c_str(), path.c_str());
                break;
            case kRemovedFolder: ::mkdir(path.c_str(), 0755); break;
            case kTemporary: removeAnything(path); break;
            case kRegistry: undoRegistry(e); break;
            default: break;
            }
        }
    }

    static void undoRegistry(const std::vector<std::string>& e)
    {
        if (e.size() != 8) return;
        const auto root = static_cast<TRegistry::Root>(std::atoi(e[1].c_str()));
        const auto view = e[2] == "32" ? TRegistry::View::Bits32 : TRegistry::View::Bits64;
        if (e[5] == "1") {
            TRegistry::write(root, e[3], e[4], {static_cast<TRegistry::Type>(std::atoi(e[6].c_str())), e[7]}, view);
        } else {
            TRegistry::deleteValue(root, e[3], e[4], view);
            TRegistry::deleteEmptyKeys(root, e[3], view);
        }
    }
};

} // namespace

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

bool pathIsInside(const std::string& path, const std::string& root)
{
    std::string p = lexicallyNormal(path), r = lexicallyNormal(root);
    if (r == "/") return true;
    return p == r || (p.size() > r.size() && p.compare(0, r.size(), r) == 0 && p[r.size()] == '/');
}

std::string TInstallTransaction::journalFile(bool allUsers)
{
    auto base = allUsers ? TShellFolders::Folder::CommonAppData : TShellFolders::Folder::LocalAppData;
    return TShellFolders::path(base) + "ostrel/installer.journal";
}

void TInstallTransaction::recover(const std::string& journalFile)
{
    if (!present(journalFile)) return;
    Journal j;
    if (Journal::read(journalFile, j)) {
        if (j.committed || j.final) j.finishCommit();
        else {
            j.undo();
            j.finishCommit(); // only the temporaries are left to go
        }
        j.syncChanges(false);
    }
    ::unlink(journalFile.c_str());
    ::rmdir(folderOf(journalFile).c_str()); // only when nothing else lives there
    syncPath(parentOf(folderOf(journalFile)), true);
    syncPath(folderOf(journalFile), true);
}

void TInstallTransaction::recoverAbandoned()
{
    for (bool allUsers : {false, true}) {
        // A killed holder leaves its lock file too; taking and letting go of
        // the lock removes it.
        if (!present(journalFile(allUsers)) && !present(TInstallerLock::lockFile(allUsers))) continue;
        TInstallerLock lock(allUsers);
        if (lock.held()) recover(journalFile(allUsers));
    }
}

TInstallTransaction::TInstallTransaction(std::string journalFile, bool rollbackEnabled, bool continueJournal) :
    journalFile_(std::move(journalFile)), rollbackEnabled_(rollbackEnabled)
{
    const bool newFolder = !present(folderOf(journalFile_));
    if (!continueJournal && !makeFolders(folderOf(journalFile_), 0755)) {
        openError_ = systemError("Cannot create folder", folderOf(journalFile_));
        return;
    }
    int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | (continueJournal ? 0 : O_TRUNC);
    fd_ = ::open(journalFile_.c_str(), flags, 0600);
    if (fd_ < 0) {
        openError_ = systemError("Cannot write the installation journal", journalFile_);
        return;
    }
    if (!continueJournal && !record({kHeader, rollbackEnabled_ ? "" : kFinal}, openError_)) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    // The journal itself must be found after a power cut: its name in its
    // folder, and a new folder's name in its parent, reach the disk first.
    if (!continueJournal) {
        syncPath(folderOf(journalFile_), true);
        if (newFolder) syncPath(parentOf(folderOf(journalFile_)), true);
    }
}

TInstallTransaction::~TInstallTransaction()
{
    if (!finished_) rollback();
    if (fd_ >= 0) ::close(fd_);
}

bool TInstallTransaction::ready(std::string& error) const
{
    if (fd_ >= 0) return true;
    error = openError_;
    return false;
}

// Write-ahead: every line reaches the disk before the change it describes, so
// that after a power cut the next run knows of every change that may have
// been made, also of what was only created (a folder, a new file, a staging
// folder), and leaves no debris. `sync` false: the caller syncs a batch of
// lines itself before their one change.
bool TInstallTransaction::record(const std::vector<std::string>& fields, std::string& error, bool sync)
{
    if (fd_ < 0) {
        error = openError_.empty() ? "The installation journal is closed" : openError_;
        return false;
    }
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) line += (i ? "\t" : "") + escapedTabsAndLineFeeds(fields[i]);
    line += '\n';
    if (::write(fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size()) || (sync && ::fdatasync(fd_) != 0)) {
        error = systemError("Cannot write the installation journal", journalFile_);
        return false;
    }
    return true;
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
        if (!record({std::string(1, kCreatedFolder), current}, error)) return false;
        if (::mkdir(current.c_str(), 0755) != 0) {
            error = systemError("Cannot create folder", current);
            return false;
        }
        ::chmod(current.c_str(), 0755); // whatever the umask: everyone the installation is for reads it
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
    for (std::string p = root; p.size() > 1 && ::stat(p.c_str(), &st) != 0; p = p.substr(0, p.rfind('/'))) missing.push_back(p);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (!record({std::string(1, kCreatedFolder), *it}, error)) return false;
        if (::mkdir(it->c_str(), 0755) != 0 && errno != EEXIST) {
            error = systemError("Cannot create folder", *it);
            return false;
        }
        ::chmod(it->c_str(), 0755);
        createdFolders_.push_back(*it);
    }
    if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "Not a folder: " + root;
        return false;
    }
    return true;
}

// A hidden name beside `path` that nothing uses yet.
std::string TInstallTransaction::asideName(const std::string& path, const char* kind)
{
    std::string name;
    do {
        name =
            folderOf(path) + "." + kind + fileNameOf(path) + "." + std::to_string(::getpid()) + "." + std::to_string(++counter_);
    } while (present(name));
    return name;
}

// The old file stays under a hidden name until commit. `keepInPlace` links
// it there, so that the file about to be renamed over it never leaves a gap.
bool TInstallTransaction::setAside(const std::string& path, std::string& backup, bool keepInPlace, std::string& error)
{
    backup.clear();
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return true;
    if (S_ISDIR(st.st_mode)) {
        error = "A folder stands where a file belongs: " + path;
        return false;
    }
    if (!rollbackEnabled_) {
        if (!keepInPlace && ::unlink(path.c_str()) != 0) {
            error = systemError("Cannot replace", path);
            return false;
        }
        return true;
    }
    backup = asideName(path, "~");
    return true;
}

bool TInstallTransaction::placeFile(const std::string& root, const std::string& source, const std::string& target, unsigned mode,
                                    std::string& error, const char* pauseStep)
{
    if (!createFolder(root, folderOf(target), error)) return false;
    std::string backup;
    if (!setAside(target, backup, true, error)) return false;
    if (!record({std::string(1, kPlacedFile), target, backup}, error)) return false;
    if (!backup.empty() && ::link(target.c_str(), backup.c_str()) != 0 && ::rename(target.c_str(), backup.c_str()) != 0) {
        error = systemError("Cannot replace", target);
        return false;
    }
    if (pauseStep) pauseForTest(pauseStep);
    if (::rename(source.c_str(), target.c_str()) == 0) {
        ::chmod(target.c_str(), mode);
        return true;
    }
    if (errno != EXDEV) {
        error = systemError("Cannot install", target);
        return false;
    }
    // Another file system: a copy beside the target, then the same rename.
    const std::string copy = asideName(target, "~new.");
    if (!record({std::string(1, kTemporary), copy}, error) || !copyBytes(source, copy, mode, error, false)) return false;
    if (::rename(copy.c_str(), target.c_str()) != 0) {
        error = systemError("Cannot install", target);
        return false;
    }
    return true;
}

bool TInstallTransaction::writeFile(const std::string& root, const std::string& target, const std::string& bytes, unsigned mode,
                                    std::string& error)
{
    if (!createFolder(root, folderOf(target), error)) return false;
    std::string temporary = asideName(target, "~new.");
    if (!record({std::string(1, kTemporary), temporary}, error)) return false;
    // Its data reaches the disk with every other placed file's before the commit.
    if (!writeFileAtomically(temporary, bytes, mode, false)) {
        ::unlink(temporary.c_str());
        error = systemError("Cannot write", target);
        return false;
    }
    return placeFile(root, temporary, target, mode, error);
}

bool TInstallTransaction::copyFile(const std::string& root, const std::string& source, const std::string& target, unsigned mode,
                                   std::string& error)
{
    if (!createFolder(root, folderOf(target), error)) return false;
    std::string temporary = asideName(target, "~new.");
    if (!record({std::string(1, kTemporary), temporary}, error) || !copyBytes(source, temporary, mode, error, false))
        return false;
    return placeFile(root, temporary, target, mode, error);
}

bool TInstallTransaction::removeFile(const std::string& path, std::string& error)
{
    std::string backup;
    if (!present(path)) return true;
    if (!setAside(path, backup, false, error)) return false;
    if (backup.empty()) return true;
    if (!record({std::string(1, kRemovedFile), path, backup}, error)) return false;
    if (::rename(path.c_str(), backup.c_str()) != 0) {
        error = systemError("Cannot remove", path);
        return false;
    }
    return true;
}

bool TInstallTransaction::removeTree(const std::string& folder, std::string& error)
{
    const std::string f = withTrailingSlash(folder);
    for (const std::string& name : listFolder(f)) {
        struct stat st;
        if (::lstat((f + name).c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode) ? !removeTree(f + name, error) : !removeFile(f + name, error)) return false;
    }
    removeEmptyFolder(f);
    return true;
}

void TInstallTransaction::removeEmptyFolder(const std::string& folder)
{
    std::string f = lexicallyNormal(folder), error;
    if (!record({std::string(1, kRemovedFolder), f}, error)) return;
    if (::rmdir(f.c_str()) == 0) return;
    // Files set aside in it keep it until the run commits.
    if (errno == ENOTEMPTY || errno == EEXIST) record({std::string(1, kEmptyAtCommit), f}, error);
}

bool TInstallTransaction::addTemporary(const std::string& path, std::string& error)
{
    return record({std::string(1, kTemporary), path}, error);
}

namespace {

std::vector<std::string> registryEntry(TRegistry::Root root, TRegistry::View view, const std::string& key,
                                       const std::string& name, bool hadValue, const TRegistry::Value& old)
{
    return {std::string(1, kRegistry),
            std::to_string(static_cast<int>(root)),
            view == TRegistry::View::Bits32 ? "32" : "64",
            key,
            name,
            hadValue ? "1" : "0",
            std::to_string(static_cast<int>(old.type)),
            old.data};
}

} // namespace

bool TInstallTransaction::setRegistry(TRegistry::Root root, const std::string& key, const std::string& name,
                                      const TRegistry::Value& value, TRegistry::View view, std::string& error)
{
    TRegistry::Value old;
    TRegistry::Status s = TRegistry::lookup(root, key, name, old, view);
    if (s == TRegistry::Status::ReadError) {
        error = "The registry store " + TRegistry::storeFile(root) + " is damaged";
        return false;
    }
    if (!record(registryEntry(root, view, key, name, s == TRegistry::Status::Found, old), error)) return false;
    if (!TRegistry::write(root, key, name, value, view)) {
        error = "Cannot write registry value " + key + "\\" + name;
        return false;
    }
    return true;
}

bool TInstallTransaction::setRegistryValues(TRegistry::Root root, const std::vector<TRegistry::Write>& values,
                                            TRegistry::View view, std::string& error)
{
    for (const TRegistry::Write& w : values) {
        TRegistry::Value old;
        TRegistry::Status s = TRegistry::lookup(root, w.key, w.name, old, view);
        if (s == TRegistry::Status::ReadError) {
            error = "The registry store " + TRegistry::storeFile(root) + " is damaged";
            return false;
        }
        if (!record(registryEntry(root, view, w.key, w.name, s == TRegistry::Status::Found, old), error, false)) return false;
    }
    if (::fdatasync(fd_) != 0) {
        error = systemError("Cannot write the installation journal", journalFile_);
        return false;
    }
    if (!TRegistry::writeValues(root, values, view)) {
        error = "Cannot write registry values under " + (values.empty() ? std::string() : values.front().key);
        return false;
    }
    return true;
}

void TInstallTransaction::deleteRegistry(TRegistry::Root root, const std::string& key, const std::string& name,
                                         TRegistry::View view)
{
    TRegistry::Value old;
    std::string error;
    if (TRegistry::lookup(root, key, name, old, view) != TRegistry::Status::Found) return;
    if (record(registryEntry(root, view, key, name, true, old), error)) TRegistry::deleteValue(root, key, name, view);
}

bool TInstallTransaction::commit()
{
    finished_ = true;
    std::string error;
    // The journal lists every change of every holder: what they put in place
    // is on the disk before the run counts as done.
    Journal j;
    if (Journal::read(journalFile_, j)) j.syncChanges(true);
    // Once this line is on the disk the run counts as done, also for a
    // setup that finds the journal after a kill or a power cut.
    const bool committed = record({std::string(1, kCommitted)}, error);
    recover(journalFile_);
    return committed;
}

void TInstallTransaction::rollback()
{
    finished_ = true;
    recover(journalFile_);
}

void TInstallTransaction::handOver()
{
    finished_ = true;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

} // namespace ostrel
