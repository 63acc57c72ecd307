#include "manager/writers/postcode_table.h"

#include <cctype>

namespace manager {

namespace {

IPSettlementSource* gSource = nullptr;

constexpr std::uint32_t kMaxPostcode = 99999;

/// Reads a decimal number (with an optional sign, as a C scan would) at
/// `at`; false when there is none.
bool readNumber(const std::string& text, std::size_t& at, long long& out) {
    std::size_t i = at;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    const std::size_t digits = i;
    long long value = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        if (value < 1'000'000'000) value = value * 10 + (text[i] - '0');
        ++i;
    }
    if (i == digits) return false;
    out = negative ? -value : value;
    at = i;
    return true;
}

bool readLiteral(const std::string& text, std::size_t& at, const char* literal) {
    const std::string_view want(literal);
    if (text.compare(at, want.size(), want) != 0) return false;
    at += want.size();
    return true;
}

/// How many of the numbers of "%d-%d...%d" the token holds, in order.
int scanRange(const std::string& token, long long (&v)[3]) {
    std::size_t at = 0;
    if (!readNumber(token, at, v[0])) return 0;
    if (!readLiteral(token, at, "-") || !readNumber(token, at, v[1])) return 1;
    if (!readLiteral(token, at, "...") || !readNumber(token, at, v[2])) return 2;
    return 3;
}

/// How many of the numbers of "%d...%d" the token holds.
int scanSuffixRange(const std::string& token, long long (&v)[2]) {
    std::size_t at = 0;
    if (!readNumber(token, at, v[0])) return 0;
    if (!readLiteral(token, at, "...") || !readNumber(token, at, v[1])) return 1;
    return 2;
}

bool addCode(long long prefix, long long suffix, std::vector<std::uint32_t>& codes) {
    const long long code = prefix * 1000 + suffix;
    if (prefix < 0 || suffix < 0 || code > kMaxPostcode) return false;
    codes.push_back(static_cast<std::uint32_t>(code));
    return true;
}

}  // namespace

void setSettlementSource(IPSettlementSource* source) { gSource = source; }

IPSettlementSource* getSettlementSource() { return gSource; }

bool decodePostcodes(const std::string& field, std::vector<std::uint32_t>& codes) {
    bool valid = true;
    bool first = true;
    std::size_t start = 0;
    while (start <= field.size()) {
        std::size_t end = field.find(',', start);
        if (end == std::string::npos) end = field.size();
        const std::string token = field.substr(start, end - start);
        start = end + 1;
        long long range[3] = {0, 0, 0};
        const int full = scanRange(token, range);
        if (full == 3) {
            for (long long suffix = range[1]; suffix <= range[2] && suffix - range[1] < 1000; ++suffix)
                if (!addCode(range[0], suffix, codes)) valid = false;
        } else if (full == 2) {
            if (!addCode(range[0], range[1], codes)) valid = false;
        } else if (!first && !codes.empty()) {
            // Suffixes under the prefix of the code before.
            const long long prefix = codes.back() / 1000;
            long long suffixes[2] = {0, 0};
            const int n = scanSuffixRange(token, suffixes);
            if (n == 2) {
                for (long long suffix = suffixes[0]; suffix <= suffixes[1] && suffix - suffixes[0] < 1000; ++suffix)
                    addCode(prefix, suffix, codes);
            } else if (n == 1) {
                if (!addCode(prefix, suffixes[0], codes)) valid = false;
            } else {
                valid = false;
            }
        } else {
            long long suffixes[2] = {0, 0};
            // A suffix range with no code before it is passed over; anything
            // else that is not a whole code cannot be read.
            if (!(first && scanSuffixRange(token, suffixes) == 2)) valid = false;
        }
        first = false;
        if (end == field.size()) break;
    }
    return valid;
}

}  // namespace manager
