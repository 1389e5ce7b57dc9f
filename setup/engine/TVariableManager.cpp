#include "TVariableManager.h"

#include <algorithm>

namespace ostrel {

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

std::string upperCased(std::string_view text)
{
    std::string out(text);
    for (char& c : out) c = upperAscii(c);
    return out;
}

std::string lowerCased(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upperAscii(a[i]) != upperAscii(b[i])) return false;
    return true;
}

std::string newlineReferences(std::string_view text, bool everyBreak)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\r\n") == 0) {
            out += "$NEWLINE$";
            ++i;
        } else if (everyBreak && (text[i] == '\n' || text[i] == '\r')) {
            out += "$NEWLINE$";
        } else {
            out += text[i];
        }
    }
    return out;
}

bool textIsTrue(std::string_view text) { return text == "-1" || equalsIgnoringCase(text, "TRUE"); }

TVariableManager::Entry* TVariableManager::findLocked(std::string_view name) const
{
    probe_.assign(name.data(), name.size());
    for (char& c : probe_) c = upperAscii(c);
    auto it = table_.find(probe_);
    return it == table_.end() ? nullptr : &it->second;
}

void TVariableManager::assignLocked(std::string_view name, std::string_view value)
{
    if (Entry* e = findLocked(name)) {
        if (e->value != value) {
            e->value.assign(value.data(), value.size());
            if (e->watched) ++watchedGeneration_;
        }
        return;
    }
    Entry e;
    e.name.assign(name.data(), name.size());
    e.value.assign(value.data(), value.size());
    e.watched = std::find(watchedNames_.begin(), watchedNames_.end(), probe_) != watchedNames_.end();
    if (e.watched) ++watchedGeneration_;
    table_.emplace(probe_, std::move(e));
}

void TVariableManager::define(std::string_view name, std::string_view value)
{
    std::lock_guard<std::mutex> guard(lock_);
    assignLocked(name, value);
}

void TVariableManager::set(std::string_view name, std::string_view value)
{
    std::lock_guard<std::mutex> guard(lock_);
    assignLocked(name, value);
}

bool TVariableManager::exists(std::string_view name) const
{
    std::lock_guard<std::mutex> guard(lock_);
    return findLocked(name) != nullptr;
}

std::string TVariableManager::get(std::string_view name) const
{
    std::lock_guard<std::mutex> guard(lock_);
    const Entry* e = findLocked(name);
    return e ? e->value : std::string();
}

void TVariableManager::clear()
{
    std::lock_guard<std::mutex> guard(lock_);
    for (auto& kv : table_)
        if (kv.second.watched) ++watchedGeneration_;
    table_.clear();
}

void TVariableManager::exportTo(std::vector<std::string>& list) const
{
    std::lock_guard<std::mutex> guard(lock_);
    list.clear();
    for (const auto& kv : table_) {
        list.push_back(kv.second.name);
        list.push_back(kv.second.value);
    }
}

void TVariableManager::watch(std::string_view name)
{
    std::lock_guard<std::mutex> guard(lock_);
    std::string upper = upperCased(name);
    if (std::find(watchedNames_.begin(), watchedNames_.end(), upper) == watchedNames_.end())
        watchedNames_.push_back(upper);
    auto it = table_.find(upper);
    if (it != table_.end()) it->second.watched = true;
}

uint64_t TVariableManager::watchedGeneration() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return watchedGeneration_;
}

// Scanning restarts at the position of every substitution so that references
// inside inserted values are expanded too. Each inserted value is tracked as a
// region with its nesting depth; a reference that opens inside a region at the
// depth limit is left alone, which stops self-referencing values.
std::string TVariableManager::expandImpl(std::string_view text, bool quoted) const
{
    std::string out(text);
    if (out.find('$') == std::string::npos) return out;

    struct Region {
        size_t end;
        int depth;
    };
    std::vector<Region> regions;

    std::lock_guard<std::mutex> guard(lock_);
    size_t pos = 0;
    while (pos < out.size()) {
        size_t open = out.find('$', pos);
        if (open == std::string::npos) break;
        size_t close = out.find('$', open + 1);
        if (close == std::string::npos) break; // the name runs to the end: never defined
        std::string_view name(out.data() + open + 1, close - open - 1);
        const Entry* e = findLocked(name);
        while (!regions.empty() && regions.back().end <= open) regions.pop_back();
        int depth = regions.empty() ? 0 : regions.back().depth;
        if (!e || depth >= maxExpansionDepth || out.size() > maxExpandedLength) {
            pos = close;
            continue;
        }
        std::string value = quoted ? "\"" + e->value + "\"" : e->value;
        size_t refLength = close - open + 1;
        out.replace(open, refLength, value);
        long delta = long(value.size()) - long(refLength);
        for (Region& r : regions)
            r.end = (r.end >= close + 1) ? size_t(long(r.end) + delta) : open;
        regions.push_back({open + value.size(), depth + 1});
        pos = open;
    }
    return out;
}

} // namespace ostrel
