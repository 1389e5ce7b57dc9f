#include "TStartup.h"

#include "../platform/ElfImage.h"
#include "../platform/TFileSystem.h"
#include "../platform/TInstallTransaction.h"
#include "../platform/TMessageBox.h"
#include "../platform/TSandbox.h"
#include "../platform/TShellFolders.h"
#include "../platform/TSystem.h"
#include "../platform/TTerminationSignals.h"
#include "TArchiveLibrary.h"
#include "TInterpreter.h"
#include "TScriptLists.h"
#include "TSetupContext.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel {

namespace {

// A start-up failure with its exit code and message.
struct StartupExit {
    int code;
    std::string message;
};

bool readTail(const std::string& path, uint64_t from, std::string& out)
{
    FILE* f = openRegularStream(path, "rb");
    if (!f) return false;
    bool ok = std::fseek(f, long(from), SEEK_SET) == 0;
    char buffer[65536];
    size_t n;
    out.clear();
    // Read into place at its size: growing by doubling would hold up to
    // twice the script for a while.
    struct stat st;
    if (fstat(fileno(f), &st) == 0 && uint64_t(st.st_size) > from) out.reserve(size_t(uint64_t(st.st_size) - from));
    while (ok && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    ok = ok && !std::ferror(f);
    std::fclose(f);
    return ok;
}

uint64_t fileSize(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
}

} // namespace

namespace {

// Each run holds a lock on a file in its support folder while it lives, so
// that a later run can tell the folder of a killed one from a live one.
const char* const kRunMark = ".ostrel-run";

bool isSupportFolderName(const std::string& name)
{
    return name.size() > 3 && name.compare(0, 3, "oqa") == 0 &&
           std::all_of(name.begin() + 3, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::string TStartup::createSupportFolder(const std::string& temporaryFolder)
{
    for (unsigned n = 1; n < 100000; ++n) {
        std::string folder = temporaryFolder + "oqa" + std::to_string(n);
        if (pathExists(folder)) continue;
        // mkdir is exclusive: a name another user made in the meantime fails
        // here and the next number is tried.
        if (mkdir(folder.c_str(), 0700) == 0) {
            // Held until the process ends, and never by a program it starts.
            int mark = ::open((folder + "/" + kRunMark).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (mark >= 0) ::flock(mark, LOCK_EX);
            return folder + "/";
        }
        if (errno != EEXIST) return {};
    }
    return {};
}

void TStartup::removeAbandonedSupportFolders(const std::string& temporaryFolder)
{
    for (const std::string& name : listFolder(temporaryFolder)) {
        if (!isSupportFolderName(name)) continue;
        const std::string folder = temporaryFolder + name;
        struct stat st;
        if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
        int mark = ::open((folder + "/" + kRunMark).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (mark < 0) continue; // not a run's folder, or one just being made
        if (::flock(mark, LOCK_EX | LOCK_NB) == 0) removeFolderTree(folder);
        ::close(mark);
    }
}

int TStartup::processExitStatus(int code)
{
    const int low = int(unsigned(code) & 0xFFu);
    return code != 0 && low == 0 ? 255 : low;
}

// When the resources carry translations, the user picks the language of the
// run; the choice reaches the script like a LANGUAGE=... argument.
void TStartup::offerLanguages(TSetupContext& c)
{
    std::vector<std::string> languages;
    for (const std::string& f : listFolder(c.supportFolder)) {
        if (lowerCased(f).rfind("translations.", 0) != 0) continue;
        std::string language = f.substr(std::string("translations.").size());
        if (!equalsIgnoringCase(language, "Map") && !equalsIgnoringCase(language, "Original")) languages.push_back(language);
    }
    if (languages.empty() || c.commandLine.hasOverride("LANGUAGE")) return;
    std::sort(languages.begin(), languages.end());
    languages.insert(languages.begin(), "English");
    std::string chosen = ui_->chooseLanguage(c, languages);
    if (chosen.empty() || chosen == "English") return;
    c.commandLine.overrides.push_back("LANGUAGE");
    c.commandLine.overrides.push_back(chosen);
}

int TStartup::run(const std::string& programPath, const std::vector<std::string>& arguments)
{
    TSystem::restrictToFirstProcessor();
    std::string sandboxError;
    if (!TSandbox::settle(sandboxError)) {
        std::fprintf(stderr, "%s\n", sandboxError.c_str());
        return 1;
    }

    TSetupContext c;
    c.programPath = programPath;
    c.setupFolder = folderOf(programPath);
    std::string fileName = fileNameOf(programPath);
    size_t dot = fileName.rfind('.');
    c.setupName = (dot == std::string::npos || dot == 0) ? fileName : fileName.substr(0, dot);
    c.temporaryFolder = TShellFolders::path(TShellFolders::Folder::Temporary);
    // A setup killed in the middle of its work left its journal and support
    // folder: both are settled before this run looks at the system.
    TInstallTransaction::recoverAbandoned();
    removeAbandonedSupportFolders(c.temporaryFolder);

    // Engine texts, translated when oqa.lib carries a language tail. The tail
    // is read straight from the file: no fixed-name file in a shared folder.
    TArchiveLibrary archives;
    const std::string libraryPath = c.setupFolder + "oqa.lib";
    bool libraryLoaded = archives.load(libraryPath);
    uint64_t libraryEnd = 0;
    std::string tail;
    if (fileExists(libraryPath) && elfImageEnd(libraryPath, libraryEnd) && fileSize(libraryPath) > libraryEnd &&
        readTail(libraryPath, libraryEnd, tail))
        c.messages.loadLanguageFile(tail, TSystem::userInterfaceLanguageName());

    c.resourceArchive = c.setupFolder + c.setupName + ".res";
    std::vector<std::string> argv{programPath};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    c.commandLine = TCommandLine::parse(arguments);
    c.commandLine.tail = TCommandLine::tailOf(TCommandLine::join(argv));
    c.silent = c.commandLine.silent;
    c.log.setPath(c.commandLine.logPath);

    const bool forms = ui_ && !c.silent && !c.commandLine.update;
    auto message = [&](const std::string& text) {
        if (forms) ui_->closeStartupForms(); // the box must not hide behind the splash
        if (!c.silent) TMessageBox::current().show(c.caption(), text, TMessageBox::Icon::Error);
    };
    // Early exits still remove the support folder, so failed runs leave no
    // oqa<N> behind.
    auto dropSupportFolder = [&] {
        TTerminationSignals::setCleanupFolder({});
        if (!c.supportFolder.empty()) removeFolderTree(c.supportFolder);
    };

    c.log.trace("<Ostrel>");
    c.log.trace("  <SetupSplash>");
    if (forms) ui_->showStartupForms(c);

    int exitCode = 0;
    try {
        c.log.trace("    <StubSize>");
        uint64_t stubSize = 0;
        std::string elfError;
        if (!elfImageEnd(programPath, stubSize, &elfError)) throw std::runtime_error(elfError);
        if (fileSize(programPath) <= stubSize) throw StartupExit{NoScriptExit, "For internal use only"};
        c.log.trace("    </StubSize>");

        c.log.trace("    <StubData>");
        std::string stored;
        if (!readTail(programPath, stubSize, stored))
            throw std::runtime_error("Cannot read the setup script from " + programPath);
        c.log.trace("    </StubData>");

        c.log.trace("    <GlobalLists>");
        TScriptLists script = parseStoredScript(std::move(stored));
        c.title = script.title;
        c.log.trace("    </GlobalLists>");

        c.log.trace("    <SupportDir>");
        c.supportFolder = createSupportFolder(c.temporaryFolder);
        if (c.supportFolder.empty()) throw std::runtime_error("Cannot create a support folder in " + c.temporaryFolder);
        TTerminationSignals::setCleanupFolder(c.supportFolder);
        c.log.trace("    </SupportDir>");

        c.log.trace("    <ExtractArchive>");
        if (!fileExists(c.resourceArchive))
            throw StartupExit{ResourceMissingExit, c.messages.text(TMessageTable::ResourceNotFound)};
        if (!libraryLoaded) throw std::runtime_error(archives.error());
        if (!archives.extractAll(c.resourceArchive, c.supportFolder)) {
            std::fprintf(stderr, "%s: %s\n", c.resourceArchive.c_str(), archives.lastErrorText().c_str());
            throw StartupExit{ResourceBrokenExit, c.messages.text(TMessageTable::ResourceDecompressionFailure)};
        }
        c.log.trace("    </ExtractArchive>");

        c.log.trace("    <ExtractResource>");
        const std::string msi = c.setupFolder + c.setupName + ".msi";
        const std::string msp = c.setupFolder + c.setupName + ".msp";
        if (!fileExists(msi) && !fileExists(msp))
            throw StartupExit{DatabaseMissingExit, c.messages.text(TMessageTable::DatabaseNotFound)};
        c.log.trace("    </ExtractResource>");
        c.log.trace("    <ResourcePath>");
        c.setupDatabase = fileExists(msi) ? msi : msp;
        c.databaseCopy = c.supportFolder + fileNameOf(c.setupDatabase);
        for (const std::string& db : {msi, msp})
            if (fileExists(db) && !copyFileAtomically(db, c.supportFolder + fileNameOf(db), false))
                throw std::runtime_error("Cannot copy " + db + " to the support folder");
        c.log.trace("    </ResourcePath>");

        c.payloadFolder = c.setupFolder + "data/";

        c.log.trace("    <Dialogs>");
        TVariableManager variables;
        // A silent setup shows no page: its forms only have to be there.
        TDialogHost* pages = (ui_ && !c.silent) ? &ui_->pages(c, variables) : nullptr;
        std::vector<size_t> dialogs;
        for (size_t i = 0; i < script.commandCount(); ++i)
            if (script.commandNames[i] == "Display Dialog" && !script.isDisabled(i)) dialogs.push_back(i);
        for (size_t built = 0; built < dialogs.size(); ++built) {
            std::string form = c.supportFolder + nativePath(script.parameter(dialogs[built], 1)) + ".dfm";
            if (!fileExists(form)) throw std::runtime_error("Cannot load the dialog " + form);
            if (pages) pages->build(std::to_string(dialogs[built]), form);
            if (forms) ui_->buildProgress(int(built + 1), int(dialogs.size()));
        }
        c.dialogs = pages;
        if (displayMissing_ && !c.silent && !dialogs.empty()) {
            std::fprintf(stderr, "%s\n", noDisplayText);
            dropSupportFolder();
            return NoDisplayExit;
        }
        c.log.trace("    </Dialogs>");
        if (forms) ui_->closeStartupForms();
        c.log.trace("  </SetupSplash>");
        if (pages) offerLanguages(c);

        c.log.trace("  <RunScript>");
        TInterpreter interpreter(script, variables, c);
        c.recorded = &interpreter.recorded();
        TInterpreter::Outcome outcome = interpreter.run();
        c.recorded = nullptr;
        switch (outcome.kind) {
        case TInterpreter::Outcome::Kind::CheckFailed:
            // No message box for a failed check; the reason goes to stderr.
            std::fprintf(stderr, "%s%s\n", outcome.message.c_str(),
                         outcome.line ? (" (line " + std::to_string(outcome.line) + ")").c_str() : "");
            dropSupportFolder();
            return TInterpreter::checkFailedExitCode;
        case TInterpreter::Outcome::Kind::RuntimeError:
            // A script that stops on an error has not succeeded.
            exitCode = outcome.exitCodeSet ? outcome.exitCode : ExceptionExit;
            if (c.silent) std::fprintf(stderr, "Line %zu: %s\n", outcome.line, outcome.message.c_str());
            break;
        default: exitCode = outcome.exitCodeSet ? outcome.exitCode : 0;
        }
        c.log.trace("  </RunScript>");

        c.log.trace("  <Free>");
        c.log.trace("  </Free>");
    } catch (const StartupExit& e) {
        message(e.message);
        dropSupportFolder();
        return e.code;
    } catch (const std::exception& e) {
        message(c.messages.text(TMessageTable::RuntimeErrorInInstall) + e.what());
        if (c.silent) std::fprintf(stderr, "%s%s\n", c.messages.text(TMessageTable::RuntimeErrorInInstall).c_str(), e.what());
        exitCode = ExceptionExit;
    }

    c.log.trace("  <CachedSupportDir>");
    dropSupportFolder();
    c.log.trace("  </CachedSupportDir>");
    c.log.trace("</Ostrel>");
    return exitCode;
}

} // namespace ostrel
