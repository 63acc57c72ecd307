// XML documents of any bytes: the reader ends in a result code, never a crash.

#include <cstdint>
#include <vector>

#include "base/io/mem_file.h"
#include "base/io/xml_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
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
