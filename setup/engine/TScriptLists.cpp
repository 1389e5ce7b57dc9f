/*
 * Reads and writes the stored line-based form of a setup script and answers parameter lookups on
 * it. parseStoredScript reads the text once with LineReader, in a fixed list order that
 * writeStoredScript mirrors. For the parameters it keeps only line offsets into the moved-in text,
 * and indexParameters then ties each command to the first parameter line equal to its key.
 * parameter reads lines relative to that position and turns a stored line into a cached string on
 * first request.
 */
#include "TScriptLists.h"

#include "../text/TText.h"

#include <unordered_map>

namespace ostrel {

namespace {

// parameter returns a reference, so a missing parameter needs an object that outlives every call.
const std::string kEmpty;
// A line holding only "$" ends each list.
const char* const kSeparator = "$";

class LineReader {
public:
    explicit LineReader(std::string_view bytes) : text_(bytes) { }

    bool atEnd() const { return pos_ >= text_.size(); }

    std::string_view view(const char* what)
    {
        // Every read passes through here, so running out of text anywhere names the part that is
        // missing.
        if (atEnd()) throw ScriptFormatError(std::string("The stored setup script ends early: ") + what + " is missing");
        return nextLine(text_, pos_);
    }

    std::string line(const char* what) { return std::string(view(what)); }

    // Counted first, so the list is allocated once at its size.
    std::vector<std::string> list(const char* what)
    {
        // The list is read twice. lineStarts counts up to the separator, then the position is
        // rewound, the lines are copied, and a final view consumes the separator.
        const size_t start = pos_;
        std::vector<uint32_t> starts = lineStarts(what);
        pos_ = start;
        std::vector<std::string> out;
        out.reserve(starts.size());
        for (size_t i = 0; i < starts.size(); ++i) out.emplace_back(view(what));
        view(what); // the separator
        return out;
    }

