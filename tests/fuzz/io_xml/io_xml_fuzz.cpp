// XML documents of any bytes: the reader ends in a result code, never a crash.
// Half of the inputs are raw bytes, the other half documents assembled from
// fragments that the input picks, so that records are reached. The records
// that the check of the document kept must be those that a reader placed on
// the first record by hand reads from the file.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/io/mem_file.h"
#include "base/io/xml_parser.h"

namespace {

std::vector<std::uint8_t> assemble(const uint8_t* data, size_t size) {
    static const char* fragments[] = {"<a>",
                                      "</a>",
                                      "<b k=\"v\"/>",
                                      "<c x='1' y=\"&amp;\">",
                                      "</c>",
                                      "text",
                                      "\r\n",
                                      " ",
                                      "<![CDATA[x]]>",
                                      "<!-- c -->",
                                      "&lt;",
                                      "<",
                                      ">",
                                      "\"",
                                      "<?p i?>",
                                      "\xB3\xF3",
                                      "</ROOT_TAG>",
                                      "<d>"};
    std::string doc = "<?xml version=\"1.0\"?>\r\n<ROOT_TAG>\r\n";
    for (size_t i = 1; i < size; ++i) doc += fragments[data[i] % (sizeof fragments / sizeof *fragments)];
    doc += "</ROOT_TAG>";
    return {doc.begin(), doc.end()};
}

// One line of a record's tree: names, attributes, texts, nesting.
std::u16string dump(const base::CPXMLTag* tag) {
    std::u16string out;
    for (; tag; tag = tag->getNextSibling()) {
        const char16_t* text = nullptr;
        tag->getName(&text);
        out.append(u"<").append(text);
        for (const base::CPXMLParam* p = tag->getFirstParam(); p; p = p->getNext()) {
            const char16_t *k, *v;
            p->getName(&k);
            p->getValue(&v);
            out.append(u" ").append(k).append(u"=").append(v);
        }
        tag->getText(&text);
        if (text) out.append(u"|").append(text);
        out.append(u">").append(dump(tag->getFirstChild())).append(u"</>");
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::uint8_t> bytes =
        size && (data[0] & 1) ? assemble(data, size) : std::vector<std::uint8_t>(data, data + size);
    base::CPMemFile file(bytes.empty() ? nullptr : bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0);
    base::CPXMLParser parser(&file);
    if (base::failed(parser.seekFirstElement())) return 0;
    // Positions in a memory file cannot fail to be read or set within it.
    std::uint32_t first = 0;
    (void)file.getPosition(first);
    // The oracle reads 8-bit documents only: it is never told of UTF-16.
    const bool narrow = bytes.size() < 2 || (bytes[1] != 0 && bytes[0] != 0xFF);
    base::CPMemFile again(bytes.empty() ? nullptr : bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0);
    base::CPXMLParser oracle(&again);
    (void)again.seek(static_cast<std::int32_t>(first), base::kSeekBegin);
    base::CPXMLTag* tag = nullptr;
    for (int i = 0; i < 256; ++i) {
        const base::HRESULT hr = parser.parseNextElement(&tag);
        if (narrow) {
            base::CPXMLTag* expected = nullptr;
            std::uint32_t at = 0, expectedAt = 0;
            (void)file.getPosition(at);
            const base::HRESULT expectedHr = oracle.parseNextElement(&expected);
            (void)again.getPosition(expectedAt);
            if (hr != expectedHr || at != expectedAt || (base::succeeded(hr) && dump(tag) != dump(expected)))
                std::abort();
        }
        if (base::failed(hr)) break;
        const base::CPXMLTag copy(*tag);
        (void)copy;
    }
    return 0;
}
