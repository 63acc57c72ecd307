#pragma once

// Objects that the map data writers store into data files, and the general
// containers among them: counted lists, offset tables, fixed slot arrays and
// id indexes. The readers parse exactly these layouts, byte by byte; numbers
// are little-endian.
//
// An object writes its own bytes and queues the reference fields whose
// targets are not placed yet; committing the queue writes each target behind
// what is there and fills its field with the distance from the field to it.

#include "base/containers/array.h"
#include "base/containers/ids.h"
#include "base/containers/list.h"
#include "base/io/file.h"
#include "base/result.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace base {

/// The null value of a 4-byte reference field.
inline constexpr std::uint32_t kNullReference = 0x80000000u;
/// Priority with which the containers below queue their references.
inline constexpr std::uint32_t kContainerRefPriority = 70;

/// Reports a writer's logic error ("text", "title") to the person running it.
/// The window layer registers a message box; until then it goes to stderr.
using LogicErrorReporter = void (*)(const char16_t* text, const char16_t* title);
void setLogicErrorReporter(LogicErrorReporter reporter);
void reportLogicError(const char16_t* text, const char16_t* title);

class CPCommitQueue;

class CPStorableObjectW {
public:
    virtual ~CPStorableObjectW() = default;
    /// Writes the object and, behind it, every object it refers to.
    [[nodiscard]] virtual HRESULT serialize(CPFile& file);
    [[nodiscard]] virtual HRESULT preSerialize() { return S_OK; }
    [[nodiscard]] virtual HRESULT internalSerialize(CPFile& file, CPCommitQueue& queue) = 0;
    [[nodiscard]] virtual HRESULT postSerialize(HRESULT result) { return result; }
};

/// One pending reference field.
struct CPQueueItem {
    CPStorableObjectW* object = nullptr;  // null: the field stays null
    std::uint32_t position = 0;           // of the field in the file
    std::uint32_t priority = 0;
    std::uint32_t width = 4;  // 1, 2 or 4 bytes
    bool operator==(const CPQueueItem&) const = default;
};

class CPCommitQueue : public CPList<CPQueueItem> {
public:
    /// Keeps the queue ordered by ascending priority; among equal priorities
    /// the newer item comes later.
    void queue(CPStorableObjectW* object, std::uint32_t position, std::uint32_t priority, std::uint32_t width);
};

/// Writes every queued object in queue order and fills its field.
[[nodiscard]] HRESULT commitSerialize(CPFile& file, CPCommitQueue& queue);

/// A counted list of plain values: a 16-bit count, then the values.
template <class TYPE>
class CPBArray : public CPList1<TYPE, TYPE>, public CPStorableObjectW {
    static_assert(std::is_trivially_copyable_v<TYPE>);

public:
    [[nodiscard]] HRESULT internalSerialize(CPFile& file, CPCommitQueue&) override {
        const auto count = static_cast<std::uint16_t>(this->getCount());
        HRESULT hr = file.writeExact(&count, 2);
        if (failed(hr)) return hr;
        if (static_cast<std::int32_t>(count) != this->getCount()) {
            reportLogicError(u"CPBArray<Type>::internalSerialize", u"Błąd Logiczny");
            return E_FAIL;
        }
        for (CPPosition pos = this->getHeadPosition(); pos;) {
            const TYPE& value = this->getNext(pos);
            hr = file.writeExact(&value, sizeof(TYPE));
            if (failed(hr)) return hr;
        }
        return S_OK;
    }
};

/// A counted list of references: a 16-bit count, then one 4-byte reference
/// field per element. The list does not own the elements.
template <class PTR>
class CPLArray : public CPList1<PTR, PTR>, public CPStorableObjectW {
    static_assert(std::is_pointer_v<PTR>);

public:
    [[nodiscard]] HRESULT internalSerialize(CPFile& file, CPCommitQueue& queue) override {
        const std::int32_t nodes = this->getCount();
        const auto count = static_cast<std::uint16_t>(nodes);
        if (static_cast<std::int32_t>(count) != nodes) {
            reportLogicError(u"CPLArray<Type>::internalSerialize", u"Błąd Logiczny");
            return E_FAIL;
        }
        HRESULT hr = file.writeExact(&count, 2);
        if (failed(hr)) return hr;
        for (CPPosition pos = this->getHeadPosition(); pos;) {
            PTR element = this->getNext(pos);
            std::uint32_t at = 0;
            hr = file.getPosition(at);
            if (failed(hr)) return hr;
            CPStorableObjectW* target = element ? static_cast<CPStorableObjectW*>(element) : nullptr;
            queue.queue(target, at, kContainerRefPriority, 4);
            hr = file.writeExact(&kNullReference, 4);
            if (failed(hr)) return hr;
        }
        return S_OK;
    }
};

namespace storable_detail {
inline bool slotEmpty(std::uint32_t v) { return (v & 0xFFFFFFu) == 0; }
inline bool slotEmpty(const CPId& id) { return id.isEmpty(); }
inline std::uint32_t slotValue(std::uint32_t v) { return v & 0xFFFFFFu; }
inline std::uint32_t slotValue(const CPId& id) { return id.getObjectId() >> 8; }
}  // namespace storable_detail

