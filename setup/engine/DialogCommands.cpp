// Wizard pages. Without a window system (no dialog host, or a silent setup)
// nothing is shown and every page answers "NEXT".
#include "TCommandTable.h"
#include "TInterpreter.h"

namespace ostrel {

namespace {

// The result variable's text for a page result; empty: the variable keeps
// its previous text.
std::string resultText(int result, const std::string& custom)
{
    switch (result) {
    case TDialogHost::Cancel: return "CANCEL";
    case TDialogHost::Next: return "NEXT";
    case TDialogHost::Back: return "BACK";
    case TDialogHost::Custom: return upperCased(custom);
    case TDialogHost::NotModal: return "NOTMODAL";
    default: return {};
    }
}

void displayDialog(TInterpreter& run, size_t command)
{
    const std::string& condition = run.param(command, 4);
    if (!condition.empty() && textIsTrue(run.getVariable(condition)) == textIsTrue(run.param(command, 6))) {
        run.dialogFinished(command, true);
        return;
    }
    const std::string& resultName = run.param(command, 2);
    std::string result = "NEXT";
    TDialogHost* pages = run.context().dialogs;
    if (pages && !run.silent()) {
        std::string custom;
        const bool modal = textIsTrue(run.expand(run.param(command, 3)));
        result = resultText(pages->show(std::to_string(command), modal, custom), custom);
    }
    if (!resultName.empty() && !result.empty()) run.setVariable(resultName, result, "Display Dialog");
    run.dialogFinished(command, false);
}

void hideDialog(TInterpreter& run, size_t)
{
    if (run.context().dialogs) run.context().dialogs->hideCurrent();
}

} // namespace

void addDialogCommands(TCommandTable& t)
{
    using R = ParamRole;
    t.add(
        {"Display Dialog", CommandKind::DisplayDialog, &displayDialog, {{1, R::DialogName}, {2, R::OptionalWrittenVariable}}, 6});
    t.add({"Hide Dialog", CommandKind::Action, &hideDialog, {}});
}

} // namespace ostrel
