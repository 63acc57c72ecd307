// XML documents of any bytes: the reader ends in a result code, never a crash.
// Half of the inputs are raw bytes, the other half documents assembled from
// fragments that the input picks, so that records are reached.

#include <cstdint>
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::uint8_t> bytes =
        size && (data[0] & 1) ? assemble(data, size) : std::vector<std::uint8_t>(data, data + size);
    base::CPMemFile file(bytes.empty() ? nullptr : bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0);
    base::CPXMLParser parser(&file);
    if (base::failed(parser.seekFirstElement())) return 0;
    base::CPXMLTag* tag = nullptr;
    for (int i = 0; i < 256 && base::succeeded(parser.parseNextElement(&tag)); ++i) {
        const base::CPXMLTag copy(*tag);
        (void)copy;
    }
    return 0;
}
