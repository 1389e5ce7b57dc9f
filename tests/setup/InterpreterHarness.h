#pragma once

#include "SetupTestSupport.h"
#include "engine/TInterpreter.h"
#include "platform/TMessageBox.h"

#include <atomic>
#include <string>
#include <vector>

namespace ostrel::test {

class RecordingMessageBox : public TMessageBox {
public:
    std::vector<std::string> shown;
    std::vector<Answer> answers; // given in turn; the first button once they run out
    void show(const std::string& caption, const std::string& text, Icon) override { shown.push_back(caption + "|" + text); }
    Answer ask(const std::string& caption, const std::string& text, Icon icon, Buttons buttons) override
    {
        show(caption, text, icon);
        if (answers.empty()) return firstAnswer(buttons);
        Answer a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
};

// Runs a script in-process in a sandbox. Scripts report through
// "Write to Text File | $OUT$ | ..."; OUT arrives as a command-line override.
class InterpreterHarness {
public:
    InterpreterHarness();
    ~InterpreterHarness();

    struct Result {
        TInterpreter::Outcome outcome;
        std::vector<std::string> out; // lines written to $OUT$
        std::vector<std::string> messages;
        TRecordedInstallation recorded;
    };

    // `body` is script source; "@title ZelvoMap" is prepended.
    Result run(const std::string& body, const std::vector<std::string>& arguments = {}, bool staticCheck = true);

    TempFolder folder;
    std::string outPath;
    TVariableManager variables;                  // of the last run
    std::vector<TMessageBox::Answer> answers;    // what the message boxes of the next run answer
    std::atomic<TInterpreter*> running{nullptr}; // while a run is under way
};

} // namespace ostrel::test
