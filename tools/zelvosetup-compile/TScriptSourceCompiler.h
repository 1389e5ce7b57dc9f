#pragma once

#include "../../setup/engine/TScriptLists.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace ostrel {

// Turns a readable setup script into the stored form the engine reads.
//
//   # a comment (first non-blank character '#'); blank lines are ignored
//   @title ZelvoMap                  product-wide settings: @productcode,
//   @version 1.0                     @revisioncode, @title, @company,
//                                    @publisher, @infourl, @updateurl,
//                                    @legal, @version, @buildmode,
//                                    @languageprompt, @defaultlanguage,
//                                    @plugin NAME, @component NAME BYTES,
//                                    @variable NAME = VALUE,
//                                    @mediapassword BLOCK SCRAMBLED
//   Set Variable | GREETING | Hello $TITLE$
//   !Display Dialog | readme | WIZARD   a leading '!' disables the command
//
// Parameters are separated by '|' and trimmed. A parameter in double quotes
// is taken as written (blanks and '|' included; "" is one quote mark).
// Backslashes are ordinary characters, so Windows paths need no escaping.
// Each command is stored with at least the parameters the engine defines for
// it (missing ones empty); unknown command names are refused, except names
// declared with @plugin. Commands that change the system get their header.
class TScriptSourceCompiler {
public:
    class Error : public std::runtime_error {
    public:
        Error(size_t line, const std::string& text) :
            std::runtime_error("line " + std::to_string(line) + ": " + text), line_(line)
        { }
        size_t line() const { return line_; }

    private:
        size_t line_;
    };

    // Throws Error for a malformed source or an unknown command name.
    static TScriptLists compile(std::string_view source);
    static std::string compileToStored(std::string_view source) { return writeStoredScript(compile(source)); }

    // Checks a language file (blocks of the engine's message count) and
    // returns it with CR LF line ends, ready to append to oqa.lib.
    static std::string compileLanguageFile(std::string_view source);
};

} // namespace ostrel
