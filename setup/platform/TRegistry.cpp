#include "TRegistry.h"

#include "../text/TText.h"
#include "TFileSystem.h"
#include "TShellFolders.h"
#include "TSystem.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ostrel {

namespace {

// File layout: a header line, one line per key ("KEY", key), one line per
// value (key, name, type, data; tab-separated, escaped), and a closing line
// with the number of lines in between. Files from before the header existed
// hold value lines only; they are still read.
const char* const kHeader = "OSTREL-REGISTRY\t1";
const char* const kTrailer = "END";

const char* rootFileName(TRegistry::Root root)
{
    switch (root) {
    case TRegistry::Root::ClassesRoot: return "classes-root.reg";
    case TRegistry::Root::CurrentUser: return "current-user.reg";
    case TRegistry::Root::LocalMachine: return "local-machine.reg";
    case TRegistry::Root::Users: return "users.reg";
    case TRegistry::Root::CurrentConfig: return "current-config.reg";
    }
    return "unknown.reg";
}

std::string normalKey(TRegistry::Root root, const std::string& key, TRegistry::View view)
{
    std::string k;
    for (char c : key) {
        if (c == '/') c = '\\';
        if (c == '\\' && (k.empty() || k.back() == '\\')) continue;
        k += c;
    }
    while (!k.empty() && k.back() == '\\') k.pop_back();
    // 32-bit programs see their own branch of the machine's software key.
    if (view == TRegistry::View::Bits32 && root == TRegistry::Root::LocalMachine &&
        (equalsIgnoringCase(k.substr(0, 9), "SOFTWARE\\") || equalsIgnoringCase(k, "SOFTWARE")) &&
        !equalsIgnoringCase(k.substr(0, 21), "SOFTWARE\\WOW6432Node"))
        k.insert(std::min<size_t>(8, k.size()), "\\WOW6432Node");
    return k;
}

struct Named {
    std::string name; // as first written
    TRegistry::Value value;
    std::string typeText; // as found in the file, for types this store does not write
};

struct Key {
    std::string name;                    // as first written
    std::map<std::string, Named> values; // upper-cased value name -> value
};

struct Store {
    std::map<std::string, Key> keys; // upper-cased key -> key

