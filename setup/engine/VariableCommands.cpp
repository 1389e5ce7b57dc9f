// Commands that act on variables and on the run itself.
#include "TCommandTable.h"
#include <cstdint>
#include "TInterpreter.h"
#include "TScriptCheck.h"

namespace ostrel {

namespace {

void setVariable(TInterpreter& run, size_t command)
{
    bool hasMarker = false, persistent = false;
    // setVariableTarget separates the name from an optional persistence marker in parameter 1.
    std::string name = TScriptCheck::setVariableTarget(run.param(command, 1), &hasMarker, &persistent);
    std::string value = run.expand(run.param(command, 2));
    // A missing variable is defined empty before it is set. Persistence changes only when a marker
    // was present, so a plain assignment keeps its earlier setting.
    if (!run.variables().exists(name)) run.defineVariable(name, "", "Set Variable Action");
    run.setVariable(name, value, "Set Variable Action");
    if (hasMarker) run.markPersistent(name, persistent);
}

void terminateInstall(TInterpreter& run, size_t) { run.terminate(); }

void terminateWithExitCode(TInterpreter& run, size_t command)
{
    std::string text = run.expand(run.param(command, 1));
    long long code;
    // The range check stops the narrowing to int from altering the code; non-numeric or
    // out-of-range text throws.
    if (!parseWholeNumber(text, code) || code < INT32_MIN || code > INT32_MAX)
        throw TRuntimeError("'" + text + "' is not a valid integer value");
    run.terminateWithExitCode(int(code));
}

} // namespace

void addVariableCommands(TCommandTable& t)
{
    using R = ParamRole;
    t.add({"Set Variable", CommandKind::Action, &setVariable, {{1, R::WrittenVariable}, {2, R::Text}}, 2});
    t.add({"Terminate Install", CommandKind::Action, &terminateInstall, {}});
    t.add({"Terminate with Exit Code", CommandKind::Action, &terminateWithExitCode, {{1, R::Text}}, 1});
}

} // namespace ostrel
