#include "base/io/archive.h"

#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/containers/ref_count.h"
#include "base/coords/coord_converter.h"
#include "base/coords/spatial_reference.h"
#include "base/error.h"
#include "base/text/cp_string.h"

namespace base {

namespace {

// Shared by every writer and reader of archives; changing a value makes
// every stored string unreadable.
constexpr std::array<std::uint8_t, 20> kStringKey = {0x4B, 0x1D, 0x93, 0x6E, 0x27, 0xB8, 0x52, 0x0F, 0xE4, 0x31,
                                                     0x7A, 0xC6, 0x18, 0x9D, 0x65, 0x2C, 0xF1, 0x83, 0x3E, 0xA9};

[[noreturn]] void raise(HRESULT code) { throwError(code, 0); }

CPClassCreator gCreators[kClassCreatorCount] = {};

}  // namespace

CPClassCreator* getClassCreatorTable() { return gCreators; }

bool registerClassCreator(std::uint32_t classId, CPClassCreator creator) {
    if (classId >= kClassCreatorCount) return false;
    gCreators[classId] = creator;
    return true;
}

HRESULT createObjectByClassId(std::uint32_t classId, CPSerializableObject** object) {
    if (!object) return E_POINTER;
    const std::uint32_t id = classId & 0xFFFFu;
    if (id >= kClassCreatorCount || !gCreators[id]) return E_FAIL;
    CPSerializableObject* made = gCreators[id](nullptr);
    if (!made) return E_OUTOFMEMORY;
    *object = made;
    return S_OK;
}

void scrambleBytes(std::span<std::uint8_t> body) {
    const std::size_t n = body.size();
    for (std::size_t i = 0; i < n; ++i) body[i] ^= kStringKey[(n - 1 - i) % kStringKey.size()];
}

void scrambleWideChars(std::span<char16_t> body) {
    const std::size_t n = body.size();
    for (std::size_t i = 0; i < n; ++i) body[i] ^= kStringKey[(n - 1 - i) % kStringKey.size()];
}

void CPArchive::flush() {
    if (!file_) raise(E_POINTER);
    const HRESULT hr = file_->flush();
    if (failed(hr)) raise(hr);
}

HRESULT CPArchive::readRaw(void* buffer, std::uint32_t count, std::uint32_t* transferred) {
    std::uint32_t done = 0;
    if (transferred) *transferred = 0;
    if (!file_) return E_POINTER;
    const HRESULT hr = file_->read(buffer, count, &done);
    if (transferred) *transferred = done;
    return done == count ? hr : E_FAIL;
}

HRESULT CPArchive::writeRaw(const void* buffer, std::uint32_t count, std::uint32_t* transferred) {
    std::uint32_t done = 0;
    if (transferred) *transferred = 0;
    if (!file_) return E_POINTER;
    const HRESULT hr = file_->write(buffer, count, &done);
    if (transferred) *transferred = done;
    return done == count ? hr : E_FAIL;
}

void CPArchive::read(void* buffer, std::uint32_t count) {
    if (count == 0) return;
    const HRESULT hr = readRaw(buffer, count);
    if (failed(hr)) raise(hr);
}

void CPArchive::write(const void* buffer, std::uint32_t count) {
    if (count == 0) return;
    const HRESULT hr = writeRaw(buffer, count);
    if (failed(hr)) raise(hr);
}

template <std::size_t N>
void CPArchive::put(const std::uint8_t (&bytes)[N]) {
    if (failed(writeRaw(bytes, N))) raise(E_FAIL);
}

template <std::size_t N>
void CPArchive::get(std::uint8_t (&bytes)[N]) {
    if (failed(readRaw(bytes, N))) raise(E_FAIL);
}

namespace {

template <class U>
void toLittle(U value, std::uint8_t* out) {
    for (std::size_t i = 0; i < sizeof(U); ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

template <class U>
U fromLittle(const std::uint8_t* in) {
    U value = 0;
    for (std::size_t i = 0; i < sizeof(U); ++i) value |= static_cast<U>(static_cast<U>(in[i]) << (8 * i));
    return value;
}

}  // namespace

CPArchive& CPArchive::operator<<(std::uint8_t value) {
    const std::uint8_t bytes[1] = {value};
    put(bytes);
    return *this;
}

CPArchive& CPArchive::operator<<(std::uint16_t value) {
    std::uint8_t bytes[2];
    toLittle(value, bytes);
    put(bytes);
    return *this;
}

CPArchive& CPArchive::operator<<(std::uint32_t value) {
    std::uint8_t bytes[4];
    toLittle(value, bytes);
    put(bytes);
    return *this;
}

CPArchive& CPArchive::operator<<(float value) { return *this << std::bit_cast<std::uint32_t>(value); }

CPArchive& CPArchive::operator<<(double value) {
    std::uint8_t bytes[8];
    toLittle(std::bit_cast<std::uint64_t>(value), bytes);
    put(bytes);
    return *this;
}

CPArchive& CPArchive::operator>>(std::uint8_t& value) {
    std::uint8_t bytes[1];
    get(bytes);
    value = bytes[0];
    return *this;
}

CPArchive& CPArchive::operator>>(std::int8_t& value) {
    std::uint8_t raw;
    *this >> raw;
    value = static_cast<std::int8_t>(raw);
    return *this;
}

CPArchive& CPArchive::operator>>(char& value) {
    std::uint8_t raw;
    *this >> raw;
    value = static_cast<char>(raw);
    return *this;
}

CPArchive& CPArchive::operator>>(bool& value) {
    std::uint8_t raw;
    *this >> raw;
    value = raw != 0;
    return *this;
}

CPArchive& CPArchive::operator>>(std::uint16_t& value) {
    std::uint8_t bytes[2];
    get(bytes);
    value = fromLittle<std::uint16_t>(bytes);
    return *this;
}

CPArchive& CPArchive::operator>>(std::int16_t& value) {
    std::uint16_t raw;
    *this >> raw;
    value = static_cast<std::int16_t>(raw);
    return *this;
}

CPArchive& CPArchive::operator>>(std::uint32_t& value) {
    std::uint8_t bytes[4];
    get(bytes);
    value = fromLittle<std::uint32_t>(bytes);
    return *this;
}

CPArchive& CPArchive::operator>>(std::int32_t& value) {
    std::uint32_t raw;
    *this >> raw;
    value = static_cast<std::int32_t>(raw);
    return *this;
}

CPArchive& CPArchive::operator>>(float& value) {
    std::uint32_t raw;
    *this >> raw;
    value = std::bit_cast<float>(raw);
    return *this;
}

CPArchive& CPArchive::operator>>(double& value) {
    std::uint8_t bytes[8];
    get(bytes);
    value = std::bit_cast<double>(fromLittle<std::uint64_t>(bytes));
    return *this;
}

// The body is scrambled in a copy, so that the caller's string is never
// touched, also when the write fails.
CPArchive& CPArchive::operator<<(const CPString& value) {
    const auto n = static_cast<std::uint32_t>(value.getLength());
    *this << std::uint8_t{0} << n;
    if (n == 0) return *this;
    std::vector<std::uint8_t> body(std::size_t{n} * 2);
    const char16_t* text = value.getTextPtr();
    for (std::uint32_t i = 0; i < n; ++i) {
        const char16_t unit = text[i] ^ kStringKey[(n - 1 - i) % kStringKey.size()];
        body[2 * i] = static_cast<std::uint8_t>(unit);
        body[2 * i + 1] = static_cast<std::uint8_t>(unit >> 8);
    }
    if (failed(writeRaw(body.data(), static_cast<std::uint32_t>(body.size())))) raise(E_FAIL);
    return *this;
}

CPArchive& CPArchive::operator>>(CPString& value) {
    std::uint8_t kind = 0;
    std::uint32_t n = 0;
    *this >> kind >> n;
    if (n == 0) {
        value.empty();
        return *this;
    }
    // The body is read in pieces, so that a lying length ends in a short read
    // and not in one huge allocation.
    constexpr std::uint32_t kPiece = 1u << 16;
    const std::uint32_t unitSize = kind == 0 ? 2 : 1;
    if (n > 0x7FFFFFFFu / unitSize) raise(E_FAIL);
    std::vector<std::uint8_t> body;
    for (std::uint32_t done = 0; done < n * unitSize;) {
        const std::uint32_t piece = std::min(kPiece, n * unitSize - done);
        body.resize(done + piece);
        if (failed(readRaw(body.data() + done, piece))) raise(E_FAIL);
        done += piece;
    }
    if (kind == 0) {
        std::u16string text(n, u'\0');
        for (std::uint32_t i = 0; i < n; ++i) text[i] = static_cast<char16_t>(body[2 * i] | (body[2 * i + 1] << 8));
        scrambleWideChars(text);
        value = CPString(text.data(), static_cast<int>(n));
    } else {
        scrambleBytes(body);
        value = CPString(reinterpret_cast<const char*>(body.data()), static_cast<int>(n));
    }
    return *this;
}

CPArchive& operator<<(CPArchive& archive, CPSerializableObject* object) {
    if (!object) throwError(E_POINTER, 0);
    archive << object->getClassId();
    const HRESULT hr = object->serialize(archive);
    if (failed(hr)) throwError(hr, 0);
    return archive;
}

CPArchive& operator>>(CPArchive& archive, CPSerializableObject*& object) {
    std::uint16_t classId = 0;
    archive >> classId;
    CPSerializableObject* made = nullptr;
    if (failed(createObjectByClassId(classId, &made))) throwError(E_FAIL, 0);
    // The object is the caller's only once it has been read whole; one that fails partway is freed here.
    std::unique_ptr<CPSerializableObject> reading(made);
    const HRESULT hr = reading->serialize(archive);
    if (failed(hr)) throwError(hr, 0);
    object = reading.release();
    return archive;
}

CPArchive& operator<<(CPArchive& archive, const CPCoordConverter& converter) {
    return archive << converter.scaleFactor() << converter.centralMeridian() << converter.northingOffset()
                   << converter.eastingOffset();
}

CPArchive& operator>>(CPArchive& archive, CPCoordConverter*& converter) {
    converter = new CPCoordConverter();
    double scale = 0, meridian = 0, northing = 0, easting = 0;
    archive >> scale >> meridian >> northing >> easting;
    converter->setParameters(meridian, scale, easting, northing);
    return archive;
}

CPArchive& operator<<(CPArchive& archive, const CPSpatialReferenceSystem& system) {
    const CPCoordConverter* converter = system.getConverter();
    archive << system.getUnitSize() << std::uint32_t{converter ? 1u : 0u};
    if (converter) archive << *converter;
    return archive;
}

CPArchive& operator>>(CPArchive& archive, CPSmartPtr<CPSpatialReferenceSystem>& system) {
    double unitSize = 0;
    std::uint32_t hasConverter = 0;
    archive >> unitSize >> hasConverter;
    CPCoordConverter* converter = nullptr;
    if (hasConverter) {
        try {
            archive >> converter;
        } catch (...) {
            delete converter;
            throw;
        }
    }
    system = new CPSpatialReferenceSystem(unitSize, converter, true);
    return archive;
}

}  // namespace base
