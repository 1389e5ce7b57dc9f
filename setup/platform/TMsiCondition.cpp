/*
 * Evaluates setup-database conditions and expands formatted text. evaluate drives a Lexer, which
 * makes tokens on demand, through a recursive-descent Parser. The Parser computes the truth value
 * as it parses, builds no tree, and calls the caller's lookup whenever it meets a symbol. Any
 * lexing or parsing error is thrown as a Failure, and evaluate catches it in one place and turns
 * it into a Result with ok false. format is a separate single pass over the text that keeps a
 * stack of open bracket groups.
 */
#include "TMsiCondition.h"

#include "../text/TText.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <optional>
#include <vector>

namespace ostrel {

namespace {

// Op covers every comparison operator; its exact text, including any leading "~", is kept in
// Token::text.
enum class Tok { LParen, RParen, Not, And, Or, Xor, Eqv, Imp, Op, Text, Number, Symbol, End };

struct Token {
    Tok kind = Tok::End;
    std::string text; // operator, literal text or symbol (with its prefix)
    long long number = 0;
    // One-based offset of the token's first non-blank character, used only in error messages; an
    // End token carries the offset just past the text.
    size_t position = 0;
};

bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
// A dot may appear inside a name but cannot start one.
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

// A whole number that fits in 32 bits, as the database format's integers do.
std::optional<long long> wholeNumber(std::string_view s)
{
    // An optional sign, then at most ten digits. "-2147483649" passes the length check but fails
    // the range check, an eleven-digit string is refused before strtoll, and "" or "-" alone give
    // nothing.
    size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
    if (i == s.size() || s.size() - i > 10) return std::nullopt;
    for (size_t k = i; k < s.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(s[k]))) return std::nullopt;
    long long v = std::strtoll(std::string(s).c_str(), nullptr, 10);
    if (v > INT_MAX || v < INT_MIN) return std::nullopt;
    return v;
}

// Thrown from the lexer and the parser and caught only in evaluate.
class Failure {
public:
    std::string message;
};

class Lexer {
public:
    explicit Lexer(std::string_view text) : s_(text) { }

    Token next()
    {
        while (i_ < s_.size() && isWhitespace(s_[i_])) ++i_;
        Token t;
        t.position = i_ + 1;
        if (i_ == s_.size()) return t;
        char c = s_[i_];
        if (c == '(' || c == ')') {
            ++i_;
            t.kind = c == '(' ? Tok::LParen : Tok::RParen;
            return t;
        }
        if (c == '"') return quoted(t);
        // A "-" counts as a sign only when a digit follows. A lone "-" falls through to op, which
        // rejects it as an unknown operator.
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            (c == '-' && i_ + 1 < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_ + 1]))))
            return number(t);
        if (isNameStart(c)) return word(t);
        // A prefix character binds only when a name starts right after it. The prefix stays at the
        // front of the symbol text, so the lookup sees "$Comp" rather than "Comp".
        if ((c == '%' || c == '$' || c == '?' || c == '&' || c == '!') && i_ + 1 < s_.size() && isNameStart(s_[i_ + 1])) {
            ++i_;
            t = word(t);
            // word() may have matched a keyword, so the kind is forced back to Symbol; "%NOT"
            // therefore stays a symbol and does not become NOT.
            t.kind = Tok::Symbol;
            t.text.insert(0, 1, c);
            return t;
        }
        return op(t);
    }

