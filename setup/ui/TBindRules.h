#pragma once

#include <string>
#include <vector>

namespace ostrel {

// Reads and writes control properties by name for the bind rules; names
// compare case-insensitively. `get` is false for a missing control or property.
class TPropertyAccess {
public:
    virtual ~TPropertyAccess() = default;
    virtual bool get(const std::string& control, const std::string& property, std::string& value) const = 0;
    virtual void set(const std::string& control, const std::string& property, const std::string& value) = 0;
};

// A page's rules from its ".oqaf" file, one per line:
//   IF (CheckBox1.Checked = True)  THEN  Next.Enabled := True;
// " <> " negates the test. A value written as Control.Property stands for that
// property's current text when it exists.
class TBindRules {
public:
    struct Rule {
        std::string control, property, value;
        bool negated = false;
        std::string targetControl, targetProperty, targetValue;
    };

    // Lines that are not rules (blank, malformed) are skipped; they have no effect.
    static TBindRules parse(const std::string& text);
    static TBindRules load(const std::string& path); // a missing file means no rules
    static bool parseRule(const std::string& line, Rule& rule);

    // Every rule in file order.
    void apply(TPropertyAccess& controls) const;

    const std::vector<Rule>& rules() const { return rules_; }

private:
    std::vector<Rule> rules_;
};

} // namespace ostrel
