// Registry export texts carry the PC program's settings onto a machine: whatever
// one holds, reading it ends in a result, and every text it gave is a whole
// text that can be read to its end.

#include <cstddef>
#include <cstdint>
#include <string>

#include "../support/scratch_file.h"
#include "config/kernel_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzzsupport::ScratchFile scratch("reg_export", ".reg");
    scratch.write({data, size});
    kernel::CPKernelConfig config;
    config.setProductName(u"Wendar Professional");
    config.setVersion(u"1.5");
    const std::u16string path = scratch.dataPath();
    if (base::failed(config.loadFromRegFile(path.c_str()))) return 0;
    std::size_t units = 0;
    for (int which = 0; which < static_cast<int>(kernel::CPKernelConfig::Text::count); ++which)
        if (const char16_t* text = config.getText(static_cast<kernel::CPKernelConfig::Text>(which)))
            units += std::char_traits<char16_t>::length(text);
    if (units > size) __builtin_trap();  // no text is longer than the file it came from
    return 0;
}
