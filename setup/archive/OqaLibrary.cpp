// oqa.lib: the setup's archive library, on top of libarchive. Extraction is
// confined to its target folder: every entry is checked before anything is
// written, and the writer refuses to follow links on the way.
#include "oqa.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fnmatch.h>
#include <locale.h>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <vector>

namespace {

// Error state is kept per thread, so concurrent calls on different threads never overwrite each
// other's code or text.
thread_local int lastError = OQA_OK;
thread_local std::string lastErrorText;

// Always returns 0, the failure value of the exported calls, so a caller can record the error and
// return in one statement.
int fail(int code, const std::string& text)
{
    lastError = code;
    lastErrorText = text;
    return 0;
}

// Codes other than the three named ones all get the general open-failure text.
std::string standardText(int code)
{
    switch (code) {
    case OQA_ERROR_NOT_FOUND: return "The archive file was not found";
    case OQA_ERROR_ILLEGAL_PATH: return "Illegal path used in a wildcard expression";
    case OQA_ERROR_CANNOT_OPEN: return "The archive cannot be opened: unsupported archive or incorrect password";
    default: return "General failure opening archive";
    }
}

// Lets a unique_ptr own a libarchive reader and release it on every early return.
struct ReaderDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriterDeleter {
    void operator()(archive* a) const { archive_write_free(a); }
};
using Reader = std::unique_ptr<archive, ReaderDeleter>;

// One password source serves every reader opened during a call. fromCallback keeps the callback's
// answer alive, because libarchive only receives a pointer into it.
struct PasswordSource {
    std::string password;
    OqaPasswordCallback callback = nullptr;
    bool asked = false;
    std::string fromCallback;
};

const char* passphraseFromCallback(archive*, void* data)
{
    auto* source = static_cast<PasswordSource*>(data);
    // The callback is asked at most once for each PasswordSource; later requests, including those
    // from a second reader, get nullptr.
    if (source->asked || !source->callback) return nullptr;
    source->asked = true;
    char buffer[1024] = {};
    // One byte is held back so the zero-filled buffer always stays terminated, whatever the
    // callback writes. Any answer other than 1 means no password.
    if (source->callback(buffer, int(sizeof buffer - 1)) != 1) return nullptr;
    source->fromCallback = buffer;
    return source->fromCallback.c_str();
}

// On failure, error gets libarchive's text and the reader is freed by the unique_ptr. 65536 is the
// block size used for reading the file.
Reader openReader(const char* path, PasswordSource& passwords, std::string& error)
{
    // 7-Zip only, decoded by libarchive itself: no other format, and no
    // filter that would hand the data to an outside program found on PATH.
    Reader a(archive_read_new());
    archive_read_support_format_7zip(a.get());
    // An empty password is not added, leaving the callback as the only source.
    if (!passwords.password.empty()) archive_read_add_passphrase(a.get(), passwords.password.c_str());
    archive_read_set_passphrase_callback(a.get(), &passwords, &passphraseFromCallback);
    if (archive_read_open_filename(a.get(), path, 65536) != ARCHIVE_OK) {
        error = archive_error_string(a.get()) ? archive_error_string(a.get()) : "unknown format";
        return nullptr;
    }
    return a;
}

// Splits a stored name into safe components; false when it is absolute or
// climbs out with "..". Backslashes separate like slashes.
bool safeComponents(const std::string& name, std::vector<std::string>& parts)
{
    // An empty name gives no parts and is accepted; callers treat an empty result as naming no
    // file.
    parts.clear();
    if (name.empty()) return true;
    if (name[0] == '/' || name[0] == '\\') return false;
    if (name.size() >= 2 && name[1] == ':') return false; // drive letter
    std::string part;
    // Running one step past the end with a pretend '/' flushes the last component. For example,
    // "./a//b/" becomes ["a", "b"], while "a/../b" is refused.
    for (size_t i = 0; i <= name.size(); ++i) {
        char c = i < name.size() ? name[i] : '/';
        if (c == '/' || c == '\\') {
            if (part == "..") return false;
            if (!part.empty() && part != ".") parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    return true;
}

std::string joinParts(const std::vector<std::string>& parts)
{
    std::string out;
    // Joins with single slashes: ["a", "b"] becomes "a/b", and an empty list becomes "".
    for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

// One Planned is recorded per header, in archive order. The second pass finds its entry by
// position, not by name.
struct Planned {
    std::string relative; // safe, "/"-separated
    std::string hardlink; // safe target of a hard link, or empty
    std::string symlink;  // target of a symbolic link, as stored (UTF-8)
    int64_t size = 0;     // declared size of the data
    bool wanted = true;
};

bool matchesAny(const std::string& name, const char* const* patterns, int count)
{
    // With no patterns, every entry matches.
    if (count <= 0) return true;
    for (int i = 0; i < count; ++i) {
        std::vector<std::string> parts;
        if (!patterns[i] || !safeComponents(patterns[i], parts)) continue;
        if (fnmatch(joinParts(parts).c_str(), name.c_str(), FNM_PATHNAME) == 0) return true;
    }
    return false;
}

// Resolves a symbolic link's target against the folder holding the link; the
// result must stay inside and must not pass through another link.
bool linkStaysInside(const std::vector<std::string>& linkParts, const std::string& target, const std::set<std::string>& linkNames)
{
    // Empty, absolute and drive-letter targets are refused outright.
    if (target.empty() || target[0] == '/' || target[0] == '\\' || (target.size() >= 2 && target[1] == ':')) return false;
    // Resolution starts in the folder holding the link. For link "a/l", "../b" resolves to "b",
    // while "../../b" pops past the top and is refused.
    std::vector<std::string> path(linkParts.begin(), linkParts.end() - (linkParts.empty() ? 0 : 1));
    std::string part;
    for (size_t i = 0; i <= target.size(); ++i) {
        char c = i < target.size() ? target[i] : '/';
        if (c != '/' && c != '\\') {
            part += c;
            continue;
        }
        if (part == "..") {
            if (path.empty()) return false;
            path.pop_back();
        } else if (!part.empty() && part != ".") {
            path.push_back(part);
            // Only components before the last are checked against the set of link names, so a
            // target may end on a link but may not pass through one.
            if (i < target.size() && linkNames.count(joinParts(path))) return false;
        }
        part.clear();
    }
    return true;
}

int64_t entrySize(archive_entry* e)
{
    // An unset or negative size counts as 0, both for the free-space sum and for the data limit
    // enforced later.
    return archive_entry_size_is_set(e) && archive_entry_size(e) > 0 ? archive_entry_size(e) : 0;
}

// Names as UTF-8 whatever the process locale: 7-Zip stores them as UTF-16,
// and the locale's multibyte form fails for any non-ASCII name in "C".
const char* utf8Name(archive_entry* e)
{
    // The UTF-8 form can be missing, for example when conversion fails; the plain form is then
    // used.
    const char* name = archive_entry_pathname_utf8(e);
    return name ? name : archive_entry_pathname(e);
}
const char* utf8Hardlink(archive_entry* e)
{
    const char* name = archive_entry_hardlink_utf8(e);
    return name ? name : archive_entry_hardlink(e);
}
const char* utf8Symlink(archive_entry* e)
{
    const char* name = archive_entry_symlink_utf8(e);
    return name ? name : archive_entry_symlink(e);
}

// libarchive turns the UTF-16 names of 7-Zip into the locale's multibyte
// form, which fails for every non-ASCII name in the "C" locale. For the
// length of a call this thread uses a UTF-8 locale, so names come out as
// UTF-8 and reach the disk as such; the process locale is left alone.
class Utf8Names {
public:
    // If "C.UTF-8" cannot be created, the thread keeps its current locale and the destructor does
    // nothing.
    Utf8Names() : utf8_(newlocale(LC_ALL_MASK, "C.UTF-8", locale_t(0)))
    {
        // uselocale returns the thread's previous locale, which the destructor restores before
        // freeing the UTF-8 one.
        if (utf8_) previous_ = uselocale(utf8_);
    }
    ~Utf8Names()
    {
        if (!utf8_) return;
        uselocale(previous_);
        freelocale(utf8_);
    }
    Utf8Names(const Utf8Names&) = delete;
    Utf8Names& operator=(const Utf8Names&) = delete;

private:
    locale_t utf8_;
    locale_t previous_ = locale_t(0);
};

// An empty file or a regular file that is not there is refused before
// libarchive sees it: an empty file is no archive at all.
int checkArchiveFile(const char* path)
{
    struct stat st;
    // stat follows links, so a link to a regular file passes; a missing path, a null path or a
    // non-regular file is reported as not found.
    if (!path || stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return fail(OQA_ERROR_NOT_FOUND, standardText(OQA_ERROR_NOT_FOUND) + ": " + (path ? path : "(none)"));
    if (st.st_size == 0) return fail(OQA_ERROR_DAMAGED, std::string("The archive is damaged (empty file): ") + path);
    return 1;
}

// The free space of the target against what the archive declares it holds.
int checkFreeSpace(const std::string& target, int64_t needed)
{
    struct statvfs fs;
    // Failure to query the file system does not block extraction.
    if (statvfs(target.c_str(), &fs) != 0) return 1; // unknown: the writes will tell
    // f_bavail counts the blocks open to unprivileged users; multiplying by the fragment size
    // gives bytes.
    const unsigned long long available = (unsigned long long)fs.f_bavail * fs.f_frsize;
    if ((unsigned long long)needed <= available) return 1;
    return fail(OQA_ERROR_WRITE, "Not enough free space in " + target + ": the archive holds " + std::to_string(needed) +
                                     " bytes, " + std::to_string(available) + " are free");
}

bool isEncryptionError(archive* a, archive_entry* e)
{
    if (e && (archive_entry_is_data_encrypted(e) || archive_entry_is_metadata_encrypted(e))) return true;
    const char* text = archive_error_string(a);
    // Searching without the first letter catches both "Encrypted" and "encrypted", and likewise
    // for the other words.
    return text && (std::strstr(text, "ncrypt") || std::strstr(text, "assphrase") || std::strstr(text, "assword"));
}

// Owns the names and rows handed out by OpenListArchive until CloseListArchive deletes it.
struct ListHandle {
    std::vector<std::string> names;
    std::vector<OqaEntry> entries;
};

} // namespace

extern "C" {

// The integer argument is ignored; the code is the one left by the last call on this thread.
OQA_EXPORT int GetLastArchiveError(int) { return lastError; }

// The pointer stays valid until a later call on the same thread changes the text.
OQA_EXPORT const char* GetLastArchiveErrorText(int) { return lastErrorText.c_str(); }

OQA_EXPORT int ExtractArchive(const char* archivePath, int, const char* targetFolder, const char* const* entryNames,
                              int entryCount, int, const char* password, OqaPasswordCallback passwordCallback,
                              OqaProgressCallback progressCallback, OqaQueryCallback queryCallback,
                              OqaOverwriteCallback overwriteCallback)
{
    // Clears the state left by earlier calls, so success leaves OQA_OK and empty text.
    lastError = OQA_OK;
    lastErrorText.clear();
    // Held for the whole call, so both passes and every write see UTF-8 names.
    Utf8Names utf8;
    if (!archivePath || !targetFolder || !*targetFolder) return fail(OQA_ERROR_ARGUMENT, "No archive or target folder given");
    if (!checkArchiveFile(archivePath)) return 0;
    // Selection patterns are checked up front. A positive count with a null array or a null
    // element is refused the same way as an unsafe pattern.
    for (int i = 0; i < entryCount; ++i) {
        std::vector<std::string> parts;
        if (!entryNames || !entryNames[i] || !safeComponents(entryNames[i], parts))
            return fail(OQA_ERROR_ILLEGAL_PATH, standardText(OQA_ERROR_ILLEGAL_PATH));
    }

    // The same source serves both passes.
    PasswordSource passwords;
    passwords.password = password ? password : "";
    passwords.callback = passwordCallback;

    // First pass: read every header and refuse the archive when any entry
    // would land outside the target.
    std::vector<Planned> plan;
    int64_t total = 0;
    {
        std::string error;
        Reader a = openReader(archivePath, passwords, error);
        if (!a) return fail(OQA_ERROR_CANNOT_OPEN, standardText(OQA_ERROR_CANNOT_OPEN) + " (" + error + ")");
        // Seen runs parallel to plan and keeps just what the link check needs once all headers are
        // known.
        struct Seen {
            std::vector<std::string> parts;
            std::string symlink;
            bool isSymlink;
        };
        std::vector<Seen> seen;
        std::set<std::string> linkNames;
        archive_entry* e;
        int r;
        // ARCHIVE_WARN is treated like success, so a warning does not stop the scan.
        while ((r = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
            Seen s;
            const char* name = utf8Name(e);
            if (!name || !safeComponents(name, s.parts))
                return fail(OQA_ERROR_UNSAFE_ENTRY,
                            std::string("Entry outside the target folder refused: ") + (name ? name : "(no name)"));
            const char* hard = utf8Hardlink(e);
            Planned p;
            p.relative = joinParts(s.parts);
            if (hard) {
                std::vector<std::string> hardParts;
                // A hard link whose target reduces to nothing, such as ".", is refused like an
                // escaping one.
                if (!safeComponents(hard, hardParts) || hardParts.empty())
                    return fail(OQA_ERROR_UNSAFE_ENTRY, std::string("Hard link outside the target folder refused: ") + name);
                p.hardlink = joinParts(hardParts);
            }
            s.isSymlink = archive_entry_filetype(e) == AE_IFLNK;
            if (s.isSymlink) {
                const char* target = utf8Symlink(e);
                s.symlink = target ? target : "";
                p.symlink = s.symlink;
                // Every symbolic link's relative path is recorded, so that later link targets can
                // be checked against it.
                linkNames.insert(p.relative);
            }
            // Entries that reduce to the target itself, such as ".", are never extracted.
            p.wanted = !p.relative.empty() && matchesAny(p.relative, entryNames, entryCount);
            p.size = entrySize(e);
            // The sum saturates instead of overflowing: if total is INT64_MAX - 5, a 10-byte entry
            // leaves it at INT64_MAX.
            if (p.wanted) total = p.size > INT64_MAX - total ? INT64_MAX : total + p.size;
            plan.push_back(p);
            seen.push_back(std::move(s));
            archive_read_data_skip(a.get());
        }
        // The scan ended with an error rather than at the end of the archive; an error that looks
        // like encryption is reported as an open failure.
        if (r != ARCHIVE_EOF) {
            int code = isEncryptionError(a.get(), nullptr) ? OQA_ERROR_CANNOT_OPEN : OQA_ERROR_DAMAGED;
            const char* text = archive_error_string(a.get());
            return fail(code, (code == OQA_ERROR_CANNOT_OPEN ? standardText(code) : std::string("The archive is damaged")) +
                                  " (" + (text ? text : "read error") + ")");
        }
        // Links are checked only after the scan, because a target may pass through a link stored
        // later in the archive.
        for (const Seen& s : seen)
            if (s.isSymlink && !linkStaysInside(s.parts, s.symlink, linkNames))
                return fail(OQA_ERROR_UNSAFE_ENTRY,
                            "Link pointing outside the target folder refused: " + joinParts(s.parts) + " -> " + s.symlink);
    }

    // Trailing slashes are dropped and each prefix is created in turn. For "/opt/x/", "/opt" and
    // then "/opt/x" are created. mkdir errors are ignored, and realpath below catches a folder
    // that is still missing.
    std::string target = targetFolder;
    while (target.size() > 1 && target.back() == '/') target.pop_back();
    for (size_t i = 1; i <= target.size(); ++i)
        if (i == target.size() || target[i] == '/') mkdir(target.substr(0, i).c_str(), 0755);
    // The writer refuses links anywhere on an entry's path, so the target
    // itself is named without them.
    char resolved[PATH_MAX];
    // realpath removes any links from the target's own path, which the secure-symlink option would
    // otherwise refuse.
    if (!realpath(target.c_str(), resolved)) return fail(OQA_ERROR_WRITE, "The target folder cannot be created: " + target);
    target = resolved;
    // Only the wanted entries' declared sizes take part in this check.
    if (!checkFreeSpace(target, total)) return 0;
    // With "/" cleared, the join below gives "/rel" instead of "//rel".
    if (target == "/") target.clear();

    std::string error;
    // The second pass reopens the archive and must see the headers in the same order as the first.
    Reader a = openReader(archivePath, passwords, error);
    if (!a) return fail(OQA_ERROR_CANNOT_OPEN, standardText(OQA_ERROR_CANNOT_OPEN) + " (" + error + ")");
    std::unique_ptr<archive, WriterDeleter> disk(archive_write_disk_new());
    // The options restore times, refuse a link anywhere on an entry's path, refuse ".." and
    // replace existing files instead of writing through them.
    archive_write_disk_set_options(disk.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                   ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_UNLINK);
    // Owner and group names in the archive are looked up to local ids.
    archive_write_disk_set_standard_lookup(disk.get());

    int64_t done = 0;
    archive_entry* e;
    int r;
    // index ties each header to its Planned from the first pass.
    for (size_t index = 0; (r = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK || r == ARCHIVE_WARN; ++index) {
        if (index >= plan.size()) return fail(OQA_ERROR_DAMAGED, "The archive changed while it was extracted");
        const Planned& p = plan[index];
        if (!p.wanted) {
            archive_read_data_skip(a.get());
            continue;
        }
        // The query callback can cancel by returning 0, before anything is written for this entry.
        if (queryCallback && queryCallback(p.relative.c_str()) == 0) return fail(OQA_ERROR_CANCELLED, "Extraction cancelled");
        std::string out = target + "/" + p.relative;
        struct stat existing;
        // lstat does not follow links. An existing directory is merged without asking; anything
        // else goes through the overwrite callback.
        if (lstat(out.c_str(), &existing) == 0 && !S_ISDIR(existing.st_mode)) {
            int answer = overwriteCallback ? overwriteCallback(out.c_str()) : OQA_OVERWRITE_REPLACE;
            if (answer == OQA_OVERWRITE_CANCEL) return fail(OQA_ERROR_CANCELLED, "Extraction cancelled");
            // Any answer other than replace or cancel skips just this entry.
            if (answer != OQA_OVERWRITE_REPLACE) {
                archive_read_data_skip(a.get());
                continue;
            }
        }
        // The names go to the disk as the UTF-8 bytes they are.
        archive_entry_copy_pathname(e, out.c_str());
        // The hard link target becomes an absolute path under the resolved target.
        if (!p.hardlink.empty()) archive_entry_copy_hardlink(e, (target + "/" + p.hardlink).c_str());
        if (archive_entry_filetype(e) == AE_IFLNK) archive_entry_copy_symlink(e, p.symlink.c_str());
        mode_t type = archive_entry_filetype(e);
        // Hard link entries may carry type 0, so they pass only when a hard link target is set.
        if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK && !(type == 0 && !p.hardlink.empty())) {
            archive_read_data_skip(a.get()); // devices, pipes and sockets have no place in a setup
            continue;
        }
        // Owner always reads and writes; no set-id bits from an archive.
        mode_t perm = archive_entry_perm(e) & 0777;
        if (type == AE_IFDIR) perm |= 0700;
        else perm |= 0600;
        archive_entry_set_perm(e, perm);
        if (archive_write_header(disk.get(), e) != ARCHIVE_OK) {
            const char* text = archive_error_string(disk.get());
            return fail(OQA_ERROR_WRITE, "Cannot write " + p.relative + " (" + (text ? text : "error") + ")");
        }
        const void* block;
        size_t size;
        la_int64_t offset;
        int dr;
        while ((dr = archive_read_data_block(a.get(), &block, &size, &offset)) == ARCHIVE_OK) {
            // Never more than the entry declared: the free space was checked
            // against the declared sizes.
            if (offset < 0 || uint64_t(offset) + size > uint64_t(p.size))
                return fail(OQA_ERROR_DAMAGED, "The archive is damaged: " + p.relative + " holds more than its declared size");
            if (archive_write_data_block(disk.get(), block, size, offset) != ARCHIVE_OK) {
                const char* text = archive_error_string(disk.get());
                return fail(OQA_ERROR_WRITE, "Cannot write " + p.relative + " (" + (text ? text : "error") + ")");
            }
            // done counts bytes written across all entries and is reported against the declared
            // total; a 0 from the progress callback cancels.
            done += int64_t(size);
            if (progressCallback && progressCallback(p.relative.c_str(), done, total) == 0)
                return fail(OQA_ERROR_CANCELLED, "Extraction cancelled");
        }
        if (dr != ARCHIVE_EOF) {
            // Here the entry is passed too, so its encryption flags also count.
            bool encrypted = isEncryptionError(a.get(), e);
            const char* text = archive_error_string(a.get());
            std::string detail = std::string(" (") + (text ? text : "read error") + ")";
            return encrypted ? fail(OQA_ERROR_CANNOT_OPEN, standardText(OQA_ERROR_CANNOT_OPEN) + detail)
                             : fail(OQA_ERROR_DAMAGED, "The archive is damaged: " + p.relative + detail);
        }
        if (archive_write_finish_entry(disk.get()) != ARCHIVE_OK) {
            const char* text = archive_error_string(disk.get());
            return fail(OQA_ERROR_WRITE, "Cannot finish " + p.relative + " (" + (text ? text : "error") + ")");
        }
    }
    // The header loop ended on an error, not at the end of the archive.
    if (r != ARCHIVE_EOF) {
        const char* text = archive_error_string(a.get());
        return fail(OQA_ERROR_DAMAGED, std::string("The archive is damaged (") + (text ? text : "read error") + ")");
    }
    return 1;
}

// The integer arguments are ignored. On success, entries and entryCount point into the returned
// handle, stay valid until CloseListArchive, and are null and 0 on failure.
OQA_EXPORT void* OpenListArchive(const char* archivePath, int, OqaPasswordCallback passwordCallback, int, int, int,
                                 const char* password, OqaEntry** entries, int* entryCount)
{
    lastError = OQA_OK;
    lastErrorText.clear();
    if (entries) *entries = nullptr;
    if (entryCount) *entryCount = 0;
    Utf8Names utf8;
    if (!checkArchiveFile(archivePath)) return nullptr;
    PasswordSource passwords;
    passwords.password = password ? password : "";
    passwords.callback = passwordCallback;
    std::string error;
    Reader a = openReader(archivePath, passwords, error);
    if (!a) {
        fail(OQA_ERROR_CANNOT_OPEN, standardText(OQA_ERROR_CANNOT_OPEN) + " (" + error + ")");
        return nullptr;
    }
    auto handle = std::make_unique<ListHandle>();
    std::vector<OqaEntry> rows;
    archive_entry* e;
    int r;
    while ((r = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
        const char* name = utf8Name(e);
        handle->names.push_back(name ? name : "");
        OqaEntry row{};
        // The packed size is not reported and stays -1.
        row.packedSize = -1;
        row.size = entrySize(e);
        row.time = archive_entry_mtime_is_set(e) ? int64_t(archive_entry_mtime(e)) : 0;
        // The full mode, including file-type bits, is passed on as the attributes.
        row.attributes = archive_entry_mode(e);
        rows.push_back(row);
        archive_read_data_skip(a.get());
    }
    if (r != ARCHIVE_EOF) {
        bool encrypted = isEncryptionError(a.get(), nullptr);
        const char* text = archive_error_string(a.get());
        fail(encrypted ? OQA_ERROR_CANNOT_OPEN : OQA_ERROR_DAMAGED,
             (encrypted ? standardText(OQA_ERROR_CANNOT_OPEN) : standardText(OQA_ERROR_DAMAGED)) + " (" +
                 (text ? text : "read error") + ")");
        return nullptr;
    }
    // The name pointers are set only after every name has been stored, since growing the names
    // vector could move the strings.
    for (size_t i = 0; i < rows.size(); ++i) rows[i].name = handle->names[i].c_str();
    handle->entries = std::move(rows);
    if (entries) *entries = handle->entries.data();
    if (entryCount) *entryCount = int(handle->entries.size());
    // Ownership passes to the caller, who frees it with CloseListArchive.
    return handle.release();
}

// Deleting a null handle does nothing.
OQA_EXPORT void CloseListArchive(void* listHandle) { delete static_cast<ListHandle*>(listHandle); }

} // extern "C"
