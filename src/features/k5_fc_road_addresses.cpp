// The address points of a stored road's elements: the house numbers and texts of each element, with their
// positions, decoded when an element's addresses are first asked for.

#include "features/k5_fc_road.h"

#include "features/record_decoders.h"

#include <algorithm>
#include <vector>

namespace features {

using base::ByteView;
using base::E_FAIL;
using base::S_OK;
using geometry::CPPOINT;

// Decodes one element's address points. The index goes unchecked into m_elements, so callers run
// validElement() first, which also decodes the headers that addressBlockAt and addressCount come
// from.
void CPK5FCRoadImpl::decodeAddresses(int element) {
    const std::size_t i = static_cast<std::size_t>(element);
    if (addressesDecoded(i).load(std::memory_order_acquire)) return;
    // The position stream below starts from e.boundsMin, so the bounds have to be known before the
    // block is decoded.
    computeBounds();
    decodeOnce(addressesDecoded(i), [this, i] {
        SPFCRoadElement& e = m_elements[i];
        // Byte 0 of the record holds the element count and the unit length, so no block can start
        // there and 0 stands for an element without addresses.
        if (e.addressBlockAt == 0) return;
        const ByteView b = fields();
        std::size_t p = e.addressBlockAt;
        // skipAddresses() has already counted the headers up to the one with bit 7 set, so the
        // loop goes by that count and does not test the bit again.
        std::vector<SPFCAddressPoint> points(e.addressCount);
        for (SPFCAddressPoint& point : points) {
            // Each header packs three byte lengths: 0x16 gives l1 = 2, l2 = 1 and l3 = 1, so p
            // moves on 5 bytes with the header. Past the end 0x80 stands in, whose lengths are all
            // 0.
            const int header = b.read<std::uint8_t>(p++).value_or(0x80);
            const int l1 = header & 3, l2 = (header >> 2) & 3, l3 = (header >> 4) & 3;
            point.houseNumber = readUIntOfLength(b, p, l1);
            point.middleText = readUIntOfLength(b, p + l1, l2);
            point.street = readUIntOfLength(b, p + l1 + l2, l3);
            p += l1 + l2 + l3;
        }
        SPDeltaPointReader positions;
        // The positions follow the last point's references. If they cannot be read, the points are
        // still stored with their texts.
        if (base::succeeded(positions.init(e.addressCount, b.from(p).value_or(ByteView()))) &&
            base::succeeded(positions.start(e.boundsMin.x, e.boundsMin.y))) {
            for (SPFCAddressPoint& point : points) {
                if (base::failed(positions.next(point.x, point.y))) break;  // a cut block keeps what it holds
            }
        }
        e.addresses = std::move(points);
    });
}

// Taken from the header, so asking for the count does not decode the points.
int CPK5FCRoadImpl::getElementAddressCount(int element) {
    const SPFCRoadElement* e = getElementRecord(element);
    return e != nullptr ? static_cast<int>(e->addressCount) : 0;
}

int CPK5FCRoadImpl::getAddressCount() {
    int sum = 0;
    for (int e = 0; e < getElementCount(); ++e) sum += getElementAddressCount(e);
    return sum;
}

// The pointer leads into the element's own vector; the caller must not free it.
const SPFCAddressPoint* CPK5FCRoadImpl::address(int element, int point) {
    if (!validElement(element)) return nullptr;
    decodeAddresses(element);
    const SPFCRoadElement& e = m_elements[static_cast<std::size_t>(element)];
    if (point < 0 || static_cast<std::size_t>(point) >= e.addresses.size()) return nullptr;
    return &e.addresses[static_cast<std::size_t>(point)];
}

// Copies at most count points, a negative count being taken as 0, and answers S_OK even when fewer
// were there.
HRESULT CPK5FCRoadImpl::copyElementAddresses(int element, SPFCAddressPoint* buffer, int count) {
    if (!validElement(element) || buffer == nullptr) return E_FAIL;
    decodeAddresses(element);
    const auto& points = m_elements[static_cast<std::size_t>(element)].addresses;
    const std::size_t n = std::min(points.size(), static_cast<std::size_t>(std::max(count, 0)));
    std::copy_n(points.begin(), n, buffer);
    return S_OK;
}

// No capacity is passed, so the buffer must have room for getAddressCount() points.
HRESULT CPK5FCRoadImpl::copyAllAddresses(SPFCAddressPoint* buffer) {
    if (buffer == nullptr) return E_FAIL;
    for (int e = 0; e < getElementCount(); ++e) {
        const int count = getElementAddressCount(e);
        base::ignoreResult(
            copyElementAddresses(e, buffer, count),
            "a list that cannot be read stays empty or short, and what follows works with what it holds");
        // Moves by the header's count, not by what was copied: with counts 2, 0 and 3 the elements
        // start at 0, 2 and 2.
        buffer += count;
    }
    return S_OK;
}

int CPK5FCRoadImpl::hasAddressStreet(int element, int point) {
    const SPFCAddressPoint* a = address(element, point);
    return a != nullptr && a->street != 0 ? 1 : 0;
}

// A missing point is read as reference 0, just like a point that has no street.
HRESULT CPK5FCRoadImpl::getAddressStreet(int element, int point, char16_t* text, unsigned capacity) {
    const SPFCAddressPoint* a = address(element, point);
    return readText(a != nullptr ? a->street : 0, text, capacity);
}

HRESULT CPK5FCRoadImpl::getAddressMiddleText(int element, int point, char16_t* text, unsigned capacity) {
    const SPFCAddressPoint* a = address(element, point);
    return readText(a != nullptr ? a->middleText : 0, text, capacity);
}

HRESULT CPK5FCRoadImpl::getAddressNumber(int element, int point, char16_t* text, unsigned capacity) {
    const SPFCAddressPoint* a = address(element, point);
    return readText(a != nullptr ? a->houseNumber : 0, text, capacity);
}

// Leaves out untouched when the point does not exist.
HRESULT CPK5FCRoadImpl::getAddressPosition(int element, int point, CPPOINT* out) {
    const SPFCAddressPoint* a = address(element, point);
    if (a == nullptr) return E_FAIL;
    *out = CPPOINT{a->x, a->y};
    return S_OK;
}

}  // namespace features
