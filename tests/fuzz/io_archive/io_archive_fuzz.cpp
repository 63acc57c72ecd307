// Archive streams of any bytes: every damage must end in a CPException.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/error.h"
#include "base/io/archive.h"
#include "base/io/mem_file.h"
#include "base/text/cp_string.h"

namespace {

// An object that holds numbers, a name and, by its first byte, child objects.
class Node : public base::CPSerializableObject {
public:
    // The returned object is a bare owning pointer: whoever gets it from the archive must delete
    // it or hand it to a smart pointer, as serialize and the main loop do.
    static base::CPSerializableObject* create(void*) { return new Node; }
    std::uint16_t getClassId() const override { return 300; }
    base::HRESULT serialize(base::CPArchive& archive) override {
        std::uint8_t children = 0;
        double x = 0;
        archive >> children >> x >> name;
        // Only the low two bits count, so a node asks for at most three children: a byte of 7
        // gives three, a byte of 4 none.
        for (int i = 0; i < (children & 3); ++i) {
            base::CPSerializableObject* child = nullptr;
            try {
                // Until emplace_back takes it, the child belongs to this frame. A throw halfway
                // through the read would leak a child already created, so it is deleted and the
                // exception passed on.
                archive >> child;
            } catch (...) {
                delete child;
                throw;
            }
            kids.emplace_back(child);
        }
        return base::S_OK;
    }
    base::CPString name;
    std::vector<std::unique_ptr<base::CPSerializableObject>> kids;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The static makes the registration run once per process, although the function is entered for
    // every input. The id must equal the one getClassId returns.
    static const bool registered = base::registerClassCreator(300, &Node::create);
    (void)registered;
    std::vector<std::uint8_t> bytes(data, data + size);
    base::CPMemFile file(bytes.empty() ? nullptr : bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0);
    base::CPArchive archive(&file, base::kArchiveLoad);
    for (int step = 0; step < 64; ++step) {
        base::CPSerializableObject* object = nullptr;
        try {
            std::uint8_t what = 0;
            archive >> what;
            base::CPString text;
            std::int32_t number;
            float f;
            switch (what % 4) {
            case 0:
                archive >> text;
                break;
            case 1:
                archive >> object;
                break;
            case 2:
                archive >> number >> f;
                break;
            default:
                // Three bytes go into a four-byte integer, so the read fits and leaves the
                // following reads at an odd offset.
                archive.read(&number, 3);
            }
        } catch (base::CPException* e) {
            // Exceptions are thrown as pointers, so the catcher frees them. The object may already
            // be set when the read fails, and the delete after the switch is then skipped.
            delete e;
            delete object;
            return 0;
        }
        delete object;
    }
    return 0;
}
