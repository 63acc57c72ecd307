// Ini files (device settings, data set descriptions) come from the device's
// storage: whatever a file holds, it loads, and what loading kept is written
// out in a form that loads back to the same text.

#include <cstddef>
#include <cstdint>
#include <string>

#include "../support/scratch_file.h"
#include "base/io/disk_file.h"
#include "base/io/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static const fuzzsupport::ScratchFile scratch("ini_file", ".ini");
    const int mode = (data[0] & 1) ? base::kIniTextUtf16 : base::kIniTextAnsi;
    scratch.write({data + 1, size - 1});
    const std::u16string path = scratch.dataPath();

    base::CPIniFile first(mode);
    if (base::failed(first.load(path.c_str()))) return 0;
    const base::CPString text = first.buildText();
    first.clear();  // nothing is saved over the input

    // The written form, read again, must give the same file.
    {
        base::CPDiskFile file;
        if (base::failed(file.open(path.c_str(), base::kFileCreate | base::kFileWrite, base::kTextUnicode))) return 0;
        std::uint32_t written = 0;
        if (!text.isEmpty() &&
            base::failed(file.writeText(text, static_cast<std::uint32_t>(text.getLength()), &written)))
            return 0;
        base::ignoreResult(file.close(), "a fuzzer looks only for crashes, leaks and hangs");
    }
    base::CPIniFile second(base::kIniTextUtf16);
    if (base::failed(second.load(path.c_str()))) return 0;
    if (second.buildText() != text) __builtin_trap();
    second.clear();
    return 0;
}
