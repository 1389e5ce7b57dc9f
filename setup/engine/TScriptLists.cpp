#include "TScriptLists.h"

#include <unordered_map>

namespace ostrel {

namespace {

const std::string kEmpty;
const char* const kSeparator = "$";

class LineReader {
public:
    explicit LineReader(std::string_view bytes) : text_(bytes) {}

    bool atEnd() const { return pos_ >= text_.size(); }

    std::string line(const char* what)
    {
        if (atEnd()) throw ScriptFormatError(std::string("The stored setup script ends early: ") + what + " is missing");
        size_t nl = text_.find('\n', pos_);
        size_t end = nl == std::string_view::npos ? text_.size() : nl;
        size_t next = nl == std::string_view::npos ? text_.size() : nl + 1;
        if (end > pos_ && text_[end - 1] == '\r') --end;
        std::string out(text_.substr(pos_, end - pos_));
        pos_ = next;
        return out;
    }

    std::vector<std::string> list(const char* what)
    {
        std::vector<std::string> out;
        for (;;) {
            if (atEnd()) throw ScriptFormatError(std::string("The stored setup script ends early: the end of ") + what + " is missing");
            std::string l = line(what);
            if (l == kSeparator) return out;
            out.push_back(std::move(l));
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
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i == text.size()) throw ScriptFormatError("The stored setup script is damaged: " + std::string(what) + " '" + text + "' is not a whole number");
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9' || v > 100000000)
            throw ScriptFormatError("The stored setup script is damaged: " + std::string(what) + " '" + text + "' is not a whole number");
        v = v * 10 + (text[i] - '0');
    }
    return int(negative ? -v : v);
}

} // namespace

std::vector<std::string> splitLines(std::string_view text)
{
    std::vector<std::string> out;
    LineReader r(text);
    while (!r.atEnd()) out.push_back(r.line("line"));
    return out;
}

TScriptLists parseStoredScript(std::string_view bytes)
{
    TScriptLists s;
    LineReader r(bytes);
    s.commandNames = r.list("the command names");
    s.commandKeys = r.list("the command keys");
    std::vector<std::string> params = r.list("the parameters");
    for (auto& p : params)
        if (p == "$WILD_DOLLAR$") p = "$";
    for (auto& p : params)
        if (p == "$DOLLAR$") p = "$";
    s.parameterLists.push_back(std::move(params));
    s.commandFlags = r.list("the command flags");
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
    if (s.commandKeys.size() != n || s.commandFlags.size() != n || s.commandMedia.size() != n)
        throw ScriptFormatError("The stored setup script is damaged: " + std::to_string(n) + " commands but " +
                                std::to_string(s.commandKeys.size()) + " keys, " + std::to_string(s.commandFlags.size()) +
                                " flags and " + std::to_string(s.commandMedia.size()) + " media entries");
    s.indexParameters();
    return s;
}

void TScriptLists::indexParameters()
{
    where_.assign(commandKeys.size(), Where{});
    std::unordered_map<std::string_view, std::vector<size_t>> byKey;
    for (size_t i = 0; i < commandKeys.size(); ++i) byKey[commandKeys[i]].push_back(i);
    std::unordered_map<std::string_view, bool> found;
    for (size_t l = 0; l < parameterLists.size(); ++l) {
        const auto& list = parameterLists[l];
        for (size_t line = 0; line < list.size(); ++line) {
            auto it = byKey.find(list[line]);
            if (it == byKey.end() || found[it->first]) continue;
            found[it->first] = true;
            for (size_t cmd : it->second) where_[cmd] = Where{int(l), line};
        }
    }
}

const std::string& TScriptLists::parameter(size_t command, int n) const
{
    if (command >= where_.size() || n < 0) return kEmpty;
    if (n == 0) return commandKeys[command];
    const Where& w = where_[command];
    if (w.list < 0) return kEmpty;
    const auto& list = parameterLists[size_t(w.list)];
    size_t line = w.line + size_t(n);
    return line < list.size() ? list[line] : kEmpty;
}

std::string writeStoredScript(const TScriptLists& s)
{
    std::string out;
    auto line = [&](const std::string& l) {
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
    for (const auto& params : s.parameterLists)
        for (const auto& p : params) line(p == kSeparator ? std::string("$DOLLAR$") : p);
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
    line(std::to_string(s.buildMode));
    list(s.componentSizes);
    line(s.revisionCode);
    list(s.mediaFiles);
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
