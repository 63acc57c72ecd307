#pragma once

// What the import details page lets the user choose: which points go into
// the import, by category, one by one, or as all points with pictures or
// with sounds. The choice lives in the points' `selected` flags; this class
// keeps the counts and the tick states that the page shows.

#include <cstdint>
#include <map>
#include <vector>

#include "manager/app/import_config.h"
#include "manager/app/update_choice.h"

namespace manager {

class CPPOISelection {
public:
    struct Row {
        std::int32_t categoryId;
        base::CPString name;
        std::uint32_t total;
    };

    /// Rebuilds the category rows from the configuration's chosen categories;
    /// the points' flags are left as they are until a box sets them.
    void fill(CPImportPOIConfig& config);

    /// The all box's new state, with those of the picture and sound boxes.
    void setAll(int all, int pictures, int sounds);
    /// The picture box's new state, with that of the sound box (and the reverse).
    void setWithPictures(int pictures, int sounds);
    void setWithSounds(int sounds, int pictures);
    /// A category row's new state: checked selects its points, anything else clears them.
    void setRowState(std::size_t row, int state);
    void setPoint(std::size_t index, bool selected);

    int allState() const { return tick(selectedCount_, points()); }
    int picturesState() const { return tick(selectedWithPictures, withPicturesCount); }
    int soundsState() const { return tick(selectedWithSounds, withSoundsCount); }
    const std::vector<Row>& rows() const { return rows_; }
    /// kTickOff, kTickOn or kTickMixed.
    int rowState(std::size_t row) const { return row < rowStates.size() ? rowStates[row] : kTickOff; }
    std::uint32_t selectedCount() const { return selectedCount_; }
    std::uint32_t points() const { return config_ ? static_cast<std::uint32_t>(config_->pois.size()) : 0; }

private:
    static int tick(std::uint32_t selected, std::uint32_t of);
    static bool hasPictures(const SPImportWaypoint& point) { return !point.images.empty(); }
    static bool hasSound(const SPImportWaypoint& point) { return !point.audio.isEmpty(); }
    using MediaTest = bool (*)(const SPImportWaypoint&);
    void setWithMedia(MediaTest has, MediaTest other, int own, int otherState);
    void count(const SPImportWaypoint& point, int by);
    void recount();
    void updateRows();

    CPImportPOIConfig* config_ = nullptr;
    std::vector<Row> rows_;
    std::map<std::int32_t, std::size_t> categoryRow;         // category id -> its row
    std::map<std::int32_t, std::uint32_t> categoryTotal;     // category id -> its points
    std::map<std::int32_t, std::uint32_t> categorySelected;  // category id -> its selected points
    std::vector<int> rowStates;                              // the tick of each row
    std::uint32_t selectedCount_ = 0;
    std::uint32_t withPicturesCount = 0;
    std::uint32_t selectedWithPictures = 0;
    std::uint32_t withSoundsCount = 0;
    std::uint32_t selectedWithSounds = 0;
    int lastAllState = -1;
};

}  // namespace manager
