#include "manager/app/import_selection.h"

namespace manager {

int CPPOISelection::tick(std::uint32_t selected, std::uint32_t of) {
    if (selected == 0) return kTickOff;
    return selected < of ? kTickMixed : kTickOn;
}

void CPPOISelection::count(const SPImportWaypoint& point, int by) {
    selectedCount_ += by;
    categorySelected[point.categoryId] += by;
    if (hasPictures(point)) selectedWithPictures += by;
    if (hasSound(point)) selectedWithSounds += by;
}

void CPPOISelection::recount() {
    selectedCount_ = selectedWithPictures = selectedWithSounds = 0;
    for (auto& [id, selected] : categorySelected) selected = 0;
    for (const auto& point : config_->pois)
        if (point.selected) count(point, 1);
    updateRows();
}

void CPPOISelection::updateRows() {
    for (const auto& [id, total] : categoryTotal) {
        const auto row = categoryRow.find(id);
        if (row != categoryRow.end()) rowStates[row->second] = tick(categorySelected[id], total);
    }
}

void CPPOISelection::fill(CPImportPOIConfig& config) {
    config_ = &config;
    rows_.clear();
    rowStates.clear();
    categoryRow.clear();
    categoryTotal.clear();
    categorySelected.clear();
    withPicturesCount = withSoundsCount = 0;
    for (const auto& point : config.pois) {
        if (!config.isCategoryChosen(point.categoryId)) continue;
        ++categoryTotal[point.categoryId];
        if (hasPictures(point)) ++withPicturesCount;
        if (hasSound(point)) ++withSoundsCount;
    }
    for (const auto& category : config.categories) {
        const auto total = categoryTotal.find(category.categoryId);
        // A category listed twice gets one row.
        if (total == categoryTotal.end() || !total->second || categoryRow.contains(category.categoryId)) continue;
        categoryRow[category.categoryId] = rows_.size();
        rows_.push_back({category.categoryId, category.name, total->second});
        rowStates.push_back(kTickOn);
    }
    recount();
}

// Unticking the all box after it was unticked or mixed clears everything,
// whatever the other two boxes say.
void CPPOISelection::setAll(int all, int pictures, int sounds) {
    if (all == kTickOff && (lastAllState == kTickOff || lastAllState == kTickMixed)) pictures = sounds = kTickOff;
    lastAllState = all;
    for (auto& point : config_->pois)
        point.selected =
            all == kTickOn || (pictures == kTickOn && hasPictures(point)) || (sounds == kTickOn && hasSound(point));
    recount();
}

// The picture box and the sound box work alike, each on the points that have its kind of media: ticked selects them,
// anything else clears them, except those that also have the other kind while the other box is ticked and this one
// is mixed.
void CPPOISelection::setWithMedia(MediaTest has, MediaTest other, int own, int otherState) {
    for (auto& point : config_->pois) {
        if (!has(point)) continue;
        const bool keep = other(point) && otherState == kTickOn && own == kTickMixed;
        point.selected = own == kTickOn || keep;
    }
    recount();
}

void CPPOISelection::setWithPictures(int pictures, int sounds) {
    setWithMedia(hasPictures, hasSound, pictures, sounds);
}

void CPPOISelection::setWithSounds(int sounds, int pictures) { setWithMedia(hasSound, hasPictures, sounds, pictures); }

void CPPOISelection::setRowState(std::size_t row, int state) {
    if (row >= rows_.size()) return;
    for (auto& point : config_->pois)
        if (point.categoryId == rows_[row].categoryId) point.selected = state == kTickOn;
    recount();
}

void CPPOISelection::setPoint(std::size_t index, bool selected) {
    if (!config_ || index >= config_->pois.size()) return;
    config_->pois[index].selected = selected;
    recount();
}

}  // namespace manager
