// Commands that read and write text files while the script runs.
#include "../platform/TFileSystem.h"
#include "TCommandTable.h"
#include "TInterpreter.h"

#include <sys/stat.h>

namespace ostrel {

namespace {

void writeToTextFile(TInterpreter& run, size_t command)
{
    std::string scriptPath = run.expandAsPath(run.param(command, 1));
    std::string text = run.expand(run.param(command, 2));
    bool atTop = textIsTrue(run.param(command, 3));
    run.forgetOpenTextFile(scriptPath);

    std::string path = nativePath(scriptPath);
    if (path.empty()) return; // nothing to write to, like any failed write
    std::string old;
    std::vector<std::string> lines;
    if (readWholeFile(path, old)) lines = splitLines(old);
    if (atTop) lines.insert(lines.begin(), text);
    else lines.push_back(text);

    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    // Keep the file's permissions, made writable: "normal attributes".
    struct stat st;
    unsigned mode = stat(path.c_str(), &st) == 0 ? ((st.st_mode & 07777) | S_IWUSR) : 0644;
    writeFileAtomically(path, out, mode); // a failed write is not reported to the script
}

} // namespace

void addTextFileCommands(TCommandTable& t)
{
    using R = ParamRole;
    t.add({"Write to Text File", CommandKind::Action, &writeToTextFile, {{1, R::Text}, {2, R::Text}}, 3});
}

} // namespace ostrel
