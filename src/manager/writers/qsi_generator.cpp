/*
 * Fills an exporter from a data file's six text index files and its postcode table, then writes
 * the index under a temporary name and renames it into place. The dictionary is read first,
 * because the other tables refer to names by string id. Reading also gathers lower-cased names,
 * the settlements of each name and the set of unmatched ones; the postcode step works on these, so
 * it runs after the text indexes are read and before the postcode table is read back. Failures
 * travel as HRESULT codes, and exceptions of the text reader are turned into codes here.
 */
#include "manager/writers/qsi_generator.h"

#include "base/error.h"
#include "base/io/disk_file.h"
#include "base/text/text_routines.h"
#include "manager/writers/qsi_exporter.h"
#include "manager/writers/text_file_reader.h"
#include "manager/writers/text_index_files.h"
#include "platform/os/file.h"

#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

namespace manager {

using base::E_FAIL;
using base::failed;
using base::S_OK;

namespace {

constexpr int kTextIndexHeaderLines = 4;
// String id -1 as an unsigned number. A road whose name field is 0 is entered under it, so it must
// be in the exporter's dictionary before the roads are read.
constexpr std::uint32_t kNoStringId = 0xFFFFFFFFu;

/// A decimal field as the text index files hold it; what follows the
/// leading digits is ignored, and a field without digits reads as 0.
std::uint32_t number(const std::u16string& field) {
    std::uint64_t value = 0;
    for (char16_t c : field) {
        if (c < u'0' || c > u'9') break;
        value = value * 10 + (c - u'0');
        // Testing after each digit keeps the value within 32 bits before the next multiplication,
        // so the 64-bit sum cannot wrap. "12a" gives 12 and "4294967296" gives 0xFFFFFFFF.
        if (value > 0xFFFFFFFFu) return 0xFFFFFFFFu;
    }
    return static_cast<std::uint32_t>(value);
}

/// The fields of every line behind the header lines, handed to `each`.
/// Faults of the reader end the walk with their code.
template <class F>
HRESULT forEachLine(CPTextFileReader& reader, int fieldCount, F each) {
    try {
        for (int i = 0; i < kTextIndexHeaderLines && !reader.isAtEnd(); ++i) reader.readLine();
        std::vector<std::u16string> fields(fieldCount);
        while (!reader.isAtEnd()) {
            reader.readLine();
            // The same strings are filled again for the next line, so `each` must copy what it
            // wants to keep.
            for (auto& field : fields) field = reader.readField();
            const HRESULT hr = each(fields);
            if (failed(hr)) return hr;
        }
    } catch (base::CPException* e) {
        // The exception is a heap object that the catcher has to delete, so its code is taken
        // first.
        const HRESULT code = e->getCode();
        delete e;
        return code;
    }
    return S_OK;
}

std::u16string withExtension(const std::u16string& path, const char16_t* extension) {
    return textIndexPath(path, extension);
}

// Folds unit by unit with the same routine as the postcode step; keys folded in another way would
// no longer match the names looked up there.
std::u16string lowerCase(std::u16string text) {
    for (char16_t& c : text) c = base::toLowerUnit(c);
    return text;
}

}  // namespace

CPQSIGenerator::CPQSIGenerator(std::u16string dataFilePath) : path_(std::move(dataFilePath)) {}

CPQSIGenerator::~CPQSIGenerator() = default;

HRESULT CPQSIGenerator::readTextIndexes(CPQSIExporter& exporter) {
    std::array<std::unique_ptr<CPTextFileReader>, 6> files;
    // All six files are opened before the first is read, so a missing one ends the run before the
    // exporter receives a string.
    for (int i = 0; i < 6; ++i) {
        files[i] = std::make_unique<CPTextFileReader>();
        const std::u16string path = withExtension(path_, kTextIndexExtensions[i]);
        try {
            files[i]->open(path.c_str(), base::kFileRead | base::kFileShareRead, 0);
        } catch (base::CPException* e) {
            delete e;
            return E_FAIL;
        }
    }
    HRESULT hr = forEachLine(*files[0], 2, [&](const std::vector<std::u16string>& f) {
        exporter.addString(number(f[1]), f[0]);
        // Texts that differ only in case share a key, and emplace keeps the id of the first.
        nameIds_.emplace(lowerCase(f[0]), number(f[1]));
        return S_OK;
    });
    if (failed(hr)) return hr;
    exporter.addString(kNoStringId, u"0$$");
    hr = forEachLine(*files[1], 3, [&](const std::vector<std::u16string>& f) {
        const std::uint32_t road = number(f[0]), name = number(f[1]);
        return road ? exporter.addRoad(name ? name : kNoStringId, road, number(f[2])) : S_OK;
    });
    if (failed(hr)) return hr;
    hr = forEachLine(*files[2], 3, [&](const std::vector<std::u16string>& f) {
        const std::uint32_t settlement = number(f[0]), name = number(f[1]);
        // Settlements with name 0 are recorded too, and the point-of-interest lines below test for
        // that. Only named ones are counted and offered for postcode matching.
        settlementNames_[settlement] = name;
        if (!settlement || !name) return S_OK;
        ++settlementCount_;
        unmatched_.insert(settlement);
        settlementsOfName_[name].push_back(settlement);
        return exporter.addSettlement(name, settlement, number(f[2]));
    });
    if (failed(hr)) return hr;
    hr = forEachLine(*files[3], 2, [&](const std::vector<std::u16string>& f) {
        const std::uint32_t id = number(f[0]), name = number(f[1]);
        return id && name ? exporter.addRouteNumber(name, id) : S_OK;
    });
    if (failed(hr)) return hr;
    hr = forEachLine(*files[4], 2, [&](const std::vector<std::u16string>& f) {
        const std::uint32_t id = number(f[0]), name = number(f[1]);
        return id && name ? exporter.addAddressPoint(name, id) : S_OK;
    });
    if (failed(hr)) return hr;
    return forEachLine(*files[5], 4, [&](const std::vector<std::u16string>& f) {
        const std::uint32_t id = number(f[0]), name = number(f[1]), street = number(f[2]);
        if (!id) return S_OK;
        HRESULT r = S_OK;
        if (name && failed(r = exporter.addPoiName(name, id))) return r;
        if (street && failed(r = exporter.addPoiStreet(street, id))) return r;
        // The line holds a settlement id but the exporter takes the string id of its name, so the
        // settlement file has to be read before this one.
        const auto settlement = settlementNames_.find(number(f[3]));
        if (settlement != settlementNames_.end() && settlement->second)
            r = exporter.addPoiSettlement(settlement->second, id);
        return r;
    });
}

HRESULT CPQSIGenerator::readPostcodes(CPQSIExporter& exporter) {
    const std::u16string path = withExtension(path_, u"ti7");
    if (!platform::fileExists(path)) return S_OK;
    CPTextFileReader reader;
    try {
        reader.open(path.c_str(), base::kFileRead | base::kFileShareRead, 0);
        while (!reader.isAtEnd()) {
            const char* line = reader.readLine();
            if (*line == ';' || *line == '\n' || *line == '\r') continue;
            const std::uint32_t postcode = number(reader.readField());
            const std::u16string ids = reader.readField();
            std::size_t at = 0;
            // For "17;42" the first piece ends at 2 and gives 17, the next starts at 3, finds no
            // separator and gives 42; `at` is then 6 and the loop ends. An empty piece reads as 0
            // and is skipped.
            while (at < ids.size()) {
                std::size_t end = ids.find(u';', at);
                if (end == std::u16string::npos) end = ids.size();
                const std::uint32_t id = number(ids.substr(at, end - at));
                if (id) exporter.formatPostcode(postcode, id);
                at = end + 1;
            }
        }
    } catch (base::CPException* e) {
        const HRESULT code = e->getCode();
        delete e;
        return code;
    }
    return S_OK;
}

HRESULT CPQSIGenerator::generate(int streetWordMode, std::uint16_t rankingLength, std::uint32_t rankingThreshold,
                                 std::uint8_t compression, std::uint16_t blockSize) {
    // What an earlier run gathered is dropped, since the postcode step would otherwise match
    // against its settlements.
    settlementNames_.clear();
    nameIds_.clear();
    settlementsOfName_.clear();
    unmatched_.clear();
    settlementCount_ = 0;
    std::uint8_t header[kDataFileHeaderSize];
    {
        base::CPDiskFile data;
        if (failed(data.open(path_.c_str(), base::kFileRead | base::kFileShareRead))) return E_FAIL;
        if (failed(data.readExact(header, kDataFileHeaderSize))) return E_FAIL;
        if (header[20] != 5 || header[21] != 0 || header[22] != 6) return E_FAIL;
    }
    CPQSIExporter exporter;
    exporter.setStreetWordMode(streetWordMode);
    exporter.rankingLength = rankingLength;
    exporter.rankingThreshold = rankingThreshold;
    exporter.compression = compression;
    exporter.blockSize = blockSize;
    exporter.readDataFileHeader(header);
    HRESULT hr = readTextIndexes(exporter);
    if (failed(hr)) return hr;
    // Returns no result, so the run goes on whether or not a table was made; a table already
    // beside the data file is read in either case.
    generatePostcodes();
    if (failed(hr = readPostcodes(exporter))) return hr;

    const std::u16string target = withExtension(path_, u"qsi");
    const std::u16string beside = target + u".tmp";
    base::CPDiskFile output;
    if (failed(hr = output.open(beside.c_str(), base::kFileWrite | base::kFileCreate))) return hr;
    hr = writeQsiFile(output, exporter);
    if (!failed(hr) && !flushLeftToCaller_) hr = output.flush();
    // The file is closed even after a failed write, and firstFailure keeps the earlier code.
    hr = base::firstFailure(hr, output.close());
    if (!failed(hr))
        if (const platform::Error replaced = flushLeftToCaller_ ? platform::moveFile(beside, target, true)
                                                                : platform::replaceDurably(beside, target);
            replaced != 0)
            hr = base::fromWin32(replaced);
    if (failed(hr)) platform::deleteFile(beside);
    return hr;
}

HRESULT CPQSIIndexGenerator::generate(const SPPOIFileSettings& s) {
    // Both setters stay at their defaults here, so the index and the postcode files are flushed to
    // the disk before they are renamed.
    CPQSIGenerator generator(std::u16string(s.path.getTextPtr()));
    return generator.generate(static_cast<int>(s.indexParam1), static_cast<std::uint16_t>(s.indexParam2), s.indexParam3,
                              static_cast<std::uint8_t>(s.indexParam4), s.indexParam5);
}

}  // namespace manager
