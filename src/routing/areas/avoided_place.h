#pragma once

// An avoided place: a user object that marks one road-graph link as a place
// the route should keep off. It stores only the link; its name comes from the
// road element the link belongs to. Avoided places live in the user data
// under their own feature code and are saved and loaded with it.

#include "base/io/archive.h"
#include "data/file_graph.h"
#include "data/object.h"
#include "data/rw_cache.h"

#include <cstdint>

namespace routing {

using base::HRESULT;

inline constexpr std::uint16_t kClassAvoidedPlace = 440;
inline constexpr std::uint16_t kClassRWAvoidedPlaceImpl = 441;
inline constexpr std::uint16_t kClassSelectable = 442;
inline constexpr std::uint16_t kFeatureCodeAvoidedPlace = 15001;

class CPAvoidedPlace : public data::CPObject {
public:
    DATA_INTERFACE_CLASS(CPAvoidedPlaceClass, kClassAvoidedPlace);

    const data::CPObjectClass* getClass() override;
    virtual HRESULT setLink(data::IDLinkGlobal_t link) = 0;
    virtual HRESULT getLink(data::IDLinkGlobal_t* link) = 0;
};

/// Lets the map select an object: it knows the object it belongs to.
class IPSelectable {
public:
    virtual ~IPSelectable() = default;
    virtual data::CPObject* getSelectableOwner() = 0;
};

class CPRWAvoidedPlaceImpl : public data::CPRWObjectImplementation, public CPAvoidedPlace, public IPSelectable {
public:
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPRWAvoidedPlaceImplClass, kClassRWAvoidedPlaceImpl, CPRWAvoidedPlaceImpl);
    CPRWAvoidedPlaceImpl();

    const data::CPObjectImplementationClass* getImplementationClass() override;
    HRESULT getInterface(base::CPSmartPtr<data::CPObject>* out) override;
    std::uint16_t getClassId() const override { return kClassRWAvoidedPlaceImpl; }
    /// The user-data part, then the link id.
    HRESULT serialize(base::CPArchive& archive) override;

    std::uint16_t getFeatureCode() override { return m_nType; }
    data::IDObject_t* getId(data::IDObject_t* out) override {
        *out = m_id;
        return out;
    }
    using data::CPRWObjectImplementation::getId;
    HRESULT queryInterface(std::uint16_t classId, void** out) override;
    /// "Unikane miejsce: " and the display name of the link's road element.
    HRESULT getDescription(char16_t* text, unsigned maxLength) override;

    /// Stores the link and marks the user data as changed.
    HRESULT setLink(data::IDLinkGlobal_t link) override;
    HRESULT getLink(data::IDLinkGlobal_t* link) override;
    data::CPObject* getSelectableOwner() override { return this; }

private:
    data::IDLinkGlobal_t m_link = data::kNullLink;
};

/// Makes the archive reader recreate avoided places by class id.
void registerAvoidedPlaceClasses();

}  // namespace routing
