// Profile and metadata files of any bytes: the loaders end in a result code,
// never a crash. Inputs are raw bytes, documents assembled from fragments of
// the two XML forms, or well-formed archives with bytes changed.

#include <cstdint>
#include <string>
#include <vector>

#include "base/io/mem_file.h"
#include "metadata/obj_metadata_manager.h"
#include "styling/profile_manager.h"

using namespace styling;

namespace {

// Each byte after the first picks one fragment by its remainder, the first having already chosen
// the mode. With 28 fragments, byte 30 gives index 2, the objectType with ID 369. Only the root
// element is sure to be closed; the nesting inside it is whatever the bytes make it.
std::string assemble(const uint8_t* data, size_t size, bool profiles) {
    // Both forms share this table, so a document can hold elements of the other form. Adding,
    // removing or moving an entry changes the document that an existing input stands for.
    static const char* fragments[] = {
        "<profile gdbClassID=\"225\">",
        "</profile>",
        "<objectType ID=\"369\">",
        "<objectType name=\"n\" typeID=\"338\" presentationType=\"Line\" showstate=\"1\">",
        "</objectType>",
        "<presentation priority=\"1\" glObjID=\"7\" visibility=\"1\"/>",
        "<presentation type=\"dependent\" visibility=\"2\">",
        "</presentation>",
        "<scale scaleFrom=\"1\" scaleTo=\"-5\">",
        "</scale>",
        "<attributes>",
        "</attributes>",
        "<attribute ID=\"1\">",
        "<attribute name=\"a\" typeID=\"1\" presentationType=\"Text\"/>",
        "</attribute>",
        "<featureCodes>",
        "</featureCodes>",
        "<featureCode ID=\"0x100\" threshold=\"5\">",
        "<featureCode name=\"f\" id=\"256\" showstate=\"1\" userDefined=\"0\"/>",
        "<featureCode id=\"256\"/>",
        "</featureCode>",
        "<categoriesGroup id=\"1\">",
        "</categoriesGroup>",
        "<category name=\"c\" id=\"1\" objTypeID=\"369\">",
        "</category>",
        "<featureCodeAggregate name=\"g\">",
        "</featureCodeAggregate>",
        "<x/>",
    };
    std::string doc = profiles ? "<profiles>" : "<metaData>";
    for (size_t i = 1; i < size; ++i) doc += fragments[data[i] % (sizeof fragments / sizeof *fragments)];
    return doc + (profiles ? "</profiles>" : "</metaData>");
}

// A small well-formed archive of each kind, made once.
std::string archiveOf(bool profiles) {
    base::CPMemFile file;
    CPProfileManager manager;
    metadata::CPObjMetadataManager catalogue;
    std::string xml =
        profiles ? "<profiles><profile gdbClassID=\"225\"><objectType ID=\"369\">"
                   "<presentation priority=\"1\" glObjID=\"7\" visibility=\"1\"/>"
                   "<attributes><attribute ID=\"1\"><presentation priority=\"1\" glObjID=\"8\" visibility=\"1\"/>"
                   "</attribute></attributes><featureCodes><featureCode ID=\"256\" threshold=\"5\">"
                   "<presentation type=\"dependent\" visibility=\"2\"><scale scaleFrom=\"1\" scaleTo=\"9\">"
                   "<presentation priority=\"1\" glObjID=\"9\" visibility=\"1\"/></scale></presentation>"
                   "</featureCode></featureCodes></objectType></profile></profiles>"
                 : "<metaData><objectTypes><objectType name=\"n\" typeID=\"369\" presentationType=\"Point\" "
                   "showstate=\"1\"><attributes><attribute name=\"a\" typeID=\"1\" presentationType=\"Text\"/>"
                   "</attributes><featureCodes><featureCode name=\"f\" id=\"256\" showstate=\"1\" userDefined=\"0\"/>"
                   "</featureCodes></objectType></objectTypes><categories><categoriesGroup id=\"1\">"
                   "<category name=\"c\" id=\"1\" objTypeID=\"369\"><featureCode id=\"256\"/>"
                   "<featureCodeAggregate name=\"g\"><featureCode id=\"256\"/><featureCode id=\"257\"/>"
                   "</featureCodeAggregate></category></categoriesGroup></categories></metaData>";
    // Reads straight from the buffer of xml, which must therefore stay alive and unchanged until
    // the load is done.
    base::CPMemFile source(reinterpret_cast<std::uint8_t*>(xml.data()), static_cast<std::uint32_t>(xml.size()));
    // The seeds are checked by their length below, not by the answers.
    if (profiles) {
        (void)manager.loadXML(&source);
        (void)manager.saveBinary(&file);
    } else {
        (void)catalogue.loadXML(&source);
        (void)catalogue.saveArchive(&file);
    }
    // Stays zero if the length can't be read, so that failure is caught by the check below as
    // well.
    std::uint32_t length = 0;
    (void)file.getLength(length);
    if (length < 40) __builtin_trap();  // the seed documents must load
    // Built with an explicit length because an archive may contain zero bytes, at which a plain C
    // string would end.
    return std::string(reinterpret_cast<const char*>(file.getData()), length);
}

// Takes the bytes by value because the memory file wants a writable buffer. The manager or
// catalogue is new for each call, so it carries nothing over from an earlier input.
void load(std::string bytes, bool profiles, bool archive) {
    base::CPMemFile file(reinterpret_cast<std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()));
    if (profiles) {
        CPProfileManager manager;
        // Loaded for what it must not do on damage; the answer is not checked.
        (void)(archive ? manager.loadBinary(&file) : manager.loadXML(&file));
    } else {
        metadata::CPObjMetadataManager catalogue;
        (void)(archive ? catalogue.loadArchive(&file) : catalogue.loadXML(&file));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Local statics are initialised once and in order, so the classes are registered before the
    // archives below are built.
    static const bool registered = [] {
        metadata::registerMetadataClasses();
        registerPresentationClasses();
        return true;
    }();
    // Index 0 holds the metadata archive and index 1 the profile archive, the order the lookup
    // further down relies on.
    static const std::string archives[2] = {archiveOf(false), archiveOf(true)};
    (void)registered;
    if (size == 0) return 0;
    // The lowest bit of the mode picks the form and its half picks the kind of input. Byte 9 gives
    // mode 3, which is a profile document assembled from fragments.
    const int mode = data[0] % 6;
    const bool profiles = mode & 1;
    switch (mode / 2) {
    case 0:
        // Bit 3 chooses the archive loader over the XML one, separately from the mode: bytes 1 and
        // 13 both give mode 1, but only 13 has the bit set. A one-byte input loads an empty file.
        load(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), profiles, data[0] & 8);
        break;
    case 1:
        load(assemble(data, size, profiles), profiles, false);
        break;
    default: {
        std::string bytes = archives[profiles ? 1 : 0];
        // Bytes are taken in pairs, an offset and its new value; a last byte without a partner is
        // ignored. As the offset is a single byte, only the first 256 bytes of the archive can
        // change.
        for (size_t i = 1; i + 1 < size && !bytes.empty(); i += 2)
            bytes[data[i] % bytes.size()] = static_cast<char>(data[i + 1]);
        // The first offset byte also decides the cut: below 64 it keeps that many sixty-fourths,
        // so 32 leaves half and 0 leaves nothing. From 64 up the length is kept.
        if (size > 1 && data[1] < 64) bytes.resize(bytes.size() * data[1] / 64);
        load(bytes, profiles, true);
    }
    }
    return 0;
}
