/*
 * Builds a road from elements that share one polyline and writes it as a single record. addElement
 * chains the elements while the points are still loose; packGeometry then moves the points to a
 * store, after which getPoints unpacks them on demand. Before internalSerialize runs,
 * resolveReferences must have put final values into the elements, and the line's bits must be in
 * place through encodeGeometry or keepGeometry. The element bounds are indexes into the line, so
 * checkElements guards that the two still match.
 */
#include "manager/writers/fc_road_w.h"

#include "base/codec/bit_field.h"
#include "data/packed_coords.h"
#include "manager/writers/geometry_config.h"
#include "manager/writers/record_bytes.h"

#include <algorithm>

namespace manager {

using base::E_FAIL;
using base::failed;
using base::S_OK;

namespace {

// Header byte 0 of an element.
constexpr std::uint8_t kLastElement = 0x80;
// The three inherit flags are set for a value equal to that of the element before, whose bytes are
// then left out of the record.
constexpr std::uint8_t kInheritsUnit = 0x10;
constexpr std::uint8_t kInheritsNumbers = 0x08;
constexpr std::uint8_t kInheritsName = 0x04;
// Part mode 1 in header byte 2: the element has no parts block.
constexpr std::uint8_t kNoParts = 1 << 3;
// The header byte of a parts block of one part whose part byte and line are stored: the part count less one in
// bits 0-3, bit 4 for the lines that follow, and 0 in bits 5-7 for stored part bytes.
constexpr std::uint8_t kOneStoredPartWithLine = 0x10;
constexpr std::uint8_t kMostPartKind = 7;
// Kind 9 with n = 7: a 16-bit point count.
constexpr std::uint8_t kPackedLineHeader = 9 | (7 << 5);
constexpr int kPointCountWidth = 16;

/// Bytes needed for a value of up to 24 bits (0 for 0).
int byteWidth(std::uint32_t v) { return v == 0 ? 0 : v < 0x100 ? 1 : v < 0x10000 ? 2 : 3; }

// Drops the low 8 bits of the object id so that the unit fits three bytes; a unit that is not
// final counts as 0.
std::uint32_t unitOf(const SPFCRoadElementW& e) { return e.unit.getKind() == kIdFinal ? e.unit.getObjectId() >> 8 : 0; }

}  // namespace

// Each point takes wx + wy bits after 24 bits of head. Three points with widths 7 and 5 need 8 +
// 16 + 36 = 60 bits, so 8 bytes. On failure the output is left empty, since it is filled after the
// last check.
bool encodePackedLine(const std::vector<base::SPIntPoint>& points, const SPBoxW& box, std::vector<std::uint8_t>& out) {
    out.clear();
    if (points.empty() || points.size() > 0xFFFF || box.isEmpty()) return false;
    const int wx = base::bitsNeeded(box.width()), wy = base::bitsNeeded(box.height());
    // The readers take fields of up to 25 bits.
    if (wx > 25 || wy > 25) return false;
    base::CPBitWriter bits(static_cast<std::int32_t>(8 + kPointCountWidth + (wx + wy) * points.size()));
    bits.write(8, kPackedLineHeader);
    bits.write(kPointCountWidth, static_cast<std::uint32_t>(points.size()));
    for (const base::SPIntPoint& p : points) {
        if (p.x < box.minX || p.x > box.maxX || p.y < box.minY || p.y > box.maxY) return false;
        // Unsigned subtraction gives the right offset for negative coordinates too: -3 against a
        // minimum of -10 writes 7. An axis with width 0 takes no bits, as its points all lie on
        // the minimum.
        if (wx) bits.write(wx, static_cast<std::uint32_t>(p.x) - static_cast<std::uint32_t>(box.minX));
        if (wy) bits.write(wy, static_cast<std::uint32_t>(p.y) - static_cast<std::uint32_t>(box.minY));
    }
    out.assign(bits.getBuffer(), bits.getBuffer() + (bits.getBitCount() + 7) / 8);
    return true;
}

HRESULT CPFCRoadW::addElement(SPFCRoadElementW element, std::span<const base::SPIntPoint> line) {
    // The element count shares a byte with the 2-bit unit width, which leaves six bits and so at
    // most 63 elements. Once the points are packed there is no loose line to append to.
    if (line.size() < 2 || elements.size() >= 0x3F || !packed_.isEmpty()) return E_FAIL;
    std::size_t first = points.size();
    if (!points.empty()) {
        if (points.back().x != line.front().x || points.back().y != line.front().y) return E_FAIL;
        // The joint is stored once and belongs to both elements. After a first line of 4 points (0
        // to 3), a line of 3 points adds two and gets the bounds 3 to 5.
        --first;
    }
    // This sum is the point count after the append, here 3 + 3 = 6, checked before anything is
    // changed.
    if (first + line.size() > kMaxLinePoints) return E_FAIL;
    points.insert(points.end(), line.begin() + (points.empty() ? 0 : 1), line.end());
    element.firstPoint = static_cast<std::uint16_t>(first);
    element.lastPoint = static_cast<std::uint16_t>(points.size() - 1);
    elements.push_back(element);
    return S_OK;
}

HRESULT CPFCRoadW::finishGeometry() {
    if (!packed_.isEmpty()) return checkElements();
    elements.shrink_to_fit();
    points.shrink_to_fit();
    return checkElements();
}

// Each element must start on the point where the one before ended, and the last must end on the
// last point. Bounds 0-3 and 3-5 leave next at 5, which fits a count of 6. An element of a single
// point is refused.
HRESULT CPFCRoadW::checkElements(std::size_t count) const {
    if (elements.empty() || count < 2) return E_FAIL;
    std::size_t next = 0;
    for (const SPFCRoadElementW& e : elements) {
        if (e.firstPoint != next || e.lastPoint <= e.firstPoint) return E_FAIL;
        next = e.lastPoint;
    }
    return next + 1 == count ? S_OK : E_FAIL;
}

SPBoxW CPFCRoadW::getBoundingBox() const {
    return packed_.isEmpty() ? CPLineW::getBoundingBox() : packed_.getBoundingBox();
}

bool CPFCRoadW::intersects(const SPBoxW& rect) const {
    if (packed_.isEmpty()) return CPLineW::intersects(rect);
    const SPBoxW box = packed_.getBoundingBox();
    // The box is tested first so that a road far from the rectangle need not be unpacked.
    return box.intersects(rect) && lineMeets(packed_.getPoints(), box, rect);
}

HRESULT CPFCRoadW::scale(std::int32_t numerator, std::int32_t denominator) {
    return packed_.isEmpty() ? CPLineW::scale(numerator, denominator) : E_FAIL;
}

void CPFCRoadW::packGeometry(CPByteArena& store) {
    // A line of more points than a block holds stays as it is, and is refused when it is written.
    if (!packed_.isEmpty() || points.empty() || points.size() > kMaxLinePoints) return;
    packed_.pack(std::span(&points.get(), 1), store);
    // The count is kept beside the packed shape, so that getPointCount and checkElements can
    // answer without unpacking. It has to be taken before the points are released.
    packedCount_ = static_cast<std::uint16_t>(points.size());
    points.release();
}

std::vector<base::SPIntPoint> CPFCRoadW::getPoints() const {
    return packed_.isEmpty() ? points.get() : packed_.getPoints();
}

// Every link id maps to the same road id, which is how an address point that names a link finds
// its road. Stops at the first failure, with the links before it already added.
HRESULT CPFCRoadW::setFinalId(std::uint32_t newId, CPIdTranslation& translation) {
    for (const SPFCRoadElementW& e : elements) {
        const HRESULT hr = translation.add(kFamilyRoadElement, e.linkId, newId);
        if (failed(hr)) return hr;
    }
    return CPLineW::setFinalId(newId, translation);
}

// Names and numbers are replaced in place with no mark that they are resolved, so this must run
// once for a road. The units can be told by their kind.
HRESULT CPFCRoadW::resolveReferences(const CPIdTranslation& translation) {
    for (SPFCRoadElementW& e : elements) {
        if (e.name != 0 && failed(translation.findString(e.name, e.name))) return E_FAIL;
        for (std::size_t r = 0; r < e.routeNumbers.size(); ++r) {
            std::uint32_t number = e.routeNumbers[r];
            if (number == 0) continue;
            if (failed(translation.findString(number, number))) return E_FAIL;
            // Indexing returns a copy, so the offset has to be put back through set.
            e.routeNumbers.set(r, number);
        }
        if (isNullReference(e.unit) || e.unit.getKind() == kIdFinal) continue;
        std::uint32_t target = 0;
        // A unit that did not make it into the file leaves the element without one.
        e.unit = base::succeeded(translation.find(kFamilySettlement, e.unit, target)) ? finalId(target) : finalId(0);
    }
    return S_OK;
}

HRESULT CPFCRoadW::encodeGeometry(const SPFileGeometryConfig&, const SPRegionGeometryConfig&) {
    return encodePackedLine(getPoints(), getBoundingBox(), lineBits_) ? S_OK : E_FAIL;
}

// Gives the same bytes as encodeGeometry but leaves the road unchanged; keepGeometry can store
// them afterwards.
HRESULT CPFCRoadW::encodeGeometryApart(const SPFileGeometryConfig&, const SPRegionGeometryConfig&,
                                       std::vector<std::uint8_t>& bytes) const {
    return encodePackedLine(getPoints(), getBoundingBox(), bytes) ? S_OK : E_FAIL;
}

// The line must read back as it was given, through the readers' decoder.
HRESULT CPFCRoadW::checkGeometry(const SPFileGeometryConfig&, const SPRegionGeometryConfig&) const {
    const std::vector<base::SPIntPoint> line = getPoints();
    const SPBoxW box = getBoundingBox();
    data::SPDecodedShape shape;
    // The rectangle must be the box the line was encoded against, because the stored values are
    // offsets from its minimum.
    const data::CPRECT rect{box.minX, box.minY, box.maxX, box.maxY};
    if (!data::decodePackedLine(base::ByteView(lineBits_.data(), lineBits_.size()), rect, 0, 0, shape) ||
        shape.points.size() != line.size())
        return E_FAIL;
    for (std::size_t i = 0; i < line.size(); ++i)
        if (shape.points[i].x != line[i].x || shape.points[i].y != line[i].y) return E_FAIL;
    return S_OK;
}

HRESULT CPFCRoadW::appendWholePart(std::vector<std::uint8_t>& record, const SPFCRoadElementW& e,
                                   const std::vector<base::SPIntPoint>& line) {
    // The kind test also turns away kNoElementPart, which is 0xFF.
    if (e.partKind > kMostPartKind || e.lastPoint >= line.size()) return E_FAIL;
    // lastPoint is inclusive, hence the + 1: bounds 3 to 5 copy three points, both joints among
    // them.
    const std::vector<base::SPIntPoint> points(line.begin() + e.firstPoint, line.begin() + e.lastPoint + 1);
    // The readers unpack a part against the box of its element's points.
    SPBoxW box;
    for (const base::SPIntPoint& p : points) box.widen(p.x, p.y);
    std::vector<std::uint8_t> bits;
    if (!encodePackedLine(points, box, bits)) return E_FAIL;
    record.push_back(kOneStoredPartWithLine);
    record.push_back(e.partKind);
    // The byte length goes before the line's bits.
    appendVarUInt(record, static_cast<std::uint32_t>(bits.size()));
    record.insert(record.end(), bits.begin(), bits.end());
    return S_OK;
}

HRESULT CPFCRoadW::internalSerialize(base::CPFile& file, base::CPCommitQueue&) {
    if (failed(checkElements()) || lineBits_.empty()) return E_FAIL;
    const bool anyPart = std::any_of(elements.begin(), elements.end(),
                                     [](const SPFCRoadElementW& e) { return e.partKind != kNoElementPart; });
    // Unpacking is worth its cost just when some element has a part; otherwise the stored bits are
    // enough.
    const std::vector<base::SPIntPoint> line = anyPart ? getPoints() : std::vector<base::SPIntPoint>();
    int unitWidth = 0;
    // One width serves the whole record, so the widest unit sets it. It is 0 to 3 and fits the two
    // low bits of the first byte: 5 elements with width 2 give (5 << 2) | 2 = 22.
    for (const SPFCRoadElementW& e : elements) unitWidth = std::max(unitWidth, byteWidth(unitOf(e)));
    std::vector<std::uint8_t> record;
    record.push_back(static_cast<std::uint8_t>((elements.size() << 2) | static_cast<std::size_t>(unitWidth)));
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const SPFCRoadElementW& e = elements[i];
        // The first element has nothing to inherit from, so its values are written out even when
        // they are 0.
        const SPFCRoadElementW* before = i > 0 ? &elements[i - 1] : nullptr;
        const bool sameUnit = before && unitOf(*before) == unitOf(e);
        const bool sameName = before && before->name == e.name;
        const bool sameNumbers = before && before->routeNumbers == e.routeNumbers;
        // The numbers of an element share one width: 0x50 beside 0x1234 takes two bytes as well.
        int numberWidth = 0;
        for (std::size_t r = 0; r < e.routeNumbers.size(); ++r)
            numberWidth = std::max(numberWidth, byteWidth(e.routeNumbers[r]));
        const int nameWidth = sameName ? 0 : byteWidth(e.name);
        std::uint8_t h0 = i + 1 == elements.size() ? kLastElement : 0;
        // At most three numbers fit an element, so the count stays in bits 5 and 6, clear of the
        // last-element flag.
        if (!sameNumbers) h0 |= static_cast<std::uint8_t>(e.routeNumbers.size() << 5);
        if (sameUnit) h0 |= kInheritsUnit;
        if (sameNumbers) h0 |= kInheritsNumbers;
        if (sameName) h0 |= kInheritsName;
        record.push_back(h0);
        // Name width in bits 4-5, number width in bits 6-7: widths 3 and 1 give 0x70. An inherited
        // value has width 0 here.
        record.push_back(static_cast<std::uint8_t>((nameWidth << 4) | (sameNumbers ? 0 : numberWidth << 6)));
        const bool part = e.partKind != kNoElementPart;
        record.push_back(static_cast<std::uint8_t>((e.wayKind & 7) | (part ? 0 : kNoParts)));
        // The values must follow in this order: unit, name, numbers, then the parts block.
        if (!sameUnit) appendLittleEndian(record, unitOf(e), unitWidth);
        if (!sameName) appendLittleEndian(record, e.name, nameWidth);
        if (!sameNumbers)
            for (std::size_t r = 0; r < e.routeNumbers.size(); ++r)
                appendLittleEndian(record, e.routeNumbers[r], numberWidth);
        if (part && failed(appendWholePart(record, e, line))) return E_FAIL;
    }
    // The point counts, each counting the point shared with the element before.
    int width = 1;
    for (const SPFCRoadElementW& e : elements)
        width = std::max(width, base::bitsNeeded(static_cast<std::uint32_t>(e.lastPoint - e.firstPoint + 1)));
    // The width is stored less one in 4 bits, so 16 is the most it can say. An element over points
    // 0 to 65535 would count 65536 points and need 17.
    if (width > 16) return E_FAIL;
    base::CPBitWriter counts(static_cast<std::int32_t>(4 + width * elements.size()));
    counts.write(4, static_cast<std::uint32_t>(width - 1));
    for (const SPFCRoadElementW& e : elements)
        counts.write(width, static_cast<std::uint32_t>(e.lastPoint - e.firstPoint + 1));
    // The 11 is the 4-bit width field plus 7 to round up to whole bytes. Two elements of width 3
    // give (6 + 11) / 8 = 2 bytes for 10 bits. The line's bits therefore start on a byte boundary.
    const std::size_t countBytes = (elements.size() * static_cast<std::size_t>(width) + 11) / 8;
    const std::uint8_t* written = counts.getBuffer();
    for (std::size_t k = 0; k < countBytes; ++k)
        record.push_back(k < static_cast<std::size_t>((counts.getBitCount() + 7) / 8) ? written[k] : 0);
    record.insert(record.end(), lineBits_.begin(), lineBits_.end());
    return file.writeExact(record.data(), static_cast<std::uint32_t>(record.size()));
}

}  // namespace manager
