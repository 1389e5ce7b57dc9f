// Commands that act at once on variables, strings, numbers, files and the
// environment while the script runs.
#include "../platform/PeVersion.h"
#include "../platform/TFileSystem.h"
#include "TCommandTable.h"
#include "TInterpreter.h"

#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <cstdlib>
#include <cwctype>
#include <locale.h>
#include <unistd.h>

// The process environment list, walked when Get Environment is given no name.
extern char** environ;

namespace ostrel {

namespace {

// Both slash kinds count, so Windows-style and POSIX-style paths split alike.
bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Parameter 1, expanded, names an environment variable; parameter 2 names the result variable. An
// unset variable yields its own reference, so FOO gives "%FOO%". An empty name yields every entry
// of the environment.
void getEnvironment(TInterpreter& run, size_t command)
{
    std::string name = run.expand(run.param(command, 1));
    std::string value;
    if (!name.empty()) {
        const char* v = std::getenv(name.c_str());
        value = v ? std::string(v) : "%" + name + "%";
    } else {
        for (char** e = environ; e && *e; ++e) {
            // The separator goes between entries only, so a single entry carries no "$NEWLINE$".
            if (e != environ) value += "$NEWLINE$";
            value += *e;
        }
    }
    run.store(TInterpreter::resultName(run.param(command, 2)), value, "Get Environment");
}

// Parameter 1 names the result variable and is defined first when missing. Parameter 2 is the
// path, made native. Parameter 3 true tests for a file, false for a folder.
void doesFileOrFolderExist(TInterpreter& run, size_t command)
{
    const std::string& name = run.param(command, 1);
    run.defineIfMissing(name, "Does File/Folder Exist");
    std::string path = nativePath(run.expandAsPath(run.param(command, 2)));
    bool found = textIsTrue(run.param(command, 3)) ? fileExists(path) : folderExists(path);
    run.store(name, truthText(found), "Does File/Folder Exist");
}

// The folder part of a path with its trailing separator; empty when the path
// has none. A drive letter ("C:") counts as a folder.
std::string folderPart(const std::string& path)
{
    // "C:\a\b.txt" gives "C:\a\", "C:b.txt" gives "C:", and "b.txt" gives "".
    size_t at = path.find_last_of("\\/:");
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

// The rest after folderPart: "C:\a\b.txt" gives "b.txt", and a path ending in a separator gives
// "".
std::string namePart(const std::string& path) { return path.substr(folderPart(path).size()); }

std::string extensionOf(const std::string& name)
{
    // From the last dot on, dot included: "a.tar.gz" gives ".gz" and "README" gives "". Callers
    // pass only name parts, so dots in folder names are never taken.
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

// "C:x" and "C:\x" both give "C:\". "\\srv\share\dir" gives "\\srv\share\". A bare "\\srv" or
// "\\srv\share" gets a separator appended. "/usr" gives "/", and a relative path gives "".
std::string driveOf(const std::string& path)
{
    if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2) + "\\";
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        // \\server\share\...: server and share
        size_t server = path.find_first_of("\\/", 2);
        if (server == std::string::npos) return path + "\\";
        size_t share = path.find_first_of("\\/", server + 1);
        return share == std::string::npos ? path + "\\" : path.substr(0, share + 1);
    }
    if (!path.empty() && isSeparator(path[0])) return path.substr(0, 1); // this system's root
    return {};
}

std::string extractPath(const std::string& path, long long code)
{
    // Codes: 0 name, 1 name without extension, 2 extension without its dot, 3 folder, 4 parent
    // folder, 5 drive or root.
    switch (code) {
    case 0: return namePart(path);
    case 1: {
        std::string name = namePart(path);
        // Removes the extension's length from the end: "a.b.c" gives "a.b" and "a." gives "a".
        return name.substr(0, name.size() - extensionOf(name).size());
    }
    case 2: {
        std::string ext = extensionOf(namePart(path));
        return ext.empty() ? ext : ext.substr(1);
    }
    case 3: return folderPart(path);
    case 4: {
        std::string folder = folderPart(path);
        if (folder.empty()) return folder;
        // Dropping the folder's trailing separator and taking its folder part gives the parent:
        // "C:\a\b\" becomes "C:\a\b", whose folder part is "C:\a\".
        std::string parent = folderPart(folder.substr(0, folder.size() - 1));
        if (parent.empty() && isSeparator(folder[0])) parent = folder.substr(0, 1); // the root is its own parent
        // For "C:\x.txt" the trimmed folder "C:" yields "C:", and the separator is restored so the
        // drive root is its own parent. A relative "C:x.txt" yields "".
        if (!parent.empty() && parent.back() == ':') parent += "\\";
        return parent;
    }
    case 5: return driveOf(path);
    default: return path; // 6 and unknown codes: the path as expanded
    }
}

void extractPathCommand(TInterpreter& run, size_t command)
{
    const std::string& name = run.param(command, 1);
    // Works in place: the variable named by parameter 1 is expanded as a path, cut by the code in
    // parameter 2 and written back.
    std::string path = run.expandAsPath(run.getVariable(name));
    long long code = run.wholeNumber(command, 2);
    run.store(name, extractPath(path, code), "Extract Path");
}

// Case conversion in the system's character set: UTF-8 text is converted
// character by character; bytes that are not UTF-8 stay as they are.
std::string convertedCase(const std::string& text, bool upper)
{
    // Made once and reused; when "C.UTF-8" cannot be made it is null, and every byte takes the
    // ASCII path below.
    static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    // The conversion functions read the thread's locale; this thread's is
    // switched for the call only.
    locale_t previous = utf8 ? uselocale(utf8) : nullptr;
    std::string out;
    mbstate_t in{};
    for (size_t i = 0; i < text.size();) {
        wchar_t w;
        size_t n = utf8 ? mbrtowc(&w, text.data() + i, text.size() - i, &in) : size_t(-1);
        // A null character, an invalid sequence or one cut short at the end is copied as one byte,
        // with only A-Z or a-z changed. The shift state is reset so the next byte starts afresh.
        if (n == 0 || n == size_t(-1) || n == size_t(-2)) {
            char c = text[i];
            out += upper ? (c >= 'a' && c <= 'z' ? char(c - 32) : c) : (c >= 'A' && c <= 'Z' ? char(c + 32) : c);
            in = mbstate_t{};
            ++i;
            continue;
        }
        // w is one whole character of n bytes; it is re-encoded in the locale set above, so its
        // byte length may change.
        wchar_t converted = upper ? towupper_l(wint_t(w), utf8) : towlower_l(wint_t(w), utf8);
        char buffer[MB_LEN_MAX];
        mbstate_t state{};
        size_t m = wcrtomb(buffer, converted, &state);
        // A converted character that cannot be encoded keeps its original n bytes.
        if (m == size_t(-1)) out.append(text, i, n);
        else out.append(buffer, m);
        i += n;
    }
    // previous is null only when no switch was made.
    if (previous) uselocale(previous);
    return out;
}

void convertCase(TInterpreter& run, size_t command)
{
    const std::string& name = run.param(command, 1);
    std::string value = run.expandAsPath(run.getVariable(name));
    // Parameter 2 true converts to upper case, false to lower case.
    run.store(name, convertedCase(value, textIsTrue(run.param(command, 2))), "Convert Case");
}

size_t findFrom(const std::string& text, const std::string& what, size_t from, bool ignoreCase)
{
    return ignoreCase ? findIgnoringCase(text, what, from) : text.find(what, from);
}

void replaceString(TInterpreter& run, size_t command)
{
    // Parameter 1 names the variable changed in place. Parameters 2 and 3, expanded and passed
    // through newlineReferences, are the search text and its replacement. Parameter 4 ignores
    // case, and parameter 5 replaces every match rather than the first.
    std::string name = TInterpreter::resultName(run.param(command, 1));
    std::string find = newlineReferences(run.expand(run.param(command, 2)), false);
    std::string replacement = newlineReferences(run.expand(run.param(command, 3)), false);
    bool ignoreCase = textIsTrue(run.param(command, 4));
    bool all = textIsTrue(run.param(command, 5));
    std::string value = run.getVariable(name);
    // An empty search text leaves the value as it was, though it is still stored.
    if (!find.empty()) {
        std::string out;
        size_t pos = 0;
        // Matches are taken left to right without overlap, and the search resumes after the
        // matched text. For example, "aaa" with "aa" replaced by "b" for all matches gives "ba".
        for (;;) {
            size_t at = findFrom(value, find, pos, ignoreCase);
            if (at == std::string::npos) break;
            out.append(value, pos, at - pos);
            out += replacement;
            pos = at + find.size();
            if (!all) break;
        }
        out.append(value, pos, std::string::npos);
        value = out;
    }
    run.store(name, value, "Replace String");
}

void parseString(TInterpreter& run, size_t command)
{
    // Positions are found in s, which may be lower-cased, but the parts are cut from source.
    const std::string source = run.expandAsPath(run.param(command, 1));
    std::string s = source;
    std::string t = run.expandAsPath(run.param(command, 2));
    if (textIsTrue(run.param(command, 7))) {
        s = lowerCased(s);
        t = lowerCased(t);
    }
    const long long length = (long long)s.size();
    // Counts beyond the text select all or nothing alike; held within a few
    // steps of its length they cannot overflow the sums below.
    auto count = [&](const std::string& text) {
        long long n;
        if (!parseWholeNumber(text, n)) throw TRuntimeError("'" + text + "' is not a valid integer value");
        return std::clamp(n, -(length + 2), length + 2);
    };
    // The left part keeps the first p - a characters, and the right part starts at 1-based
    // position p + k, both clamped to the text. A p of 0 leaves both parts empty.
    long long p = 0, k = 1, a = 1;
    // Mode 0 splits around the first occurrence of parameter 2 and mode 1 around its last. Mode 2
    // splits after the first n characters and mode 3 before the last n.
    switch (run.wholeNumber(command, 5)) {
    case 0: {
        size_t at = t.empty() ? std::string::npos : s.find(t);
        k = (long long)t.size();
        // "key=value" split at "=" gives p 4 and k 1, so the parts are "key" and "value". Without
        // a match, p lies past the end and k is 0, so all the text goes left.
        p = at == std::string::npos ? length + 1 : (long long)at + 1;
        if (at == std::string::npos) k = 0;
        break;
    }
    case 1: {
        size_t at = t.empty() ? std::string::npos : s.rfind(t);
        k = at == std::string::npos ? 0 : (long long)t.size();
        // Without a match the whole text goes right. "a/b/c" split at the last "/" gives "a/b" and
        // "c".
        p = at == std::string::npos ? 1 : (long long)at + 1;
        break;
    }
    case 2: {
        const long long n = count(t);
        a = 0;
        p = n;
        // A count of 0 would make p 0 and skip the split; p 1, a 1 and k -1 put the whole text on
        // the right. "abcdef" with 2 gives "ab" and "cdef".
        if (n == 0) {
            p = 1;
            a = 1;
            k = -1;
        }
        break;
    }
    case 3: {
        const long long n = count(t);
        a = 0;
        // "abcdef" with 2 gives p 4, so the parts are "abcd" and "ef".
        p = length - n;
        break;
    }
    default: p = 0;
    }
    std::string left, right;
    if (p != 0) {
        long long leftLength = std::max(0LL, std::min(p - a, length));
        long long start = std::max(1LL, p + k);
        left = source.substr(0, size_t(leftLength));
        right = start > length ? std::string() : source.substr(size_t(start - 1));
    }
    if (textIsTrue(run.param(command, 6))) {
        left = trimmedSpaceAndControls(left);
        right = trimmedSpaceAndControls(right);
    }
    // A part is stored only when its variable is named.
    if (!run.param(command, 3).empty()) run.store(run.param(command, 3), left, "Parse String");
    if (!run.param(command, 4).empty()) run.store(run.param(command, 4), right, "Parse String");
}

// Decimal, or hexadecimal after "$"; hexadecimal wraps into the signed range.
bool readOperand(const std::string& text, long long& value)
{
    if (text.size() >= 2 && text[0] == '$') {
        // More than 16 hex digits cannot fit 64 bits, so with at most 16 the sum below never
        // overflows. "$ff" gives 255 and "$FFFFFFFFFFFFFFFF" gives -1. A lone "$" falls through to
        // the decimal parser.
        if (text.size() > 17) return false;
        unsigned long long v = 0;
        for (size_t i = 1; i < text.size(); ++i) {
            char c = text[i];
            int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
            if (d < 0) return false;
            v = v * 16 + unsigned(d);
        }
        value = (long long)v;
        return true;
    }
    return parseWholeNumber(text, value);
}

// Arithmetic wraps around like the machine's: no operation may end the
// setup. Every input without a defined result (a zero divisor, an operand
// that is no number, an empty text for code 11, an unknown code) gives the
// empty text.
bool mathematics(TInterpreter& run, size_t command, std::string& result)
{
    long long code;
    // Parameter 3 is the operation code and parameters 1 and 2 are the operands, all expanded.
    // Code 11 reads the left text raw, and only codes 0 to 9 and 13 parse a right operand.
    if (!parseWholeNumber(run.expand(run.param(command, 3)), code)) return false;
    const std::string left = run.expand(run.param(command, 1));
    using U = unsigned long long;
    long long x = 0, y = 0;
    if (code != 11 && !readOperand(left, x)) return false;
    if (((code >= 0 && code <= 9) || code == 13) && !readOperand(run.expand(run.param(command, 2)), y)) return false;
    long long r;
    auto& g = run.random();
    // Codes: 0 add, 1 subtract, 2 multiply, 3 divide, 4 remainder, 5 and, 6 or, 7 xor, 8 and 9
    // shift left and right, 10 not, 11 byte value of the first character, 12 the character of a
    // byte value, 13 to 15 the random generator.
    switch (code) {
    // Working in unsigned arithmetic and casting back wraps without signed overflow, so
    // $7FFFFFFFFFFFFFFF plus 1 gives the most negative value.
    case 0: r = (long long)(U(x) + U(y)); break;
    case 1: r = (long long)(U(x) - U(y)); break;
    case 2: r = (long long)(U(x) * U(y)); break;
    case 3:
        if (y == 0) return false;
        r = (y == -1) ? (long long)(0 - U(x)) : x / y; // LLONG_MIN / -1 wraps instead of trapping
        break;
    case 4:
        if (y == 0) return false;
        // x % -1 is always 0; answering directly skips the trap LLONG_MIN % -1 can raise.
        r = (y == -1) ? 0 : x % y;
        break;
    case 5: r = x & y; break;
    case 6: r = x | y; break;
    case 7: r = x ^ y; break;
    // Shifts work on the unsigned bits, so a right shift fills with zeros: -1 shifted right by 60
    // gives 15.
    case 8: r = (y < 0 || y > 63) ? 0 : (long long)(U(x) << y); break;
    case 9: r = (y < 0 || y > 63) ? 0 : (long long)(U(x) >> y); break;
    case 10: r = ~x; break;
    case 11:
        if (left.empty()) return false;
        // Read as unsigned, so a byte above 127 gives a value from 128 to 255.
        r = static_cast<unsigned char>(left[0]);
        break;
    case 12:
        if (x < 0 || x > 255) return false;
        result = std::string(1, char(x));
        return true;
    case 13:
        // The multiplier comes from x and the increment from y, each cut to its low 32 bits; the
        // result is their wrapped sum.
        g.multiplier = int32_t(uint32_t(U(x)));
        g.increment = int32_t(uint32_t(U(y)));
        r = (long long)(U(x) + U(y));
        break;
    case 14:
        // The state takes the low 32 bits of x and is returned with its sign, so $FFFFFFFF gives
        // -1.
        g.state = int32_t(uint32_t(U(x)));
        r = g.state;
        break;
    case 15: {
        // Computed in unsigned 32-bit arithmetic, wrapping. The result takes the sign of v.
        int32_t v = int32_t(uint32_t(g.multiplier) * uint32_t(g.state) + uint32_t(g.increment));
        g.state = v % 32767;
        // The state has already advanced, so a zero divisor still uses up a step.
        if (x == 0) return false;
        r = (long long)v % x;
        break;
    }
    default: return false;
    }
    result = std::to_string(r);
    return true;
}

void mathematicsCommand(TInterpreter& run, size_t command)
{
    std::string result;
    // A failed computation gives the empty text; with no name in parameter 4 the result is
    // dropped.
    if (!mathematics(run, command, result)) result.clear();
    const std::string& name = run.param(command, 4);
    if (!name.empty()) run.store(name, result, "Mathematics");
}

void getFileVersion(TInterpreter& run, size_t command)
{
    std::string path = nativePath(run.expandAsPath(run.param(command, 1)));
    uint16_t v[4];
    std::string text;
    if (peFileVersion(path, v))
        text = std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." + std::to_string(v[3]);
    run.store(TInterpreter::resultName(run.param(command, 2)), text, "Get File Version");
}

void getTemporaryFile(TInterpreter& run, size_t command)
{
    // A non-empty TEMPDIR wins over the run's temporary folder.
    std::string folder = nativePath(run.getVariable("TEMPDIR"));
    if (folder.empty()) folder = run.context().temporaryFolder;
    std::string path = joinPath(folder, "oqaXXXXXX.tmp");
    // The six X's become a unique suffix ahead of the 4-character ".tmp". The file is created and
    // closed at once, so an empty file holds the name and only the path is stored.
    int fd = mkostemps(path.data(), 4, O_CLOEXEC);
    if (fd < 0) throw TRuntimeError("Cannot create a temporary file in " + folder);
    ::close(fd);
    run.store(TInterpreter::resultName(run.param(command, 1)), path, "Get Temporary File");
}

} // namespace

void addUtilityCommands(TCommandTable& t)
{
    using R = ParamRole;
    // Each entry gives the name, kind, handler and roles of variable parameters; the trailing
    // number equals the highest parameter the handler reads.
    t.add({"Get Environment", CommandKind::Action, &getEnvironment, {{1, R::Text}, {2, R::WrittenVariable}}, 2});
    t.add({"Does File/Folder Exist", CommandKind::Action, &doesFileOrFolderExist, {{1, R::WrittenVariable}, {2, R::Text}}, 3});
    t.add({"Extract Path", CommandKind::Action, &extractPathCommand, {{1, R::WrittenVariable}, {2, R::Text}}, 2});
    t.add({"Convert Case", CommandKind::Action, &convertCase, {{1, R::WrittenVariable}}, 2});
    t.add({"Replace String", CommandKind::Action, &replaceString, {{1, R::WrittenVariable}, {2, R::Text}, {3, R::Text}}, 5});
    t.add({"Parse String",
           CommandKind::Action,
           &parseString,
           {{1, R::Text}, {2, R::Text}, {3, R::OptionalWrittenVariable}, {4, R::OptionalWrittenVariable}},
           7});
    t.add({"Mathematics",
           CommandKind::Action,
           &mathematicsCommand,
           {{1, R::Text}, {2, R::Text}, {4, R::OptionalWrittenVariable}},
           4});
    t.add({"Get File Version", CommandKind::Action, &getFileVersion, {{1, R::Text}, {2, R::WrittenVariable}}, 2});
    t.add({"Get Temporary File", CommandKind::Action, &getTemporaryFile, {{1, R::WrittenVariable}}, 1});
}

} // namespace ostrel
