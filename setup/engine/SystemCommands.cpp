// Commands that ask the system around the setup: registry values, folders,
// system settings, the system's version, other programs.
#include "../platform/TFileSystem.h"
#include "../platform/TProcesses.h"
#include "../platform/TRegistry.h"
#include "../platform/TShellFolders.h"
#include "../platform/TSystem.h"
#include "TCommandTable.h"
#include "TInterpreter.h"

#include <cstdlib>

namespace ostrel {

namespace {

// The marker the registry commands give when the root code is out of range, the read fails or a
// number value doesn't parse. Read Registry turns it into an empty text.
const char* const kReadError = "READ$ERROR";

// Reads the value named by parameters 3 (key) and 4 (value name) under the root chosen by
// parameter 2. It returns the data, a decimal number or one of the $-marked reasons.
std::string registryText(TInterpreter& run, size_t command)
{
    static const TRegistry::Root roots[] = {TRegistry::Root::ClassesRoot, TRegistry::Root::CurrentUser,
                                            TRegistry::Root::LocalMachine, TRegistry::Root::Users,
                                            TRegistry::Root::CurrentConfig};
    long long code = run.wholeNumber(command, 2);
    // The code indexes roots directly, so 0 is ClassesRoot and 4 CurrentConfig. Any other code
    // would read past the array and is turned away first.
    if (code < 0 || code > 4) return kReadError;
    TRegistry::Value v;
    switch (TRegistry::lookup(roots[code], run.expandAsPath(run.param(command, 3)), run.expandAsPath(run.param(command, 4)), v,
                              run.registryView())) {
    case TRegistry::Status::NoKey: return "NO$KEY";
    case TRegistry::Status::NoValue: return "NO$VALUE";
    case TRegistry::Status::ReadError: return kReadError;
    case TRegistry::Status::Found: break;
    }
    switch (v.type) {
    case TRegistry::Type::String:
    case TRegistry::Type::ExpandString: return v.data; // not expanded
    case TRegistry::Type::Number: {
        long long n;
        if (!parseWholeNumber(v.data, n)) return kReadError;
        // Only the low 32 bits are kept, so a parsed -1 becomes 4294967295 and no number shows a
        // sign.
        return std::to_string((unsigned long long)n & 0xFFFFFFFFull);
    }
    case TRegistry::Type::Binary: return "BINARY$VALUE";
    case TRegistry::Type::Other: return "UNKNOWN$TYPE";
    }
    return kReadError;
}

void checkRegistry(TInterpreter& run, size_t command)
{
    const std::string& name = run.param(command, 1);
    run.defineIfMissing(name, "Check Registry");
    run.store(name, registryText(run, command), "Check Registry");
}

void readRegistry(TInterpreter& run, size_t command)
{
    const std::string& name = run.param(command, 1);
    run.defineIfMissing(name, "Read Registry");
    std::string text = registryText(run, command);
    // A string value that equals one of these markers is cleared as well. Check Registry keeps the
    // markers so a script can tell the reasons apart.
    for (const char* reason : {kReadError, "NO$KEY", "NO$VALUE", "UNKNOWN$TYPE", "BINARY$VALUE"})
        if (text == reason) text.clear();
    run.store(name, text, "Read Registry");
}

// This system is no Windows version and has no service pack.
void getOsOrSpLevel(TInterpreter& run, size_t command)
{
    const std::string& name = run.param(command, 1);
    run.defineIfMissing(name, "Get OS or SP Level");
    // Parameter 2 chooses the answer: true gives the text UNKNOWN, anything else gives 0.
    run.store(name, textIsTrue(run.param(command, 2)) ? "UNKNOWN" : "0", "Get OS or SP Level");
}

void runProgram(TInterpreter& run, size_t command)
{
    TProcesses::Launch launch;
    launch.program = nativePath(run.expandAsPath(run.param(command, 1)));
    launch.hidden = textIsTrue(run.param(command, 2));
    launch.arguments = splitQuotedWords(run.expandAsPath(run.param(command, 3)));
    launch.wait = textIsTrue(run.param(command, 4));
    // The program starts in its own folder, whatever the setup's current folder is.
    launch.workingFolder = folderOf(launch.program);
    const std::string& name = run.param(command, 5);
    run.defineIfMissing(name, "Run Program");
    int code = TProcesses::run(launch);
    // Parameter 5 is optional: the code TProcesses::run returns is stored only when it names a
    // variable.
    if (!name.empty()) run.store(name, std::to_string(code), "Run Program");
}

void checkProcess(TInterpreter& run, size_t command)
{
    std::string wanted = run.expand(run.param(command, 1));
    const std::string& name = run.param(command, 2);
    run.defineIfMissing(name, "Check Process");
    bool found = false;
    // An empty name is never looked for, so it always gives FALSE.
    if (!wanted.empty())
        for (const std::string& running : TProcesses::runningProgramNames())
            if (equalsIgnoringCase(running, wanted)) found = true;
    run.store(name, truthText(found), "Check Process");
}

std::string withoutTrailingSlash(std::string folder)
{
    // A lone slash stays, so the root folder keeps its name.
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// The mount point of the first mounted optical disc.
bool opticalDisc(std::string& folder)
{
    std::string mounts;
    if (!readWholeFile("/proc/self/mounts", mounts)) return false;
    for (const std::string& line : splitLines(mounts)) {
        // Each mounts line holds device, mount point, type and options separated by blanks. a, b
        // and c are the first three blanks, so the type lies between b and c and the mount point
        // between a and b.
        size_t a = line.find(' '), b = a == std::string::npos ? a : line.find(' ', a + 1);
        size_t c = b == std::string::npos ? b : line.find(' ', b + 1);
        // A line with fewer than three blanks is skipped.
        if (c == std::string::npos) continue;
        std::string type = line.substr(b + 1, c - b - 1);
        if (type != "iso9660" && type != "udf") continue;
        std::string point = line.substr(a + 1, b - a - 1);
        // The mounts table writes a blank inside a path as \040, so /media/my\040disc becomes
        // /media/my disc.
        for (size_t at; (at = point.find("\\040")) != std::string::npos;) point.replace(at, 4, " ");
        folder = withTrailingSlash(point);
        // Only the first matching line counts.
        return true;
    }
    return false;
}

// The folder of a "Get Folder Location" code; false when this system has no
// such folder (the variable then keeps its value).
bool folderForCode(TInterpreter& run, long long code, bool allUsers, std::string& folder)
{
    using F = TShellFolders::Folder;
    // Picks the all-users folder when asked and strips a trailing slash. It reports success
    // whatever path comes back.
    auto shell = [&](F perUser, F common) {
        folder = withoutTrailingSlash(TShellFolders::path(allUsers ? common : perUser));
        return true;
    };
    const TRegistry::View view = run.registryView();
    switch (code) {
    case 0: return shell(F::InternetCache, F::CommonInternetCache);
    case 2: return shell(F::Documents, F::PublicShare);
    case 4: return shell(F::Music, F::PublicShare);
    case 5: return shell(F::Pictures, F::PublicShare);
    case 6: return shell(F::Videos, F::PublicShare);
    case 9:
        folder = TRegistry::readString(TRegistry::Root::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Setup",
                                       "BootDir", view);
        // Success is reported whatever readString gives, so an empty value is stored too.
        return true;
    case 10: return opticalDisc(folder);
    case 12:
    case 14: return shell(F::Programs, F::CommonPrograms);
    case 13: return shell(F::Startup, F::CommonStartup);
    case 15: return shell(F::LocalAppData, F::CommonAppData);
    case 17:
        if (allUsers) return false; // no desktop that every user shares
        return shell(F::Desktop, F::Desktop);
    case 18: return shell(F::Fonts, F::CommonFonts);
    case 19: return shell(F::Profile, F::ProfilesRoot);
    case 20:
        folder = TRegistry::readString(TRegistry::Root::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                                       allUsers ? "CommonFilesDir" : "ProgramFilesDir", view);
        return true;
    case 23: return shell(F::System, F::System);
    case 24:
        // As with code 17, there is no shared folder, so the variable keeps its value.
        if (allUsers) return false;
        return shell(F::Templates, F::Templates);
    case 25: return shell(F::SystemRoot, F::SystemRoot);
    case 27: {
        TRegistry::Value v;
        if (TRegistry::read(TRegistry::Root::LocalMachine, "SOFTWARE\\Microsoft\\InetStp", "PathWWWRoot", v, view)) {
            folder = v.data;
            // environment references (%NAME%) expanded
            for (size_t open = folder.find('%'); open != std::string::npos; open = folder.find('%', open)) {
                size_t close = folder.find('%', open + 1);
                if (close == std::string::npos) break;
                const char* value = std::getenv(folder.substr(open + 1, close - open - 1).c_str());
                if (!value) {
                    // An unset name leaves the text as it is, and the search goes on from its
                    // closing sign. In %X%Y% with X unset, that sign then opens %Y%.
                    open = close;
                    continue;
                }
                folder.replace(open, close - open + 1, value);
                // The search resumes after the inserted value, so signs inside the value are not
                // expanded again.
                open += std::string(value).size();
            }
            return true;
        }
        std::string roots = TRegistry::readString(
            TRegistry::Root::LocalMachine, "SYSTEM\\CurrentControlSet\\Services\\W3SVC\\Parameters\\Virtual Roots", "/", view);
        if (roots.empty()) return false;
        // Only the text before the first comma is used, so "a,b" gives "a". A list without a comma
        // is used whole.
        folder = roots.substr(0, roots.find(','));
        return true;
    }
    default: return false; // 1, 3, 7, 8, 11, 16, 21, 22, 26, 28 and above: nothing here
    }
}

void getFolderLocation(TInterpreter& run, size_t command)
{
    std::string folder;
    // Parameter 2 is the folder code and parameter 3 the all-users flag. When no folder exists,
    // nothing is stored.
    if (folderForCode(run, run.wholeNumber(command, 2), textIsTrue(run.param(command, 3)), folder))
        run.store(TInterpreter::resultName(run.param(command, 1)), folder, "Get Folder Location");
}

bool versionAtLeast(const std::string& version, const std::string& wanted)
{
    // Compares four numeric parts in order, and the first difference decides. Equal versions pass,
    // and text that fails to parse counts as lower. For example, 7.0.6000.0 against 7.0.5730.11 is
    // decided by 6000 > 5730.
    long long a[4], b[4];
    try {
        parseVersion(version, a);
        parseVersion(wanted, b);
    } catch (const TRuntimeError&) {
        return false;
    }
    for (int i = 0; i < 4; ++i)
        if (a[i] != b[i]) return a[i] > b[i];
    return true;
}

// Web server version ("MajorVersion" x 10 + "MinorVersion"); -1 without one.
long long webServerVersion(TRegistry::View view)
{
    TRegistry::Value major, minor;
    long long m, n;
    const char* key = "SOFTWARE\\Microsoft\\INetStp";
    if (!TRegistry::read(TRegistry::Root::LocalMachine, key, "MajorVersion", major, view) ||
        !TRegistry::read(TRegistry::Root::LocalMachine, key, "MinorVersion", minor, view) || !parseWholeNumber(major.data, m) ||
        !parseWholeNumber(minor.data, n))
        return -1;
    // Major 7 and minor 5 give 75, the form the web server codes below compare against.
    return m * 10 + n;
}

std::string systemSetting(TInterpreter& run, long long code)
{
    const TRegistry::View view = run.registryView();
    auto truth = [](bool b) { return std::string(truthText(b)); };
    if (code == 0) return truth(TSystem::groupLevel() == "ADMIN");
    if (code >= 1 && code <= 7) {
        // Each step doubles the threshold, less 2: code 1 asks for 30 MB, code 3 for 126 MB and
        // code 7 for 2046 MB of physical memory.
        unsigned long long megabytes = (32ull << (code - 1)) - 2;
        return truth(TSystem::physicalMemoryBytes() >= megabytes * 1024 * 1024);
    }
    if (code >= 8 && code <= 12) {
        static const int sizes[][2] = {{800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}, {1920, 1440}};
        TSystem::Screen s = TSystem::screen();
        const int* want = sizes[code - 8];
        // Either orientation passes, so a 600 x 800 screen meets code 8 as 800 x 600 does. Without
        // a screen, every size fails.
        return truth(s.present && ((s.width >= want[0] && s.height >= want[1]) || (s.width >= want[1] && s.height >= want[0])));
    }
    if (code >= 13 && code <= 16) {
        static const int depths[] = {8, 16, 24, 32};
        TSystem::Screen s = TSystem::screen();
        // Code 13 asks for 8 bits per pixel and code 16 for 32.
        return truth(s.present && s.depth >= depths[code - 13]);
    }
    // A multi-user system with privilege separation: it answers as the NT
    // family does. It has no Windows version and no service pack.
    if (code == 17) return "FALSE";
    if (code == 18) return "TRUE";
    if ((code >= 19 && code <= 32) || (code >= 37 && code <= 52) || code == 69 || code == 76) return "FALSE";
    if (code == 33) return std::to_string(TSystem::userInterfaceLanguageIdentifier());
    if (code == 34) return TSystem::userInterfaceLanguageName();
    if (code == 35 || code == 36)
        return TRegistry::readString(TRegistry::Root::LocalMachine, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\",
                                     code == 35 ? "RegisteredOwner" : "RegisteredOrganization", view);
    if ((code >= 53 && code <= 58) || code == 73) {
        static const long long wanted[] = {60, 51, 50, 40, 30, 20};
        long long have = webServerVersion(view);
        // Codes 53 to 58 ask for combined versions 60 down to 20, and code 73 asks for 70. A
        // missing version (-1) never passes.
        return truth(have >= 0 && have >= (code == 73 ? 70 : wanted[code - 53]));
    }
    if (code == 59) return ""; // no web server management here
    if (code == 60) return TSystem::userName();
    if (code == 61) return TSystem::computerName();
    if (code == 62) return TSystem::computerName(); // local accounts belong to this computer
    // Code 0 compares this same text with ADMIN, while code 63 gives it as it is.
    if (code == 63) return TSystem::groupLevel();
    if (code == 64) return std::to_string(TSystem::screen().dotsPerInch);
    if (code == 65) return truth(TSystem::is64BitSystem());
    if (code == 66 || code == 67 || code == 68) return "FALSE";
    // Reached only by codes not answered above; vendor and product are read once here for the
    // checks below.
    const std::string vendor = TSystem::systemVendor();
    const bool vmware = vendor.find("VMware") != std::string::npos;
    const bool virtualPc =
        vendor.find("Microsoft") != std::string::npos && TSystem::systemProduct().find("Virtual Machine") != std::string::npos;
    if (code == 70) return truth(vmware);
    if (code == 71) return truth(virtualPc);
    if (code == 72) {
        std::string version =
            TRegistry::readString(TRegistry::Root::LocalMachine, "SOFTWARE\\Microsoft\\Internet Explorer", "Version", view);
        // A missing version fails, and so does one that doesn't parse.
        return truth(!version.empty() && versionAtLeast(version, "7.0.5730.11"));
    }
    // True only when neither virtual machine check matches.
    if (code == 74) return truth(!vmware && !virtualPc);
    if (code == 75) return TSystem::processorArchitecture();
    if (code == 77) return truth(TSystem::isAdministrator());
    // Every code from 0 to 77 is answered above, so this covers negative codes and 78 and above.
    return "FALSE";
}

void getSystemSettings(TInterpreter& run, size_t command)
{
    std::string name = TInterpreter::resultName(run.param(command, 1));
    run.defineIfMissing(name, "Get System Settings");
    run.store(name, systemSetting(run, run.wholeNumber(command, 2)), "Get System Settings");
}

} // namespace

void addSystemCommands(TCommandTable& t)
{
    using R = ParamRole;
    // The last number of each entry equals the highest parameter its handler reads. The role lists
    // name the parameters that hold variables or text.
    t.add({"Read Registry", CommandKind::Action, &readRegistry, {{1, R::WrittenVariable}, {3, R::Text}, {4, R::Text}}, 4});
    t.add({"Check Registry", CommandKind::Action, &checkRegistry, {{1, R::WrittenVariable}, {3, R::Text}, {4, R::Text}}, 4});
    t.add({"Get OS or SP Level", CommandKind::Action, &getOsOrSpLevel, {{1, R::WrittenVariable}}, 2});
    t.add({"Run Program", CommandKind::Action, &runProgram, {{1, R::Text}, {3, R::Text}, {5, R::OptionalWrittenVariable}}, 5});
    t.add({"Check Process", CommandKind::Action, &checkProcess, {{1, R::Text}, {2, R::WrittenVariable}}, 2});
    t.add({"Get System Settings", CommandKind::Action, &getSystemSettings, {{1, R::WrittenVariable}}, 2});
    t.add({"Get Folder Location", CommandKind::Action, &getFolderLocation, {{1, R::WrittenVariable}}, 3});
}

} // namespace ostrel
