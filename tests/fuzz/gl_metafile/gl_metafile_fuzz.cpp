// Metafile pictures from outside: whatever the bytes, loading either refuses
// them or gives a picture that plays into a small bitmap without reading or
// writing beyond its records.

#include "platform/gfx/bitmap.h"
#include "styling/metafile.h"
#include "styling/pdc.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static platform::DeviceContext context;
    static platform::BitmapRef bitmap = [] {
        auto b = platform::Bitmap::make(32, 32);
        context.selectObject(b);
        return b;
    }();
    styling::CPDC dc;
    styling::SPDeviceMetrics m;
    m.dpiX = m.dpiY = 96;
    dc.attachWithMetrics(&context, m);
    styling::CPWMF wmf;
    if (base::succeeded(wmf.loadBytes(std::vector<std::uint8_t>(data, data + size)))) {
        base::ignoreResult(wmf.play(&dc, 0, 0, 32, 32, false), "a fuzzer looks only for crashes, leaks and hangs");
        wmf.setMirror(true, true);
        base::ignoreResult(wmf.drawToBitmap(&dc, bitmap, false, styling::kKeyColour),
                           "a fuzzer looks only for crashes, leaks and hangs");
    }
    dc.detach();
    return 0;
}
