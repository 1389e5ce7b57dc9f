/*
 * Holds command specs keyed by name. standard() fills one shared table once, group by group, and
 * find() looks names up in it.
 */
#include "TCommandTable.h"

namespace ostrel {

void TCommandTable::add(TCommandSpec spec)
{
    std::string name = spec.name;
    // A later spec with the same name replaces the earlier one.
    specs_[name] = std::move(spec);
}

const TCommandSpec* TCommandTable::find(std::string_view name) const
{
    auto it = specs_.find(std::string(name));
    return it == specs_.end() ? nullptr : &it->second;
}

const TCommandTable& TCommandTable::standard()
{
    // Built on first use only; the order of the groups decides which spec wins for a name.
    static const TCommandTable table = [] {
        TCommandTable t;
        addPendingCommands(t); // first, so that implemented commands replace them
        addControlCommands(t);
        addVariableCommands(t);
        addTextFileCommands(t);
        addDialogCommands(t);
        addUtilityCommands(t);
        addSystemCommands(t);
        addInstallationCommands(t);
        addApplyChangesCommands(t);
        return t;
    }();
    return table;
}

} // namespace ostrel
