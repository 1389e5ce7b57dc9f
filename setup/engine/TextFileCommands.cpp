// Commands that read and write text files while the script runs.
#include "../platform/TFileSystem.h"
#include "TCommandTable.h"
#include "TInterpreter.h"

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

namespace ostrel {

namespace {

// What one read may bring into a variable, and the largest file a write
// rewrites: far beyond any text file a setup keeps, well below what would
// exhaust memory.
constexpr size_t kTextFileLimit = size_t(64) << 20;

std::string tooLargeText(const std::string& path)
{
    return "The text file " + path + " is larger than " + std::to_string(kTextFileLimit >> 20) + " MiB";
}

// One line without its line break (LF or CR LF); false at the end of the file.
// `budget` is what the text may still grow by.
bool readLine(std::FILE* f, std::string& line, size_t budget, const std::string& path)
{
    line.clear();
    int c;
    bool any = false;
    while ((c = std::fgetc(f)) != EOF) {
        any = true;
        if (c == '\n') break;
        if (line.size() >= budget) throw TRuntimeError(tooLargeText(path));
        line += char(c);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any;
}

bool atEnd(std::FILE* f)
{
    int c = std::fgetc(f);
    if (c == EOF) return true;
    std::ungetc(c, f);
    return false;
}

void readFromTextFile(TInterpreter& run, size_t command)
{
    const char* name = "Read from Text File";
    const std::string& textVariable = run.param(command, 2);
    const std::string& endVariable = run.param(command, 3);
    run.defineIfMissing(textVariable, name);
    run.defineIfMissing(endVariable, name);

    std::string scriptPath = run.expandAsPath(run.param(command, 1));
    bool wholeFile = scriptPath.size() >= 9 && equalsIgnoringCase(scriptPath.substr(0, 8), "#READALL") &&
                     (scriptPath[8] == '\\' || scriptPath[8] == '/');
    if (wholeFile) scriptPath.erase(0, 9);
    const std::string path = nativePath(scriptPath);

    TInterpreter::OpenTextFile& open = run.openTextFile();
    if (open.path != path || !open.file) {
        open.file.reset(path.empty() ? nullptr : openRegularStream(path, "rb"));
        open.path = open.file ? path : std::string();
    }
    std::FILE* f = open.file.get();
    bool failed = !f;
    if (f && !atEnd(f)) {
        std::string text, line;
        if (wholeFile) {
            bool first = true;
            while (readLine(f, line, kTextFileLimit - std::min(text.size(), kTextFileLimit), path)) {
                if (text.size() > kTextFileLimit) throw TRuntimeError(tooLargeText(path));
                if (!first) text += "$NEWLINE$";
                text += line;
                first = false;
            }
        } else {
            readLine(f, text, kTextFileLimit, path);
        }
        failed = std::ferror(f) != 0;
        if (!failed) run.store(textVariable, text, name);
    }
    bool end = failed || atEnd(f);
    if (end) {
        open.file.reset();
        open.path.clear();
    }
    if (!endVariable.empty()) run.store(endVariable, truthText(end), name);
}

void writeToTextFile(TInterpreter& run, size_t command)
{
    std::string scriptPath = run.expandAsPath(run.param(command, 1));
    std::string text = run.expand(run.param(command, 2));
    bool atTop = textIsTrue(run.param(command, 3));
    run.forgetOpenTextFile(scriptPath);

    // A final symbolic link stays a link: the file it names is replaced.
    const std::string path = finalTarget(nativePath(scriptPath));
    if (path.empty()) return; // nothing to write to, like any failed write
    struct stat st;
    const bool exists = stat(path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return; // a FIFO or device is no text file
    std::string old;
    if (exists && readFileLimited(path, old, kTextFileLimit) == ReadResult::TooLarge) throw TRuntimeError(tooLargeText(path));
    std::vector<std::string> lines = splitLines(old);
    if (atTop) lines.insert(lines.begin(), text);
    else lines.push_back(text);

    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    // Keep the file's permissions, made writable: "normal attributes". The
    // new file belongs to whoever runs the setup, so set-id bits would hand
    // out that user's rights: they are never carried over.
    unsigned mode = exists ? ((st.st_mode & 0777) | S_IWUSR) : 0644;
    writeFileAtomically(path, out, mode); // a failed write is not reported to the script
}

} // namespace

void addTextFileCommands(TCommandTable& t)
{
    using R = ParamRole;
    t.add({"Write to Text File", CommandKind::Action, &writeToTextFile, {{1, R::Text}, {2, R::Text}}, 3});
    t.add({"Read from Text File",
           CommandKind::Action,
           &readFromTextFile,
           {{1, R::Text}, {2, R::WrittenVariable}, {3, R::OptionalWrittenVariable}},
           3});
}

} // namespace ostrel