private:
    Token quoted(Token t)
    {
        // There is no escape for a quote: the text runs to the next quote, and "" gives an empty
        // Text token.
        size_t end = s_.find('"', i_ + 1);
        if (end == std::string_view::npos) throw Failure{"unterminated text starting at position " + std::to_string(t.position)};
        t.kind = Tok::Text;
        t.text = std::string(s_.substr(i_ + 1, end - i_ - 1));
        i_ = end + 1;
        return t;
    }

    Token number(Token t)
    {
        // Consumes an optional leading "-" and then the digits. wholeNumber checks the range, so
        // "99999999999" raises an error instead of yielding a truncated value.
        size_t start = i_++;
        while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
        auto v = wholeNumber(s_.substr(start, i_ - start));
        if (!v) throw Failure{"number out of range at position " + std::to_string(t.position)};
        t.kind = Tok::Number;
        t.number = *v;
        return t;
    }

    Token word(Token t)
    {
        size_t start = i_;
        while (i_ < s_.size() && isNameChar(s_[i_])) ++i_;
        t.text = std::string(s_.substr(start, i_ - start));
        static const std::pair<const char*, Tok> keywords[] = {{"NOT", Tok::Not}, {"AND", Tok::And}, {"OR", Tok::Or},
                                                               {"XOR", Tok::Xor}, {"EQV", Tok::Eqv}, {"IMP", Tok::Imp}};
        t.kind = Tok::Symbol;
        // Keywords are compared against the upper-cased word, so "and" is AND; every other word is
        // a symbol.
        for (const auto& [word, kind] : keywords)
            if (upperCased(t.text) == word) t.kind = kind;
        return t;
    }

    Token op(Token t)
    {
        size_t start = i_;
        // A leading "~" is kept in the token text, and primary strips it to choose a
        // case-insensitive comparison.
        if (s_[i_] == '~') ++i_;
        std::string o;
        if (i_ < s_.size()) {
            char a = s_[i_];
            char b = i_ + 1 < s_.size() ? s_[i_ + 1] : '\0';
            // Two-character operators are taken greedily: after "<" come ">", "=" or "<", and
            // after ">" come "=", "<" or ">". So "<>" is one token and never "<" then ">".
            if (a == '=') o = "=";
            else if (a == '<') o = (b == '>' || b == '=' || b == '<') ? std::string{a, b} : "<";
            else if (a == '>') o = (b == '=' || b == '<' || b == '>') ? std::string{a, b} : ">";
        }
        if (o.empty()) {
            // The error quotes the "~" and the offending character, or only "~" when the text ends
            // after it.
            size_t end = i_ < s_.size() ? i_ + 1 : i_;
            throw Failure{"unknown operator '" + std::string(s_.substr(start, end - start)) + "' at position " +
                          std::to_string(t.position)};
        }
        i_ += o.size();
        t.kind = Tok::Op;
        t.text = std::string(s_.substr(start, i_ - start));
        return t;
    }

    std::string_view s_;
    size_t i_ = 0;
};

struct Operand {
    bool isNumber = false;
    long long number = 0;
    std::string text;
    // True for a non-zero number or for non-empty text.
    bool truth = false; // its value when it stands alone
};

bool compareNumbers(long long a, const std::string& op, long long b)
{
    if (op == "=") return a == b;
    if (op == "<>") return a != b;
    if (op == "<") return a < b;
    if (op == "<=") return a <= b;
    if (op == ">") return a > b;
    if (op == ">=") return a >= b;
    // Bit tests: "><" asks for any shared bit, "<<" matches the high 16 bits against b and ">>"
    // the low 16 bits. For example, with a = 0x00050003, "<< 5" and ">> 3" are both true.
    if (op == "><") return (a & b) != 0;
    if (op == "<<") return ((a >> 16) & 0xFFFF) == b;
    // Only ">>" reaches this line, because every other operator text the lexer can produce is
    // handled above.
    return (a & 0xFFFF) == b; // ">>"
}

bool compareTexts(const std::string& a, const std::string& op, const std::string& b)
{
    if (op == "=") return a == b;
    if (op == "<>") return a != b;
    if (op == "<") return a < b;
    if (op == "<=") return a <= b;
    if (op == ">") return a > b;
    if (op == ">=") return a >= b;
    // For texts, "><" tests for a substring, "<<" for a prefix and ">>" for a suffix; "<" and the
    // other orderings compare byte by byte.
    if (op == "><") return a.find(b) != std::string::npos;
    if (op == "<<") return a.compare(0, b.size(), b) == 0;
    // The size check comes first, so a suffix longer than the text gives false rather than an
    // out-of-range compare.
    return a.size() >= b.size() && a.compare(a.size() - b.size(), b.size(), b) == 0; // ">>"
}

