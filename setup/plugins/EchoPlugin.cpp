// An action plug-in that echoes and edits variables. Its parameter text is a
// comma list of instructions:
//   set:NAME=VALUE       NAME := VALUE
//   copy:FROM:TO         TO := the value of FROM
//   upper:NAME           NAME := its value in upper case (ASCII)
//   progress:N:TEXT      reports position N with TEXT; stops when told to
//   wait-for-cancel      reports progress until the setup asks it to stop, then fails
//   fail                 the action fails (-1)
//   empty                the action gives no result at all
//   throw                the action throws
// Every successful call also reports ECHO_COUNT, the number of variables it
// was given.
#include "../text/TCommaText.h"
#include "../text/TText.h"
#include "../engine/OstrelPlugin.h"

#include <cstring>
#include <stdexcept>
#include <thread>

using ostrel::equalsIgnoringCase;
using ostrel::joinCommaText;
using ostrel::splitCommaText;
using ostrel::upperCased;

namespace {

// -1 for a failed action, else the result text in `out`.
int execute(const char* variables, const char* parameters, OstrelPluginProgress progress, void* data, std::string& out)
{
    std::vector<std::string> table = splitCommaText(variables ? variables : "");
    auto valueOf = [&](const std::string& name) {
        for (size_t i = 0; i + 1 < table.size(); i += 2)
            if (equalsIgnoringCase(table[i], name)) return table[i + 1];
        return std::string();
    };
    std::vector<std::string> result;
    for (const std::string& instruction : splitCommaText(parameters ? parameters : "")) {
        size_t colon = instruction.find(':');
        const std::string verb = instruction.substr(0, colon);
        const std::string rest = colon == std::string::npos ? std::string() : instruction.substr(colon + 1);
        if (verb == "set") {
            size_t eq = rest.find('=');
            result.push_back(rest.substr(0, eq));
            result.push_back(eq == std::string::npos ? std::string() : rest.substr(eq + 1));
        } else if (verb == "copy") {
            size_t split = rest.find(':');
            result.push_back(rest.substr(split + 1));
            result.push_back(valueOf(rest.substr(0, split)));
        } else if (verb == "upper") {
            result.push_back(rest);
            result.push_back(upperCased(valueOf(rest)));
        } else if (verb == "progress") {
            size_t split = rest.find(':');
            int position = std::atoi(rest.substr(0, split).c_str());
            if (progress && progress(position, split == std::string::npos ? "" : rest.c_str() + split + 1, data) == 0) return -1;
        } else if (verb == "wait-for-cancel") {
            while (progress && progress(50, "waiting", data) != 0) std::this_thread::yield();
            return -1;
        } else if (verb == "fail") {
            return -1;
        } else if (verb == "empty") {
            out.clear();
            return 0;
        } else if (verb == "throw") {
            throw std::runtime_error("echo plug-in: asked to throw");
        }
    }
    result.push_back("ECHO_COUNT");
    result.push_back(std::to_string(table.size() / 2));
    out = joinCommaText(result);
    return int(out.size());
}

} // namespace

extern "C" __attribute__((visibility("default"))) int RunTimeExecute(void*, const char* variables, const char* parameters,
                                                                     OstrelPluginProgress progress, void* data, char* result)
{
    std::string out;
    int length = execute(variables, parameters, progress, data, out);
    if (length < 0) return length;
    if (result) std::memcpy(result, out.c_str(), out.size() + 1);
    return length;
}
