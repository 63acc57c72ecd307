#pragma once

// Runs mapquery as scripts run it and reads what it prints: the entries of
// a search and the members of a one-line JSON object. The reader knows only
// the flat objects that the tool prints.

#include "map_build_run.h"
#include "source_town.h"

#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace mapquerytest {

using mapbuildtest::Geo;
using mapbuildtest::Outcome;

/// A word for the shell, whatever it holds.
inline std::string shellWord(const std::string& word) {
    std::string q(1, '\'');
    for (const char c : word) {
        if (c == '\'')
            q += "'\\''";
        else
            q.push_back(c);
    }
    q.push_back('\'');
    return q;
}

inline Outcome mapquery(const std::string& folder, const std::vector<std::string>& words) {
    std::string command = std::string(MAPQUERY_PROGRAM);
    for (const std::string* w : {&folder}) command.append(1, ' ').append(shellWord(*w));
    for (const std::string& w : words) command.append(1, ' ').append(shellWord(w));
    return mapbuildtest::run(command);
}

/// The text of a JSON string as UTF-8 (the tool escapes only quotes,
/// backslashes and control characters).
inline std::string unescaped(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char c = text[++i];
            out.push_back(c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c);
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

/// A string member of the output; nothing when it has none.
inline std::optional<std::string> member(const std::string& output, const std::string& name) {
    const std::regex pattern(std::string(1, '"').append(name).append("\": \"((?:[^\"\\\\]|\\\\.)*)\""));
    std::smatch m;
    if (!std::regex_search(output, m, pattern)) return std::nullopt;
    return unescaped(m[1].str());
}

/// A number member of the output; nothing when it has none.
inline std::optional<double> number(const std::string& output, const std::string& name) {
    const std::regex pattern(std::string(1, '"').append(name).append("\": (-?[0-9.eE+-]+)"));
    std::smatch m;
    if (!std::regex_search(output, m, pattern)) return std::nullopt;
    return std::stod(m[1].str());
}

struct Result {
    std::string text, kind;
    Geo at;
    /// The town of a street, a house or a point of interest, the category of a point of interest; empty for the
    /// others.
    std::string town, category;
    /// A point of interest's description; empty for the other kinds.
    std::string description;
};

inline std::vector<Result> results(const std::string& output) {
    static const std::regex entry(
        "\\{\"text\": \"((?:[^\"\\\\]|\\\\.)*)\", \"lat\": (-?[0-9.eE+-]+), \"lon\": (-?[0-9.eE+-]+), "
        "\"kind\": \"(\\w+)\"((?:, \"\\w+\": \"(?:[^\"\\\\]|\\\\.)*\")*)\\}");
    static const std::regex member(", \"(\\w+)\": \"((?:[^\"\\\\]|\\\\.)*)\"");
    std::vector<Result> out;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), entry); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        Result r{unescaped(m[1].str()), m[4].str(), {std::stod(m[2].str()), std::stod(m[3].str())}, {}, {}, {}};
        const std::string members = m[5].str();
        for (auto f = std::sregex_iterator(members.begin(), members.end(), member); f != std::sregex_iterator(); ++f) {
            if ((*f)[1] == "town") r.town = unescaped((*f)[2].str());
            if ((*f)[1] == "category") r.category = unescaped((*f)[2].str());
            if ((*f)[1] == "description") r.description = unescaped((*f)[2].str());
        }
        out.push_back(r);
    }
    return out;
}

/// The distance from a point to a line of points, in metres (a plane
/// around the point, good over a few kilometres).
inline double metresToLine(const Geo& p, const std::vector<Geo>& line) {
    constexpr double k = std::numbers::pi / 180.0, r = 6371008.8;
    const auto local = [&](const Geo& g) {
        return std::pair{(g.lon - p.lon) * k * std::cos(p.lat * k) * r, (g.lat - p.lat) * k * r};
    };
    double best = 1e300;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto [ax, ay] = local(line[i]);
        if (i + 1 == line.size()) {
            best = std::min(best, std::hypot(ax, ay));
            break;
        }
        const auto [bx, by] = local(line[i + 1]);
        const double dx = bx - ax, dy = by - ay, len = dx * dx + dy * dy;
        const double t = len > 0 ? std::clamp(-(ax * dx + ay * dy) / len, 0.0, 1.0) : 0.0;
        best = std::min(best, std::hypot(ax + t * dx, ay + t * dy));
    }
    return best;
}

/// Polish letters without their marks, as a user types on a keyboard without them.
inline std::string withoutDiacritics(const std::string& utf8) {
    static const std::vector<std::pair<std::string, std::string>> letters = {
        {"ą", "a"}, {"ć", "c"}, {"ę", "e"}, {"ł", "l"}, {"ń", "n"}, {"ó", "o"}, {"ś", "s"}, {"ź", "z"}, {"ż", "z"},
        {"Ą", "A"}, {"Ć", "C"}, {"Ę", "E"}, {"Ł", "L"}, {"Ń", "N"}, {"Ó", "O"}, {"Ś", "S"}, {"Ź", "Z"}, {"Ż", "Z"},
        {"ä", "a"}, {"ö", "o"}, {"ü", "u"}, {"Ä", "A"}, {"Ö", "O"}, {"Ü", "U"}, {"é", "e"}, {"è", "e"}, {"à", "a"}};
    std::string out = utf8;
    for (const auto& [from, to] : letters)
        for (std::size_t at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size()))
            out.replace(at, from.size(), to);
    return out;
}

}  // namespace mapquerytest
