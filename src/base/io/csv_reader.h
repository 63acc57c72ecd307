#pragma once

// Reads a delimited 8-bit text file row by row into UTF-16 fields. Fields may
// be enclosed in double quotes, in which a doubled quote stands for one quote
// and the separator and line ends are plain content. Only the read position
// is kept between rows; the file is mapped for each row.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/io/memory_mapped_file.h"

namespace base {

class CPCSVReader {
public:
    explicit CPCSVReader(const char16_t* path);
    virtual ~CPCSVReader() = default;

    void setSeparator(char separator) { separator_ = separator; }
    /// The number of fields of the next row; 0 at the end of the file or when
    /// the file cannot be read.
    int readRow();
    /// The field's text; null outside the row and for an empty field.
    const char16_t* getField(int index) const;

    /// Splits the next row of `data` from `position` on, advancing it past the
    /// row; the fields are those `readRow` would give.
    static int splitRow(std::span<const std::uint8_t> data, std::uint32_t& position, char separator,
                        std::vector<std::u16string>& fields);

private:
    std::u16string path_;
    std::vector<std::u16string> fields_;
    char separator_ = ',';
    std::uint32_t position_ = 0;
    CPMemoryMappedFile file_;
};

}  // namespace base
