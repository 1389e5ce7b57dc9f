#pragma once

#include "../platform/TRegistry.h"
#include "TCommandTable.h"
#include "TRecordedInstallation.h"
#include "TRegistration.h"
#include "TScriptLists.h"
#include "TSetupContext.h"
#include "TTranslations.h"
#include "TVariableManager.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ostrel {

// An error raised by a command; the run stops and reports it with the line.
class TRuntimeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs a stored script command by command.
class TInterpreter {
public:
    // Exit code of a script that fails the static check.
    static constexpr int checkFailedExitCode = 314;

    struct Outcome {
        enum class Kind { Finished, Terminated, RuntimeError, CheckFailed, DatabaseMissing };
        Kind kind = Kind::Finished;
        bool exitCodeSet = false; // "Terminate with Exit Code" ran
        int exitCode = 0;
        std::string message; // check message or runtime error text
        size_t line = 0;     // command line of a runtime error (1-based)
        uint64_t commandsExecuted = 0;
    };

    TInterpreter(const TScriptLists& script, TVariableManager& variables, TSetupContext& context,
                 const TCommandTable& commands = TCommandTable::standard());

    Outcome run();

    // The static check runs before every script; switched off only to
    // exercise jumps that the check forbids.
    void setStaticCheck(bool on) { staticCheck_ = on; }

    // --- for command handlers ---
    const TScriptLists& script() const { return script_; }
    TSetupContext& context() { return context_; }
    TVariableManager& variables() { return variables_; }
    // Parameter n as the script has it, translated when a language is in force
    // (and then expanded by the command, like any parameter).
    const std::string& param(size_t command, int n) const { return translations_.translate(script_.parameter(command, n)); }
    std::string expand(std::string_view text) const { return variables_.expand(text); }
    // Expanded, with doubled backslashes made single (a leading pair stays).
    std::string expandAsPath(std::string_view text) const;

    std::string getVariable(std::string_view name) const { return variables_.get(name); }
    void defineVariable(std::string_view name, std::string_view value, std::string_view origin);
    // Values given on the command line of a silent setup win over the script.
    void setVariable(std::string_view name, std::string_view value, std::string_view origin);

    bool silent() const { return silent_; }
    void terminate() { stop_ = true; }
    void terminateWithExitCode(int code);
    void markPersistent(const std::string& name, bool persistent);
    const std::vector<std::string>& persistentVariables() const { return persistent_; }

    // The wizard pages' hook: a dialog reports its result; navigation follows.
    void dialogFinished(size_t command, bool skipped);

    // Close the file that "Read from Text File" keeps open, when it is `path`.
    void forgetOpenTextFile(const std::string& path);

    // The one text file "Read from Text File" keeps open between commands.
    struct OpenTextFile {
        std::string path; // native path; empty when none is open
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> file{nullptr, &std::fclose};
    };
    OpenTextFile& openTextFile() { return openTextFile_; }

    // --- conventions shared by the commands ---
    // A result variable written as $NAME$ loses its dollars; anything that
    // does not both begin and end with "$" is taken as written.
    static std::string resultName(const std::string& parameter);
    // Writes a command's result: the name upper-cased, defined when missing.
    void store(std::string_view name, std::string_view value, std::string_view commandName);
    void defineIfMissing(std::string_view name, std::string_view commandName);
    // Parameter n expanded and read as a whole number; a runtime error otherwise.
    long long wholeNumber(size_t command, int n) const;

    // A removal took the engine cache away: the run's end saves nothing there.
    void markRemoved() { removed_ = true; }

    // What the run records for the installer.
    TRecordedInstallation& recorded() { return recorded_; }
    const TRecordedInstallation& recorded() const { return recorded_; }
    // The eight-digit header of a command that changes the system; a runtime
    // error when the script carries none for it.
    std::string commandHeader(size_t command) const;

    // "Win32" unless "Set 64 Bit Mode" chose another bitness.
    const std::string& bitness() const { return bitness_; }
    void setBitness(const std::string& bitness) { bitness_ = bitness; }
    TRegistry::View registryView() const { return bitness_ == "Win32" ? TRegistry::View::Bits32 : TRegistry::View::Bits64; }

    // The user's cancel request, from the progress page or any other thread.
    void requestCancel() { cancelRequested_ = true; }
    bool cancelRequested() const { return cancelRequested_; }

    // State of the script's number generator ("Mathematics" 13 to 15).
    struct RandomState {
        int32_t multiplier = 0, increment = 0, state = 0;
    };
    RandomState& random() { return random_; }

    static const char* const overrideOrigin; // "Inject Override Command Line"

private:
    friend struct ControlCommands;

    void prepare();
    void predefine();
    void bootstrap();
    void applyOverrides();
    void keepRegisteredPlace();
    void refuseNormalUserOnMachineInstallation();
    void refreshFromVariables();
    void finish();

    // Next Else / Else If / End on the level of `marker` (stopAtBranch) or the
    // matching End; the script's end when there is none.
    size_t nextBranch(size_t marker);
    size_t matchingEnd(size_t marker);
    size_t scanForward(size_t marker, bool stopAtBranch) const;

    bool evaluateCondition(size_t command);
    void runIf(size_t command);
    void skipFalse(size_t from);
    void leaveBlockToEnd(size_t marker);
    void runEnd();
    void runWizardLoop(size_t command);
    void leaveWizardLoop();
    void runGoTo(size_t command);

    const TScriptLists& script_;
    TVariableManager& variables_;
    TSetupContext& context_;
    const TCommandTable& commands_;

    std::vector<const TCommandSpec*> specs_;
    std::vector<unsigned char> enabled_;
    std::vector<long> nextBranch_;
    std::vector<long> matchingEnd_;
    std::unordered_map<std::string, size_t> labels_;
    std::unordered_set<std::string> overrideNames_;
    TRegistration::Found registered_;

    size_t index_ = 0;
    int depth_ = 0;
    bool stop_ = false;
    bool removed_ = false;
    bool staticCheck_ = true;
    bool silent_ = false;
    Outcome outcome_;

    bool inWizard_ = false;
    std::vector<size_t> wizardPages_;
    size_t wizardPos_ = 0;
    size_t wizardEnd_ = 0;
    int wizardDirection_ = 1;

    uint64_t seenGeneration_ = ~uint64_t(0);
    std::time_t lastClock_ = 0;
    std::string overrideCache_;
    std::string language_;
    TTranslations translations_;

    std::vector<std::string> persistent_;
    OpenTextFile openTextFile_;
    TRecordedInstallation recorded_;
    std::unordered_map<size_t, std::string> headers_;
    std::string bitness_ = "Win32";
    std::atomic<bool> cancelRequested_{false};
    RandomState random_;
    TCommandSpec pluginSpec_;
};

// Parses a whole decimal number ("-12", "+7"); false for anything else.
bool parseWholeNumber(std::string_view text, long long& value);
// Four dot-separated fields; throws TRuntimeError for a bad non-last field.
void parseVersion(std::string_view text, long long fields[4]);
// Bytes of the files attached to a component (0 when the script lists none).
long long componentSize(const TScriptLists& script, const std::string& component);
// Comparison codes 0..6 of "If" (code 5 is handled by the caller).
bool compareValues(int code, const std::string& left, const std::string& right);

} // namespace ostrel
