#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

// Script paths may use "\" like "/"; this turns them into native paths at the
// file-system boundary.
std::string nativePath(std::string_view scriptPath);

// Folder text with a trailing "/" (empty stays empty).
std::string withTrailingSlash(std::string_view folder);
std::string joinPath(std::string_view folder, std::string_view name);
std::string folderOf(std::string_view path); // with trailing "/", empty when there is none
std::string fileNameOf(std::string_view path);

// The file a path names once symbolic links in its last part are followed
// (the target need not exist); a replace then writes through the link. Empty
// for a chain of links that does not end.
std::string finalTarget(const std::string& path);

bool fileExists(const std::string& path);   // a regular file (links followed)
bool folderExists(const std::string& path); // a directory (links followed)
bool pathExists(const std::string& path);   // anything, links not followed

// Creates the folder and its missing parents. Returns false on failure.
bool makeFolders(const std::string& path, unsigned mode = 0755);

// Opens a regular file (links followed) close-on-exec, never blocking: a
// FIFO, device or folder is refused with EINVAL before anyone could block on
// it. `flags` are open(2) flags. -1 with errno set on failure.
int openRegularFile(const std::string& path, int flags, unsigned mode = 0644);
// The same as a stdio stream; `fopenMode` is one of "rb", "wb", "ab".
std::FILE* openRegularStream(const std::string& path, const char* fopenMode);

// Size of a regular file, or -1 when there is none.
long long regularFileSize(const std::string& path);

enum class ReadResult { Read, Unreadable, TooLarge };
// Reads a whole regular file of at most `limit` bytes.
ReadResult readFileLimited(const std::string& path, std::string& out, size_t limit);
bool readWholeFile(const std::string& path, std::string& out);

// Writes to a temporary file beside the target and renames it over the target,
// so a reader never sees half a file and a failed write leaves the old one.
// `durable` waits for the data to reach the disk; files of a run's own
// temporary folder skip that.
bool writeFileAtomically(const std::string& path, std::string_view bytes, unsigned mode = 0644, bool durable = true);

// Copies in blocks: the file never passes through memory whole.
bool copyFileAtomically(const std::string& from, const std::string& to, bool durable = true);

// A file written in pieces to a temporary file beside the target and renamed
// over it by commit(); dropped unfinished, it leaves the target untouched.
class AtomicFileWriter {
public:
    AtomicFileWriter(const std::string& path, unsigned mode = 0644);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    bool append(std::string_view bytes);
    bool commit(bool durable = true);

private:
    bool flush();
    std::string path_, temp_;
    unsigned mode_;
    int fd_ = -1;
    bool ok_ = true;
    std::string buffer_;
};

// Removes the contents of a folder; symbolic links are removed, never followed.
void removeFolderContents(const std::string& folder);
// Contents three times over (for files a virus scanner held on to), then the folder.
void removeFolderTree(const std::string& folder);

std::vector<std::string> listFolder(const std::string& folder);

} // namespace ostrel
