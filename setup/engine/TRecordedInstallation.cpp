/*
 * Keeps the installation record in plain vectors searched linearly, with names compared
 * case-insensitively, and turns a stored web media password back into text.
 */
#include "TRecordedInstallation.h"

#include "TVariableManager.h"

#include <algorithm>

namespace ostrel {

namespace {

// Value of one hexadecimal digit in either case, or -1 so the caller can reject the text.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

void TRecordedInstallation::setProperty(const std::string& name, const std::string& value)
{
    std::string v = newlineReferences(value, true);
    // A name set again keeps its first spelling and position; only the value changes.
    for (auto& p : properties_)
        if (equalsIgnoringCase(p.first, name)) {
            p.second = v;
            return;
        }
    properties_.emplace_back(name, v);
}

std::string TRecordedInstallation::property(const std::string& name) const
{
    for (const auto& p : properties_)
        if (equalsIgnoringCase(p.first, name)) return p.second;
    return {};
}

// Pairs come out in the order their names were first set, two lines per property.
std::vector<std::string> TRecordedInstallation::parameterRecords() const
{
    std::vector<std::string> lines;
    for (const auto& p : properties_) {
        lines.push_back(p.first);
        lines.push_back(p.second);
    }
    return lines;
}

void TRecordedInstallation::markExecuted(size_t command)
{
    // Each command is kept once, in the order of its first run; the check is linear in the number
    // already recorded.
    if (!executed(command)) executed_.push_back(command);
}

bool TRecordedInstallation::executed(size_t command) const
{
    return std::find(executed_.begin(), executed_.end(), command) != executed_.end();
}

void TRecordedInstallation::defineComponent(const Component& c)
{
    // A redefinition overwrites the whole entry, spelling of the name included, at its old
    // position.
    if (Component* existing = component(c.name)) *existing = c;
    else components_.push_back(c);
}

// The returned pointer stays valid only until a later defineComponent adds an entry or clear runs,
// since the vector may reallocate.
TRecordedInstallation::Component* TRecordedInstallation::component(const std::string& name)
{
    for (auto& c : components_)
        if (equalsIgnoringCase(c.name, name)) return &c;
    return nullptr;
}

void TRecordedInstallation::clear()
{
    properties_.clear();
    executed_.clear();
    components_.clear();
    media_.clear();
    openMediaBlock.clear();
}

bool unscrambleMediaPassword(const std::string& scrambled, std::string& password)
{
    std::string hex;
    // Each character is XOR-ed with its index modulo 256 to give the hex text; an odd length
    // fails.
    for (size_t i = 0; i < scrambled.size(); ++i) hex += char(static_cast<unsigned char>(scrambled[i]) ^ (i % 256));
    if (hex.size() % 2 != 0) return false;
    std::string out;
    for (size_t i = 0; i < hex.size(); i += 2) {
        // The second digit of each pair is the high nibble, so the pair "14" gives 4*16+1 = 65.
        // Any non-hex digit fails and leaves password unchanged.
        int high = hexDigit(hex[i + 1]), low = hexDigit(hex[i]);
        if (high < 0 || low < 0) return false;
        out += char(high * 16 + low);
    }
    password = out;
    return true;
}

} // namespace ostrel
