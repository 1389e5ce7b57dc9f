/*
 * Runs a setup script in-process for tests. Each run compiles the body with a fixed title, product
 * code and revision code prepended, and builds a setup context whose folders all lie inside the
 * harness's temporary folder. It then installs a recording message box and runs the interpreter.
 * OSTREL_SANDBOX points at the sandbox folder for the harness's whole lifetime.
 */
#include "InterpreterHarness.h"

#include "../../tools/zelvosetup-compile/TScriptSourceCompiler.h"
#include "platform/TFileSystem.h"

#include <cstdlib>
#include <unistd.h>

namespace ostrel::test {

InterpreterHarness::InterpreterHarness()
{
    setenv("OSTREL_SANDBOX", (folder / "sandbox").c_str(), 1);
    makeFolders(folder / "sandbox");
    outPath = folder / "out.txt";
}

InterpreterHarness::~InterpreterHarness() { unsetenv("OSTREL_SANDBOX"); }

InterpreterHarness::Result InterpreterHarness::run(const std::string& body, const std::vector<std::string>& arguments,
                                                   bool staticCheck)
{
    ::unlink(outPath.c_str());
    TScriptLists script = TScriptSourceCompiler::compile("@title ZelvoMap\n@productcode {12345678-0000-0000-0000-000000000000}\n"
                                                         "@revisioncode {87654321-0000-0000-0000-000000000000}\n" +
                                                         body);
    TSetupContext context;
    context.programPath = folder / "setup";
    context.setupFolder = folder.path();
    context.setupName = "setup";
    context.temporaryFolder = folder / "sandbox/tmp/";
    context.supportFolder = folder / "support/";
    context.databaseCopy = context.supportFolder + "setup.msi";
    context.payloadFolder = folder / "data/";
    writeFile(context.databaseCopy, "database");
    std::vector<std::string> args = arguments;
    // OUT is appended after the caller's arguments, so every script can write to $OUT$. out.txt
    // was removed first, so r.out holds only this run's lines.
    args.push_back("OUT=" + outPath);
    context.commandLine = TCommandLine::parse(args);
    context.silent = context.commandLine.silent;
    context.log.setPath(context.commandLine.logPath);
    context.title = script.title;

    // The box gets a copy of answers, so the harness's list is unchanged for the next run. The
    // global current box is cleared again before this local goes away.
    RecordingMessageBox box;
    box.answers = answers;
    TMessageBox::setCurrent(&box);
    // variables is cleared rather than recreated, so after the run it still holds the last run's
    // variables for inspection.
    variables.clear();
    TInterpreter interpreter(script, variables, context);
    interpreter.setStaticCheck(staticCheck);
    Result r;
    // running points at the local interpreter only during run(); it is atomic so other threads can
    // read it meanwhile.
    running = &interpreter;
    r.outcome = interpreter.run();
    running = nullptr;
    r.recorded = interpreter.recorded();
    TMessageBox::setCurrent(nullptr);
    r.out = readLines(outPath);
    r.messages = box.shown;
    return r;
}

} // namespace ostrel::test