    // Where each line of a list starts; the reader moves past the separator.
    std::vector<uint32_t> lineStarts(const char* what)
    {
        // Only offsets are kept; they fit in 32 bits because parseStoredScript rejects longer
        // texts. The loop throws when the text ends before a separator line.
        std::vector<uint32_t> out;
        for (;;) {
            if (atEnd())
                throw ScriptFormatError(std::string("The stored setup script ends early: the end of ") + what + " is missing");
            const size_t start = pos_;
            if (view(what) == kSeparator) return out;
            out.push_back(uint32_t(start));
        }
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

int parseWholeNumber(const std::string& text, const char* what)
{
    size_t i = 0;
    bool negative = false;
    // One leading sign is accepted. A lone sign or an empty text fails as not a whole number.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i == text.size())
        throw ScriptFormatError("The stored setup script is damaged: " + std::string(what) + " '" + text +
                                "' is not a whole number");
    long long v = 0;
    for (; i < text.size(); ++i) {
        // The bound is checked before each digit, so the largest accepted value is 100000000 * 10
        // + 9 = 1000000009, which still fits an int; one more digit fails.
        if (text[i] < '0' || text[i] > '9' || v > 100000000)
            throw ScriptFormatError("The stored setup script is damaged: " + std::string(what) + " '" + text +
                                    "' is not a whole number");
        v = v * 10 + (text[i] - '0');
    }
    return int(negative ? -v : v);
}

} // namespace

namespace {

// Whole "$" lines are written escaped in the parameter list.
std::string_view unescapedParameter(std::string_view line)
{
    // Both escapes read back as "$", so a parameter can be a lone dollar without ending the list.
    return line == "$WILD_DOLLAR$" || line == "$DOLLAR$" ? std::string_view(kSeparator) : line;
}

} // namespace

TScriptLists parseStoredScript(std::string bytes)
{
    // Offsets are 32 bits wide.
    if (bytes.size() > UINT32_MAX) throw ScriptFormatError("The stored setup script is larger than 4 GiB");
    TScriptLists s;
    s.stored_ = std::make_shared<TScriptLists::StoredParameters>();
    // The text is moved into the shared storage before reading, because the stored offsets index
    // into this buffer later.
    s.stored_->text = std::move(bytes);
    LineReader r(s.stored_->text);
    s.commandNames = r.list("the command names");
    s.commandKeys = r.list("the command keys");
    // Parameter lines are not copied here; only their offsets are recorded.
    s.stored_->starts = r.lineStarts("the parameters");
    s.commandFlags = r.list("the command flags");
    // Single lines are read by position and never compared with the separator, so a "$" value
    // there needs no escape.
    s.productCode = r.line("the product code");
    s.title = r.line("the title");
    s.pluginNames = r.list("the plug-in names");
    s.company = r.line("the company");
    s.publisher = r.line("the publisher");
    s.infoUrl = r.line("the information URL");
    s.updateUrl = r.line("the update URL");
    s.legalNotice = r.line("the legal notice");
    s.version = r.line("the version");
    s.webMediaPasswords = r.list("the web media passwords");
    s.commandMedia = r.list("the per-command media");
    s.buildMode = parseWholeNumber(r.line("the build mode"), "build mode");
    s.componentSizes = r.list("the component sizes");
    s.revisionCode = r.line("the revision code");
    s.mediaFiles = r.list("the media file table");
    s.languagePrompt = r.line("the language prompt") == "TRUE";
    s.defaultLanguage = r.line("the default language");
    s.folderIdentifiers = r.list("the folder identifiers");
    s.compileVariables = r.list("the compile-time variables");

    const size_t n = s.commandNames.size();
    // Keys, flags and media are per command, so each must have exactly one entry per command name.
    // Other lists are not checked against this count.
    if (s.commandKeys.size() != n || s.commandFlags.size() != n || s.commandMedia.size() != n)
        throw ScriptFormatError("The stored setup script is damaged: " + std::to_string(n) + " commands but " +
                                std::to_string(s.commandKeys.size()) + " keys, " + std::to_string(s.commandFlags.size()) +
                                " flags and " + std::to_string(s.commandMedia.size()) + " media entries");
    s.indexParameters();
    return s;
}

std::string_view TScriptLists::StoredParameters::line(size_t i) const
{
    const size_t start = starts[i];
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // A CR before the LF is dropped so that CR LF and lone LF lines read alike. The last line may
    // lack a terminator.
    if (end > start && text[end - 1] == '\r') --end;
    return unescapedParameter(std::string_view(text).substr(start, end - start));
}

const std::string& TScriptLists::StoredParameters::string(size_t i)
{
    // The cache map is searched and filled under the mutex. Its elements keep their addresses when
    // it grows, so references returned earlier remain valid.
    std::lock_guard<std::mutex> guard(lock);
    auto it = asked.find(i);
    if (it == asked.end()) it = asked.emplace(i, std::string(line(i))).first;
    return it->second;
}

size_t TScriptLists::lineCount(size_t list) const
{
    // A parsed script has exactly one list, its stored parameters; parameterLists is used only
    // when nothing is stored.
    if (stored_) return list == 0 ? stored_->starts.size() : 0;
    return list < parameterLists.size() ? parameterLists[list].size() : 0;
}

std::string_view TScriptLists::lineAt(size_t list, size_t line) const
{
    return stored_ ? stored_->line(line) : std::string_view(parameterLists[list][line]);
}

TScriptLists parseStoredScript(std::string_view bytes) { return parseStoredScript(std::string(bytes)); }

void TScriptLists::indexParameters()
{
    where_.assign(commandKeys.size(), Where{});
    // Commands sharing a key are chained: first command per key, then the next.
    std::unordered_map<std::string_view, size_t> firstByKey;
    std::vector<size_t> nextWithKey(commandKeys.size(), SIZE_MAX);
    // Walking backward leaves each key's head at its lowest command, with the chain running
    // upward. For keys A, B, A, the head for A is 0 with nextWithKey[0] = 2, and the head for B is
    // 1.
    for (size_t i = commandKeys.size(); i-- > 0;) {
        auto [it, added] = firstByKey.emplace(commandKeys[i], i);
        if (!added) {
            nextWithKey[i] = it->second;
            it->second = i;
        }
    }
    const size_t lists = stored_ ? 1 : parameterLists.size();
    for (size_t l = 0; l < lists; ++l) {
        for (size_t line = 0, n = lineCount(l); line < n; ++line) {
            auto it = firstByKey.find(lineAt(l, line));
            if (it == firstByKey.end()) continue;
            // A matching line places every command that shares the key. Erasing the key stops
            // later equal lines from moving them. Commands whose key never appears keep list -1
            // and read empty parameters.
            for (size_t cmd = it->second; cmd != SIZE_MAX; cmd = nextWithKey[cmd]) where_[cmd] = Where{int(l), line};
            firstByKey.erase(it); // the first occurrence counts
        }
    }
}

const std::string& TScriptLists::parameter(size_t command, int n) const
{
    if (command >= where_.size() || n < 0) return kEmpty;
    // Parameter 0 is the key itself, taken from commandKeys rather than from the parameter text.
    if (n == 0) return commandKeys[command];
    const Where& w = where_[command];
    if (w.list < 0) return kEmpty;
    size_t line = w.line + size_t(n);
    if (line >= lineCount(size_t(w.list))) return kEmpty;
    return stored_ ? stored_->string(line) : parameterLists[size_t(w.list)][line];
}

std::vector<std::string> TScriptLists::allParameterLines() const
{
    std::vector<std::string> out;
    const size_t lists = stored_ ? 1 : parameterLists.size();
    for (size_t l = 0; l < lists; ++l)
        for (size_t line = 0, n = lineCount(l); line < n; ++line) out.emplace_back(lineAt(l, line));
    return out;
}

std::string writeStoredScript(const TScriptLists& s)
{
    std::string out;
    auto line = [&](const std::string& l) {
        // A CR or LF inside a value would split it into two stored lines, so such a value is
        // refused.
        if (l.find_first_of("\r\n") != std::string::npos)
            throw ScriptFormatError("A stored script line cannot hold a line break: '" + l + "'");
        out += l;
        out += "\r\n";
    };
    // Only parameters have an escape for "$"; elsewhere it would end the list.
    auto list = [&](const std::vector<std::string>& items) {
        for (const auto& i : items) {
            if (i == kSeparator) throw ScriptFormatError("A list entry of a stored script cannot be \"$\"");
            line(i);
        }
        line(kSeparator);
    };
    list(s.commandNames);
    list(s.commandKeys);
    // Parameters re-escape "$" as "$DOLLAR$", so a "$WILD_DOLLAR$" that was read in is written
    // back as "$DOLLAR$".
    for (const auto& p : s.allParameterLines()) line(p == kSeparator ? std::string("$DOLLAR$") : p);
    line(kSeparator);
    list(s.commandFlags);
    line(s.productCode);
    line(s.title);
    list(s.pluginNames);
    line(s.company);
    line(s.publisher);
    line(s.infoUrl);
    line(s.updateUrl);
    line(s.legalNotice);
    line(s.version);
    list(s.webMediaPasswords);
    list(s.commandMedia);
    // The build mode is written in decimal and read back by parseWholeNumber.
    line(std::to_string(s.buildMode));
    list(s.componentSizes);
    line(s.revisionCode);
    list(s.mediaFiles);
    // When read back, only the exact text "TRUE" sets languagePrompt.
    line(s.languagePrompt ? "TRUE" : "FALSE");
    line(s.defaultLanguage);
    list(s.folderIdentifiers);
    list(s.compileVariables);
    return out;
}

size_t countEnabledDialogs(const TScriptLists& s)
{
    size_t count = 0;
    for (size_t i = 0; i < s.commandCount(); ++i)
        if (s.commandNames[i] == "Display Dialog" && !s.isDisabled(i)) ++count;
    return count;
}

} // namespace ostrel
