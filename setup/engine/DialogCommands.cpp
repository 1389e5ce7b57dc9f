// Wizard pages. Until the setup has its window system every page behaves as
// in a silent setup: nothing is shown and the result is "NEXT".
#include "TCommandTable.h"
#include "TInterpreter.h"

namespace ostrel {

namespace {

void displayDialog(TInterpreter& run, size_t command)
{
    const std::string& condition = run.param(command, 4);
    if (!condition.empty() && textIsTrue(run.getVariable(condition)) == textIsTrue(run.param(command, 6))) {
        run.dialogFinished(command, true);
        return;
    }
    const std::string& resultName = run.param(command, 2);
    if (!resultName.empty()) run.setVariable(resultName, "NEXT", "Display Dialog");
    run.dialogFinished(command, false);
}

void hideDialog(TInterpreter&, size_t) {}

} // namespace

void addDialogCommands(TCommandTable& t)
{
    using R = ParamRole;
    t.add({"Display Dialog", CommandKind::DisplayDialog, &displayDialog,
           {{1, R::DialogName}, {2, R::OptionalWrittenVariable}}, 6});
    t.add({"Hide Dialog", CommandKind::Action, &hideDialog, {}});
}

} // namespace ostrel
