#pragma once

// What administrative units and settlements have in common: a name, a
// level in the administrative hierarchy and a parent unit one level up.

#include "base/containers/ref_count.h"
#include "data/shapes.h"

#include <cstdint>

namespace features {

using base::HRESULT;

inline constexpr std::uint16_t kClassAdminUnitAlike = 508;

class CPAdminUnitAlike : public data::CPPoint {
public:
    DATA_INTERFACE_CLASS(CPAdminUnitAlikeClass, kClassAdminUnitAlike);
    const data::CPObjectClass* getClass() override;

    /// The unit one level up; an empty pointer when there is none.
    virtual HRESULT getParent(base::CPSmartPtr<data::CPObject>* out) = 0;
    /// The unit's name; E_FAIL when it is empty.
    HRESULT getName(char16_t* text, unsigned maxLength) override = 0;
    /// The unit's own name as the place part of an address; E_FAIL when it
    /// is empty. Units answer their name; settlements, whose `getName` says
    /// nothing, answer here.
    virtual HRESULT getUnitName(char16_t* text, unsigned maxLength) { return getName(text, maxLength); }
    /// The administrative level (2 voivodeship, 3 county, 4 municipality,
    /// 8 and more for settlements and their parts).
    virtual int getLevel() = 0;
    virtual int getFlag() = 0;
};

/// The object seen as a unit or settlement; null for null and for objects that are neither.
CPAdminUnitAlike* asAdminUnitAlike(data::CPObject* object);

/// The unit or settlement of a parent reference (not the null id), from the
/// data-set manager; E_FAIL when it cannot be had or is neither. `fetched`,
/// when given, is told the id of every object the manager answered.
HRESULT fetchParentUnit(data::IDObject_t id, base::CPSmartPtr<data::CPObject>* out,
                        void (*fetched)(data::IDObject_t) = nullptr);

}  // namespace features
