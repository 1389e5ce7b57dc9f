#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ostrel {

class TInterpreter;

// How the interpreter treats a command besides calling its handler.
enum class CommandKind : unsigned char {
    Action, // runs its handler
    NoOp,   // Comment, Code Folding Region, Label, Ignore...
    If,
    ElseIf,
    Else,
    End,
    WizardLoop,
    GoToLabel,
    Label,
    DisplayDialog,
};

// What the static check needs to know about a parameter.
enum class ParamRole : unsigned char {
    Text,            // expanded before use: its references must be defined
    VariableName,    // must name a variable
    WrittenVariable, // must name a variable, which the command defines
    OptionalWrittenVariable,
    DialogName,
    TargetFolder, // files to install need one
    WebMediaName, // a legal file name, or empty to close the block
    WebMediaUrl,  // required when the block has a name
};

struct ParamSpec {
    int index;
    ParamRole role;
};

using CommandHandler = void (*)(TInterpreter& run, size_t command);

struct TCommandSpec {
    std::string name;
    CommandKind kind = CommandKind::Action;
    CommandHandler handler = nullptr; // null: known but not available in this engine
    std::vector<ParamSpec> params;
    // Parameters the command stores. Lookup reads past a short block into the
    // next one, so writers pad every command to this count.
    int parameterCount = 0;
    // Changes the system through the installer: the script carries an
    // eight-digit header for it.
    bool needsHeader = false;
};

// Command names to their specs. New commands slot in with add().
class TCommandTable {
public:
    void add(TCommandSpec spec);
    const TCommandSpec* find(std::string_view name) const;

    // Every command this engine knows.
    static const TCommandTable& standard();

private:
    std::unordered_map<std::string, TCommandSpec> specs_;
};

// Each group of commands registers itself.
void addControlCommands(TCommandTable& table);
void addVariableCommands(TCommandTable& table);
void addTextFileCommands(TCommandTable& table);
void addDialogCommands(TCommandTable& table);
void addPendingCommands(TCommandTable& table);
void addUtilityCommands(TCommandTable& table);
void addSystemCommands(TCommandTable& table);
void addInstallationCommands(TCommandTable& table);
void addApplyChangesCommands(TCommandTable& table);

// Calls the action plug-in behind a command whose name is a plug-in name.
void runPluginCommand(TInterpreter& run, size_t command);

} // namespace ostrel
