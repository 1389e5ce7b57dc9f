#include "TRegistry.h"

#include "../engine/TScriptLists.h"
#include "../engine/TVariableManager.h"
#include "TFileSystem.h"
#include "TShellFolders.h"
#include "TSystem.h"

#include <fcntl.h>
#include <map>
#include <set>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace ostrel {

namespace {

// File layout: a header line, one line per key ("KEY", key), one line per
// value (key, name, type, data; tab-separated, escaped), and a closing line
// with the number of lines in between. A file without the closing line was
// not written by this store and is refused as damaged. Files from before the
// header existed hold value lines only; they are still read.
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

std::string escape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

std::string unescape(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char n = s[++i];
        out += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
    }
    return out;
}

struct Row {
    std::string key, name;
    TRegistry::Value value;
    std::string typeText; // as found in the file, for types this store does not write
};

struct Store {
    std::map<std::string, Row> values;   // upper-cased "key\tname" -> row
    std::map<std::string, std::string> keys; // upper-cased key -> key as first written

    void addKey(const std::string& key)
    {
        // A key brings its parents with it.
        for (size_t i = 0; i <= key.size(); ++i)
            if (i == key.size() || key[i] == '\\') keys.emplace(upperCased(key.substr(0, i)), key.substr(0, i));
    }
    bool hasKey(const std::string& key) const { return key.empty() || keys.count(upperCased(key)); }
};

std::string rowId(const std::string& key, const std::string& name) { return upperCased(key) + "\t" + upperCased(name); }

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

std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> f;
    size_t start = 0;
    for (size_t i = 0; i <= line.size(); ++i)
        if (i == line.size() || line[i] == '\t') {
            f.push_back(line.substr(start, i - start));
            start = i + 1;
        }
    return f;
}

enum class LoadResult { Loaded, Missing, Damaged };

LoadResult load(const std::string& file, Store& store)
{
    std::string text;
    if (!readWholeFile(file, text)) return pathExists(file) ? LoadResult::Damaged : LoadResult::Missing;
    std::vector<std::string> lines = splitLines(text);
    const bool headed = !lines.empty() && lines[0] == kHeader;
    size_t first = headed ? 1 : 0, end = lines.size();
    if (headed) {
        std::vector<std::string> last = fields(lines.back());
        if (lines.size() < 2 || last.size() != 2 || last[0] != kTrailer || last[1] != std::to_string(lines.size() - 2))
            return LoadResult::Damaged;
        end = lines.size() - 1;
    }
    for (size_t i = first; i < end; ++i) {
        std::vector<std::string> f = fields(lines[i]);
        if (f.size() == 2 && f[0] == "KEY") {
            store.addKey(unescape(f[1]));
            continue;
        }
        if (f.size() != 4) {
            if (headed) return LoadResult::Damaged;
            continue;
        }
        Row r{unescape(f[0]), unescape(f[1]), {}, f[2]};
        r.value.type = f[2] == "SZ"          ? TRegistry::Type::String
                     : f[2] == "EXPAND_SZ"   ? TRegistry::Type::ExpandString
                     : f[2] == "DWORD"       ? TRegistry::Type::Number
                     : f[2] == "BINARY"      ? TRegistry::Type::Binary
                                             : TRegistry::Type::Other;
        r.value.data = unescape(f[3]);
        store.addKey(r.key);
        store.values[rowId(r.key, r.name)] = r;
    }
    return LoadResult::Loaded;
}

bool save(const std::string& file, const Store& store)
{
    std::string text = std::string(kHeader) + "\n";
    size_t lines = 0;
    for (const auto& kv : store.keys) {
        if (kv.second.empty()) continue;
        text += "KEY\t" + escape(kv.second) + "\n";
        ++lines;
    }
    for (const auto& kv : store.values) {
        const Row& r = kv.second;
        std::string type = r.value.type == TRegistry::Type::Other && !r.typeText.empty() ? r.typeText : typeName(r.value.type);
        text += escape(r.key) + "\t" + escape(r.name) + "\t" + type + "\t" + escape(r.value.data) + "\n";
        ++lines;
    }
    text += std::string(kTrailer) + "\t" + std::to_string(lines) + "\n";
    return writeFileAtomically(file, text, 0600);
}

// Serialises read-modify-write cycles of concurrent setups on one root.
class FileLock {
public:
    explicit FileLock(const std::string& file)
    {
        fd_ = ::open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ >= 0) flock(fd_, LOCK_EX);
    }
    ~FileLock()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

