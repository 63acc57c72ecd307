// Any text, any walk: the parser must never read outside the text. The
// first bytes choose the separator, the widths and the line limit; the rest
// is the text, copied into a block of its exact size.

#include <cstdint>
#include <cstring>
#include <memory>

#include "base/text/line_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const char separator = static_cast<char>(data[0]);
    const int width = data[1] % 8;
    const int limit = data[2] % 16;
    const int column = data[3] % 5;
    data += 4;
    size -= 4;
    auto text = std::make_unique<char[]>(size == 0 ? 1 : size);
    if (size) std::memcpy(text.get(), data, size);

    base::CPParser parser(size ? text.get() : nullptr, static_cast<std::int32_t>(size));
    char buffer[6];
    // Only what the parser survives matters here: its answers are dropped.
    for (int line = 0; line < 64 && parser.nextLine(limit); ++line) {
        parser.getLineLength(true);
        (void)parser.getLine(buffer, sizeof buffer, line % 2 == 0);
        (void)parser.getColumnField(buffer, sizeof buffer, width, column);
        (void)parser.getNthField(buffer, sizeof buffer, separator, column);
        for (int f = 0; f < 8; ++f) {
            if (f % 3 == 2)
                (void)parser.getFixedField(buffer, sizeof buffer, width);
            else
                (void)parser.getField(buffer, sizeof buffer, separator);
        }
        if (parser.atEnd()) break;
    }
    parser.gotoLine(1 + width, limit);
    (void)parser.getField(buffer, sizeof buffer, separator);
    parser.gotoLine(1000);
    parser.rewind();
    parser.nextLine();
    return 0;
}
