/*
 * Keeps the process's registered profiles in one lazily built manager and moves them to and from
 * XML and archive files. The register, m_profiles, is searched linearly by each profile's own id,
 * and the loaders pass what they read through addProfile, so the rule on duplicate ids holds for
 * files as well. Check-out and check-in work on a second list, m_spares, of copies that callers
 * may change without touching the register. Clearing, loading, saving and the modified test look
 * at the register alone.
 */
#include "styling/profile_manager.h"

#include <memory>

#include "base/error.h"
#include "base/io/xml_parser.h"
#include "base/io/xml_writer.h"
#include "metadata/xml_fields.h"

namespace styling {

namespace xml = metadata::xml;

using base::CPArchive;
using base::CPPosition;
using base::CPSmartPtr;
using base::E_FAIL;
using base::E_POINTER;
using base::S_OK;

namespace {

// The root element exists only as these two text pieces around the profile tags, so the element
// name here and in kClosing must agree.
constexpr char16_t kOpening[] = u"<?xml version=\"1.0\"?>\r\n<profiles>\r\n";
constexpr char16_t kClosing[] = u"</profiles>";

// Returns the owning pointer by reference so that getProfileManager can fill it and
// releaseProfileManager can empty it. As a function-local static it exists from the first call on,
// whatever the order of static initialisation.
std::unique_ptr<CPProfileManager>& instance() {
    static std::unique_ptr<CPProfileManager> manager;
    return manager;
}

}  // namespace

CPProfileManager* CPProfileManager::getInstance() { return getProfileManager(); }

// The result is borrowed: it stays valid until releaseProfileManager, so it must not be kept
// across that call.
CPProfileManager* getProfileManager() {
    auto& manager = instance();
    if (!manager) manager = std::make_unique<CPProfileManager>();
    return manager.get();
}

void releaseProfileManager() { instance().reset(); }

// On success out shares the registered object, so changes made through it are changes to the
// register. Use checkOutProfile for a private copy.
HRESULT CPProfileManager::getProfile(WORD gdbClassID, CPSmartPtr<CPProfile>& out) const {
    for (std::uint32_t i = 0; i < m_profiles.getSize(); ++i) {
        if (m_profiles[i]->getID() == gdbClassID) {
            out = m_profiles[i];
            return S_OK;
        }
    }
    out = nullptr;
    return kErrNoProfile;
}

// The duplicate test uses the id passed in, while look-ups compare the profile's own getID(), so
// both must be the same id. It also runs before the null test: a null profile under a taken id
// gives E_FAIL, not E_POINTER.
HRESULT CPProfileManager::addProfile(WORD gdbClassID, const CPSmartPtr<CPProfile>& profile) {
    CPSmartPtr<CPProfile> present;
    if (base::succeeded(getProfile(gdbClassID, present))) return E_FAIL;
    if (!profile) return E_POINTER;
    m_profiles.add(profile);
    return S_OK;
}

// Succeeds even when no profile has the id. Spares of that id are left alone, so checkOutProfile
// can still hand one out afterwards.
HRESULT CPProfileManager::removeProfile(WORD gdbClassID) {
    for (std::uint32_t i = 0; i < m_profiles.getSize(); ++i) {
        if (m_profiles[i]->getID() == gdbClassID) {
            m_profiles.removeAt(i);
            break;
        }
    }
    return S_OK;
}

void CPProfileManager::clear() { m_profiles.removeAll(); }

// Replaces what out held. The array is a copy, but its pointers lead to the registered profiles
// themselves.
HRESULT CPProfileManager::getProfiles(base::CPArray<CPSmartPtr<CPProfile>>& out) const {
    out.removeAll();
    out.append(m_profiles);
    return S_OK;
}

int CPProfileManager::isModified() const {
    for (std::uint32_t i = 0; i < m_profiles.getSize(); ++i)
        if (m_profiles[i]->isModified()) return 1;
    return 0;
}

// A matching spare wins without a look at the register. With no spare, the first check-out clones;
// once that clone is checked in, the next check-out returns the very same object.
HRESULT CPProfileManager::checkOutProfile(WORD gdbClassID, CPSmartPtr<CPProfile>& out) {
    for (CPPosition pos = m_spares.getHeadPosition(); !pos.isNull();) {
        // getNext moves pos on, so the node to remove has to be remembered first.
        const CPPosition current = pos;
        CPSmartPtr<CPProfile>& spare = m_spares.getNext(pos);
        if (spare->getID() == gdbClassID) {
            // spare refers into the list node, so it must be copied to out before removeAt drops
            // that node; out then keeps the profile alive.
            out = spare;
            m_spares.removeAt(current);
            return S_OK;
        }
    }
    CPSmartPtr<CPProfile> registered;
    if (base::failed(getProfile(gdbClassID, registered))) {
        out = nullptr;
        return kErrNoProfile;
    }
    return registered->clone(out);
}

// The list is not searched for the profile, so a copy must be checked in once per check-out;
// otherwise two later check-outs would share it.
HRESULT CPProfileManager::checkInProfile(const CPSmartPtr<CPProfile>& profile) {
    if (!profile) return E_POINTER;
    profile->resetFeatureCodeVisibilities();
    m_spares.addTail(profile);
    return S_OK;
}

HRESULT CPProfileManager::loadXML(base::CPFile* file) {
    if (!file) return E_POINTER;
    // Comes after the null test, so a null file leaves the registered profiles and the last load
    // error as they were.
    clear();
    m_loadError.clear();
    base::CPXMLParser parser(file);
    HRESULT hr = parser.seekFirstElement();
    if (base::failed(hr)) {
        m_loadError = xml::describeFault(*file, 0, "no profile inside the root element");
        return hr;
    }
    for (;;) {
        // Taken before the parse, so that a fault is reported at the place where this element's
        // read began and not where the parser stopped.
        const std::uint32_t at = xml::positionOf(file);
        base::CPXMLTag* tag = nullptr;
        hr = parser.parseNextElement(&tag);
        // Running out of elements is the normal end of the loop and its only successful exit.
        if (hr == base::kErrXmlNoMoreElements) return S_OK;
        if (base::failed(hr)) {
            m_loadError = xml::describeFault(*file, at, "the profile is not well-formed XML");
            return hr;
        }
        CPSmartPtr<CPProfile> profile(new CPProfile());
        std::string why;
        if (base::failed(hr = profile->readXML(tag, why))) {
            m_loadError = xml::describeFault(*file, at, why);
            return hr;
        }
        // Ids 3, 5, 3 in a file leave two profiles; the second 3 is released when this smart
        // pointer goes out of scope.
        base::ignoreResult(addProfile(profile->getID(), profile),
                           "a second profile of the same id is dropped and the first one read stays");
    }
}

HRESULT CPProfileManager::loadBinary(base::CPFile* file) {
    if (!file) return E_POINTER;
    clear();
    m_loadError.clear();
    CPArchive archive(file, base::kArchiveLoad);
    return xml::loadArchiveFrom(*file, m_loadError, [&] {
        std::int32_t count = 0;
        // Same signed 32-bit type as saveBinary writes. A zero or negative count reads no profile.
        archive >> count;
        for (std::int32_t i = 0; i < count; ++i) {
            std::unique_ptr<CPProfile> read = base::readObjectAs<CPProfile>(archive);
            // The lambda has no result to return, so a missing object is raised as an error, and
            // loadArchiveFrom supplies the HRESULT.
            if (!read) base::throwError(base::kErrXmlDamaged, 0);
            CPSmartPtr<CPProfile> profile(read.release());
            base::ignoreResult(addProfile(profile->getID(), profile),
                               "a second profile of the same id is dropped and the first one read stays");
        }
    });
}

HRESULT CPProfileManager::saveXML(base::CPFile* file) const {
    if (!file) return E_POINTER;
    base::CPXMLWriter writer(file);
    writer.setIndent(true);
    if (base::failed(writer.writeText(kOpening))) return E_FAIL;
    for (std::uint32_t i = 0; i < m_profiles.getSize(); ++i) {
        base::CPXMLTag* raw = nullptr;
        if (const base::HRESULT step = m_profiles[i]->writeXML(&raw); base::failed(step)) return step;
        // Takes ownership of the tag writeXML allocated, so it is freed on each pass, early return
        // included.
        const std::unique_ptr<base::CPXMLTag> tag(raw);
        // A profile that cannot describe itself is left out; a write that fails ends the save.
        if (base::failed(writer.writeTag(tag.get()))) return E_FAIL;
    }
    return base::failed(writer.writeText(kClosing)) ? E_FAIL : S_OK;
}

// Writes the count and then the objects, the order in which loadBinary reads them.
HRESULT CPProfileManager::saveBinary(base::CPFile* file) const {
    if (!file) return E_POINTER;
    CPArchive archive(file, base::kArchiveStore);
    return base::resultOfRaising([&] {
        archive << static_cast<std::int32_t>(m_profiles.getSize());
        for (std::uint32_t i = 0; i < m_profiles.getSize(); ++i)
            archive << static_cast<base::CPSerializableObject*>(m_profiles[i].get());
    });
}

// Ties each class id to a function that makes an empty object of that class. The creators ignore
// their argument and return a new object that the caller has to own.
void registerPresentationClasses() {
    base::registerClassCreator(kClassOrdinaryPresentation,
                               [](void*) -> base::CPSerializableObject* { return new CPOrdinaryPresentation(); });
    base::registerClassCreator(kClassScaleDependantPresentation,
                               [](void*) -> base::CPSerializableObject* { return new CPScaleDependantPresentation(); });
    base::registerClassCreator(kClassProfile, [](void*) -> base::CPSerializableObject* { return new CPProfile(); });
}

}  // namespace styling
