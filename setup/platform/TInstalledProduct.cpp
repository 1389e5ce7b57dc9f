/*
 * Turns a product's installation record into line-based text and back, and finds that text on
 * disk. text writes a fixed header line, then one tab-separated tag and value per field or list
 * entry, with registry values spread over five fields. parse accepts only that shape. find tries
 * the user's scope, then the machine's, and returns the first record that both reads and parses.
 */
#include "TInstalledProduct.h"

#include "../text/TText.h"
#include "TFileSystem.h"
#include "TShellFolders.h"

#include <cstdlib>

namespace ostrel {

namespace {

// Values never hold tabs or line breaks: the database's texts are one line.
std::string clean(std::string s)
{
    // A tab or line break would split a value into extra fields or lines when read back, so each
    // becomes a space: "a\tb" is stored as "a b".
    for (char& c : s)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return s;
}

// First line of every record: parse refuses any text whose first line differs.
const char* const kHeader = "ostrel installed product 1";

} // namespace

std::string TInstalledProduct::recordFile(const std::string& productCode, bool allUsers)
{
    // All-users records live under the machine's shared application data, others under the user's
    // own; the product code becomes the file name unchanged.
    auto base = allUsers ? TShellFolders::Folder::CommonAppData : TShellFolders::Folder::LocalAppData;
    return TShellFolders::path(base) + "ostrel/products/" + productCode + ".product";
}

std::string TInstalledProduct::text() const
{
    std::string t = std::string(kHeader) + "\n";
    auto line = [&t](const std::string& tag, const std::string& value) { t += tag + "\t" + clean(value) + "\n"; };
    line("PRODUCT", productCode);
    line("NAME", name);
    line("VERSION", version);
    // False is written as an empty value; parse takes only "1" as true.
    line("ALLUSERS", allUsers ? "1" : "");
    line("STATE", advertised ? "Advertised" : "Installed");
    line("PACKAGE", package);
    line("PROPERTIES", properties);
    for (const auto& f : features) line("FEATURE", f);
    for (const auto& c : components) line("COMPONENT", c);
    for (const auto& f : files) line("FILE", f);
    for (const auto& l : launchers) line("LAUNCHER", l);
    for (const auto& f : folders) line("FOLDER", f);
    // A registry value is one line of five fields: the tag, the root's enumerator as a number,
    // "32" or "64", the key and the name.
    for (const auto& r : registry)
        t += "REGISTRY\t" + std::to_string(static_cast<int>(r.root)) + "\t" + (r.view == TRegistry::View::Bits32 ? "32" : "64") +
             "\t" + clean(r.key) + "\t" + clean(r.name) + "\n";
    return t;
}

bool TInstalledProduct::parse(const std::string& text, TInstalledProduct& out)
{
    // Reset first so no field of an earlier record survives; on failure out keeps what was read up
    // to the bad line.
    out = TInstalledProduct();
    bool first = true;
    // Values are written without CR (see clean), so one read back is damage.
    for (std::string_view line : splitLinesAtLineFeeds(text)) {
        if (first) {
            if (line != kHeader) return false;
            first = false;
            continue;
        }
        // Blank lines, such as the one after the final line feed, are skipped.
        if (line.empty()) continue;
        const std::vector<std::string_view> f = tabFields(line);
        const std::string_view tag = f[0];
        const std::string value(f.size() > 1 ? f[1] : std::string_view());
        // Scalar tags overwrite, so a repeated PRODUCT keeps the last; list tags append in file
        // order. An unknown tag, or a REGISTRY line without exactly five fields, rejects the whole
        // record.
        if (tag == "PRODUCT") out.productCode = value;
        else if (tag == "NAME") out.name = value;
        else if (tag == "VERSION") out.version = value;
        else if (tag == "ALLUSERS") out.allUsers = value == "1";
        else if (tag == "STATE") out.advertised = value == "Advertised";
        else if (tag == "PACKAGE") out.package = value;
        else if (tag == "PROPERTIES") out.properties = value;
        else if (tag == "FEATURE") out.features.push_back(value);
        else if (tag == "COMPONENT") out.components.push_back(value);
        else if (tag == "FILE") out.files.push_back(value);
        else if (tag == "LAUNCHER") out.launchers.push_back(value);
        else if (tag == "FOLDER") out.folders.push_back(value);
        else if (tag == "REGISTRY" && f.size() == 5) {
            int root = std::atoi(std::string(f[1]).c_str());
            // Only root numbers 0 to 4 are cast back; any view text other than "32" reads as
            // 64-bit.
            if (root < 0 || root > 4) return false;
            out.registry.push_back({static_cast<TRegistry::Root>(root),
                                    f[2] == "32" ? TRegistry::View::Bits32 : TRegistry::View::Bits64, std::string(f[3]),
                                    std::string(f[4])});
        } else return false;
    }
    // An empty text (no header seen) or a record without product code is no record.
    return !first && !out.productCode.empty();
}

bool TInstalledProduct::find(const std::string& productCode, TInstalledProduct& out)
{
    // A missing or unparsable record in the user's scope falls through to the machine's.
    for (bool allUsers : {false, true}) {
        std::string text;
        if (readWholeFile(recordFile(productCode, allUsers), text) && parse(text, out)) return true;
    }
    return false;
}

} // namespace ostrel
