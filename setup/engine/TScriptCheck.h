#pragma once

#include "TCommandLine.h"
#include "TCommandTable.h"
#include "TScriptLists.h"

#include <string>
#include <string_view>

namespace ostrel {

// The check a script passes before it runs: blocks, labels, wizard loops,
// variables and the parameters commands cannot do without.
class TScriptCheck {
public:
    struct Result {
        std::string message; // "Script compiled successfully" or the first fault
        size_t line = 0;     // 1-based command line of the fault, 0 for the whole script
        bool ok() const { return message == success; }
    };
    static constexpr const char* success = "Script compiled successfully";

    static Result run(const TScriptLists& script, const TCommandTable& commands, const TCommandLine& commandLine);

    // The names the engine defines before a script runs.
    static const char* const* reservedNames();

    // "NAME", "$NAME$", "NAME$QELN$QELN$TRUE": the variable a "Set Variable"
    // names, and whether it is marked persistent (when the marker is there).
    static std::string setVariableTarget(const std::string& parameter, bool* hasMarker = nullptr, bool* persistent = nullptr);

    // A reference the check treats as such: $NAME$ with NAME a plain identifier.
    static bool isIdentifier(std::string_view name);
};

} // namespace ostrel
