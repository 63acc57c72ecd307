#include "manager/app/import_selection.h"

namespace manager {

int CPPOISelection::tick(std::uint32_t selected, std::uint32_t of) {
    if (selected == 0) return kTickOff;
    return selected < of ? kTickMixed : kTickOn;
}

void CPPOISelection::count(const SPImportWaypoint& point, int by) {
    selectedCount_ += by;
    categorySelected_[point.categoryId] += by;
    if (hasPictures(point)) selectedWithPictures_ += by;
    if (hasSound(point)) selectedWithSounds_ += by;
}

void CPPOISelection::recount() {
    selectedCount_ = selectedWithPictures_ = selectedWithSounds_ = 0;
    for (auto& [id, selected] : categorySelected_) selected = 0;
    for (const auto& point : config_->pois)
        if (point.selected) count(point, 1);
    updateRows();
}

void CPPOISelection::updateRows() {
    for (Row& row : rows_) row.state = tick(categorySelected_[row.categoryId], row.total);
}

void CPPOISelection::fill(CPImportPOIConfig& config) {
    config_ = &config;
    rows_.clear();
    categorySelected_.clear();
    std::map<std::int32_t, std::uint32_t> totals;
    withPictures_ = withSounds_ = 0;
    for (const auto& point : config.pois) {
        if (!config.isCategoryChosen(point.categoryId)) continue;
        ++totals[point.categoryId];
        if (hasPictures(point)) ++withPictures_;
        if (hasSound(point)) ++withSounds_;
    }
    for (const auto& category : config.categories) {
        const auto total = totals.find(category.categoryId);
        if (total == totals.end() || !total->second) continue;
        rows_.push_back({category.categoryId, category.name, total->second, kTickOn});
        totals.erase(total);  // a category listed twice gets one row
    }
    recount();
}

// Unticking the all box after it was unticked or mixed clears everything,
// whatever the other two boxes say.
void CPPOISelection::setAll(int all, int pictures, int sounds) {
    if (all == kTickOff && (lastAllState_ == kTickOff || lastAllState_ == kTickMixed)) pictures = sounds = kTickOff;
    lastAllState_ = all;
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
