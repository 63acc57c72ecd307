#pragma once

// The storage cards of the device as the link extension sees them: folders in
// the root that the file system marks as mounted cards, each with the
// identifier read from its volume.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/containers/array.h"

namespace devicelink {

/// One card: its identifier (at most 8 units when read from the volume) and
/// its folder name in the root, without a leading backslash. A text that was
/// never set is absent, which equals only another absent text.
class StorageCard {
public:
    void setId(const char16_t* id);
    void setFolder(const char16_t* folder);
    const std::optional<std::u16string>& id() const { return id_; }
    const std::optional<std::u16string>& folder() const { return folder_; }

    /// 1 when a search for the card's folder finds it, else 0.
    int exists() const;

    bool operator==(const StorageCard& other) const = default;

private:
    std::optional<std::u16string> id_;
    std::optional<std::u16string> folder_;
};

/// The cards found at the last refresh, in the order the root lists them.
class StorageCardList : public base::CPArray<StorageCard> {
public:
    /// Empties the list and searches the root again. Strict lists keep only
    /// cards with a valid identifier; others also keep cards whose volume
    /// opens but reports none.
    void refresh(bool strict);
};

/// The list shared by every command while the library is loaded.
StorageCardList& storageCards();

/// Results of reading a card's identifier.
inline constexpr int kCardVolumeUnavailable = 1;
inline constexpr int kCardIdInvalid = 2;
inline constexpr int kCardIdRead = 3;

/// What the identification query of a card's volume answers.
struct VolumeIdentity {
    bool serialInvalid = false;
    std::string serialNumber;  ///< 8-bit text as the volume reports it
};

/// The identification query of the volume "\<folder>\Vol:": nullopt when the
/// volume cannot be opened; an identity whose query failed reports its serial
/// as invalid. The default asks the host for the file system of a card.
using VolumeQuery = std::function<std::optional<VolumeIdentity>(std::u16string_view volume, bool& queryFailed)>;
void setVolumeQuery(VolumeQuery query);

/// Reads the identifier of the card in a folder into out (at most maxLength
/// units, out is cleared first); one of the codes above.
int ReadStorageCardId(std::u16string_view folder, std::u16string& out, std::size_t maxLength);

}  // namespace devicelink
