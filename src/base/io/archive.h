#pragma once

// The byte stream in which kernel objects store and load themselves. Values
// are little-endian and unpadded; a string is a kind byte (0: UTF-16 body,
// else 8-bit), a 32-bit unit count and the body, scrambled with a fixed key;
// an object is its 16-bit class id followed by whatever its `serialize`
// writes. One `serialize` serves both directions: it asks the archive whether
// it is loading. Every failure of a value, string or object transfer throws
// `CPException`; the raw transfers return codes.

#include <cstdint>
#include <memory>
#include <span>

#include "base/io/file.h"
#include "base/result.h"

namespace base {

class CPString;
class CPArchive;
class CPCoordConverter;
class CPSpatialReferenceSystem;
template <class T>
class CPSmartPtr;

/// Archive modes: bit 0 set means loading.
inline constexpr std::uint32_t kArchiveStore = 0;
inline constexpr std::uint32_t kArchiveLoad = 1;

/// Everything that can be stored as an object record.
class CPSerializableObject {
public:
    virtual ~CPSerializableObject() = default;
    virtual std::uint16_t getClassId() const = 0;
    /// Writes the fields when the archive stores, reads them in the same order when it loads.
    [[nodiscard]] virtual HRESULT serialize(CPArchive& archive) = 0;
};

/// Makes a new object of one class; called with a null argument.
using CPClassCreator = CPSerializableObject* (*)(void* argument);

inline constexpr std::uint32_t kClassCreatorCount = 4096;

/// The process-wide table of creators by class id (0 to 4095), empty entries null.
CPClassCreator* getClassCreatorTable();
/// Enters a creator; false for an id outside the table.
bool registerClassCreator(std::uint32_t classId, CPClassCreator creator);
/// A new object of the class; only the low 16 bits of the id count. E_FAIL for
/// ids beyond the table and ids without a creator.
[[nodiscard]] HRESULT createObjectByClassId(std::uint32_t classId, CPSerializableObject** object);

/// The string key: unit i of an n-unit body is XORed with key value (n - 1 - i) mod 20.
void scrambleBytes(std::span<std::uint8_t> body);
void scrambleWideChars(std::span<char16_t> body);

class CPArchive {
public:
    CPArchive(CPFile* file, std::uint32_t mode) : file_(file), mode_(mode) {}
    virtual ~CPArchive() = default;
    CPArchive(const CPArchive&) = delete;
    CPArchive& operator=(const CPArchive&) = delete;

    bool isLoading() const { return (mode_ & kArchiveLoad) != 0; }
    bool isStoring() const { return !isLoading(); }
    CPFile* getFile() const { return file_; }
    /// Throws the file's code when flushing fails.
    void flush();

    /// The file's code when all `count` bytes moved, else E_FAIL; never throws.
    [[nodiscard]] HRESULT readRaw(void* buffer, std::uint32_t count, std::uint32_t* transferred = nullptr);
    [[nodiscard]] HRESULT writeRaw(const void* buffer, std::uint32_t count, std::uint32_t* transferred = nullptr);
    /// As the raw transfers, throwing the file's own code (E_FAIL for a short transfer).
    void read(void* buffer, std::uint32_t count);
    void write(const void* buffer, std::uint32_t count);

    CPArchive& operator<<(std::uint8_t value);
    CPArchive& operator<<(std::int8_t value) { return *this << static_cast<std::uint8_t>(value); }
    CPArchive& operator<<(char value) { return *this << static_cast<std::uint8_t>(value); }
    CPArchive& operator<<(bool value) { return *this << static_cast<std::uint8_t>(value ? 1 : 0); }
    CPArchive& operator<<(std::uint16_t value);
    CPArchive& operator<<(std::int16_t value) { return *this << static_cast<std::uint16_t>(value); }
    CPArchive& operator<<(std::uint32_t value);
    CPArchive& operator<<(std::int32_t value) { return *this << static_cast<std::uint32_t>(value); }
    CPArchive& operator<<(float value);
    CPArchive& operator<<(double value);
    CPArchive& operator<<(const CPString& value);

    CPArchive& operator>>(std::uint8_t& value);
    CPArchive& operator>>(std::int8_t& value);
    CPArchive& operator>>(char& value);
    CPArchive& operator>>(bool& value);
    CPArchive& operator>>(std::uint16_t& value);
    CPArchive& operator>>(std::int16_t& value);
    CPArchive& operator>>(std::uint32_t& value);
    CPArchive& operator>>(std::int32_t& value);
    CPArchive& operator>>(float& value);
    CPArchive& operator>>(double& value);
    CPArchive& operator>>(CPString& value);

private:
    template <std::size_t N>
    void put(const std::uint8_t (&bytes)[N]);
    template <std::size_t N>
    void get(std::uint8_t (&bytes)[N]);

    CPFile* file_;
    std::uint32_t mode_;
};

/// Writes the class id, then lets the object write itself; its failure is thrown.
CPArchive& operator<<(CPArchive& archive, CPSerializableObject* object);
/// Reads a class id, creates the object and lets it load itself. The object
/// becomes the caller's once it has loaded whole; one that fails partway is
/// freed, and `object` is left as it was.
CPArchive& operator>>(CPArchive& archive, CPSerializableObject*& object);

/// Reads an object record that must hold a T (or a class derived from it):
/// the object, or null when the record holds another class, which is freed.
/// Failures throw as the plain read does.
template <class T>
std::unique_ptr<T> readObjectAs(CPArchive& archive) {
    CPSerializableObject* object = nullptr;
    archive >> object;
    std::unique_ptr<CPSerializableObject> read(object);
    auto* typed = dynamic_cast<T*>(read.get());
    if (!typed) return nullptr;
    read.release();
    return std::unique_ptr<T>(typed);
}

/// A converter is its scale factor, central meridian (degrees), northing
/// offset and easting offset, as four doubles.
CPArchive& operator<<(CPArchive& archive, const CPCoordConverter& converter);
/// Reads into a new converter, which the caller owns (also when reading fails).
CPArchive& operator>>(CPArchive& archive, CPCoordConverter*& converter);
/// A reference system is its unit size (double), a 32-bit flag that is 1 when
/// a converter follows, and the converter.
CPArchive& operator<<(CPArchive& archive, const CPSpatialReferenceSystem& system);
CPArchive& operator>>(CPArchive& archive, CPSmartPtr<CPSpatialReferenceSystem>& system);

}  // namespace base
