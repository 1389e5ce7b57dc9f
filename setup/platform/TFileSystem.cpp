/*
 * File-system helpers for the setup, built on POSIX calls: path text with "\" read as "/", checks
 * and opens that accept only regular files, size-capped reads, writes that replace a target
 * atomically, and recursive removal. AtomicFileWriter writes to an mkostemp file beside the
 * target, buffering small appends up to 1 MiB. commit() flushes, sets the mode, optionally fsyncs,
 * closes and renames the file over the target; without commit the destructor deletes the
 * temporary. writeFileAtomically and copyFileAtomically both go through that writer, while
 * openRegularStream and readFileLimited go through openRegularFile.
 */
#include "TFileSystem.h"

#include <cerrno>
#include <cstdint>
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

std::string finalTarget(const std::string& path)
{
    std::string p = path;
    // At most 40 hops. A relative link target is resolved against the link's own folder: "/a/b"
    // pointing to "c" continues at "/a/c".
    for (int hop = 0; hop < 40; ++hop) {
        char target[4096];
        ssize_t n = readlink(p.c_str(), target, sizeof target);
        // readlink fails both for a non-link and for a missing name; either way the current path
        // is the answer.
        if (n < 0) return p; // not a link (or nothing there yet)
        // A full buffer may mean a cut-off target, so no answer is given.
        if (size_t(n) == sizeof target) return {};
        std::string next(target, size_t(n));
        p = next[0] == '/' ? next : folderOf(p) + next;
    }
    return {};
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
    // Creates each prefix that ends before a "/" and then the whole path; starting at 1 skips the
    // empty prefix of an absolute path. For "/a/b" that is mkdir "/a", then "/a/b".
    for (size_t i = 1; i <= p.size(); ++i) {
        if (i < p.size() && p[i] != '/') continue;
        std::string part = p.substr(0, i);
        if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return false;
    }
    // EEXIST is also what a plain file at that name gives, so the final check confirms a folder is
    // really there.
    return folderExists(p);
}

int openRegularFile(const std::string& path, int flags, unsigned mode)
{
    // A look before opening keeps devices from seeing an open at all; the
    // check on the descriptor catches a name swapped in between.
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    // O_NONBLOCK keeps an open of a FIFO swapped in after the stat from hanging; it is cleared
    // again below so reads and writes block normally.
    int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, mode);
    if (fd < 0) return -1;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    int fl = fcntl(fd, F_GETFL);
    if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

std::FILE* openRegularStream(const std::string& path, const char* fopenMode)
{
    std::string m(fopenMode);
    // Only the first letter counts: 'r' reads, 'w' truncates, and anything else appends.
    int flags = m[0] == 'r' ? O_RDONLY : m[0] == 'w' ? (O_WRONLY | O_CREAT | O_TRUNC) : (O_WRONLY | O_CREAT | O_APPEND);
    int fd = openRegularFile(path, flags, 0644);
    if (fd < 0) return nullptr;
    std::FILE* f = fdopen(fd, fopenMode);
    if (!f) ::close(fd);
    return f;
}

long long regularFileSize(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? (long long)st.st_size : -1;
}

ReadResult readFileLimited(const std::string& path, std::string& out, size_t limit)
{
    out.clear();
    int fd = openRegularFile(path, O_RDONLY);
    if (fd < 0) return ReadResult::Unreadable;
    struct stat st;
    // An oversized file is refused before any byte is read.
    if (fstat(fd, &st) == 0 && uint64_t(st.st_size) > limit) {
        ::close(fd);
        return ReadResult::TooLarge;
    }
    out.reserve(size_t(st.st_size));
    ReadResult result = ReadResult::Read;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result = ReadResult::Unreadable;
            break;
        }
        if (n == 0) break;
        // The limit is checked again while reading, because the file can grow after the fstat.
        if (out.size() + size_t(n) > limit) { // grew while it was read
            result = ReadResult::TooLarge;
            break;
        }
        out.append(buffer, size_t(n));
    }
    ::close(fd);
    // On failure the caller gets an empty string, never part of the file.
    if (result != ReadResult::Read) out.clear();
    return result;
}