class Parser {
public:
    Parser(std::string_view text, const TMsiLookup& lookup) : lexer_(text), lookup_(lookup) { advance(); }

    bool parseAll()
    {
        bool v = implication();
        // A leftover token, such as a stray ")", is an error; it is never silently ignored.
        if (current_.kind != Tok::End)
            throw Failure{"unexpected " + describe(current_) + " at position " + std::to_string(current_.position)};
        return v;
    }

private:
    void advance() { current_ = lexer_.next(); }

    static std::string describe(const Token& t)
    {
        switch (t.kind) {
        case Tok::RParen: return "')'";
        case Tok::LParen: return "'('";
        case Tok::End: return "end";
        case Tok::Op: return "operator '" + t.text + "'";
        default: return "'" + t.text + "'";
        }
    }

    // Binary levels from the loosest: IMP, EQV, XOR, OR, AND.
    bool implication()
    {
        bool v = equivalence();
        while (current_.kind == Tok::Imp) {
            advance();
            // The right side is parsed before it is combined, so short-circuiting could never skip
            // consuming its tokens; the same holds in disjunction and conjunction.
            bool r = equivalence();
            v = !v || r;
        }
        return v;
    }
    bool equivalence()
    {
        bool v = exclusive();
        while (current_.kind == Tok::Eqv) {
            advance();
            // == and != do not short-circuit, so calling the next level inline still consumes the
            // right side.
            v = v == exclusive();
        }
        return v;
    }
    bool exclusive()
    {
        bool v = disjunction();
        while (current_.kind == Tok::Xor) {
            advance();
            v = v != disjunction();
        }
        return v;
    }
    bool disjunction()
    {
        bool v = conjunction();
        while (current_.kind == Tok::Or) {
            advance();
            bool r = conjunction();
            v = v || r;
        }
        return v;
    }
    bool conjunction()
    {
        bool v = negation();
        while (current_.kind == Tok::And) {
            advance();
            bool r = negation();
            v = v && r;
        }
        return v;
    }
    bool negation()
    {
        // Every NOT and every parenthesised group passes through here. A value inside 199
        // parentheses reaches depth 200 and passes; with 200 parentheses it reaches 201 and fails.
        Nesting n(*this);
        if (current_.kind == Tok::Not) {
            advance();
            return !negation();
        }
        return primary();
    }

    // Conditions are short; a deeper one is damage, not something to recurse on.
    static constexpr int kMaxNesting = 200;
    struct Nesting {
        explicit Nesting(Parser& p) : p_(p)
        {
            if (++p_.depth_ > kMaxNesting) throw Failure{"nested too deeply at position " + std::to_string(p_.current_.position)};
        }
        ~Nesting() { --p_.depth_; }
        Parser& p_;
    };

    bool primary()
    {
        if (current_.kind == Tok::LParen) {
            // The position of "(" is kept so that a missing ")" can be reported where the group
            // opened.
            size_t opened = current_.position;
            advance();
            bool v = implication();
            if (current_.kind != Tok::RParen) throw Failure{"missing ')' for '(' at position " + std::to_string(opened)};
            advance();
            return v;
        }
        Operand left = operand();
        // A value standing alone counts as its truth. A symbol whose value is "0" is still true
        // because its text is non-empty; only a Number literal 0 is false.
        if (current_.kind != Tok::Op) return left.truth;
        std::string op = current_.text;
        advance();
        Operand right = operand();
        bool ignoreCase = op[0] == '~';
        if (ignoreCase) op.erase(0, 1);
        // A symbol whose value reads as a whole number compares numerically. With a property
        // valued "10", "Prop > 9" is true, although as text "10" sorts before "9".
        if (left.isNumber && right.isNumber) return compareNumbers(left.number, op, right.number);
        // A number against a text is only ever unequal.
        if (left.isNumber != right.isNumber) return op == "<>";
        // Case is folded on both sides only for operators written with "~".
        return ignoreCase ? compareTexts(lowerCased(left.text), op, lowerCased(right.text))
                          : compareTexts(left.text, op, right.text);
    }