    void addKey(const std::string& key)
    {
        // A key brings its parents with it.
        for (size_t i = 0; i <= key.size(); ++i)
            if (i == key.size() || key[i] == '\\') keys.emplace(upperCased(key.substr(0, i)), Key{key.substr(0, i), {}});
    }
    bool hasKey(const std::string& key) const { return key.empty() || keys.count(upperCased(key)); }
    const Named* find(const std::string& key, const std::string& name) const
    {
        auto k = keys.find(upperCased(key));
        if (k == keys.end()) return nullptr;
        auto v = k->second.values.find(upperCased(name));
        return v == k->second.values.end() ? nullptr : &v->second;
    }
    void put(const std::string& key, const std::string& name, const TRegistry::Value& value, std::string typeText = {})
    {
        addKey(key);
        keys[upperCased(key)].values[upperCased(name)] = Named{name, value, std::move(typeText)};
    }
    bool erase(const std::string& key, const std::string& name)
    {
        auto k = keys.find(upperCased(key));
        return k != keys.end() && k->second.values.erase(upperCased(name)) != 0;
    }
};

const char* typeName(TRegistry::Type t)
{
    switch (t) {
    case TRegistry::Type::String: return "SZ";
    case TRegistry::Type::ExpandString: return "EXPAND_SZ";
    case TRegistry::Type::Number: return "DWORD";
    case TRegistry::Type::Binary: return "BINARY";
    case TRegistry::Type::Other: return "OTHER";
    }
    return "SZ";
}

TRegistry::Type typeOf(std::string_view text)
{
    return text == "SZ"          ? TRegistry::Type::String
           : text == "EXPAND_SZ" ? TRegistry::Type::ExpandString
           : text == "DWORD"     ? TRegistry::Type::Number
           : text == "BINARY"    ? TRegistry::Type::Binary
                                 : TRegistry::Type::Other;
}

// A type as this store writes it: capitals, digits and "_".
bool plausibleType(std::string_view text)
{
    if (text.empty()) return false;
    for (char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

enum class LoadResult { Loaded, Missing, Damaged };

// No store grows near this by ordinary use; a larger file is not read.
constexpr uint64_t kStoreLimit = uint64_t(2) << 30;

// What identifies one version of a store file: every write renames a new
// file over the old one.
struct FileVersion {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified{}, changed{};
    bool operator==(const FileVersion& o) const
    {
        return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
               changed.tv_nsec == o.changed.tv_nsec;
    }
};

FileVersion versionOf(const struct stat& st) { return FileVersion{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim}; }

// Reads a store line by line. Every line must be one this store writes: a
// header, then key and value lines, then a closing line that counts them. A
// file without the header is one from before it existed (key and value lines
// only, each ended by a line break) and is read when every line is well
// formed. Anything else (random bytes, a file cut anywhere, a missing or
// damaged header) is damaged.
LoadResult load(const std::string& file, Store& store, FileVersion& version)
{
    store = Store{};
    if (!pathExists(file)) return LoadResult::Missing;
    std::unique_ptr<FILE, int (*)(FILE*)> f(openRegularStream(file, "rb"), &std::fclose);
    struct stat st;
    if (!f || fstat(fileno(f.get()), &st) != 0 || uint64_t(st.st_size) > kStoreLimit || st.st_size == 0)
        return LoadResult::Damaged;
    version = versionOf(st);

    struct LineBuffer {
        char* bytes = nullptr;
        size_t capacity = 0;
        ~LineBuffer() { std::free(bytes); }
    } buffer;
    std::vector<std::string_view> f4;
    bool headed = false, closed = false, lastEnded = true;
    size_t lines = 0, body = 0;
    ssize_t n;
    while ((n = getline(&buffer.bytes, &buffer.capacity, f.get())) > 0) {
        std::string_view line(buffer.bytes, size_t(n));
        lastEnded = line.back() == '\n';
        if (lastEnded) line.remove_suffix(1);
        if (closed) return LoadResult::Damaged; // lines after the closing line
        if (lines++ == 0 && line == kHeader) {
            headed = true;
            continue;
        }
        splitTabFields(line, f4);
        if (headed && f4.size() == 2 && f4[0] == kTrailer) {
            if (f4[1] != std::to_string(body)) return LoadResult::Damaged;
            closed = true;
            continue;
        }
        ++body;
        if (f4.size() == 2 && f4[0] == "KEY") {
            store.addKey(unescaped(f4[1]));
            continue;
        }
        if (f4.size() != 4 || !plausibleType(f4[2])) return LoadResult::Damaged;
        const TRegistry::Type type = typeOf(f4[2]);
        store.put(unescaped(f4[0]), unescaped(f4[1]), TRegistry::Value{type, unescaped(f4[3])},
                  type == TRegistry::Type::Other ? std::string(f4[2]) : std::string());
    }
    if (std::ferror(f.get())) return LoadResult::Damaged;
    if (headed ? !closed : (lines == 0 || !lastEnded)) return LoadResult::Damaged;
    return LoadResult::Loaded;
}

bool save(const std::string& file, const Store& store, unsigned mode)
{
    AtomicFileWriter out(file, mode);
    bool ok = out.append(std::string(kHeader) + "\n");
    size_t lines = 0;
    for (const auto& kv : store.keys) {
        if (kv.second.name.empty()) continue;
        ok = ok && out.append("KEY\t" + escapedTabsAndBreaks(kv.second.name) + "\n");
        ++lines;
    }
    for (const auto& kv : store.keys)
        for (const auto& nv : kv.second.values) {
            const Named& r = nv.second;
            const std::string type =
                r.value.type == TRegistry::Type::Other && !r.typeText.empty() ? r.typeText : typeName(r.value.type);
            ok = ok && out.append(escapedTabsAndBreaks(kv.second.name) + "\t" + escapedTabsAndBreaks(r.name) + "\t" + type +
                                  "\t" + escapedTabsAndBreaks(r.value.data) + "\n");
            ++lines;
        }
    ok = ok && out.append(std::string(kTrailer) + "\t" + std::to_string(lines) + "\n");
    return ok && out.commit();
}

// Each store file is parsed once per run: later accesses reuse it while the
// file is still the version that was read (another setup's write renames a
// new file into place, which shows).
class StoreCache {
public:
    // The store as the file holds it now.
    LoadResult current(const std::string& file, Store*& store)
    {
        Entry& e = entries_[file];
        struct stat st;
        const bool present = stat(file.c_str(), &st) == 0;
        if (!present || !e.read || !(versionOf(st) == e.version) || !S_ISREG(st.st_mode)) {
            e.read = true;
            e.result = load(file, e.store, e.version);
            if (e.result != LoadResult::Loaded) e.version = FileVersion{};
        }
        store = &e.store;
        return e.result;
    }
    // After this process saved its changed store to `file` (under the lock).
    void saved(const std::string& file)
    {
        Entry& e = entries_[file];
        struct stat st;
        e.read = stat(file.c_str(), &st) == 0;
        e.version = e.read ? versionOf(st) : FileVersion{};
        e.result = LoadResult::Loaded;
    }
    void forget(const std::string& file) { entries_.erase(file); }
    std::mutex& lock() { return lock_; }

private:
    struct Entry {
        bool read = false;
        LoadResult result = LoadResult::Missing;
        FileVersion version;
        Store store;
    };
    std::mutex lock_;
    std::map<std::string, Entry> entries_;
};

StoreCache& cache()
{
    static StoreCache* c = new StoreCache; // outlives every static user
    return *c;
}

// Serialises read-modify-write cycles of concurrent setups on one root. The
// holder that empties a store removes the lock file with it; a lock taken on
// such a removed file is no lock, so it is taken again on the file now there.
class FileLock {
public:
    explicit FileLock(const std::string& file) : path_(file + ".lock")
    {
        for (int attempt = 0; attempt < 8; ++attempt) {
            fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
            if (fd_ < 0) return;
            flock(fd_, LOCK_EX);
            struct stat a, b;
            if (::fstat(fd_, &a) == 0 && ::stat(path_.c_str(), &b) == 0 && a.st_ino == b.st_ino && a.st_dev == b.st_dev) return;
            ::close(fd_);
            fd_ = -1;
        }
    }
    // Removes the lock file while it is held (the store went with it).
    void removeFile() { ::unlink(path_.c_str()); }
    ~FileLock()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    bool held() const { return fd_ >= 0; }

private:
    std::string path_;
    int fd_ = -1;
};

void put(Store& s, const std::string& key, const std::string& name, const std::string& value)
{
    s.put(key, name, TRegistry::Value{TRegistry::Type::String, value});
}

std::string withoutSlash(std::string folder)
{
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// What the engine reads from the machine root, in both views.
void seedMachine(Store& s)
{
    const std::string programFiles = withoutSlash(TShellFolders::path(TShellFolders::Folder::CommonProgramFiles));
    const std::string commonFiles = withoutSlash(TShellFolders::path(TShellFolders::Folder::CommonFiles));
    const std::string owner = TSystem::userFullName();
    for (const char* software : {"SOFTWARE", "SOFTWARE\\WOW6432Node"}) {
        std::string windows = std::string(software) + "\\Microsoft\\Windows\\CurrentVersion";
        put(s, windows, "ProgramFilesDir", programFiles);
        put(s, windows, "CommonFilesDir", commonFiles);
        put(s, windows + "\\Setup", "BootDir", withoutSlash(TShellFolders::path(TShellFolders::Folder::Boot)));
        for (const char* family : {"Windows NT", "Windows"}) {
            std::string current = std::string(software) + "\\Microsoft\\" + family + "\\CurrentVersion";
            put(s, current, "RegisteredOwner", owner);
            put(s, current, "RegisteredOrganization", "");
        }
    }
}

// Changes a root under its lock: the machine root is seeded when it has no
// file yet, and temporaries that a killed writer left are removed (every
// writer holds the lock while its temporary exists). A damaged file is left
// as it is. `change` returns false when there is nothing to save.
template <typename Change> bool changeStore(TRegistry::Root root, Change change)
{
    const std::string file = TRegistry::storeFile(root);
    if (!makeFolders(folderOf(file), 0755)) return false;
    std::lock_guard<std::mutex> guard(cache().lock());
    FileLock lock(file);
    if (!lock.held()) return false;
    const std::string prefix = fileNameOf(file) + ".tmp.";
    for (const std::string& name : listFolder(folderOf(file)))
        if (name.compare(0, prefix.size(), prefix) == 0) ::unlink(joinPath(folderOf(file), name).c_str());
    // The change is made to the cached store itself; a failed save drops it
    // so that the next access reads the file again.
    Store* store = nullptr;
    LoadResult loaded = cache().current(file, store);
    if (loaded == LoadResult::Damaged) return false;
    if (loaded == LoadResult::Missing && root == TRegistry::Root::LocalMachine) seedMachine(*store);
    const bool changed = change(*store);
    if (!changed && loaded == LoadResult::Loaded) return false;
    // A user's store emptied by a removal goes with its folders: a removed
    // product leaves no registry files behind. The machine root keeps its seeds.
    if (store->keys.empty() && root != TRegistry::Root::LocalMachine) {
        ::unlink(file.c_str());
        lock.removeFile();
        cache().forget(file);
        if (::rmdir(folderOf(file).c_str()) == 0) ::rmdir(folderOf(folderOf(file).substr(0, folderOf(file).size() - 1)).c_str());
        return changed;
    }
    // The machine's store is the machine's for every user to read (the
    // uninstall entries of an all-users installation are found through it),
    // root's alone to write; a user's store is the user's alone.
    if (!save(file, *store, root == TRegistry::Root::CurrentUser ? 0600 : 0644)) {
        cache().forget(file);
        return false;
    }
    cache().saved(file);
    return changed;
}

} // namespace

std::string TRegistry::storeFile(Root root)
{
    std::string base = root == Root::CurrentUser ? TShellFolders::path(TShellFolders::Folder::LocalAppData)
                                                 : TShellFolders::path(TShellFolders::Folder::CommonAppData);
    return base + "ostrel/registry/" + rootFileName(root);
}

TRegistry::Status TRegistry::lookup(Root root, const std::string& key, const std::string& name, Value& out, View view)
{
    const std::string file = storeFile(root);
    const std::string k = normalKey(root, key, view);
    auto answer = [&](const Store& store) {
        if (!store.hasKey(k)) return Status::NoKey;
        const Named* found = store.find(k, name);
        if (!found) return Status::NoValue;
        out = found->value;
        return Status::Found;
    };
    {
        std::lock_guard<std::mutex> guard(cache().lock());
        Store* store = nullptr;
        LoadResult loaded = cache().current(file, store);
        if (loaded == LoadResult::Damaged) return Status::ReadError;
        if (loaded == LoadResult::Loaded || root != Root::LocalMachine) return answer(*store);
    }
    // Reading the machine root before anything was written seeds it first. A
    // user who may not write the machine's folder still reads the seeds.
    if (changeStore(root, [](Store&) { return true; }) || pathExists(file)) return lookup(root, key, name, out, view);
    Store seeds;
    seedMachine(seeds);
    return answer(seeds);
}

bool TRegistry::read(Root root, const std::string& key, const std::string& name, Value& out, View view)
{
    return lookup(root, key, name, out, view) == Status::Found;
}

std::string TRegistry::readString(Root root, const std::string& key, const std::string& name, View view)
{
    Value v;
    return read(root, key, name, v, view) ? v.data : std::string();
}

bool TRegistry::write(Root root, const std::string& key, const std::string& name, const Value& value, View view)
{
    return changeStore(root, [&](Store& store) {
        store.put(normalKey(root, key, view), name, value);
        return true;
    });
}

bool TRegistry::writeValues(Root root, const std::vector<Write>& values, View view)
{
    return changeStore(root, [&](Store& store) {
        for (const Write& w : values) store.put(normalKey(root, w.key, view), w.name, w.value);
        return true;
    });
}

bool TRegistry::createKey(Root root, const std::string& key, View view)
{
    return changeStore(root, [&](Store& store) {
        store.addKey(normalKey(root, key, view));
        return true;
    });
}

bool TRegistry::deleteValue(Root root, const std::string& key, const std::string& name, View view)
{
    if (!fileExists(storeFile(root))) return false;
    return changeStore(root, [&](Store& store) { return store.erase(normalKey(root, key, view), name); });
}

namespace {

// Erases a key and everything below it; with `onlyIfEmpty`, only when it
// holds no value and has no sub-key.
bool eraseKey(Store& store, const std::string& key, bool onlyIfEmpty)
{
    const std::string u = upperCased(key);
    auto found = store.keys.find(u);
    if (found == store.keys.end()) return false;
    // Keys below this one share the prefix "KEY\" and so sit together in the
    // sorted map.
    const std::string prefix = u + '\\';
    auto below = store.keys.lower_bound(prefix);
    auto isSubKey = [&](const auto& it) { return it != store.keys.end() && it->first.compare(0, prefix.size(), prefix) == 0; };
    if (onlyIfEmpty && (isSubKey(below) || !found->second.values.empty())) return false;
    while (isSubKey(below)) below = store.keys.erase(below);
    store.keys.erase(u);
    return true;
}

} // namespace

std::vector<std::string> TRegistry::valueNames(Root root, const std::string& key, View view)
{
    std::vector<std::string> names;
    std::lock_guard<std::mutex> guard(cache().lock());
    Store* store = nullptr;
    if (cache().current(storeFile(root), store) != LoadResult::Loaded) return names;
    auto k = store->keys.find(upperCased(normalKey(root, key, view)));
    if (k != store->keys.end())
        for (const auto& v : k->second.values) names.push_back(v.second.name);
    return names;
}

bool TRegistry::deleteKey(Root root, const std::string& key, View view)
{
    if (!fileExists(storeFile(root))) return false;
    return changeStore(root, [&](Store& store) { return eraseKey(store, normalKey(root, key, view), false); });
}

void TRegistry::deleteEmptyKeys(Root root, const std::string& key, View view)
{
    if (!fileExists(storeFile(root))) return;
    std::string k = normalKey(root, key, view);
    while (!k.empty() && k.back() == '\\') k.pop_back();
    changeStore(root, [&](Store& store) {
        bool changed = false;
        while (!k.empty() && eraseKey(store, k, true)) {
            changed = true;
            size_t cut = k.rfind('\\');
            k = cut == std::string::npos ? std::string() : k.substr(0, cut);
        }
        return changed;
    });
}

} // namespace ostrel
