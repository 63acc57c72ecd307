#include "manager/writers/road_w.h"

#include <algorithm>
#include <cstring>

namespace manager {

using base::E_FAIL;
using base::failed;
using base::S_OK;

namespace {

template <class T>
void append(std::vector<std::uint8_t>& out, T value) {
    std::uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

template <class T>
void put(std::vector<std::uint8_t>& out, std::size_t at, T value) {
    std::memcpy(out.data() + at, &value, sizeof(T));
}

void append24(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 3; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Which side of the box's edges a point lies on, for the segment clipping test.
int outCode(const base::SPIntPoint& p, const SPBoxW& r) {
    int code = 0;
    if (p.x < r.minX) code |= 1;
    if (p.x > r.maxX) code |= 2;
    if (p.y < r.minY) code |= 4;
    if (p.y > r.maxY) code |= 8;
    return code;
}

// Whether the segment a-b meets the box, by cutting it at the box's edges.
bool segmentMeets(base::SPIntPoint a, base::SPIntPoint b, const SPBoxW& r) {
    double ax = a.x, ay = a.y, bx = b.x, by = b.y;
    const auto code = [&](double x, double y) {
        int c = 0;
        if (x < r.minX) c |= 1;
        if (x > r.maxX) c |= 2;
        if (y < r.minY) c |= 4;
        if (y > r.maxY) c |= 8;
        return c;
    };
    int ca = outCode(a, r), cb = outCode(b, r);
    for (int step = 0; step < 8; ++step) {
        if ((ca | cb) == 0) return true;
        if (ca & cb) return false;
        const int c = ca ? ca : cb;
        double x = 0, y = 0;
        if (c & 8) {
            x = ax + (bx - ax) * (r.maxY - ay) / (by - ay);
            y = r.maxY;
        } else if (c & 4) {
            x = ax + (bx - ax) * (r.minY - ay) / (by - ay);
            y = r.minY;
        } else if (c & 2) {
            y = ay + (by - ay) * (r.maxX - ax) / (bx - ax);
            x = r.maxX;
        } else {
            y = ay + (by - ay) * (r.minX - ax) / (bx - ax);
            x = r.minX;
        }
        if (c == ca) {
            ax = x;
            ay = y;
            ca = code(ax, ay);
        } else {
            bx = x;
            by = y;
            cb = code(bx, by);
        }
    }
    return (ca | cb) == 0;
}

}  // namespace

// ---- lines

SPBoxW CPLineW::getBoundingBox() const {
    SPBoxW box;
    for (const base::SPIntPoint& p : points) box.widen(SPBoxW(p.x, p.y, p.x, p.y));
    return box;
}

base::SPIntPoint CPLineW::getCenter() const {
    const SPBoxW box = getBoundingBox();
    if (box.isEmpty()) return {};
    return {static_cast<std::int32_t>((static_cast<std::int64_t>(box.minX) + box.maxX) / 2),
            static_cast<std::int32_t>((static_cast<std::int64_t>(box.minY) + box.maxY) / 2)};
}

bool CPLineW::intersects(const SPBoxW& rect) const {
    if (rect.isEmpty() || !getBoundingBox().intersects(rect)) return false;
    if (points.size() == 1) return outCode(points[0], rect) == 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        if (segmentMeets(points[i - 1], points[i], rect)) return true;
    return false;
}

HRESULT CPLineW::scale(std::int32_t numerator, std::int32_t denominator) {
    for (base::SPIntPoint& p : points) {
        p.x = scaleCoordinate(p.x, numerator, denominator);
        p.y = scaleCoordinate(p.y, numerator, denominator);
    }
    return S_OK;
}

HRESULT CPLineW::finishGeometry() {
    points.erase(
        std::unique(points.begin(), points.end(),
                    [](const base::SPIntPoint& a, const base::SPIntPoint& b) { return a.x == b.x && a.y == b.y; }),
        points.end());
    return points.size() >= 2 && points.size() <= kMaxLinePoints ? S_OK : E_FAIL;
}

// ---- roads

HRESULT CPRoadW::resolveReferences(const CPIdTranslation& translation) {
    for (std::uint32_t& text : houseNumbers)
        if (text != 0 && failed(translation.findString(text, text))) return E_FAIL;
    const auto resolve = [&](CPId& ref) {
        if (isNullReference(ref)) {
            ref = finalId(0);
            return S_OK;
        }
        if (ref.getKind() == kIdFinal) return S_OK;
        std::uint32_t target = 0;
        if (failed(translation.find(kFamilyRoadName, ref, target))) return E_FAIL;
        ref = finalId(target);
        return S_OK;
    };
    if (failed(resolve(name))) return E_FAIL;
    for (CPId& number : routeNumbers)
        if (failed(resolve(number))) return E_FAIL;
    return S_OK;
}

HRESULT CPRoadW::internalSerialize(base::CPFile& file, base::CPCommitQueue& queue) {
    CPRoadCoder coder;
    coder.attributes = attributes;
    coder.name = name.getKind() == kIdFinal ? name.getObjectId() : 0;
    for (const CPId& number : routeNumbers)
        if (number.getKind() == kIdFinal && number.getObjectId() != 0)
            coder.routeNumbers.push_back(number.getObjectId());
    coder.houseNumbers[0] = houseNumbers[0];
    coder.houseNumbers[1] = houseNumbers[1];
    coder.points = &points;
    return coder.internalSerialize(file, queue);
}

HRESULT CPRoadCoder::internalSerialize(base::CPFile& file, base::CPCommitQueue&) {
    if (!points || points->size() < 2 || points->size() > kMaxLinePoints || routeNumbers.size() > 255) return E_FAIL;
    constexpr std::size_t kHeader = 10;
    std::vector<std::uint8_t> record(kHeader, 0);
    record[3] = attributes;
    for (int i = 0; i < 3; ++i) record[4 + i] = static_cast<std::uint8_t>((name >> 8) >> (8 * i));

    // The optional texts: a mask byte and the texts of the bits set.
    const std::uint8_t mask =
        static_cast<std::uint8_t>((houseNumbers[0] != 0 ? 1 : 0) | (houseNumbers[1] != 0 ? 2 : 0));
    if (mask != 0) {
        record[9] = static_cast<std::uint8_t>(record.size() - 9);
        record.push_back(mask);
        for (std::uint32_t text : houseNumbers)
            if (text != 0) append24(record, text);
    }
    if (!routeNumbers.empty()) {
        put<std::uint16_t>(record, 7, static_cast<std::uint16_t>(record.size() - 7));
        record.push_back(static_cast<std::uint8_t>(routeNumbers.size()));
        for (std::uint32_t number : routeNumbers) append24(record, number >> 8);
    }

    // The line block: the extreme points' indexes, the count, the points.
    put<std::uint16_t>(record, 1, static_cast<std::uint16_t>(record.size() - 1));
    const std::vector<base::SPIntPoint>& p = *points;
    std::uint16_t extreme[4] = {0, 0, 0, 0};
    for (std::size_t i = 1; i < p.size(); ++i) {
        const auto index = static_cast<std::uint16_t>(i);
        if (p[i].x < p[extreme[0]].x) extreme[0] = index;
        if (p[i].y < p[extreme[1]].y) extreme[1] = index;
        if (p[i].x > p[extreme[2]].x) extreme[2] = index;
        if (p[i].y > p[extreme[3]].y) extreme[3] = index;
    }
    for (std::uint16_t index : extreme) append<std::uint16_t>(record, index);
    append<std::uint16_t>(record, static_cast<std::uint16_t>(p.size()));
    for (const base::SPIntPoint& point : p) {
        append<std::int32_t>(record, point.x);
        append<std::int32_t>(record, point.y);
    }
    return file.writeExact(record.data(), static_cast<std::uint32_t>(record.size()));
}

}  // namespace manager
