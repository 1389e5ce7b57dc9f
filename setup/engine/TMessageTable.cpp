/*
 * Holds the engine's 93 user-visible texts, indexed by the TMessageTable::Id values. It starts
 * from a built-in English table that a language file can overwrite line by line. The constructor
 * copies the English table, and loadLanguageFile replaces entries in place, so any id a file does
 * not reach keeps its previous text. Ids out of range give an empty text instead of failing.
 */
#include "TMessageTable.h"

#include "TScriptLists.h"
#include "TVariableManager.h"

namespace ostrel {

namespace {

// Sized by count, so the entries must stay in id order with one string per id; adjacent literals
// split over two lines form a single entry.
const char* const kEnglish[TMessageTable::count] = {
    "Please install the common controls update from Microsoft before attempting to install this product.",
    "Setup resource not found",
    "Setup resource decompression failure",
    "Setup database not found",
    "Runtime error in install: ",
    "bytes",
    "KB",
    "MB",
    "Attempting to get value of undefined variable ",
    "Attempting to set value of undefined variable ",
    "Copying: ",
    "Unable to copy installation data to local folders",
    "Downloading Web Media: ",
    "Unable to download installation data from the web",
    "Extracting Web Media: ",
    "Unable to extract installation data downloaded from the web",
    "Please locate your original setup sources to continue operation",
    "Original setup sources required to complete operation, sources not found",
    "General setup failure",
    "Runtime error in setup script:",
    "% complete",
    "bytes received",
    "Are you sure you want to cancel?",
    "Fatal Error",
    "Error",
    "Warning",
    "Message",
    "Files in Use",
    "Out of Disk Space",
    "Locating resource",
    "Connecting to",
    "Redirecting to",
    "Beginning data transfer",
    "Transferring data",
    "Finishing data transfer",
    "Beginning component download",
    "Installing components",
    "Finishing component download",
    "Resuming broken download",
    "Requesting data",
    "CLASSID available",
    "Download data recognized",
    "Saving download information",
    "Beginning synchronous operation",
    "Finishing synchronous operation",
    "Beginning data upload",
    "Uploading data",
    "Finishing data upload",
    "Protocol CLASSID",
    "Encoding",
    "Download data recognized and verified",
    "Class install location",
    "Decoding",
    "Loading data handler",
    "Content disposition attach",
    "Download data filtered",
    "CLSID can instantiate",
    "COM services unavailable",
    "Direct bind",
    "Unrecognized download data",
    "Detecting proxy information",
    "Accept ranges",
    "A previously executed setup still has pending operations on the system. Please restart your computer before attempting to "
    "install this product.",
    "Unable to play Flash movie",
    "Ostrel Wizard",
    "Ostrel is preparing the Ostrel Wizard which will install this application. Please wait.",
    "Retry Download?",
    "Downloading of installation data from the web has failed. Would you like to try again?",
    " Proxy Information (optional) ",
    "Proxy &Server:",
    "Proxy &Port:",
    "If you choose No, setup will exit. However, you will be able to resume your download from where it left off when you re-run "
    "setup.",
    "&Yes",
    "&No",
    "Retry Extraction?",
    "Extraction of installation data downloaded from the web has failed. What would you like to do?",
    "&Download a fresh copy of the installation data.",
    "Try to &extract the existing download data again.",
    "If you choose Cancel, setup will exit. Your existing download data will be preserved.",
    "&OK",
    "&Cancel",
    "Proxy &User:",
    "Proxy Pass&word:",
    "Downloading of installation data from the web has failed. Please make sure you are connected to the Internet.",
    "Would you like to:",
    "Try to &resume the broken download?",
    "Download a &new copy of the data instead?",
    "If you choose Cancel, setup will exit. However, you will be able to resume your download from where it left off when you "
    "re-run setup.",
    "Select Setup Language",
    "Please select the language to use during the installation:",
    "Will be &installed on local hard drive",
    "&Entire feature will be installed on local hard drive",
    "Entire feature will be &unavailable",
};

} // namespace

// Gives the built-in text whatever language file was loaded; ids outside 0..count-1 give an empty
// C string.
const char* TMessageTable::englishDefault(int id) { return (id >= 0 && id < count) ? kEnglish[id] : ""; }

// From here on texts_ always has count entries, which text and loadLanguageFile rely on when
// indexing.
TMessageTable::TMessageTable() : texts_(kEnglish, kEnglish + count) { }

const std::string& TMessageTable::text(int id) const
{
    // A static empty string lets an out-of-range id return a reference that stays valid after the
    // call.
    static const std::string empty;
    return (id >= 0 && id < count) ? texts_[size_t(id)] : empty;
}

bool TMessageTable::loadLanguageFile(std::string_view text, const std::string& language)
{
    std::vector<std::string> lines = splitLines(text);
    // Only a text with no lines is refused; a single line already counts and replaces entry 0.
    if (lines.empty()) return false;
    // Copies up to count lines starting at from and stops early at the text's end, so a short
    // block leaves the remaining entries untouched.
    auto apply = [&](size_t from) {
        for (size_t i = 0; i < size_t(count) && from + i < lines.size(); ++i) texts_[i] = lines[from + i];
    };
    // The file's default block is always applied first, so a language without a matching header
    // still gets the file's texts rather than English.
    apply(0);
    for (size_t header = count; header < lines.size(); header += count + 1) {
        if (equalsIgnoringCase(lines[header], language)) {
            apply(header + 1);
            break;
        }
    }
    // True even when no header matched the language.
    return true;
}

} // namespace ostrel