    Operand operand()
    {
        Operand o;
        switch (current_.kind) {
        case Tok::Number:
            o.isNumber = true;
            o.number = current_.number;
            o.truth = o.number != 0;
            break;
        case Tok::Text:
            o.text = current_.text;
            o.truth = !o.text.empty();
            break;
        case Tok::Symbol: {
            // A symbol is looked up once. Its value also becomes a number when it reads as a
            // 32-bit whole number, so it can compare numerically against a Number literal.
            o.text = lookup_(current_.text);
            o.truth = !o.text.empty();
            auto n = wholeNumber(o.text);
            if (n) {
                o.isNumber = true;
                o.number = *n;
            }
            break;
        }
        default:
            throw Failure{"expected a value but found " + describe(current_) + " at position " +
                          std::to_string(current_.position)};
        }
        // The parser moves past the operand only after it has been read successfully.
        advance();
        return o;
    }

    Lexer lexer_;
    const TMsiLookup& lookup_;
    Token current_;
    int depth_ = 0;
};

} // namespace

TMsiCondition::Result TMsiCondition::evaluate(std::string_view condition, const TMsiLookup& lookup)
{
    Result r;
    // An empty or whitespace-only condition is true and is never parsed.
    bool blank = true;
    for (char c : condition)
        if (!isWhitespace(c)) blank = false;
    if (blank) {
        r.value = true;
        return r;
    }
    // Only Failure is caught; anything the lookup throws passes through to the caller.
    try {
        Parser p(condition, lookup);
        r.value = p.parseAll();
    } catch (const Failure& f) {
        r.ok = false;
        r.error = "Malformed condition \"" + std::string(condition) + "\": " + f.message;
    }
    return r;
}

TMsiFormat::Result TMsiFormat::format(std::string_view text, const TMsiLookup& lookup)
{
    // A stack of open "[" groups; each closing "]" expands the innermost one
    // into its enclosing text.
    Result r;
    // open[0] holds the top-level output and is never popped; the checks on size 1 rely on this.
    std::vector<std::string> open{std::string()};
    std::vector<size_t> positions;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '[') {
            // "[\x]" is the character x, whatever it is.
            if (i + 3 < text.size() && text[i + 1] == '\\' && text[i + 3] == ']') {
                open.back() += text[i + 2];
                i += 3;
                continue;
            }
            open.emplace_back();
            // The one-based offset of each open "[" is kept, so an unclosed bracket can be
            // reported.
            positions.push_back(i + 1);
        } else if (c == ']') {
            if (open.size() == 1) {
                r.ok = false;
                r.error = "Unbalanced ']' at position " + std::to_string(i + 1) + " in \"" + std::string(text) + "\"";
                return r;
            }
            std::string name = std::move(open.back());
            open.pop_back();
            positions.pop_back();
            // "[~]" gives a null character and "[]" gives nothing. The looked-up value is added as
            // plain text and is never scanned again for brackets.
            if (name == "~") open.back() += '\0';
            else if (!name.empty()) open.back() += lookup(name);
        } else {
            open.back() += c;
        }
    }
    if (open.size() > 1) {
        r.ok = false;
        // The position reported is that of the innermost "[" left open.
        r.error = "Unbalanced '[' at position " + std::to_string(positions.back()) + " in \"" + std::string(text) + "\"";
        return r;
    }
    r.text = std::move(open.back());
    return r;
}

} // namespace ostrel
