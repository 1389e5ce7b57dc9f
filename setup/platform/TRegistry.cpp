#include "TRegistry.h"

#include "../engine/TVariableManager.h"
#include "TFileSystem.h"
#include "TShellFolders.h"

#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace ostrel {

namespace {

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
};
using Store = std::map<std::string, Row>; // upper-cased "key\tname" -> row

std::string rowId(const std::string& key, const std::string& name) { return upperCased(key) + "\t" + upperCased(name); }

const char* typeName(TRegistry::Type t)
{
    switch (t) {
    case TRegistry::Type::String: return "SZ";
    case TRegistry::Type::ExpandString: return "EXPAND_SZ";
    case TRegistry::Type::Number: return "DWORD";
    case TRegistry::Type::Binary: return "BINARY";
    }
    return "SZ";
}

Store load(const std::string& file)
{
    Store store;
    std::string text;
    if (!readWholeFile(file, text)) return store;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? text.size() : nl + 1;
        std::vector<std::string> f;
        size_t start = 0;
        for (size_t i = 0; i <= line.size(); ++i)
            if (i == line.size() || line[i] == '\t') {
                f.push_back(line.substr(start, i - start));
                start = i + 1;
            }
        if (f.size() != 4) continue;
        Row r{unescape(f[0]), unescape(f[1]), {}};
        r.value.type = f[2] == "EXPAND_SZ" ? TRegistry::Type::ExpandString
                     : f[2] == "DWORD"     ? TRegistry::Type::Number
                     : f[2] == "BINARY"    ? TRegistry::Type::Binary
                                           : TRegistry::Type::String;
        r.value.data = unescape(f[3]);
        store[rowId(r.key, r.name)] = r;
    }
    return store;
}

bool save(const std::string& file, const Store& store)
{
    std::string text;
    for (const auto& kv : store)
        text += escape(kv.second.key) + "\t" + escape(kv.second.name) + "\t" + typeName(kv.second.value.type) + "\t" +
                escape(kv.second.value.data) + "\n";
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

private:
    int fd_ = -1;
};

} // namespace

std::string TRegistry::storeFile(Root root)
{
    std::string base = root == Root::CurrentUser ? TShellFolders::path(TShellFolders::Folder::LocalAppData)
                                                 : TShellFolders::path(TShellFolders::Folder::CommonAppData);
    return base + "ostrel/registry/" + rootFileName(root);
}

bool TRegistry::read(Root root, const std::string& key, const std::string& name, Value& out, View view)
{
    std::string file = storeFile(root);
    Store store = load(file);
    auto it = store.find(rowId(normalKey(root, key, view), name));
    if (it == store.end()) return false;
    out = it->second.value;
    return true;
}

std::string TRegistry::readString(Root root, const std::string& key, const std::string& name, View view)
{
    Value v;
    return read(root, key, name, v, view) ? v.data : std::string();
}

bool TRegistry::write(Root root, const std::string& key, const std::string& name, const Value& value, View view)
{
    std::string file = storeFile(root);
    if (!makeFolders(folderOf(file), 0755)) return false;
    FileLock lock(file);
    Store store = load(file);
    std::string k = normalKey(root, key, view);
    store[rowId(k, name)] = Row{k, name, value};
    return save(file, store);
}

bool TRegistry::deleteValue(Root root, const std::string& key, const std::string& name, View view)
{
    std::string file = storeFile(root);
    if (!fileExists(file)) return false;
    FileLock lock(file);
    Store store = load(file);
    if (store.erase(rowId(normalKey(root, key, view), name)) == 0) return false;
    return save(file, store);
}

} // namespace ostrel
