#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

// Raised for a stored script that cannot be read; the text says what is wrong.
class ScriptFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The lists of a stored setup script, in the order they are stored.
struct TScriptLists {
    std::vector<std::string> commandNames;
    std::vector<std::string> commandKeys;
    // One list per block source; first match wins. A parsed script keeps its
    // parameters in the stored text instead (see parameter()).
    std::vector<std::vector<std::string>> parameterLists;
    std::vector<std::string> commandFlags;

    std::string productCode;
    std::string title;
    std::vector<std::string> pluginNames;

    std::string company, publisher, infoUrl, updateUrl, legalNotice, version;
    std::vector<std::string> webMediaPasswords; // pairs: block name, scrambled password

    std::vector<std::string> commandMedia;

    int buildMode = 1;
    std::vector<std::string> componentSizes; // pairs: component name, bytes

    std::string revisionCode;
    std::vector<std::string> mediaFiles; // triples

    bool languagePrompt = false;
    std::string defaultLanguage;
    std::vector<std::string> folderIdentifiers; // pairs

    std::vector<std::string> compileVariables; // pairs: NAME, VALUE

    size_t commandCount() const { return commandNames.size(); }
    bool isDisabled(size_t command) const { return command < commandFlags.size() && commandFlags[command] == "C"; }

    // Parameter n of a command: the line n lines after the first occurrence
    // of the command's key. Reading past a block runs into the next one, as
    // writers expect; past the end of the list it is empty.
    const std::string& parameter(size_t command, int n) const;

    // Resolves where each command's key first occurs; call after filling the
    // lists by hand (parse() does it itself).
    void indexParameters();

    // Every parameter line in order, "$" lines as written ("$").
    std::vector<std::string> allParameterLines() const;

private:
    friend TScriptLists parseStoredScript(std::string bytes);

    // The parameters of a parsed script stay in its stored text, one offset
    // per line: a script of many short lines would otherwise cost a string
    // object per line, many times the size of the text. A line becomes a
    // string when it is first asked for, and stays for the run.
    struct StoredParameters {
        std::string text;
        std::vector<uint32_t> starts;
        std::mutex lock;
        std::unordered_map<size_t, std::string> asked;

        std::string_view line(size_t i) const;
        const std::string& string(size_t i);
    };

    size_t lineCount(size_t list) const;
    std::string_view lineAt(size_t list, size_t line) const;

    struct Where {
        int list = -1;
        size_t line = 0;
    };
    std::vector<Where> where_;
    std::shared_ptr<StoredParameters> stored_;
};

// Reads the stored form. CR LF lines; a lone LF is accepted and a final line
// without terminator is kept.
// The text is kept (moved in) for the parameters; the view form copies it.
TScriptLists parseStoredScript(std::string bytes);
TScriptLists parseStoredScript(std::string_view bytes);

// Writes the stored form (CR LF, "$" separators, "$" values as "$DOLLAR$").
std::string writeStoredScript(const TScriptLists& lists);

// Number of enabled "Display Dialog" commands: the pages start-up builds.
size_t countEnabledDialogs(const TScriptLists& lists);

} // namespace ostrel
