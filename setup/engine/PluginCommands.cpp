// The call of an action plug-in: its library is loaded on a worker thread,
// which calls "RunTimeExecute" twice (length, then text); the run waits for
// it, or leaves it behind when the user cancels.
#include "../platform/TFileSystem.h"
#include "../platform/TMessageBox.h"
#include "../platform/TTerminationSignals.h"
#include "OstrelPlugin.h"
#include "../text/TCommaText.h"
#include "TCommandTable.h"
#include "TInterpreter.h"

#include <chrono>
#include <condition_variable>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <thread>

namespace ostrel {

namespace {

// Shared by the run and the worker: a worker left behind after a cancel
// keeps it alive and never touches the run again.
struct TScriptThreadState {
    std::string library, variables, parameters;
    TVariableManager* progressVariables = nullptr;

    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    bool stop = false; // the run asked the plug-in to stop, or left
    // No result at all (no library, no export, an empty text), the variable
    // table unchanged (the action failed), or result pairs.
    enum class Outcome { NoResult, Unchanged, Result } outcome = Outcome::NoResult;
    std::string result;
};

int progressCallback(int position, const char* text, void* data)
{
    auto* state = static_cast<TScriptThreadState*>(data);
    std::lock_guard<std::mutex> guard(state->lock);
    // A termination signal stops the plug-in as a cancel would: what it
    // installs or removes is undone before the process ends.
    if (state->stop || TTerminationSignals::requested()) return 0;
    state->progressVariables->set("QELN_thProgress", std::to_string(std::max(0, std::min(100, position))));
    state->progressVariables->set("QELN_thProgressText", text ? text : "");
    return 1;
}

void runScriptThread(std::shared_ptr<TScriptThreadState> state)
{
    using Outcome = TScriptThreadState::Outcome;
    Outcome outcome = Outcome::NoResult;
    std::string result;
    TTerminationSignals::Hold hold;
    void* handle = dlopen(state->library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle) {
        auto execute = reinterpret_cast<OstrelRunTimeExecute>(dlsym(handle, "RunTimeExecute"));
        if (execute) {
            // A failure (-1 from either call, or an exception) leaves the
            // variable table as it was.
            outcome = Outcome::Unchanged;
            try {
                int length = execute(nullptr, state->variables.c_str(), state->parameters.c_str(), &progressCallback, state.get(),
                                     nullptr);
                if (length >= 0) {
                    std::vector<char> buffer(size_t(length) + 1, '\0');
                    if (execute(nullptr, state->variables.c_str(), state->parameters.c_str(), &progressCallback, state.get(),
                                buffer.data()) >= 0) {
                        buffer.back() = '\0'; // in case the plug-in left out the terminating zero
                        result = buffer.data();
                        outcome = result.empty() ? Outcome::NoResult : Outcome::Result;
                    }
                }
            } catch (...) {
                outcome = Outcome::Unchanged;
            }
        }
        dlclose(handle);
    }
    std::lock_guard<std::mutex> guard(state->lock);
    state->outcome = outcome;
    state->result = std::move(result);
    state->done = true;
    state->finished.notify_all();
}

} // namespace

void runPluginCommand(TInterpreter& run, size_t command)
{
    const std::string& name = run.script().commandNames[command];
    std::string libraryPart = run.expand(run.param(command, 2));
    size_t slash = libraryPart.find_last_of("\\/");
    std::string fileName = slash == std::string::npos ? libraryPart : libraryPart.substr(slash + 1);
    std::string folder = run.context().supportFolder;
    const auto& media = run.script().commandMedia;
    if (command < media.size() && !media[command].empty())
        folder = withTrailingSlash(joinPath(run.context().payloadFolder, nativePath(media[command])));
    const std::string library = joinPath(folder, fileName);
    if (fileName.empty() || !fileExists(library)) {
        if (!run.silent())
            TMessageBox::current().show(run.context().caption(),
                                        "Unable to load plug-in library. Please rebuild your project and make sure all "
                                        "required plug-ins are installed.\r\rAction skipped",
                                        TMessageBox::Icon::Error);
        return;
    }

    auto state = std::make_shared<TScriptThreadState>();
    state->library = library;
    state->parameters = run.expand(run.param(command, 1));
    std::vector<std::string> table;
    run.variables().exportTo(table);
    state->variables = joinCommaText(table);
    state->progressVariables = &run.variables();
    run.setVariable("QELN_thFinished", "FALSE", name);
    run.setVariable("QELN_thCancelled", "FALSE", name);

    std::thread worker(&runScriptThread, state);
    std::unique_lock<std::mutex> guard(state->lock);
    // The cancel request is set by another thread without a signal to this
    // one, so the wait looks at it now and then.
    while (!state->done && !run.cancelRequested()) state->finished.wait_for(guard, std::chrono::milliseconds(20));
    if (!state->done) {
        state->stop = true;
        guard.unlock();
        worker.detach();
        run.setVariable("QELN_thCancelled", "TRUE", name);
        return;
    }
    guard.unlock();
    worker.join();
    run.setVariable("QELN_thFinished", "TRUE", name);

    if (state->outcome == TScriptThreadState::Outcome::NoResult)
        throw TRuntimeError(run.context().messages.text(TMessageTable::GeneralSetupFailure));
    if (state->outcome == TScriptThreadState::Outcome::Unchanged) return;
    std::vector<std::string> pairs = splitCommaText(state->result);
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) run.setVariable(pairs[i], pairs[i + 1], name);
}

} // namespace ostrel
