#include "TBindRules.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <strings.h>

namespace ostrel {

namespace {

std::string trimmed(const std::string& s)
{
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

size_t findIgnoringCase(const std::string& text, const std::string& what, size_t from = 0)
{
    for (size_t i = from; i + what.size() <= text.size(); ++i)
        if (strncasecmp(text.c_str() + i, what.c_str(), what.size()) == 0) return i;
    return std::string::npos;
}

bool splitReference(const std::string& text, std::string& control, std::string& property)
{
    size_t dot = text.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 >= text.size()) return false;
    control = trimmed(text.substr(0, dot));
    property = trimmed(text.substr(dot + 1));
    return !control.empty() && !property.empty();
}

bool isTruthWord(const std::string& s) { return strcasecmp(s.c_str(), "true") == 0 || strcasecmp(s.c_str(), "false") == 0; }

// Boolean properties read back as True/False; an author may write TRUE.
bool sameValue(const std::string& a, const std::string& b)
{
    if (isTruthWord(a) && isTruthWord(b)) return strcasecmp(a.c_str(), b.c_str()) == 0;
    return a == b;
}

std::string resolve(const std::string& value, const TPropertyAccess& controls)
{
    std::string control, property, current;
    if (splitReference(value, control, property) && controls.get(control, property, current)) return current;
    return value;
}

} // namespace

bool TBindRules::parseRule(const std::string& line, Rule& rule)
{
    std::string t = trimmed(line);
    if (strncasecmp(t.c_str(), "IF", 2) != 0) return false;
    t = trimmed(t.substr(2));
    if (t.empty() || t[0] != '(') return false;
    size_t then = findIgnoringCase(t, ")  THEN  ");
    size_t thenLength = 9;
    if (then == std::string::npos) {
        then = findIgnoringCase(t, ") THEN ");
        thenLength = 7;
    }
    if (then == std::string::npos) return false;
    std::string test = t.substr(1, then - 1);
    std::string action = trimmed(t.substr(then + thenLength));

    size_t op = test.find(" <> ");
    rule.negated = op != std::string::npos;
    if (!rule.negated) op = test.find(" = ");
    if (op == std::string::npos) return false;
    if (!splitReference(test.substr(0, op), rule.control, rule.property)) return false;
    rule.value = trimmed(test.substr(op + (rule.negated ? 4 : 3)));

    if (!action.empty() && action.back() == ';') action.pop_back();
    size_t assign = action.find(":=");
    if (assign == std::string::npos) return false;
    if (!splitReference(action.substr(0, assign), rule.targetControl, rule.targetProperty)) return false;
    rule.targetValue = trimmed(action.substr(assign + 2));
    return true;
}

TBindRules TBindRules::parse(const std::string& text)
{
    TBindRules rules;
    std::istringstream in(text);
    std::string line;
    Rule rule;
    while (std::getline(in, line))
        if (parseRule(line, rule)) rules.rules_.push_back(rule);
    return rules;
}

TBindRules TBindRules::load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream all;
    all << in.rdbuf();
    return parse(all.str());
}

void TBindRules::apply(TPropertyAccess& controls) const
{
    for (const Rule& r : rules_) {
        std::string current;
        controls.get(r.control, r.property, current); // missing: no value
        if (sameValue(current, resolve(r.value, controls)) != r.negated)
            controls.set(r.targetControl, r.targetProperty, resolve(r.targetValue, controls));
    }
}

} // namespace ostrel
