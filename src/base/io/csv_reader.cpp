#include "base/io/csv_reader.h"

#include "base/text/code_page.h"

namespace base {

namespace {

constexpr std::uint8_t kQuote = '"';

// Reads one field from `p`; returns whether it ended the row.
bool readField(std::span<const std::uint8_t> data, std::uint32_t& p, std::uint8_t separator, std::u16string& field,
               bool& any) {
    const std::uint32_t n = static_cast<std::uint32_t>(data.size());
    field.clear();
    any = false;
    if (p >= n) return true;
    any = true;
    std::string content;
    bool quoted = false;
    bool ends = true;
    for (;;) {
        if (p >= n) break;  // the end of the data ends field and row
        const std::uint8_t c = data[p];
        if (c == kQuote) {
            // Bytes before the opening quote are dropped; the quoted part is kept as it is.
            content.clear();
            quoted = true;
            ++p;
            while (p < n) {
                if (data[p] == kQuote) {
                    if (p + 1 < n && data[p + 1] == kQuote) {
                        content.push_back('"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                content.push_back(static_cast<char>(data[p++]));
            }
            // Whatever follows the closing quote up to the field's end is skipped.
            while (p < n && data[p] != separator && data[p] != '\n' &&
                   !(data[p] == '\r' && p + 1 < n && data[p + 1] == '\n'))
                ++p;
            continue;
        }
        if (c == separator) {
            ++p;
            ends = false;
            break;
        }
        if (c == '\n') {
            ++p;
            break;
        }
        if (c == '\r' && p + 1 < n && data[p + 1] == '\n') {
            p += 2;
            break;
        }
        content.push_back(static_cast<char>(c));
        ++p;
    }
    if (!quoted) {
        const auto first = content.find_first_not_of(' ');
        content = first == std::string::npos ? std::string()
                                             : content.substr(first, content.find_last_not_of(' ') - first + 1);
    }
    if (!content.empty()) {
        field.resize(content.size());
        const int units = platformToWide(kCodePageCentralEurope, field.data(), static_cast<int>(field.size()),
                                         content.data(), static_cast<int>(content.size()));
        field.resize(units > 0 ? static_cast<std::size_t>(units) : 0);
    }
    return ends;
}

}  // namespace

CPCSVReader::CPCSVReader(const char16_t* path) : path_(path ? path : u"") {}

int CPCSVReader::splitRow(std::span<const std::uint8_t> data, std::uint32_t& position, char separator,
                          std::vector<std::u16string>& fields) {
    fields.clear();
    std::u16string field;
    for (;;) {
        bool any = false;
        const bool ends = readField(data, position, static_cast<std::uint8_t>(separator), field, any);
        if (any) fields.push_back(field);
        if (ends) break;
    }
    return static_cast<int>(fields.size());
}

int CPCSVReader::readRow() {
    fields_.clear();
    if (!file_.isMapped() && failed(file_.openMapped(path_.c_str(), kFileShareReadWrite, 0))) return 0;
    const std::uint32_t size = file_.getSize();
    const std::uint8_t* data = position_ < size ? file_.mapView(0, 0) : nullptr;
    int count = 0;
    if (data) count = splitRow({data, size}, position_, separator_, fields_);
    base::ignoreResult(file_.close(), "closing a file that was only read, or whose writes were checked, loses nothing");
    return count;
}

const char16_t* CPCSVReader::getField(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= fields_.size() || fields_[index].empty()) return nullptr;
    return fields_[index].c_str();
}

}  // namespace base
