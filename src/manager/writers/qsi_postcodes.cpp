// The postcode step of the search index generator.

#include "base/io/disk_file.h"
#include "base/text/code_page.h"
#include "base/text/text_routines.h"
#include "config/module_path.h"
#include "manager/writers/postcode_table.h"
#include "manager/writers/qsi_generator.h"
#include "manager/writers/text_index_files.h"
#include "platform/os/file.h"
#include "platform/os/path.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace manager {

namespace {

// Levels as the settlement source gives them. A smaller number is a larger unit, and a
// settlement's commune, county and voivodeship are picked out of its units by these values.
constexpr int kLevelSettlement = 8;
constexpr int kLevelCommune = 4;
constexpr int kLevelCounty = 3;
constexpr int kLevelVoivodeship = 2;

/// Where the postcode list keeps its fields, and whether a place met again
/// under the same commune and county is left out.
struct SPPostcodeConfig {
    // Columns count from 0. These values stand when the configuration file is missing or its first
    // line is not usable.
    int skipLines = 1;
    std::size_t placeColumn = 1;
    std::size_t postcodeColumn = 0;
    std::size_t communeColumn = 4;
    std::size_t countyColumn = 5;
    bool duplicateCheck = false;
};

bool readWhole(const std::u16string& path, std::string& out) {
    base::CPDiskFile file;
    if (base::failed(file.open(path.c_str(), base::kFileRead | base::kFileShareRead))) return false;
    std::uint32_t length = 0;
    if (base::failed(file.getLength(length))) return false;
    out.assign(length, '\0');
    // An empty file counts as read and leaves `out` empty, without asking for a read of no bytes.
    return length == 0 || base::succeeded(file.readExact(out.data(), length));
}

// Accepts both "\n" and "\r\n" endings. Blank lines are kept as empty strings, so line counts stay
// true, but a final line end adds no extra line: "a\r\n\nb\n" gives "a", "" and "b".
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// Empty fields are kept so that column numbers hold: "a;;b" gives "a", "" and "b". The result has
// at least one field, even for an empty line.
std::vector<std::string> split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = line.find(separator, start);
        fields.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return fields;
        start = end + 1;
    }
}

std::string trimmed(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
    return s.substr(a, b - a);
}

std::u16string trimmed(const std::u16string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && base::isWideSpace(s[a])) ++a;
    while (b > a && base::isWideSpace(s[b - 1])) --b;
    return s.substr(a, b - a);
}

std::u16string wide(const std::string& narrow) {
    // One unit for each byte and one for the terminator. The buffer starts as zeros, and the
    // result ends at the first zero unit.
    std::vector<char16_t> out(narrow.size() + 1, 0);
    base::ansiToWide(out.data(), narrow.c_str(), static_cast<int>(out.size()));
    return std::u16string(out.data());
}

std::string ansi(const std::u16string& text) {
    // Two bytes for each unit leave room for a double-byte code page, and one more holds the
    // terminator.
    std::vector<char> out(2 * text.size() + 1, 0);
    base::wideToAnsi(out.data(), text.c_str(), static_cast<int>(out.size()));
    return std::string(out.data());
}

// Must fold like the keys of `nameIds_`, which the generator lower-cases unit by unit with the
// same routine.
std::u16string lower(std::u16string text) {
    for (char16_t& c : text) c = base::toLowerUnit(c);
    return text;
}

SPPostcodeConfig readConfig() {
    SPPostcodeConfig config;
    // The settings lie beside the running module, not beside the data file, so they hold for all
    // data files that it handles.
    const std::u16string folder = platform::parentFolder(kernel::runningModulePath());
    std::string text;
    if (folder.empty() || !readWhole(folder + u"\\cconfig.txt", text)) return config;
    const std::vector<std::string> lines = linesOf(text);
    if (!lines.empty()) {
        const std::vector<std::string> f = split(lines[0], ';');
        // The five fields are the lines to skip and the columns of place, postcode, commune and
        // county, in that order; "1;1;0;4;5" repeats the defaults. With another number of fields
        // the whole line is ignored.
        if (f.size() == 5) {
            std::vector<long> v;
            for (const std::string& field : f) v.push_back(std::strtol(field.c_str(), nullptr, 10));
            // One number outside 0 to 999 discards all five, so the columns are never a mix of
            // defaults and settings. A field without digits reads as 0 and passes.
            if (std::all_of(v.begin(), v.end(), [](long n) { return n >= 0 && n < 1000; })) {
                config.skipLines = static_cast<int>(v[0]);
                config.placeColumn = static_cast<std::size_t>(v[1]);
                config.postcodeColumn = static_cast<std::size_t>(v[2]);
                config.communeColumn = static_cast<std::size_t>(v[3]);
                config.countyColumn = static_cast<std::size_t>(v[4]);
            }
        }
    }
    // Only the word FALSE in capitals, blanks around it aside, turns the duplicate check on; a
    // missing second line or another word leaves it off.
    if (lines.size() > 1 && trimmed(lines[1]) == "FALSE") config.duplicateCheck = true;
    return config;
}