bool readWholeFile(const std::string& path, std::string& out)
{
    // A limit of max_size means no cap beyond what a string can hold.
    return readFileLimited(path, out, out.max_size()) == ReadResult::Read;
}

namespace {

// write may take fewer bytes than asked, so the loop continues from where it stopped; EINTR is
// retried.
bool writeAll(int fd, const char* p, size_t left)
{
    while (left > 0) {
        ssize_t w = ::write(fd, p, left);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        left -= size_t(w);
    }
    return true;
}

} // namespace

AtomicFileWriter::AtomicFileWriter(const std::string& path, unsigned mode) : path_(path), temp_(path + ".tmp.XXXXXX"), mode_(mode)
{
    // mkostemp fills in the X's of temp_ in place. The name lies in the target's folder, so the
    // later rename stays on one file system. On failure fd_ is -1, and append and commit then
    // return false.
    fd_ = mkostemp(temp_.data(), O_CLOEXEC);
}

AtomicFileWriter::~AtomicFileWriter()
{
    // commit sets fd_ to -1, so the temporary is removed only when it was never committed.
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(temp_.c_str());
}

bool AtomicFileWriter::flush()
{
    // ok_ stays false after the first failed write, so later data is never written after a gap.
    ok_ = ok_ && writeAll(fd_, buffer_.data(), buffer_.size());
    buffer_.clear();
    return ok_;
}

bool AtomicFileWriter::append(std::string_view bytes)
{
    constexpr size_t block = 1 << 20;
    if (fd_ < 0 || !ok_) return false;
    // Example: with 1000 bytes buffered, a 2 MiB append flushes those 1000 bytes and then writes
    // the 2 MiB directly. With 1 MiB minus 50 KiB buffered, a 100 KiB append flushes the buffer
    // and then buffers the 100 KiB.
    if (buffer_.size() + bytes.size() < block) {
        buffer_.append(bytes.data(), bytes.size());
        return true;
    }
    if (!flush()) return false;
    if (bytes.size() >= block) return ok_ = writeAll(fd_, bytes.data(), bytes.size());
    buffer_.append(bytes.data(), bytes.size());
    return true;
}

bool AtomicFileWriter::commit(bool durable)
{
    if (fd_ < 0) return false;
    // fchmod gives the exact mode, replacing the 0600 that mkostemp creates with.
    bool ok = flush() && fchmod(fd_, mode_) == 0 && (!durable || fsync(fd_) == 0);
    // close runs even after an earlier failure, so the descriptor is always released; a failed
    // close also counts as a failed write.
    ok = (::close(fd_) == 0) && ok;
    fd_ = -1;
    if (ok && std::rename(temp_.c_str(), path_.c_str()) == 0) return true;
    ::unlink(temp_.c_str());
    return false;
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, unsigned mode, bool durable)
{
    AtomicFileWriter out(path, mode);
    return out.append(bytes) && out.commit(durable);
}

bool copyFileAtomically(const std::string& from, const std::string& to, bool durable)
{
    int in = openRegularFile(from, O_RDONLY);
    if (in < 0) return false;
    AtomicFileWriter out(to, 0644);
    bool ok = out.isOpen();
    std::vector<char> buffer(1 << 20);
    // EINTR is retried, a read error ends with failure, and end of file ends with success. On
    // failure the writer's destructor removes the partial copy.
    while (ok) {
        ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = out.append(std::string_view(buffer.data(), size_t(n)));
    }
    ::close(in);
    return ok && out.commit(durable);
}

std::vector<std::string> listFolder(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* d = opendir(folder.c_str());
    if (!d) return names;
    // Names come back in readdir order, not sorted.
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
            // Making the folder accessible lets a folder without write or search permission be
            // emptied and removed.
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
    // Errors are ignored; each pass retries whatever an earlier pass could not remove.
    for (int pass = 0; pass < 3; ++pass) removeFolderContents(folder);
    rmdir(folder.c_str());
}

} // namespace ostrel