/// Eight fixed slots written as a presence mask and the 24-bit values of the
/// filled slots. T and STORED name the stored kinds; ELEMENT is a 32-bit
/// value (empty when its low 24 bits are 0) or a `CPId` (empty when all
/// zero, written as its object index).
template <class T, class ELEMENT, class STORED, int N = 8>
class CPSmartArrayW : public CPStorableObjectW {
    static_assert(N == 8, "the presence mask is one byte");

public:
    CPSmartArrayW() { std::memset(static_cast<void*>(m_slots), 0, sizeof(m_slots)); }

    ELEMENT& operator[](int i) { return m_slots[i]; }
    const ELEMENT& getAt(int i) const { return m_slots[i]; }
    void setAt(int i, const ELEMENT& value) { m_slots[i] = value; }
    /// The number of slots that are not empty.
    int getCount() const {
        int n = 0;
        for (const ELEMENT& slot : m_slots) n += storable_detail::slotEmpty(slot) ? 0 : 1;
        return n;
    }

    [[nodiscard]] HRESULT internalSerialize(CPFile& file, CPCommitQueue&) override {
        std::uint8_t bytes[1 + 3 * N];
        std::uint8_t mask = 0;
        std::uint32_t length = 1;
        for (int i = 0; i < N; ++i) {
            if (storable_detail::slotEmpty(m_slots[i])) continue;
            mask = static_cast<std::uint8_t>(mask | (1u << i));
            const UInt24_t value(storable_detail::slotValue(m_slots[i]));
            std::memcpy(bytes + length, value.bytes(), 3);
            length += 3;
        }
        bytes[0] = mask;
        return file.writeExact(bytes, length);
    }

private:
    ELEMENT m_slots[N];
};

/// An index entry of five bytes: a 32-bit value and a byte.
class IDGDF_t {
public:
    IDGDF_t() = default;
    IDGDF_t(std::uint32_t value, std::uint8_t extra) {
        std::memcpy(m_bytes, &value, 4);
        m_bytes[4] = extra;
    }
    std::uint32_t getValue() const {
        std::uint32_t v;
        std::memcpy(&v, m_bytes, 4);
        return v;
    }
    std::uint8_t getExtra() const { return m_bytes[4]; }
    bool operator==(const IDGDF_t&) const = default;

private:
    std::uint8_t m_bytes[5] = {0, 0, 0, 0, 0};
};
static_assert(sizeof(IDGDF_t) == 5);

/// A header of three 32-bit values (first id, last id, count), shared by the
/// index forms.
struct SPIndexRange {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::uint32_t count = 0;

    SPIndexRange(std::uint32_t n, std::uint32_t firstId) : first(firstId), last(firstId + n - 1), count(n) {}
    [[nodiscard]] HRESULT write(CPFile& file) const {
        std::uint32_t header[3] = {first, last, count};
        return file.writeExact(header, 12);
    }
};

/// The index of `count` ids from a first one: the header, then the entries.
template <class ENTRY>
class CPBasicIndex : public CPArray<ENTRY>, public CPStorableObjectW {
public:
    CPBasicIndex(std::uint32_t count, std::uint32_t firstId) : m_range(count, firstId) { this->setSize(count); }
    const SPIndexRange& getRange() const { return m_range; }

    [[nodiscard]] HRESULT internalSerialize(CPFile& file, CPCommitQueue&) override {
        HRESULT hr = m_range.write(file);
        if (failed(hr) || this->getSize() == 0) return hr;
        return file.writeExact(this->getData(), static_cast<std::uint32_t>(sizeof(ENTRY) * this->getSize()));
    }

private:
    SPIndexRange m_range;
};

/// The two-level index: the header, then one reference field per range,
/// null where a range has no sub-index. Owns its sub-indexes.
template <class SUB>
class CPIndex1Allocated : public CPArray<SUB*>, public CPStorableObjectW {
public:
    CPIndex1Allocated(std::uint32_t count, std::uint32_t firstId) : m_range(count, firstId) { this->setSize(count); }
    ~CPIndex1Allocated() override {
        for (SUB* sub : *this) delete sub;
    }
    CPIndex1Allocated(const CPIndex1Allocated&) = delete;
    CPIndex1Allocated& operator=(const CPIndex1Allocated&) = delete;
    const SPIndexRange& getRange() const { return m_range; }

    [[nodiscard]] HRESULT internalSerialize(CPFile& file, CPCommitQueue& queue) override {
        HRESULT hr = m_range.write(file);
        if (failed(hr)) return hr;
        for (SUB* sub : *this) {
            std::uint32_t at = 0;
            hr = file.getPosition(at);
            if (failed(hr)) return hr;
            if (sub) queue.queue(static_cast<CPStorableObjectW*>(sub), at, kContainerRefPriority, 4);
            hr = file.writeExact(&kNullReference, 4);
            if (failed(hr)) return hr;
        }
        return S_OK;
    }

private:
    SPIndexRange m_range;
};

}  // namespace base