/// A side file: lines collected in memory and written at the end.
struct SPSideFile {
    std::u16string path;
    std::string text;
    void line(const std::string& s) { text += s + "\r\n"; }
};

/// Writes the bytes beside the target and renames them over it; `durable`
/// waits until the disk holds them first.
bool writeFile(const std::u16string& path, const std::string& bytes, bool durable) {
    const std::u16string beside = path + u".tmp";
    base::CPDiskFile file;
    if (base::failed(file.open(beside.c_str(), base::kFileWrite | base::kFileCreate))) return false;
    // Empty text still produces a file, of length 0.
    bool ok = bytes.empty() || base::succeeded(file.writeExact(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    // close() stands first in the expression so that it runs even when the write has failed.
    ok = base::succeeded(file.close()) && ok;
    // The rename waits for a successful close, so a failed write leaves the old file under `path`.
    // Both platform calls give 0 for success.
    if (ok && (durable ? platform::replaceDurably(beside, path) : platform::moveFile(beside, path, true)) == 0)
        return true;
    platform::deleteFile(beside);
    return false;
}

std::u16string unitName(const SPPostcodeSettlement& s, int level) {
    for (const auto& unit : s.units)
        if (unit.level == level) return unit.name;
    return {};
}

/// The names a place of the list goes by: "Name (Other)" names both; lower case, as the list is matched.
std::vector<std::u16string> namesOfPlace(const std::u16string& place) {
    // The place arrives in lower case from matchLine. "abc (def)" gives "abc" and "def", and "abc
    // (def" gives "abc" alone. A place that starts with a bracket stays whole, and an empty name
    // between brackets is skipped by the caller.
    std::vector<std::u16string> names{place};
    const std::size_t open = place.find(u'(');
    if (open != std::u16string::npos && open > 0) {
        names[0] = trimmed(place.substr(0, open));
        const std::size_t close = place.find(u')', open + 1);
        if (close != std::u16string::npos) names.push_back(trimmed(place.substr(open + 1, close - open - 1)));
    }
    return names;
}

/// The commune and county a settlement lies in, lower case, with their ids; empty for other units.
struct SPUnitsAbove {
    std::u16string communeName, countyName;
    std::uint32_t communeId = 0, countyId = 0;
};

SPUnitsAbove unitsAbove(const SPPostcodeSettlement& s) {
    SPUnitsAbove above;
    // The names stay empty for such a unit, and matchLine finds an empty name in every text, so
    // commune and county do not restrict it.
    if (s.level != kLevelSettlement) return above;
    // The first commune met before the county counts. The walk stops at the first county, so a
    // commune listed behind it is not seen.
    bool communeFound = false;
    for (const auto& unit : s.units) {
        if (unit.level == kLevelCommune && !communeFound) {
            above.communeName = lower(unit.name);
            above.communeId = unit.id;
            communeFound = true;
        } else if (unit.level == kLevelCounty) {
            above.countyName = lower(unit.name);
            above.countyId = unit.id;
            break;
        }
    }
    return above;
}

/// The postcode table as a text index: each postcode and the ids of its settlements.
std::string postcodeTableText(const std::map<std::uint32_t, std::set<std::uint32_t>>& table) {
    // The opening lines start with a semicolon, which readPostcodes skips. Code 12345 with
    // settlements 7 and 9 becomes "12345", a tab and "7;9"; map and set put codes and ids in
    // ascending order without repeats.
    std::string text =
        ";ti1v1.0.0\r\n;Text Index: Postcode table\r\n;POSTCODEID\\tSETTLEMENTIDs;\r\n"
        ";Czasowo, dop\xF3ki w KVDF nie ma kod\xF3w, zamiast POSTCODEID jest po prostu POSTCODE;\r\n";
    for (const auto& [code, ids] : table) {
        text += std::to_string(code) + "\t";
        bool firstId = true;
        for (std::uint32_t id : ids) {
            if (!firstId) text += ";";
            text += std::to_string(id);
            firstId = false;
        }
        text += "\r\n";
    }
    return text;
}

/// The matching of the postcode list's lines against the settlements of the index: what it decodes, what it
/// meets twice and what it cannot read goes to the side files; every settlement matched leaves `unmatched`.
class CPPostcodeMatcher {
public:
    // Config, source and the three collections are kept by reference and must outlive the matcher.
    // `unmatched` is the generator's own set, and matching removes ids from it.
    CPPostcodeMatcher(const SPPostcodeConfig& config, IPSettlementSource& source, const std::u16string& folder,
                      const std::map<std::u16string, std::uint32_t>& nameIds,
                      const std::map<std::uint32_t, std::vector<std::uint32_t>>& settlementsOfName,
                      std::set<std::uint32_t>& unmatched)
        : config_(config),
          source_(source),
          nameIds_(nameIds),
          settlementsOfName_(settlementsOfName),
          unmatched_(unmatched),
          decoded_{folder + u"\\decoded.csv", {}},
          notDecoded_{folder + u"\\not_decoded.txt", {}},
          doubled_{folder + u"\\city_doubled.csv", {}},
          generic_{folder + u"\\generic.csv", {}} {}

    // Goes from the place name to its string id, from there to the settlements of that name, and
    // keeps those whose commune and county fit the line. One line can match several settlements,
    // and each of them gets all of the line's postcodes.
    void matchLine(const std::string& line) {
        const std::vector<std::string> f = split(line, ';');
        // A line with too few fields gives an empty string instead of reading past the end.
        auto field = [&](std::size_t column) { return column < f.size() ? f[column] : std::string(); };
        const std::u16string commune = lower(wide(field(config_.communeColumn)));
        const std::u16string county = lower(wide(field(config_.countyColumn)));
        bool decodedLine = false;
        std::vector<std::uint32_t> codes;
        for (const std::u16string& name : namesOfPlace(lower(wide(field(config_.placeColumn))))) {
            if (name.empty()) continue;
            const auto strid = nameIds_.find(name);
            if (strid == nameIds_.end()) continue;
            const auto candidates = settlementsOfName_.find(strid->second);
            if (candidates == settlementsOfName_.end()) continue;
            for (std::uint32_t id : candidates->second) {
                const SPPostcodeSettlement* s = settlement(id);
                // The candidate came from the text index, so its name in the source is compared as
                // well; both have to agree with the list.
                if (!s || s->excluded || lower(s->name) != name) continue;
                const SPUnitsAbove above = unitsAbove(*s);
                // The list's field has to contain the unit's name, not equal it, so a field with
                // words around the name still fits.
                if (commune.find(above.communeName) == std::u16string::npos ||
                    county.find(above.countyName) == std::u16string::npos)
                    continue;
                // Done before the duplicate check, so a settlement turned away as a double is not
                // reported as left over.
                unmatched_.erase(id);
                // The key is name, commune and county. The first match enters it; a later match
                // with the same key, from this line or another, goes to the doubles and adds no
                // postcodes.
                if (config_.duplicateCheck && !cities_.emplace(strid->second, above.communeId, above.countyId).second) {
                    doubled_.line(line);
                    continue;
                }
                // The postcode field is decoded once per line, and only when a settlement has
                // matched. If decodePostcodes returns false the line is noted as generic, yet
                // whatever codes it delivered are still entered.
                if (!decodedLine) {
                    if (!decodePostcodes(field(config_.postcodeColumn), codes)) generic_.line(line);
                    decodedLine = true;
                }
                for (std::uint32_t code : codes) table_[code].insert(id);
                // A line that matches several settlements is noted once. The comparison is with
                // the last noted line only, which is enough because one line's matches follow each
                // other.
                if (line != lastDecoded_) {
                    decoded_.line(line);
                    lastDecoded_ = line;
                }
            }
        }
    }

    /// The settlements left unmatched, after a line with their count, then the side files and the table.
    void write(std::uint32_t settlementCount, const std::u16string& tablePath, bool durable) {
        char summary[64];
        // Two ten-digit numbers make this 35 characters, well within the buffer.
        std::snprintf(summary, sizeof summary, "Total %u, Left %u :", settlementCount,
                      static_cast<unsigned>(unmatched_.size()));
        notDecoded_.line(summary);
        for (std::uint32_t id : unmatched_) {
            const SPPostcodeSettlement* s = settlement(id);
            // A settlement that the source cannot deliver gets no line of its own but is still
            // part of the count above.
            if (!s) continue;
            notDecoded_.line(ansi(s->name) + "," + ansi(unitName(*s, kLevelCounty)) + "," +
                             ansi(unitName(*s, kLevelVoivodeship)));
        }
        for (const SPSideFile* side : {&decoded_, &notDecoded_, &doubled_, &generic_})
            writeFile(side->path, side->text, durable);
        // The table is written even when nothing matched, and then replaces an older one with its
        // opening lines alone.
        writeFile(tablePath, postcodeTableText(table_), durable);
    }

private:
    /// A settlement of the source, read once.
    const SPPostcodeSettlement* settlement(std::uint32_t id) {
        // The returned pointer stays valid while more settlements are added, because a std::map
        // does not move its elements. A failed read is not remembered, so the source is asked
        // again next time.
        auto it = known_.find(id);
        if (it == known_.end()) {
            SPPostcodeSettlement s;
            if (!source_.getSettlement(id, s)) return nullptr;
            it = known_.emplace(id, std::move(s)).first;
        }
        return &it->second;
    }

    const SPPostcodeConfig& config_;
    IPSettlementSource& source_;
    const std::map<std::u16string, std::uint32_t>& nameIds_;
    const std::map<std::uint32_t, std::vector<std::uint32_t>>& settlementsOfName_;
    std::set<std::uint32_t>& unmatched_;
    SPSideFile decoded_, notDecoded_, doubled_, generic_;
    // Postcode number to the ids of its settlements.
    std::map<std::uint32_t, std::set<std::uint32_t>> table_;
    std::set<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> cities_;
    std::map<std::uint32_t, SPPostcodeSettlement> known_;
    std::string lastDecoded_;
};

/// The working folder, named after the data file, in the current folder, with a copy of the data file that the
/// source is attached to; its name, or empty when it cannot be made (and nothing is left attached).
std::u16string attachWorkingCopy(IPSettlementSource& source, const std::u16string& dataPath, std::u16string& copy) {
    // For "maps\\city.kvdf" the title is "city" and the copy is "city\\city.kvdf", relative to the
    // current folder. A folder that already exists is used again.
    const std::size_t slash = dataPath.find_last_of(u"\\/");
    const std::u16string fileName = slash == std::u16string::npos ? dataPath : dataPath.substr(slash + 1);
    const std::u16string title = fileName.substr(0, fileName.rfind(u'.'));
    if (title.empty()) return {};
    if (!platform::directoryExists(title) && platform::createDirectory(title) != 0) return {};
    copy = title + u"\\" + fileName;
    // The source only reads its copy: a second name of the file serves, and
    // costs nothing however large the file; a disk without such names gets a copy.
    if (platform::linkFile(dataPath, copy) != 0 && platform::copyFile(dataPath, copy, false) != 0) return {};
    // The source is given the folder, not the file, so the copy has to be in place before this
    // call.
    if (!source.attach(title)) {
        source.detach();
        // Where the copy is a link, this removes only the second name, and the data file stays.
        // The folder is left behind.
        platform::deleteFile(copy);
        return {};
    }
    return title;
}

}  // namespace

void CPQSIGenerator::generatePostcodes() {
    IPSettlementSource* source = getSettlementSource();
    // Without a source or a named settlement there is nothing to match, and the step ends before
    // it touches a file.
    if (!source || settlementCount_ == 0) return;
    const SPPostcodeConfig config = readConfig();
    const std::u16string folder = platform::parentFolder(path_);
    const std::u16string listPath = (folder.empty() ? std::u16string() : folder + u"\\") + u"kody_pocztowe.csv";
    const std::u16string dataPath = textIndexPath(path_, u"kvdf");
    std::string list;
    // The list is read before the working copy is made, so a run without a list leaves no folder
    // behind.
    if (!platform::fileExists(dataPath) || !readWhole(listPath, list)) return;
    std::u16string copy;
    const std::u16string title = attachWorkingCopy(*source, dataPath, copy);
    if (title.empty()) return;

    CPPostcodeMatcher matcher(config, *source, title, nameIds_, settlementsOfName_, unmatched_);
    const std::vector<std::string> lines = linesOf(list);
    // The skipped lines include blank ones. A skip count beyond the end of the list simply matches
    // nothing.
    for (std::size_t n = static_cast<std::size_t>(config.skipLines); n < lines.size(); ++n) {
        if (!lines[n].empty()) matcher.matchLine(lines[n]);
    }
    // The source must still be attached here, since write() may read names of settlements that no
    // line asked for.
    matcher.write(settlementCount_, textIndexPath(path_, u"ti7"), !postcodeFilesDiscarded_);

    // Detached first, so that the source has let go of the copy when it is deleted. The folder
    // stays, as it holds the side files.
    source->detach();
    platform::deleteFile(copy);
}

}  // namespace manager