void put(Store& s, const std::string& key, const std::string& name, const std::string& value)
{
    s.addKey(key);
    s.values[rowId(key, name)] = Row{key, name, {TRegistry::Type::String, value}, {}};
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

// Loads a root for changing it, under its lock: the machine root is seeded
// when it has no file yet, and temporaries that a killed writer left are
// removed (every writer holds the lock while its temporary exists).
bool loadForChange(TRegistry::Root root, const std::string& file, Store& store)
{
    if (!makeFolders(folderOf(file), 0755)) return false;
    const std::string prefix = fileNameOf(file) + ".tmp.";
    for (const std::string& name : listFolder(folderOf(file)))
        if (name.compare(0, prefix.size(), prefix) == 0) ::unlink(joinPath(folderOf(file), name).c_str());
    LoadResult loaded = load(file, store);
    if (loaded == LoadResult::Damaged) return false;
    if (loaded == LoadResult::Missing && root == TRegistry::Root::LocalMachine) seedMachine(store);
    return true;
}

// Reading the machine root before anything was written seeds it first. A
// user who may not write the machine's folder still reads the seeds.
LoadResult loadForReading(TRegistry::Root root, const std::string& file, Store& store)
{
    LoadResult loaded = load(file, store);
    if (loaded != LoadResult::Missing || root != TRegistry::Root::LocalMachine) return loaded;
    if (makeFolders(folderOf(file), 0755)) {
        FileLock lock(file);
        if (lock.held()) {
            store = Store{};
            if (!loadForChange(root, file, store)) return LoadResult::Damaged;
            if (!fileExists(file)) save(file, store); // unsaved, the seeds still answer this read
            return LoadResult::Loaded;
        }
    }
    store = Store{};
    seedMachine(store);
    return LoadResult::Loaded;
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
    Store store;
    LoadResult loaded = loadForReading(root, file, store);
    if (loaded == LoadResult::Damaged) return Status::ReadError;
    const std::string k = normalKey(root, key, view);
    if (!store.hasKey(k)) return Status::NoKey;
    auto it = store.values.find(rowId(k, name));
    if (it == store.values.end()) return Status::NoValue;
    out = it->second.value;
    return Status::Found;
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
    const std::string file = storeFile(root);
    if (!makeFolders(folderOf(file), 0755)) return false;
    FileLock lock(file);
    Store store;
    if (!lock.held() || !loadForChange(root, file, store)) return false;
    std::string k = normalKey(root, key, view);
    store.addKey(k);
    store.values[rowId(k, name)] = Row{k, name, value, {}};
    return save(file, store);
}

bool TRegistry::createKey(Root root, const std::string& key, View view)
{
    const std::string file = storeFile(root);
    if (!makeFolders(folderOf(file), 0755)) return false;
    FileLock lock(file);
    Store store;
    if (!lock.held() || !loadForChange(root, file, store)) return false;
    store.addKey(normalKey(root, key, view));
    return save(file, store);
}

bool TRegistry::deleteValue(Root root, const std::string& key, const std::string& name, View view)
{
    const std::string file = storeFile(root);
    if (!fileExists(file)) return false;
    FileLock lock(file);
    Store store;
    if (!lock.held() || !loadForChange(root, file, store)) return false;
    if (store.values.erase(rowId(normalKey(root, key, view), name)) == 0) return false;
    return save(file, store);
}

namespace {

bool isBelow(const std::string& upperKey, const std::string& upperParent)
{
    return upperKey.size() > upperParent.size() && upperKey.compare(0, upperParent.size(), upperParent) == 0 &&
           upperKey[upperParent.size()] == '\\';
}

// Erases a key; with `onlyIfEmpty`, only when no value or sub-key is under it.
bool eraseKey(Store& store, const std::string& key, bool onlyIfEmpty)
{
    const std::string u = upperCased(key);
    if (!store.keys.count(u)) return false;
    for (const auto& [id, row] : store.values) {
        std::string rowKey = upperCased(row.key);
        if (rowKey == u || isBelow(rowKey, u)) {
            if (onlyIfEmpty) return false;
        }
    }
    for (const auto& [k, spelled] : store.keys)
        if (isBelow(k, u) && onlyIfEmpty) return false;
    for (auto it = store.values.begin(); it != store.values.end();) {
        std::string rowKey = upperCased(it->second.key);
        it = (rowKey == u || isBelow(rowKey, u)) ? store.values.erase(it) : std::next(it);
    }
    for (auto it = store.keys.begin(); it != store.keys.end();)
        it = (it->first == u || isBelow(it->first, u)) ? store.keys.erase(it) : std::next(it);
    return true;
}

} // namespace

bool TRegistry::deleteKey(Root root, const std::string& key, View view)
{
    const std::string file = storeFile(root);
    if (!fileExists(file)) return false;
    FileLock lock(file);
    Store store;
    if (!lock.held() || !loadForChange(root, file, store)) return false;
    if (!eraseKey(store, normalKey(root, key, view), false)) return false;
    return save(file, store);
}

void TRegistry::deleteEmptyKeys(Root root, const std::string& key, View view)
{
    const std::string file = storeFile(root);
    if (!fileExists(file)) return;
    FileLock lock(file);
    Store store;
    if (!lock.held() || !loadForChange(root, file, store)) return;
    std::string k = normalKey(root, key, view);
    while (!k.empty() && k.back() == '\\') k.pop_back();
    bool changed = false;
    while (!k.empty() && eraseKey(store, k, true)) {
        changed = true;
        size_t cut = k.rfind('\\');
        k = cut == std::string::npos ? std::string() : k.substr(0, cut);
    }
    if (changed) save(file, store);
}

} // namespace ostrel
