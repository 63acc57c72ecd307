/*
 * Finds a record's entry by attribute number, searching the used slots in order, with their count
 * capped at the array's size.
 */
#include "device/engine3d/presentation_record.h"

namespace device {

const SPPresentationEntry* IPPresentation::findEntry(int attribute) const {
    if (attribute == 0) return own.glObjId != 0 ? &own : nullptr;
    const int used = attributeCount < kMaxAttributes ? attributeCount : kMaxAttributes;
    for (int i = 0; i < used; ++i)
        if (attributes[i].index == attribute) return &attributes[i];
    return nullptr;
}

}  // namespace device
