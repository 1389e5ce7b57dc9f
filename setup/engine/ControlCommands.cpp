// Block structure and no-op commands: the interpreter runs these itself.
#include "TCommandTable.h"

namespace ostrel {

void addControlCommands(TCommandTable& t)
{
    using R = ParamRole;
    // "If" and "Else If" have no handler; parameter 1 gets the variable-name role and parameter 3
    // the text role, and both carry the same trailing 4.
    t.add({"If", CommandKind::If, nullptr, {{1, R::VariableName}, {3, R::Text}}, 4});
    t.add({"Else If", CommandKind::ElseIf, nullptr, {{1, R::VariableName}, {3, R::Text}}, 4});
    t.add({"Else", CommandKind::Else, nullptr, {}});
    t.add({"End", CommandKind::End, nullptr, {}});
    t.add({"Wizard Loop", CommandKind::WizardLoop, nullptr, {}});
    t.add({"Label", CommandKind::Label, nullptr, {}, 1});
    t.add({"GoTo Label", CommandKind::GoToLabel, nullptr, {}, 1});
    t.add({"Comment", CommandKind::NoOp, nullptr, {}, 1});
    t.add({"Code Folding Region", CommandKind::NoOp, nullptr, {}, 2});
    // These two names share one registration: a no-op with no roles and no trailing number, unlike
    // Comment's 1 and Code Folding Region's 2.
    for (const char* name : {"Ignore", "Compiler Variable End"}) t.add({name, CommandKind::NoOp, nullptr, {}});
}

} // namespace ostrel
