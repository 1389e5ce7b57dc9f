// Block structure and no-op commands: the interpreter runs these itself.
#include "TCommandTable.h"

namespace ostrel {

void addControlCommands(TCommandTable& t)
{
    using R = ParamRole;
    t.add({"If", CommandKind::If, nullptr, {{1, R::VariableName}, {3, R::Text}}});
    t.add({"Else If", CommandKind::ElseIf, nullptr, {{1, R::VariableName}, {3, R::Text}}});
    t.add({"Else", CommandKind::Else, nullptr, {}});
    t.add({"End", CommandKind::End, nullptr, {}});
    t.add({"Wizard Loop", CommandKind::WizardLoop, nullptr, {}});
    t.add({"Label", CommandKind::Label, nullptr, {}});
    t.add({"GoTo Label", CommandKind::GoToLabel, nullptr, {}});
    for (const char* name : {"Comment", "Code Folding Region", "Ignore", "Compiler Variable End"})
        t.add({name, CommandKind::NoOp, nullptr, {}});
}

} // namespace ostrel
