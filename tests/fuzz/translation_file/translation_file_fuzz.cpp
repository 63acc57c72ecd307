// Language files come with the program but lie in the device's storage, where
// they can be cut short or damaged: whatever a file holds (odd lengths, no
// byte-order mark, lines past any buffer, includes that name other files),
// loading it ends, and every key that it gave translates to a text.

#include <cstddef>
#include <cstdint>
#include <string>

#include "../support/scratch_file.h"
#include "config/translation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzzsupport::ScratchFile scratch("translation_file", ".txt");
    scratch.write({data, size});
    kernel::clearTranslations();  // the same path again would not be read anew
    const std::u16string path = scratch.dataPath();
    if (kernel::loadTranslationFile(path.c_str()) != 1) return 0;
    // Keys of the shape that the pages ask for, taken from the input's own bytes.
    for (std::size_t at = 0; at + 8 <= size; at += 8) {
        std::u16string key = u"APP_";
        for (std::size_t i = 0; i < 4; ++i) key += static_cast<char16_t>(u'A' + data[at + i] % 26);
        if (!kernel::translate(key.c_str())) __builtin_trap();
    }
    return 0;
}
