#include "postcode_list.h"

#include "base/text/cp_string.h"

#include <map>
#include <set>
#include <utility>

namespace mapbuild {

namespace {

constexpr int kListCodePage = 1250;

std::string ansi(const std::u16string& text) {
    std::vector<char> out(2 * text.size() + 8, 0);
    base::CPString(text.c_str()).toMultiByte(out.data(), static_cast<int>(out.size()), kListCodePage);
    return std::string(out.data());
}

// The list separates its fields with ";": a name that holds one would shift them.
std::u16string fieldText(std::u16string text) {
    for (char16_t& c : text)
        if (c == u';' || c == u'\r' || c == u'\n') c = u' ';
    return text;
}

/// A code that fewer than this share of a town's postcoded addresses name,
/// and that names mostly other towns, is a slip of the address: a house on
/// the border given the neighbour's code, or the town of a code mistyped.
constexpr std::size_t kSlipShareDivisor = 20;

// A town with many codes has each of them almost alone, and a code shared
// by many small towns is most of each town's addresses: a pair that is a
// small share on both sides is neither.
bool isSlip(std::size_t pair, std::size_t town, std::size_t code) {
    return pair * kSlipShareDivisor < town && pair * kSlipShareDivisor < code;
}

}  // namespace

std::string postcodeToken(std::u16string_view code) {
    std::string digits;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char16_t c = code[i];
        if (c >= u'0' && c <= u'9')
            digits.push_back(static_cast<char>(c));
        else if (!(c == u'-' && i == 2 && code.size() == 6))
            return {};
    }
    if (digits.size() != 4 && digits.size() != 5) return {};
    const std::size_t split = digits.size() - 3;
    return digits.substr(0, split) + "-" + digits.substr(split);
}

std::string postcodeList(const std::vector<SPPlace>& places, const CPAddressBook& addresses,
                         const std::vector<SPPostalArea>& areas,
                         const std::function<std::optional<std::size_t>(const std::u16string&)>& townOf,
                         const std::function<std::u16string(const SPGeoPoint&)>& unitNamesAt, SPBuildReport& report) {
    std::set<std::pair<std::string, std::size_t>> pairs;
    const auto tokenOf = [&](const std::u16string& code) {
        std::string token = postcodeToken(code);
        if (token.empty()) ++report.skipped["postcode that is no number of four or five digits (left out)"];
        return token;
    };
    // How many addresses of each town name each code, and how many name the
    // town and the code at all.
    std::map<std::pair<std::string, std::size_t>, std::size_t> named;
    std::map<std::size_t, std::size_t> ofTown;
    std::map<std::string, std::size_t> ofCode;
    for (const CPAddressBook::SPEntry& a : addresses) {
        const std::u16string& postcode = addresses.text(a.postcode);
        if (postcode.empty()) continue;
        const std::optional<std::size_t> town = townOf(addresses.text(a.city));
        if (!town) {
            ++report.skipped["postcode of an address without a town (left out)"];
            continue;
        }
        const std::string token = tokenOf(postcode);
        if (token.empty()) continue;
        ++named[{token, *town}], ++ofTown[*town], ++ofCode[token];
    }
    for (const auto& [pair, count] : named) {
        if (isSlip(count, ofTown[pair.second], ofCode[pair.first]))
            report.skipped["address postcode of another town (left out)"] += count;
        else
            pairs.insert(pair);
    }
    for (const SPPostalArea& area : areas) {
        const std::string token = tokenOf(area.code);
        if (token.empty()) continue;
        for (std::size_t p = 0; p < places.size(); ++p)
            if (ringsContain(area.rings, {places[p].lon, places[p].lat})) pairs.emplace(token, p);
    }
    std::string text = "KOD;MIEJSCOWOSC;ULICA;NUMERY;GMINA;POWIAT\r\n";
    for (const auto& [token, p] : pairs) {
        const std::string units = ansi(fieldText(unitNamesAt({places[p].lon, places[p].lat})));
        text += token + ";" + ansi(fieldText(places[p].name)) + ";;;" + units + ";" + units + "\r\n";
    }
    report.written["postcode list line"] += pairs.size();
    return text;
}

}  // namespace mapbuild
