/*
 * Turns setup-script source into TScriptLists: compile sends '@' directives to product-wide fields
 * and splits every other line with splitFields into a command. Each command adds one entry to the
 * parallel lists commandNames, commandKeys, commandFlags and commandMedia, so one index selects
 * all of them, and its parameters go into the single parameter list as its key followed by its
 * values. A command needing a header also adds a header and its index to folderIdentifiers, and
 * indexParameters runs only after every list is filled.
 */
#include "TScriptSourceCompiler.h"

#include "../../setup/engine/TCommandTable.h"
#include "../../setup/engine/TMessageTable.h"
#include "../../setup/text/TText.h"

#include <algorithm>
#include <cstdio>

namespace ostrel {

namespace {

// Splits at '|' into trimmed fields, so "a | b |" gives "a", "b" and "". A quoted field may hold
// blanks and '|', but only blanks may follow its closing quote before the next '|'.
std::vector<std::string> splitFields(const std::string& line, size_t lineNumber)
{
    std::vector<std::string> fields;
    size_t i = 0;
    for (;;) {
        while (i < line.size() && isBlank(line[i])) ++i;
        std::string field;
        if (i < line.size() && line[i] == '"') {
            i = readQuoted(line, i, '"', field);
            if (i == std::string::npos) throw TScriptSourceCompiler::Error(lineNumber, "unterminated quoted parameter");
            while (i < line.size() && isBlank(line[i])) ++i;
            if (i < line.size() && line[i] != '|')
                throw TScriptSourceCompiler::Error(lineNumber, "text after a quoted parameter");
        } else {
            size_t bar = line.find('|', i);
            field = trimmedBlanks(std::string_view(line).substr(i, bar == std::string::npos ? std::string::npos : bar - i));
            i = bar == std::string::npos ? line.size() : bar;
        }
        fields.push_back(field);
        if (i >= line.size()) break;
        ++i; // the '|'
    }
    return fields;
}

// Zero-pads the index to twelve uppercase hex digits, so index 26 ends in ...00000000001A}.
std::string keyFor(size_t index)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "{0C5E7A00-0000-4000-8000-%012zX}", index);
    return buffer;
}

} // namespace

