/*
 * Splits a key line into tokens, works out its left side by recursive descent, compares that with
 * what stands after the equals sign, and then empties the filled blanks to get back the problem's
 * text. key_mismatch drives this: it calls tokens_of, then the Evaluator for a plain result, while
 * a division with a remainder is checked directly. The helpers report malformed input as nullopt,
 * which key_mismatch turns into a message. Spaces count only in the last step, where whole texts
 * are compared; the tokenizer skips them.
 */
#pragma once

// An answer key line checked against its problem the way a teacher would:
// the sum must be right, and with the answers taken out again it must read as
// the problem does. Works on the texts alone, independent of the engine.

#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace tovimo::testing {

namespace key_check_detail {

// value counts for number and filled; the other kinds leave it 0.
struct Token {
    enum Kind { number, filled, open, close, plus, minus, times, divide, remainder, equals } kind;
    long value = 0;
};

// Numbers, filled blanks "(8)", brackets, + - × ÷, "……" and "=".
inline std::optional<std::vector<Token>> tokens_of(std::string_view text) {
    std::vector<Token> out;
    auto digits_at = [&](std::size_t i) {
        std::size_t j = i;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
        return j;
    };
    for (std::size_t i = 0; i < text.size();) {
        const std::string_view rest = text.substr(i);
        if (text[i] == ' ') {
            ++i;
        } else if (text[i] >= '0' && text[i] <= '9') {
            const std::size_t end = digits_at(i);
            out.push_back({Token::number, std::stol(std::string(text.substr(i, end - i)))});
            i = end;
        } else if (text[i] == '(') {
            const std::size_t end = digits_at(i + 1);
            // "(8)" is a filled blank, but the bracket of "(8 + 2)" opens a group, since no
            // closing bracket follows the digits directly. An unfilled "(  )" gives open and
            // close, which the evaluator refuses for want of a value.
            if (end > i + 1 && end < text.size() && text[end] == ')') {
                out.push_back(
                    {Token::filled, std::stol(std::string(text.substr(i + 1, end - i - 1)))});
                i = end + 1;
            } else {
                out.push_back({Token::open});
                ++i;
            }
        } else if (text[i] == ')') {
            out.push_back({Token::close});
            ++i;
        } else if (text[i] == '+' || text[i] == '-' || text[i] == '=') {
            out.push_back({text[i] == '+'   ? Token::plus
                           : text[i] == '-' ? Token::minus
                                            : Token::equals});
            ++i;
        } else if (rest.starts_with("×") || rest.starts_with("÷")) {
            out.push_back({rest.starts_with("×") ? Token::times : Token::divide});
            // Both signs take two bytes in UTF-8, so one length serves for either.
            i += std::string_view("×").size();
        } else if (rest.starts_with("……")) {
            out.push_back({Token::remainder});
            i += std::string_view("……").size();
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// × and ÷ before + and -, brackets first; no negative step, no inexact quotient.
class Evaluator {
  public:
    // end is exclusive: given the index of the equals sign, reading stops just before it. The
    // tokens are held by reference and must outlive the evaluator.
    Evaluator(const std::vector<Token>& tokens, std::size_t end) : t_(tokens), end_(end) {}
    std::optional<long> whole() {
        auto v = expr();
        // Leftover tokens, as in "3 + 4 5", are refused.
        if (!v || at_ != end_) return std::nullopt;
        return v;
    }

  private:
    bool is(Token::Kind k) const { return at_ < end_ && t_[at_].kind == k; }
    std::optional<long> expr() {
        auto v = term();
        while (v && (is(Token::plus) || is(Token::minus))) {
            const bool plus = t_[at_++].kind == Token::plus;
            auto r = term();
            if (!r) return std::nullopt;
            v = plus ? *v + *r : *v - *r;
            // Checked at each step: 3 - 5 + 9 is refused at -2, though it would end at 7.
            if (*v < 0) return std::nullopt;
        }
        return v;
    }
    std::optional<long> term() {
        auto v = factor();
        while (v && (is(Token::times) || is(Token::divide))) {
            const bool times = t_[at_++].kind == Token::times;
            auto r = factor();
            if (!r) return std::nullopt;
            // The zero test stands first because % by zero is undefined. 7 ÷ 2 × 2 is refused at
            // its first step.
            if (!times && (*r == 0 || *v % *r != 0)) return std::nullopt;
            v = times ? *v * *r : *v / *r;
        }
        return v;
    }
    std::optional<long> factor() {
        if (is(Token::number) || is(Token::filled)) return t_[at_++].value;
        if (!is(Token::open)) return std::nullopt;
        ++at_;
        auto v = expr();
        if (!v || !is(Token::close)) return std::nullopt;
        ++at_;
        return v;
    }
    const std::vector<Token>& t_;
    std::size_t end_;
    std::size_t at_ = 0;
};

}  // namespace key_check_detail

// Empty when `key` is a right answer to `problem`; otherwise what is wrong.
inline std::string key_mismatch(const std::string& problem, const std::string& key) {
    using namespace key_check_detail;
    const auto tokens = tokens_of(key);
    if (!tokens) return "not a worked problem: \"" + key + "\"";
    // 0 also stands for none found yet. That works because a line such as "= 5" has no left side
    // and is to be refused as no worked problem anyway.
    std::size_t equals = 0;
    int filled_left = 0;
    for (std::size_t i = 0; i < tokens->size(); ++i) {
        if ((*tokens)[i].kind == Token::equals) {
            if (equals != 0) return "two equals signs in \"" + key + "\"";
            equals = i;
        }
        if (equals == 0 && (*tokens)[i].kind == Token::filled) ++filled_left;
    }
    if (equals == 0) return "not a worked problem: \"" + key + "\"";
    if (filled_left > 1) return "more than one filled blank in \"" + key + "\"";

    // The right-hand side: a number, or a quotient and its remainder.
    const std::vector<Token> right(tokens->begin() + static_cast<long>(equals) + 1, tokens->end());
    auto is_value = [](const Token& t) {
        return t.kind == Token::number || t.kind == Token::filled;
    };
    if (right.size() == 1 && is_value(right[0])) {
        const auto value = Evaluator(*tokens, equals).whole();
        if (!value || *value != right[0].value) {
            return "wrong result in \"" + key + "\"" + (value ? ": " + std::to_string(*value) : "");
        }
    } else if (right.size() == 3 && is_value(right[0]) && right[1].kind == Token::remainder &&
               is_value(right[2])) {
        const auto& t = *tokens;
        // The test on equals comes first: 3 means exactly three tokens on the left, so t[0] to
        // t[2] exist.
        if (equals != 3 || !is_value(t[0]) || t[1].kind != Token::divide || !is_value(t[2]))
            return "a remainder after something else than one division: \"" + key + "\"";
        const long x = t[0].value, d = t[2].value, q = right[0].value, r = right[2].value;
        // 17 ÷ 5 = 3 …… 2 passes, as 5 × 3 + 2 = 17. 17 ÷ 5 = 2 …… 7 adds up too, but its
        // remainder is not below the divisor.
        if (d <= 0 || r < 0 || r >= d || d * q + r != x)
            return "wrong quotient or remainder in \"" + key + "\"";
    } else {
        return "no result after the equals sign in \"" + key + "\"";
    }

    // The problem as the key says it was: the filled blanks emptied again, and
    // the answer after the equals sign taken out where the sheet leaves it out.
    static const std::regex kFilled(R"(\(\d+\))");
    // Brackets with nothing but digits between them match, so a group such as (8 + 2) stays. "3 +
    // (5) = 8" becomes "3 + (  ) = 8".
    const std::string emptied = std::regex_replace(key, kFilled, "(  )");
    if (emptied == problem) return "";
    // "3 + 5 = 8" is cut to "3 + 5 = ", the sign and its two spaces kept. A filled blank after the
    // sign gets no such cut: it has to match emptied.
    const std::size_t last_equals = emptied.rfind(" = ");
    if (right.size() == 1 && right[0].kind == Token::number &&
        emptied.substr(0, last_equals + 3) == problem)
        return "";
    return "key \"" + key + "\" does not belong to problem \"" + problem + "\"";
}

}  // namespace tovimo::testing
