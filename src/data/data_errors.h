#pragma once

// Result codes of map data and user data (0xC00424xx).

#include "base/result.h"

namespace data {

/// A data file fails its checksum or has no region index.
inline constexpr base::HRESULT kErrDamagedDataFile = base::resultCode(0xC0042401u);
/// A root class descriptor was asked to create an object.
inline constexpr base::HRESULT kErrRootClassInstance = base::resultCode(0xC0042402u);
/// A data file's version bytes are not those of the revision read.
inline constexpr base::HRESULT kErrDataFileVersion = base::resultCode(0xC0042403u);
/// A data file's projection or unit scale differs from the data attached.
inline constexpr base::HRESULT kErrOtherProjection = base::resultCode(0xC0042404u);
/// The file index (or graph volume) is already in use.
inline constexpr base::HRESULT kErrIndexInUse = base::resultCode(0xC0042405u);
/// An object of a cache is not of the storage family the cache keeps.
inline constexpr base::HRESULT kErrForeignObject = base::resultCode(0xC0042421u);
/// A user-data file has the wrong signature or version.
inline constexpr base::HRESULT kErrUserDataSignature = base::resultCode(0xC0042422u);
/// A user-data file's length or content is damaged.
inline constexpr base::HRESULT kErrUserDataDamaged = base::resultCode(0xC0042424u);

}  // namespace data
