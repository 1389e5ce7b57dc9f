#include "TVariableManager.h"

#include <algorithm>

namespace ostrel {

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
    if (std::find(watchedNames_.begin(), watchedNames_.end(), upper) == watchedNames_.end()) watchedNames_.push_back(upper);
    auto it = table_.find(upper);
    if (it != table_.end()) it->second.watched = true;
}

uint64_t TVariableManager::watchedGeneration() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return watchedGeneration_;
}

// The text still to scan is a stack of pieces: the caller's text at the
// bottom, each inserted value on top of what followed its reference, so that
// references inside inserted values are expanded too. A reference opens in
// the piece on top and may close in one below. A reference that opens inside
// a value at the depth limit is left alone, which stops self-referencing
// values. Every byte is looked at a bounded number of times, so the work is
// linear in the size of the result.
std::string TVariableManager::expandImpl(std::string_view text, bool quoted) const
{
    if (text.find('$') == std::string_view::npos) return std::string(text);

    std::lock_guard<std::mutex> guard(lock_);
    std::vector<Piece>& pieces = pieces_;
    std::string& name = name_;
    pieces.assign(1, Piece{text, 0});
    size_t pending = text.size(); // bytes in `pieces`
    std::string out;
    out.reserve(text.size());

    // Removes `count` bytes from the top of the stack, copying them to the
    // result when `keep`.
    auto consume = [&](size_t count, bool keep) {
        pending -= count;
        while (count > 0) {
            Piece& top = pieces.back();
            const size_t n = std::min(count, top.text.size());
            if (keep) out.append(top.text.data(), n);
            top.text.remove_prefix(n);
            count -= n;
            if (top.text.empty()) pieces.pop_back();
        }
    };
    static constexpr std::string_view quote = "\"";

    while (!pieces.empty()) {
        if (pieces.back().text.empty()) {
            pieces.pop_back();
            continue;
        }
        const size_t open = pieces.back().text.find('$');
        if (open == std::string_view::npos) {
            consume(pieces.back().text.size(), true);
            continue;
        }
        consume(open, true);
        const int depth = pieces.back().depth;
        // The name runs to the next "$", through the pieces below if need be.
        name.clear();
        size_t span = 1; // bytes from the opening "$" to the closing one
        bool closed = false;
        for (size_t i = pieces.size(), from = 1; i-- > 0; from = 0) {
            std::string_view rest = pieces[i].text.substr(from);
            const size_t close = rest.find('$');
            name.append(rest.substr(0, close));
            span += std::min(close, rest.size());
            if (close != std::string_view::npos) {
                closed = true;
                break;
            }
        }
        if (!closed) { // the name runs to the end: never defined
            consume(pending, true);
            break;
        }
        const Entry* e = findLocked(name);
        if (!e || depth >= maxExpansionDepth || out.size() + pending > maxExpandedLength) {
            consume(span, true); // the closing "$" may open the next reference
            continue;
        }
        consume(span + 1, false);
        if (quoted) pieces.push_back({quote, depth + 1});
        pieces.push_back({e->value, depth + 1});
        if (quoted) pieces.push_back({quote, depth + 1});
        pending += e->value.size() + (quoted ? 2 : 0);
    }
    return out;
}

} // namespace ostrel
