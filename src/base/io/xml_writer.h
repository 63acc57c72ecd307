#pragma once

// Writes tag trees as XML text through a file's text operation, so that the
// file's text mode decides the encoding.

#include <string_view>

#include "base/io/file.h"
#include "base/io/xml_tag.h"

namespace base {

class CPXMLWriter {
public:
    explicit CPXMLWriter(CPFile* file) : file_(file) {}
    virtual ~CPXMLWriter() = default;

    /// With indenting each element stands on its own line, one space per depth,
    /// lines ending in CR LF.
    void setIndent(bool indent) { indent_ = indent; }
    /// Writes the tag, its subtree and every sibling after it; the first failure is returned.
    [[nodiscard]] HRESULT writeTag(const CPXMLTag* tag);
    /// E_FAIL when fewer characters were written than given.
    [[nodiscard]] HRESULT writeText(std::u16string_view text);

private:
    [[nodiscard]] HRESULT writeOne(const CPXMLTag* tag);
    [[nodiscard]] HRESULT writeEscaped(const char16_t* value);
    [[nodiscard]] HRESULT writeIndent();

    CPFile* file_;
    int depth_ = 0;
    bool indent_ = false;
};

}  // namespace base
