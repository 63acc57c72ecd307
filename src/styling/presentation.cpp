/*
 * Decides which graphic settings apply at a given map scale, and reads and writes them as XML and
 * as archive records. An ordinary presentation holds one set of settings and answers with itself;
 * a scale-dependent one holds a list of scale ranges, each with an ordinary presentation of its
 * own, and searches that list. The static readXML and readRecord create the fitting kind and give
 * it its owning profile, which setVisibility notifies of changes. A lookup can succeed and still
 * hand out null, which means that nothing is to be shown, so callers must test both the result
 * code and the pointer.
 */
#include "styling/presentation.h"

#include <cmath>

#include "base/error.h"
#include "base/io/xml_parser.h"
#include "metadata/xml_fields.h"
#include "styling/profile.h"

namespace styling {

namespace xml = metadata::xml;

using base::CPArchive;
using base::CPSmartPtr;
using base::CPXMLTag;
using base::E_FAIL;
using base::S_OK;

namespace {

constexpr HRESULT kErrMalformed = base::kErrXmlDamaged;
// The start value of the searches for the smallest lower bound and the nearest range.
constexpr double kFarAway = 1e20;

// Fills in the reason and answers the error code, so that a reader can fail in a single return
// statement.
HRESULT malformed(std::string& why, const std::string& what) {
    why = "element \"presentation\": " + what;
    return kErrMalformed;
}

}  // namespace

// --- every kind -------------------------------------------------------------

void CPPresentation::setVisibility(int visibility) {
    // The member is set before the owner is told, so the owner sees the new value. The XML readers
    // come through here as well, whereas serialize writes the member directly and notifies nobody.
    m_visibility = visibility;
    if (m_owner) m_owner->notifyChanged();
}

// Matches the exact class id only; asking for any other id gives null.
CPPresentation* CPPresentation::castTo(WORD classId) { return classId == getClassId() ? this : nullptr; }

HRESULT CPPresentation::getMaxScale(int*) const { return E_FAIL; }

HRESULT CPPresentation::readXML(const CPXMLTag* tag, CPProfile* owner, CPSmartPtr<CPPresentation>& out,
                                std::string& why) {
    if (!tag) return malformed(why, "missing");
    // The name of the first attribute tells the kinds apart: writeXML puts priority first for an
    // ordinary presentation and type first for a scale-dependent one.
    if (xml::nameOf(tag->getFirstParam()) == u"priority") {
        CPSmartPtr<CPOrdinaryPresentation> ordinary(new CPOrdinaryPresentation());
        // The owner has to be set before reading, because the reader calls setVisibility, which
        // notifies through it. On failure out keeps its former value.
        ordinary->setProfile(owner);
        if (const HRESULT hr = ordinary->readXML(tag, why); base::failed(hr)) return hr;
        out = ordinary.get();
        return S_OK;
    }
    CPSmartPtr<CPScaleDependantPresentation> dependent(new CPScaleDependantPresentation());
    dependent->setProfile(owner);
    if (const HRESULT hr = dependent->readXML(tag, why); base::failed(hr)) return hr;
    out = dependent.get();
    return S_OK;
}

CPSmartPtr<CPPresentation> CPPresentation::readRecord(CPArchive& archive, CPProfile* owner) {
    // The archive holds the object's class, so either kind can come back. The owner is not part of
    // the record and is set afterwards; an object of another type ends in an exception, not an
    // error code.
    std::unique_ptr<CPPresentation> presentation = base::readObjectAs<CPPresentation>(archive);
    if (!presentation) base::throwError(kErrMalformed, 0);
    CPSmartPtr<CPPresentation> held(presentation.release());
    held->setProfile(owner);
    return held;
}

void CPPresentation::writeRecord(CPArchive& archive, CPPresentation* presentation) {
    archive << static_cast<base::CPSerializableObject*>(presentation);
}

// --- the ordinary kind ------------------------------------------------------

HRESULT CPOrdinaryPresentation::create(CPProfile* owner, const int* glObjID, CPSmartPtr<CPPresentation>& out) {
    auto* presentation = new CPOrdinaryPresentation();
    presentation->m_owner = owner;
    // A null glObjID is allowed and stored as 0.
    presentation->m_glObjID = glObjID ? *glObjID : 0;
    out = presentation;
    return S_OK;
}

HRESULT CPOrdinaryPresentation::clone(CPSmartPtr<CPPresentation>& out) const {
    out = new CPOrdinaryPresentation(*this);
    return S_OK;
}

HRESULT CPOrdinaryPresentation::getPresentationAtScale(const UINT*, CPSmartPtr<CPPresentation>& out, int force) {
    out = nullptr;
    // The threshold is the caller's to test for this kind.
    if (force || m_visibility != kVisibilityHidden) out = this;
    return S_OK;
}

HRESULT CPOrdinaryPresentation::getDefaultPresentation(CPSmartPtr<CPPresentation>& out) {
    out = this;
    return S_OK;
}

HRESULT CPOrdinaryPresentation::getNearestPresentation(const UINT*, CPSmartPtr<CPPresentation>& out) {
    out = this;
    return S_OK;
}

HRESULT CPOrdinaryPresentation::writeXML(CPXMLTag** out) const {
    xml::replaceTag(out, xml::TagBuilder(u"presentation")
                             .attribute(u"priority", m_priority)
                             .attribute(u"glObjID", m_glObjID)
                             .attribute(u"visibility", m_visibility)
                             .build());
    return S_OK;
}

HRESULT CPOrdinaryPresentation::readXML(const CPXMLTag* tag, std::string& why) {
    // Attributes are read by position, not by name, so their order must stay the one in writeXML.
    // All three are parsed before any is stored, and a malformed tag leaves the object unchanged.
    const auto priority = xml::parseInt(xml::valueOf(xml::paramAt(tag, 0)), xml::NumberBase::kAuto);
    const auto glObjID = xml::parseInt(xml::valueOf(xml::paramAt(tag, 1)));
    const auto visibility = xml::parseInt(xml::valueOf(xml::paramAt(tag, 2)));
    if (!priority || !glObjID || !visibility)
        return malformed(why, "priority, glObjID and visibility must be three numbers");
    m_priority = *priority;
    m_glObjID = *glObjID;
    setVisibility(*visibility);
    return S_OK;
}

// Both branches must name the same fields in the same order. m_threshold is kept only in this
// form; the XML form does not carry it.
HRESULT CPOrdinaryPresentation::serialize(CPArchive& archive) {
    if (archive.isStoring())
        archive << m_priority << m_glObjID << m_visibility << m_threshold;
    else
        archive >> m_priority >> m_glObjID >> m_visibility >> m_threshold;
    return S_OK;
}

// --- scale ranges -----------------------------------------------------------

CPPresentationScale::CPPresentationScale(const CPPresentationScale& other) : m_from(other.m_from), m_to(other.m_to) {
    // A copied range gets a presentation of its own, so a change made through one range does not
    // show in the other.
    if (other.m_presentation) m_presentation = new CPOrdinaryPresentation(*other.m_presentation);
}

CPPresentationScale& CPPresentationScale::operator=(const CPPresentationScale& other) {
    if (this != &other) {
        // Copying first leaves this range untouched if the copy throws. The move below relies on
        // the class's move assignment; without one it would pick this operator again and recurse
        // without end.
        CPPresentationScale copy(other);
        *this = std::move(copy);
    }
    return *this;
}

HRESULT CPPresentationScale::create(CPPresentationScale** out) {
    *out = new CPPresentationScale();
    return S_OK;
}

bool CPPresentationScale::contains(const UINT* scale) const {
    const UINT s = *scale;
    // The bounds may come in either order, and both belong to the range: with 5000 to 1000 the
    // scale 3000 passes the first test, with 1000 to 5000 the second.
    return (m_from >= s && s >= m_to) || (m_from <= s && s <= m_to);
}

HRESULT CPPresentationScale::getPresentation(CPSmartPtr<CPPresentation>& out) const {
    if (!m_presentation) return E_FAIL;
    out = m_presentation.get();
    return S_OK;
}

void CPPresentationScale::setPresentation(const CPSmartPtr<CPPresentation>& presentation) {
    // Only an ordinary presentation is accepted; any other kind leaves the range empty. The given
    // object is shared, not copied.
    m_presentation =
        presentation ? static_cast<CPOrdinaryPresentation*>(presentation->castTo(kClassOrdinaryPresentation)) : nullptr;
}

// --- the scale-dependent kind -----------------------------------------------

HRESULT CPScaleDependantPresentation::create(CPProfile* owner, CPSmartPtr<CPScaleDependantPresentation>& out) {
    auto* presentation = new CPScaleDependantPresentation();
    presentation->m_owner = owner;
    out = presentation;
    return S_OK;
}

HRESULT CPScaleDependantPresentation::clone(CPSmartPtr<CPPresentation>& out) const {
    auto* copy = new CPScaleDependantPresentation();
    copy->m_owner = m_owner;
    copy->m_visibility = m_visibility;
    copy->m_scales = m_scales;  // every range copies its presentation
    out = copy;
    return S_OK;
}

HRESULT CPScaleDependantPresentation::getPresentationAtScale(const UINT* scale, CPSmartPtr<CPPresentation>& out,
                                                             int force) {
    out = nullptr;
    // This test comes before force, so forcing does not override the threshold: with 10000 set,
    // scale 25000 yields null either way. A threshold of 0 means no limit.
    if (m_threshold != 0 && m_threshold < *scale) return S_OK;
    if (!force) {
        if (m_visibility == kVisibilityHidden) return S_OK;
        if (m_visibility == kVisibilityAlways) return getNearestPresentation(scale, out);
    }
    const CPPresentationScale* best = nullptr;
    double bestFrom = kFarAway;
    for (std::uint32_t i = 0; i < m_scales.getSize(); ++i) {
        const CPPresentationScale& range = m_scales[i];
        if (!range.contains(scale)) continue;
        const double from = range.getScaleFrom();
        // Among overlapping ranges the smallest scaleFrom wins, and the earlier range on a tie.
        // With 1000 to 5000 and 0 to 10000, scale 3000 picks the second.
        if (from < bestFrom) {
            bestFrom = from;
            best = &range;
        }
    }
    if (best) out = best->presentation();
    return S_OK;
}

HRESULT CPScaleDependantPresentation::getDefaultPresentation(CPSmartPtr<CPPresentation>& out) {
    out = nullptr;
    if (m_scales.isEmpty()) return E_FAIL;
    // The default is the first range in the list, so insertScale, which puts a range at the front,
    // also changes the default.
    out = m_scales[0].presentation();
    return S_OK;
}

HRESULT CPScaleDependantPresentation::getNearestPresentation(const UINT* scale, CPSmartPtr<CPPresentation>& out) {
    for (std::uint32_t i = 0; i < m_scales.getSize(); ++i) {
        // Here the first containing range in list order wins, not the one with the smallest
        // scaleFrom as in getPresentationAtScale. A containing range without a presentation
        // answers E_FAIL.
        if (m_scales[i].contains(scale)) return m_scales[i].getPresentation(out);
    }
    const CPPresentationScale* best = nullptr;
    double bestDistance = kFarAway;
    // Distances are taken in double because a difference of unsigned values would wrap below zero.
    // For scale 4000, the range 1000 to 2000 is 2000 away and 5000 to 9000 is 1000 away, so the
    // second is taken.
    const double s = *scale;
    for (std::uint32_t i = 0; i < m_scales.getSize(); ++i) {
        const double from = m_scales[i].getScaleFrom();
        const double to = m_scales[i].getScaleTo();
        const double distance = std::min(std::fabs(from - s), std::fabs(to - s));
        if (distance < bestDistance) {
            bestDistance = distance;
            best = &m_scales[i];
        }
    }
    if (best) out = best->presentation();
    return S_OK;
}

HRESULT CPScaleDependantPresentation::getMaxScale(int* out) const {
    // -1 marks that nothing was found, so an empty list fails while an upper bound of 0 still
    // counts.
    int largest = -1;
    for (std::uint32_t i = 0; i < m_scales.getSize(); ++i)
        largest = std::max(largest, static_cast<int>(m_scales[i].getScaleTo()));
    if (largest < 0) return E_FAIL;
    *out = largest;
    return S_OK;
}

void CPScaleDependantPresentation::setProfile(CPProfile* owner) {
    m_owner = owner;
    // Each range's presentation keeps its own owner pointer and reports visibility changes through
    // it, so a new owner must reach them too.
    for (std::uint32_t i = 0; i < m_scales.getSize(); ++i)
        if (CPOrdinaryPresentation* p = m_scales[i].presentation()) p->setProfile(owner);
}

HRESULT CPScaleDependantPresentation::getScales(base::CPArray<CPPresentationScale*>& out) {
    // The pointers lead into m_scales itself: the caller must not delete them or use them after
    // the list has changed. out is added to, not cleared.
    for (std::uint32_t i = 0; i < m_scales.getSize(); ++i) out.add(&m_scales[i]);
    return S_OK;
}

HRESULT CPScaleDependantPresentation::insertScale(const CPPresentationScale& scale) {
    m_scales.insertAt(0, scale);
    return S_OK;
}

HRESULT CPScaleDependantPresentation::removeScale(int index) {
    if (index < 0 || static_cast<UINT>(index) >= m_scales.getSize()) return base::E_INVALIDARG;
    m_scales.removeAt(static_cast<UINT>(index));
    return S_OK;
}

HRESULT CPScaleDependantPresentation::writeXML(CPXMLTag** out) const {
    // type has to come first and visibility second, since the readers go by position.
    CPXMLTag* tag = xml::TagBuilder(u"presentation")
                        .attribute(u"type", u"dependent")
                        .attribute(u"visibility", m_visibility)
                        .build();
    // The tag is handed to out before the ranges are added, so an early return below leaves it
    // there and does not lose it.
    xml::replaceTag(out, tag);
    for (std::uint32_t i = 0; i < m_scales.getSize(); ++i) {
        const CPPresentationScale& range = m_scales[i];
        // Bounds above 2^31 - 1 are written as negative numbers, as they always were.
        CPXMLTag* scale = tag->appendChild(xml::TagBuilder(u"scale")
                                               .attribute(u"scaleFrom", static_cast<std::int32_t>(range.getScaleFrom()))
                                               .attribute(u"scaleTo", static_cast<std::int32_t>(range.getScaleTo()))
                                               .build());
        if (range.presentation()) {
            CPXMLTag* child = nullptr;
            if (const base::HRESULT step = range.presentation()->writeXML(&child); base::failed(step)) return step;
            scale->appendChild(child);
        }
    }
    return S_OK;
}

HRESULT CPScaleDependantPresentation::readXML(const CPXMLTag* tag, std::string& why) {
    // The old ranges go first, so after a failure the object holds only the ranges read up to that
    // point. The static readXML drops such an object.
    m_scales.removeAll();
    m_visibility = kVisibilityByScale;
    const auto visibility = xml::parseInt(xml::valueOf(xml::paramAt(tag, 1)));
    if (!visibility) return malformed(why, "a scale-dependent presentation needs its visibility second");
    setVisibility(*visibility);
    for (const CPXMLTag* child = tag->getFirstChild(); child; child = child->getNextSibling()) {
        const auto from = xml::parseInt(xml::valueOf(xml::paramAt(child, 0)));
        const auto to = xml::parseInt(xml::valueOf(xml::paramAt(child, 1)));
        if (!from || !to) return malformed(why, "a scale range needs two numeric bounds");
        if (!child->getFirstChild()) return malformed(why, "a scale range has no presentation");
        CPSmartPtr<CPOrdinaryPresentation> inner(new CPOrdinaryPresentation());
        inner->setProfile(m_owner);
        if (const HRESULT hr = inner->readXML(child->getFirstChild(), why); base::failed(hr)) return hr;
        CPPresentationScale range;
        // The cast undoes the negative form used by writeXML: 3000000000 is stored as -1294967296
        // and comes back as 3000000000.
        range.setScaleFrom(static_cast<UINT>(*from));
        range.setScaleTo(static_cast<UINT>(*to));
        range.setPresentation(CPSmartPtr<CPPresentation>(inner.get()));
        m_scales.add(range);
    }
    return S_OK;
}

HRESULT CPScaleDependantPresentation::serialize(CPArchive& archive) {
    if (archive.isStoring()) {
        // A range without a presentation has no record in this form and is left out.
        std::int32_t count = 0;
        // The count must leave out the same ranges that the loop below skips, because loading
        // reads exactly that many records.
        for (std::uint32_t i = 0; i < m_scales.getSize(); ++i) count += m_scales[i].presentation() ? 1 : 0;
        archive << m_visibility << m_threshold << count;
        for (std::uint32_t i = 0; i < m_scales.getSize(); ++i) {
            const CPPresentationScale& range = m_scales[i];
            if (!range.presentation()) continue;
            archive << range.getScaleFrom() << range.getScaleTo();
            writeRecord(archive, range.presentation());
        }
        return S_OK;
    }
    m_scales.removeAll();
    std::int32_t count = 0;
    archive >> m_visibility >> m_threshold >> count;
    for (std::int32_t i = 0; i < count; ++i) {
        UINT from = 0, to = 0;
        archive >> from >> to;
        CPSmartPtr<CPPresentation> inner = readRecord(archive, m_owner);
        // Without this check setPresentation would quietly leave the range empty when the record
        // holds the other kind.
        if (!inner->castTo(kClassOrdinaryPresentation)) base::throwError(kErrMalformed, 0);
        CPPresentationScale range;
        range.setScaleFrom(from);
        range.setScaleTo(to);
        range.setPresentation(inner);
        m_scales.add(range);
    }
    return S_OK;
}

}  // namespace styling
