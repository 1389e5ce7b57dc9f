/*
 * Parses page bind rules from text and applies them to controls through TPropertyAccess. parse
 * keeps, in order, the lines that parseRule accepts. apply reads each rule's control property,
 * compares it with the rule's value and, when the test holds, writes the target property. Values
 * that name an existing Control.Property are looked up when the rules are applied, so a later rule
 * sees what an earlier one wrote.
 */
#include "TBindRules.h"

#include "../text/TText.h"

#include <fstream>
#include <sstream>

namespace ostrel {

namespace {

bool splitReference(const std::string& text, std::string& control, std::string& property)
{
    // The first dot splits the reference: "A.B.C" gives control "A" and property "B.C". A dot in
    // first or last place is refused.
    size_t dot = text.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 >= text.size()) return false;
    control = trimmedWhitespace(text.substr(0, dot));
    property = trimmedWhitespace(text.substr(dot + 1));
    return !control.empty() && !property.empty();
}

bool isTruthWord(const std::string& s) { return equalsIgnoringCase(s, "true") || equalsIgnoringCase(s, "false"); }

// Boolean properties read back as True/False; an author may write TRUE.
bool sameValue(const std::string& a, const std::string& b)
{
    // Only two truth words compare case-insensitively: "TRUE" equals "True", but "Yes" and "yes"
    // differ.
    if (isTruthWord(a) && isTruthWord(b)) return equalsIgnoringCase(a, b);
    return a == b;
}

std::string resolve(const std::string& value, const TPropertyAccess& controls)
{
    std::string control, property, current;
    // A value that names no existing property stays literal text.
    if (splitReference(value, control, property) && controls.get(control, property, current)) return current;
    return value;
}

} // namespace

bool TBindRules::parseRule(const std::string& line, Rule& rule)
{
    std::string t = trimmedWhitespace(line);
    if (!startsWithIgnoringCase(t, "IF")) return false;
    t = trimmedWhitespace(t.substr(2));
    if (t.empty() || t[0] != '(') return false;
    // Both spacings of THEN are accepted, and its length tells where the action begins.
    size_t then = findIgnoringCase(t, ")  THEN  ");
    size_t thenLength = 9;
    if (then == std::string::npos) {
        then = findIgnoringCase(t, ") THEN ");
        thenLength = 7;
    }
    if (then == std::string::npos) return false;
    std::string test = t.substr(1, then - 1);
    std::string action = trimmedWhitespace(t.substr(then + thenLength));

    // " <> " is looked for first, and only when it is missing does " = " mark a plain test.
    size_t op = test.find(" <> ");
    rule.negated = op != std::string::npos;
    if (!rule.negated) op = test.find(" = ");
    if (op == std::string::npos) return false;
    if (!splitReference(test.substr(0, op), rule.control, rule.property)) return false;
    rule.value = trimmedWhitespace(test.substr(op + (rule.negated ? 4 : 3)));

    if (!action.empty() && action.back() == ';') action.pop_back();
    size_t assign = action.find(":=");
    if (assign == std::string::npos) return false;
    if (!splitReference(action.substr(0, assign), rule.targetControl, rule.targetProperty)) return false;
    rule.targetValue = trimmedWhitespace(action.substr(assign + 2));
    return true;
}

TBindRules TBindRules::parse(const std::string& text)
{
    TBindRules rules;
    // One Rule is reused for every line; a successful parse assigns each field, so nothing carries
    // over from an earlier line.
    Rule rule;
    for (const std::string& line : splitLines(text))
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
        // The test holds when equality differs from negated. For "CheckBox1.Checked <> True", a
        // current value of False makes sameValue false and the rule fire.
        if (sameValue(current, resolve(r.value, controls)) != r.negated)
            controls.set(r.targetControl, r.targetProperty, resolve(r.targetValue, controls));
    }
}

} // namespace ostrel