TScriptLists TScriptSourceCompiler::compile(std::string_view source)
{
    TScriptLists s;
    s.productCode = "{00000000-0000-0000-0000-000000000000}";
    s.revisionCode = "{00000000-0000-0000-0000-000000000000}";
    s.defaultLanguage = "English";
    s.parameterLists.emplace_back();
    auto& params = s.parameterLists[0];
    const TCommandTable& table = TCommandTable::standard();

    std::vector<std::string> lines = splitLines(source);
    for (size_t n = 0; n < lines.size(); ++n) {
        const size_t lineNumber = n + 1;
        std::string line = trimmedBlanks(lines[n]);
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '@') {
            // "@Title  Demo" gives directive "title" and value "Demo"; a directive with no blank
            // gets an empty value, and only the exact value TRUE turns @languageprompt on.
            size_t blank = line.find_first_of(" \t");
            std::string directive = lowerCased(line.substr(1, blank == std::string::npos ? std::string::npos : blank - 1));
            std::string value = blank == std::string::npos ? std::string() : trimmedBlanks(std::string_view(line).substr(blank));
            if (directive == "title") s.title = value;
            else if (directive == "productcode") s.productCode = value;
            else if (directive == "revisioncode") s.revisionCode = value;
            else if (directive == "company") s.company = value;
            else if (directive == "publisher") s.publisher = value;
            else if (directive == "infourl") s.infoUrl = value;
            else if (directive == "updateurl") s.updateUrl = value;
            else if (directive == "legal") s.legalNotice = value;
            else if (directive == "version") s.version = value;
            else if (directive == "defaultlanguage") s.defaultLanguage = value;
            else if (directive == "languageprompt") s.languagePrompt = value == "TRUE";
            else if (directive == "plugin") s.pluginNames.push_back(value);
            else if (directive == "mediapassword") {
                // Split at the first blank: the block name, then the trimmed rest, stored one
                // after the other as a pair.
                size_t split = value.find_first_of(" \t");
                if (split == std::string::npos)
                    throw Error(lineNumber, "@mediapassword needs a block name and the scrambled password");
                s.webMediaPasswords.push_back(value.substr(0, split));
                s.webMediaPasswords.push_back(trimmedBlanks(value.substr(split)));
            } else if (directive == "buildmode") {
                try {
                    size_t used = 0;
                    s.buildMode = std::stoi(value, &used);
                    // stoi alone would accept "3x" as 3; comparing the used length refuses
                    // trailing text, and this and stoi's own exceptions all become the same Error.
                    if (used != value.size()) throw std::invalid_argument(value);
                } catch (const std::exception&) {
                    throw Error(lineNumber, "@buildmode needs a whole number");
                }
            } else if (directive == "component") {
                // Split at the last blank so a name may hold blanks: "@component Main Files 1024"
                // stores "Main Files" and "1024".
                size_t split = value.find_last_of(" \t");
                if (split == std::string::npos) throw Error(lineNumber, "@component needs a name and a size in bytes");
                s.componentSizes.push_back(trimmedBlanks(value.substr(0, split)));
                s.componentSizes.push_back(trimmedBlanks(value.substr(split + 1)));
            } else if (directive == "variable") {
                // Split at the first '=', so the value may itself contain '=' and may be empty;
                // only an empty name is refused.
                size_t eq = value.find('=');
                if (eq == std::string::npos || trimmedBlanks(value.substr(0, eq)).empty())
                    throw Error(lineNumber, "@variable needs NAME = VALUE");
                s.compileVariables.push_back(trimmedBlanks(value.substr(0, eq)));
                s.compileVariables.push_back(trimmedBlanks(value.substr(eq + 1)));
            } else {
                throw Error(lineNumber, "unknown directive @" + directive);
            }
            continue;
        }
        // A disabled command is still stored, with flag "C", and still takes an index and, if its
        // spec needs one, a header.
        bool disabled = line[0] == '!';
        if (disabled) line = trimmedBlanks(line.substr(1));
        std::vector<std::string> fields = splitFields(line, lineNumber);
        const std::string name = fields[0];
        if (name.empty()) throw Error(lineNumber, "a command name is missing");
        // A plug-in declared with @plugin takes its own parameter text and
        // its library's path.
        static const TCommandSpec pluginSpec{"", CommandKind::Action, nullptr, {}, 2};
        // Plug-in names are checked before the command table, and only the @plugin lines above
        // this one have been read yet.
        const bool plugin = std::find(s.pluginNames.begin(), s.pluginNames.end(), name) != s.pluginNames.end();
        const TCommandSpec* spec = plugin ? &pluginSpec : table.find(name);
        if (!spec) throw Error(lineNumber, "unknown command \"" + name + "\"");
        if (spec->needsHeader) {
            // The command's rows in the setup database are named by this header.
            char header[16];
            // The header is 0xB1C50000 plus the command's zero-based index, so the fourth command
            // gets the pair "B1C50003" and "3"; the bind tool maps that index back to this header.
            std::snprintf(header, sizeof header, "%08X", unsigned(0xB1C50000u + s.commandNames.size()));
            s.folderIdentifiers.push_back(header);
            s.folderIdentifiers.push_back(std::to_string(s.commandNames.size()));
        }
        // Every stored parameter is written, empty or not: a short block
        // would let the engine read the next command's lines.
        while (int(fields.size()) - 1 < spec->parameterCount) fields.emplace_back();
        std::string key = keyFor(s.commandNames.size());
        s.commandNames.push_back(name);
        s.commandKeys.push_back(key);
        s.commandFlags.push_back(disabled ? "C" : "");
        s.commandMedia.emplace_back();
        // A command left with no parameters after padding adds nothing to params, not even its
        // key.
        if (fields.size() > 1) {
            params.push_back(key);
            for (size_t f = 1; f < fields.size(); ++f) {
                if (fields[f].find_first_of("\r\n") != std::string::npos) throw Error(lineNumber, "line break in a parameter");
                params.push_back(fields[f]);
            }
        }
    }
    for (const auto* list : {&s.pluginNames, &s.componentSizes, &s.compileVariables})
        for (const auto& item : *list)
            if (item == "$") throw Error(0, "\"$\" cannot be stored outside command parameters");
    s.indexParameters();
    return s;
}

std::string TScriptSourceCompiler::compileLanguageFile(std::string_view source)
{
    std::vector<std::string> lines = splitLines(source);
    const size_t block = TMessageTable::count;
    // With a message count of 100, files of 100, 201 or 302 lines pass: the default block, then a
    // header line plus 100 lines per language; 150 lines are refused.
    if (lines.size() < block) throw Error(lines.size(), "the default block needs " + std::to_string(block) + " lines");
    if ((lines.size() - block) % (block + 1) != 0)
        throw Error(lines.size(), "each language needs a header line and " + std::to_string(block) + " lines");
    std::string out;
    // Every line, the last one included, ends in CR LF.
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

} // namespace ostrel
