#include "manager/app/update_choice.h"

#include <algorithm>

#include "manager/app/manager.h"

namespace manager {

CPUpdateChoice::Installed* CPUpdateChoice::installedNamed(const base::CPString& description) {
    for (auto& item : installed_)
        if (item.entry->description == description) return &item;
    return nullptr;
}

namespace {

/// Ticks or unticks an entry, its stored flag with it, and keeps the sum of
/// the ticked entries' sizes and their count; ticking it as it is changes
/// nothing.
template <class Flag>
void retick(bool& ticked, bool now, Flag& stored, std::uint64_t size, std::uint64_t& sum, std::uint32_t& count) {
    if (ticked == now) return;
    ticked = now;
    stored = now ? 1 : 0;
    if (now) {
        sum += size;
        ++count;
    } else {
        sum -= size;
        --count;
    }
}

}  // namespace

void CPUpdateChoice::select(Available& item, bool ticked) {
    retick(item.ticked, ticked, item.component->selected, item.component->size, needed_, selectionCount_);
}

void CPUpdateChoice::markDeleted(Installed& item, bool deleted) {
    retick(item.ticked, deleted, item.entry->toBeDeleted, item.entry->size, freed_, deletionCount_);
}

void CPUpdateChoice::fill(CPManager& manager, bool applicationFound) {
    available_.clear();
    installed_.clear();
    needed_ = freed_ = 0;
    selectionCount_ = deletionCount_ = 0;
    if (applicationFound)
        for (auto& entry : manager.dataSets)
            if (entry.present) {
                entry.toBeDeleted = 0;
                installed_.push_back({&entry, false, entry.removable != 0});
            }
    for (auto& component : manager.updateDescription.components()) {
        component->selected = 0;
        available_.push_back({component.get(), false, component->optional != 0});
        Installed* same = installed_.empty() ? nullptr : installedNamed(component->description);
        if (same) markDeleted(*same, true);
        select(available_.back(), same ? true : component->optional == 0);
    }
}

void CPUpdateChoice::setAvailableTick(std::size_t index, bool ticked) {
    if (index >= available_.size()) return;
    Available& item = available_[index];
    select(item, ticked);
    if (Installed* same = installedNamed(item.component->description)) markDeleted(*same, ticked);
}

void CPUpdateChoice::setInstalledTick(std::size_t index, bool ticked) {
    if (index >= installed_.size()) return;
    Installed& item = installed_[index];
    markDeleted(item, ticked);
    if (ticked) return;
    for (auto& offered : available_)
        if (offered.ticked && offered.component->description == item.entry->description) {
            select(offered, false);
            break;
        }
}

void CPUpdateChoice::installAll(int state) {
    switch (state) {
    case kTickOff:
        for (auto& item : installed_) markDeleted(item, false);
        for (auto& item : available_) select(item, false);
        break;
    case kTickOn:
        for (auto& item : available_) {
            select(item, true);
            if (Installed* same = installedNamed(item.component->description)) markDeleted(*same, true);
        }
        break;
    default:
        // The default choice. When it keeps every component (each optional one is installed already), it is the
        // ticked box again and the box could never be cleared: the click then clears it.
        if (std::all_of(available_.begin(), available_.end(), [this](const Available& item) {
                return item.component->optional == 0 || installedNamed(item.component->description) != nullptr;
            })) {
            installAll(kTickOff);
            return;
        }
        for (auto& item : available_) {
            Installed* same = installedNamed(item.component->description);
            const bool keep = item.component->optional == 0 || same != nullptr;
            select(item, keep);
            if (keep && same) markDeleted(*same, true);
        }
        break;
    }
}

std::uint64_t CPUpdateChoice::requiredBytes() const { return needed_ > freed_ ? needed_ - freed_ : 0; }

std::uint32_t CPUpdateChoice::requiredMegabytes() const {
    return static_cast<std::uint32_t>(requiredBytes() / 1024 / 1024);
}

std::uint32_t CPUpdateChoice::buttons(std::uint32_t freeMegabytes, const char16_t*& message) const {
    message = u"";
    if (deletionCount_ == 0 && selectionCount_ == 0) {
        message = u"APP_UPDATEDIALOG_MESSAGE_NOSELECTED_ITEMS";
        return kButtonsBackCancel;
    }
    if (freeMegabytes < requiredMegabytes()) {
        message = u"APP_UPDATEDIALOG_MESSAGE_NOTENOUGH_MEMORY";
        return kButtonsBackCancel;
    }
    return kButtonsBackNextCancel;
}

int CPUpdateChoice::installAllState() const {
    if (selectionCount_ == 0) return kTickOff;
    return selectionCount_ == available_.size() ? kTickOn : kTickMixed;
}

}  // namespace manager
