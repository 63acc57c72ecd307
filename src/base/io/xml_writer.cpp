/*
 * Turns a tag tree into XML text by mutual recursion: writeTag walks a chain of siblings, and
 * writeOne writes one element and calls writeTag again for its children. Output reaches the file
 * through writeText, and the first failed HRESULT stops the walk and travels up to the caller.
 * depth_ counts the elements open around the current one and sets the indent.
 */
#include "base/io/xml_writer.h"

#include <string>

namespace base {

HRESULT CPXMLWriter::writeText(std::u16string_view text) {
    if (text.empty()) return S_OK;
    std::uint32_t written = 0;
    const HRESULT hr = file_->writeText(text.data(), static_cast<std::uint32_t>(text.size()), &written);
    if (failed(hr)) return hr;
    return written < text.size() ? E_FAIL : S_OK;
}

HRESULT CPXMLWriter::writeIndent() {
    if (!indent_ || depth_ == 0) return S_OK;
    return writeText(std::u16string(static_cast<std::size_t>(depth_), u' '));
}

// Attribute values are escaped, so that quotes, "<" and "&" in a value read
// back as they were written.
HRESULT CPXMLWriter::writeEscaped(const char16_t* value) {
    // Built whole in memory, so that the value reaches the file in one write; value must not be
    // null and must end in a zero.
    std::u16string out;
    for (const char16_t* c = value; *c; ++c) {
        switch (*c) {
        case u'"':
            out += u"&quot;";
            break;
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            out += u"&gt;";
            break;
        case u'&':
            out += u"&amp;";
            break;
        default:
            out.push_back(*c);
        }
    }
    return writeText(out);
}

HRESULT CPXMLWriter::writeOne(const CPXMLTag* tag) {
    const std::u16string_view lineEnd = indent_ ? u"\r\n" : u"";
    const char16_t* name = nullptr;
    tag->getName(&name);
    HRESULT hr = writeIndent();
    if (succeeded(hr)) hr = writeText(std::u16string(u"<") + name);
    for (const CPXMLParam* p = tag->getFirstParam(); p && succeeded(hr); p = p->getNext()) {
        const char16_t* key = nullptr;
        const char16_t* value = nullptr;
        p->getName(&key);
        p->getValue(&value);
        hr = writeText(std::u16string(u" ") + key + u"=\"");
        if (succeeded(hr)) hr = writeEscaped(value);
        if (succeeded(hr)) hr = writeText(u"\"");
    }
    if (failed(hr)) return hr;
    // An element without children closes itself and needs no end tag, so depth_ stays as it is.
    if (!tag->getFirstChild()) return writeText(std::u16string(u"/>") + std::u16string(lineEnd));

    hr = writeText(std::u16string(u">") + std::u16string(lineEnd));
    if (failed(hr)) return hr;
    // Lowered again before the result is looked at, so that a failed subtree leaves the depth
    // right too and the end tag lines up with its start tag.
    ++depth_;
    hr = writeTag(tag->getFirstChild());
    --depth_;
    if (succeeded(hr)) hr = writeIndent();
    if (succeeded(hr)) hr = writeText(std::u16string(u"</") + name + u">" + std::u16string(lineEnd));
    return hr;
}

HRESULT CPXMLWriter::writeTag(const CPXMLTag* tag) {
    if (!file_) return E_POINTER;
    for (; tag; tag = tag->getNextSibling()) {
        const HRESULT hr = writeOne(tag);
        if (failed(hr)) return hr;
    }
    return S_OK;
}

}  // namespace base
