#include "base/globals.h"

#include <memory>
#include <mutex>

#include "base/codec/sdc.h"
#include "base/memory/buffer_stack.h"
#include "base/text/code_page.h"

namespace base {
namespace {

struct Codecs {
    std::unique_ptr<CPZLib> zlib = std::make_unique<CPZLib>();
    std::unique_ptr<CPLZO> lzo = std::make_unique<CPLZO>();
    std::unique_ptr<CPSDC> sdc = std::make_unique<CPSDC>();
};

Codecs& codecs() {
    static Codecs made;
    return made;
}

}  // namespace

void initBaseGlobals(ProgramFlavour flavour) {
    const bool device = flavour == ProgramFlavour::deviceApp;
    initBufferStacks(device ? BufferStackFlavour::device : BufferStackFlavour::pc);
    if (device) {
        CodePageFlavour pages;
        pages.device = true;
        setCodePageFlavour(pages);
    }
    codecs();
}

CPCompress* getCodec(int kind) {
    switch (kind) {
    case kCompressZLib:
        return codecs().zlib.get();
    case kCompressLZO:
        return codecs().lzo.get();
    default:
        return nullptr;
    }
}

}  // namespace base
