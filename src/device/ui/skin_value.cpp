/*
 * Evaluates the integer expressions that skin values are written in. SPSkinValue::evaluate() reads
 * plain digits directly; other text goes through Converter, which reorders it to postfix with an
 * operator stack and replaces names by their constants on the way, and evaluatePostfix() then
 * computes the result on a stack of numbers. Errors travel back as false or an empty optional and
 * end as the value 0. Plain and failed texts are settled after one call, while working expressions
 * are computed again each time, so they follow changed constants.
 */
#include "device/ui/skin_value.h"

#include <optional>
#include <vector>

namespace device {
namespace {

// Open marks a bracket on the operator stack and is also the filler in operand items, so test
// Item::operand before op when reading the output.
enum class Op : std::uint8_t { Open, Add, Sub, Mul, Div, Rem, Neg, Pow };

int precedence(Op op) {
    switch (op) {
    case Op::Open:
        return 0;
    case Op::Add:
    case Op::Sub:
        return 1;
    case Op::Mul:
    case Op::Div:
    case Op::Rem:
        return 2;
    case Op::Neg:
    case Op::Pow:
        return 3;
    }
    return 0;
}

/// One item of the postfix output or of the stack.
struct Item {
    bool operand = false;
    std::int32_t value = 0;
    Op op = Op::Open;
};

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; }
bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Arithmetic wraps on overflow, as the skins' 32-bit numbers always did.
std::int32_t wrap(std::uint32_t v) { return static_cast<std::int32_t>(v); }
// Sums, products and negations go through unsigned numbers because signed overflow is undefined in
// C++.
std::uint32_t bits(std::int32_t v) { return static_cast<std::uint32_t>(v); }

// Good for one text only: output and stack are not cleared between calls. The constants are held
// by pointer and must outlive the conversion.
class Converter {
public:
    explicit Converter(const SPSkinConstants* constants) : constants_(constants) {}

    /// Converts the text to postfix order; false when it cannot be.
    bool convert(std::u16string_view text) {
        char16_t previous = 0;
        bool first = true;
        for (char16_t c : text) {
            if (isDigit(c) || isLetter(c)) {
                operand_ += c;
            } else if (isBlank(c)) {
                // Blanks neither end an operand nor count as one.
            } else if (c == u'(') {
                stack_.push_back({false, 0, Op::Open});
            } else if (c == u')') {
                endOperand();
                if (!popToOpen()) return false;
            } else if (c == u'-' && (first || previous == u'(')) {
                // A minus is a sign only as the very first character or directly after "(", so a
                // negative right operand needs brackets: 3*(-2) becomes 3 2 Neg Mul and gives -6.
                endOperand();
                stack_.push_back({false, 0, Op::Neg});
            } else if (std::optional<Op> op = binary(c)) {
                endOperand();
                pushBinary(*op);
            } else {
                return false;
            }
            previous = c;
            first = false;
        }
        endOperand();
        while (!stack_.empty()) {
            // A bracket still on the stack was never closed.
            if (stack_.back().op == Op::Open) return false;
            output_.push_back(stack_.back());
            stack_.pop_back();
        }
        // A lone operand such as "PX" also answers false; evaluate() then takes its value from
        // output(), which keeps what was written before a failure.
        return output_.size() >= 2;
    }

    const std::vector<Item>& output() const { return output_; }

private:
    static std::optional<Op> binary(char16_t c) {
        switch (c) {
        case u'+':
            return Op::Add;
        case u'-':
            return Op::Sub;
        case u'*':
            return Op::Mul;
        case u'/':
            return Op::Div;
        case u'%':
            return Op::Rem;
        case u'^':
            return Op::Pow;
        default:
            return std::nullopt;
        }
    }

    void pushBinary(Op op) {
        const int mine = precedence(op);
        // Power is right-associative: only a tighter operator leaves before it.
        const bool right = op == Op::Pow;
        // Operators of equal rank leave first, which makes them group from the left: 10-4-3
        // becomes 10 4 Sub 3 Sub, or 3. Power lets them stay, so 2^3^2 is 2^9 = 512, and -2^2 is
        // -4 because the sign waits below the power. An open bracket shields whatever lies under
        // it.
        while (!stack_.empty() && stack_.back().op != Op::Open) {
            const int top = precedence(stack_.back().op);
            if (right ? top <= mine : top < mine) break;
            output_.push_back(stack_.back());
            stack_.pop_back();
        }
        stack_.push_back({false, 0, op});
    }

    bool popToOpen() {
        while (!stack_.empty()) {
            const Item top = stack_.back();
            stack_.pop_back();
            if (top.op == Op::Open) return true;
            output_.push_back(top);
        }
        return false;
    }

    void endOperand() {
        // Nothing is pending after a closing bracket or a leading sign, so callers may end an
        // operand without checking.
        if (operand_.empty()) return;
        output_.push_back({true, resolve(operand_), Op::Open});
        operand_.clear();
    }

