/*
 * Reads what the presentation cache gives for one feature code at one scale and answers, by
 * attribute number, whether an entry exists, its pass level and its GL object. A set must be
 * filled by fetch first; until then, and after a request that the cache fails, it is empty and the
 * queries answer false, -1 or 0. The free functions below build a short-lived set for a single
 * question, except hasPresentation, which asks the cache for one presentation.
 */
#include "mapview/gdb/presentation_set.h"

#include "mapview/gdb/graphic_object.h"
#include "styling/presentation.h"
#include "styling/presentation_cache.h"

#include <algorithm>

namespace mapview {

bool CPPresentationSet::fetch(styling::CPPresentationCache* cache, std::uint16_t featureCode, std::uint32_t scale,
                              std::uint32_t count) {
    // A set that is used again must not keep entries of the former code when this request fails.
    m_entries.clear();
    base::CPArray<base::CPSmartPtr<styling::CPPresentation>>* list = nullptr;
    if (!cache || base::failed(cache->getPresentations(featureCode, count, scale, &list)) || !list) return false;
    // The threshold stands on attribute 0 and takes the whole code off the map.
    if (list->getSize() == 0 || isBeyondThreshold((*list)[0].get(), scale)) return false;
    // Null entries are kept too, since the position in the vector is the attribute number.
    for (std::uint32_t i = 0; i < list->getSize(); ++i) m_entries.push_back((*list)[i]);
    // With entry 0 null and entry 7 set the answer is false, yet has(7) is still true.
    return has(0);
}

bool isBeyondThreshold(styling::CPPresentation* presentation, std::uint32_t scale) {
    if (!presentation || !CPGraphicObject::ordinaryOf(presentation)) return false;
    const std::uint32_t threshold = presentation->getThreshold();
    // Threshold 0 sets no limit; with 5000, scale 5000 stays and 5001 is beyond.
    return threshold != 0 && threshold < scale;
}

bool CPPresentationSet::has(std::size_t i) const { return i < m_entries.size() && m_entries[i]; }

std::int32_t CPPresentationSet::priority(std::size_t i) const {
    if (!has(i)) return -1;
    const auto* ordinary = CPGraphicObject::ordinaryOf(m_entries[i].get());
    return ordinary ? ordinary->getPriority() : -1;
}

std::int32_t CPPresentationSet::glId(std::size_t i) const {
    if (!has(i)) return 0;
    const auto* ordinary = CPGraphicObject::ordinaryOf(m_entries[i].get());
    return ordinary ? ordinary->getGLObjID() : 0;
}

void CPPresentationSet::appendPriority(std::size_t i, base::CPArray<std::int32_t>* out, std::int32_t* count) const {
    if (!has(i) || !out || !count) return;
    // Room that the array already has is filled before it grows.
    if (static_cast<std::uint32_t>(*count) >= out->getSize()) out->setSize(*count + 1);
    (*out)[*count] = priority(i);
    ++*count;
}

void appendPriorities(styling::CPPresentationCache* cache, std::uint16_t featureCode, std::uint32_t scale,
                      std::initializer_list<std::size_t> which, base::CPArray<std::int32_t>* out, std::int32_t* count) {
    CPPresentationSet p;
    if (!p.fetch(cache, featureCode, scale)) return;
    for (const std::size_t i : which) p.appendPriority(i, out, count);
}

bool hasAnyPresentation(styling::CPPresentationCache* cache, std::uint16_t featureCode, std::uint32_t scale,
                        std::initializer_list<std::size_t> which) {
    CPPresentationSet p;
    if (!p.fetch(cache, featureCode, scale)) return false;
    return std::any_of(which.begin(), which.end(), [&p](std::size_t i) { return p.has(i); });
}

bool hasPresentation(styling::CPPresentationCache* cache, std::uint16_t featureCode, std::uint32_t scale) {
    styling::CPPresentation* found = nullptr;
    return cache && base::succeeded(cache->getPresentation(featureCode, scale, &found)) && found &&
           !isBeyondThreshold(found, scale);
}

}  // namespace mapview