    // The first character decides: a letter or underscore makes the operand a constant's name, and
    // an unknown name or a missing table counts as 0. Otherwise the leading digits are read.
    std::int32_t resolve(const std::u16string& operand) const {
        if (isLetter(operand[0])) {
            if (!constants_) return 0;
            const auto found = constants_->find(operand);
            return found == constants_->end() ? 0 : found->second;
        }
        return parseSkinInteger(operand);
    }

    const SPSkinConstants* constants_;
    std::u16string operand_;
    std::vector<Item> output_;
    std::vector<Item> stack_;
};

std::int32_t power(std::int32_t base, std::int32_t exponent) {
    // Squaring gives the same wrapped product as multiplying exponent times.
    std::uint32_t result = 1, factor = bits(base);
    // For 3^5 the exponent's bits are 101, so the result takes factors 3 and 81 and gives 243. An
    // exponent of 0 gives 1; apply() has already refused negative ones.
    for (auto e = static_cast<std::uint32_t>(exponent); e != 0; e >>= 1) {
        if (e & 1u) result *= factor;
        factor *= factor;
    }
    return wrap(result);
}

std::optional<std::int32_t> apply(Op op, std::int32_t left, std::int32_t right) {
    switch (op) {
    case Op::Add:
        return wrap(bits(left) + bits(right));
    case Op::Sub:
        return wrap(bits(left) - bits(right));
    case Op::Mul:
        return wrap(bits(left) * bits(right));
    case Op::Div:
        if (right == 0) return std::nullopt;
        // The lowest 32-bit number divided by -1 does not fit and is undefined in C++, so the
        // quotient is a wrapping negation and the remainder below is a fixed 0.
        if (right == -1) return wrap(0u - bits(left));
        // Division drops the fraction towards zero: -7/2 is -3, and the matching remainder is -1.
        return left / right;
    case Op::Rem:
        if (right == 0) return std::nullopt;
        if (right == -1) return 0;
        return left % right;
    case Op::Pow:
        if (right < 0) return std::nullopt;
        return power(left, right);
    default:
        return std::nullopt;
    }
}

std::optional<std::int32_t> evaluatePostfix(const std::vector<Item>& output) {
    std::vector<std::int32_t> stack;
    for (const Item& item : output) {
        if (item.operand) {
            stack.push_back(item.value);
            continue;
        }
        if (item.op == Op::Neg) {
            if (stack.empty()) return std::nullopt;
            stack.back() = wrap(0u - bits(stack.back()));
            continue;
        }
        if (stack.size() < 2) return std::nullopt;
        // The right operand was pushed last and comes off first; swapping the two pops would turn
        // 7-2 into 2-7.
        const std::int32_t right = stack.back();
        stack.pop_back();
        const std::int32_t left = stack.back();
        stack.pop_back();
        const std::optional<std::int32_t> result = apply(item.op, left, right);
        if (!result) return std::nullopt;
        stack.push_back(*result);
    }
    if (stack.empty()) return std::nullopt;
    return stack.back();
}

}  // namespace

// Skips leading blanks, takes at most one sign and stops at the first character that is not a
// digit: " -12px" gives -12. Text without digits gives 0, and large numbers wrap, so 4294967295
// gives -1.
std::int32_t parseSkinInteger(std::u16string_view text) {
    std::size_t at = 0;
    while (at < text.size() && isBlank(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == u'-' || text[at] == u'+')) negative = text[at++] == u'-';
    std::uint32_t value = 0;
    for (; at < text.size() && isDigit(text[at]); ++at)
        value = value * 10u + static_cast<std::uint32_t>(text[at] - u'0');
    return wrap(negative ? 0u - value : value);
}

std::int32_t SPSkinValue::evaluate(const SPSkinConstants* constants) {
    if (!pending_) return last_;
    bool plain = true;
    // A sign is not plain, so "-5" takes the converter's path; an empty text is plain and settles
    // as 0.
    for (char16_t c : text_) plain = plain && (isDigit(c) || isBlank(c));
    if (plain) {
        last_ = parseSkinInteger(text_);
        pending_ = false;
        return last_;
    }
    // Constants used as divisors must be set before the first call: in 100/PX a missing PX counts
    // as 0, the division fails, and the value is then fixed at 0 even if PX is set later.
    Converter converter(constants);
    const bool converted = converter.convert(text_);
    const std::vector<Item>& output = converter.output();
    std::optional<std::int32_t> result;
    if (converted) {
        result = evaluatePostfix(output);
    } else if (output.size() == 1 && output[0].operand) {
        result = output[0].value;
    }
    if (!result) {
        // A text that cannot be evaluated stays 0 for good.
        last_ = 0;
        pending_ = false;
        return 0;
    }
    // The value stays pending here, so the next call computes the text again with the constants it
    // is given.
    last_ = *result;
    return last_;
}

}  // namespace device
