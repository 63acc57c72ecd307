#pragma once
// Item kinds that several device lists share.

#include "base/text/cp_string.h"
#include "device/ui/list_box.h"
#include "device/ui/shared_records.h"

#include <cstdint>

namespace device {

/// An item whose text is the translation of a message key.
class CPTranslatedListItem : public CPListItem {
public:
    void setText(const char16_t* key) override;
};

/// An entry of the file dialog: the folder above, a folder or a file.
class CPFileListItem : public CPListItem {
public:
    enum Kind : std::int32_t { kFile = 0, kFolder = 1, kUp = 2 };

    /// The entry that goes one folder up.
    static CPFileListItem* makeUp();
    static CPFileListItem* makeFolder(const char16_t* name, const char16_t* path);
    static CPFileListItem* makeFile(const char16_t* name, const char16_t* path, const char16_t* description);

    /// The up entry first, then folders, then files; by name without regard to case.
    int compare(const CPListItem& other) const override;

    Kind kind = kFile;
    base::CPString description;
    base::CPString name;
    base::CPString path;
};

/// A search result row: its icon text (none: no icon) and its phone number.
class CPResultListItem : public CPListItem {
public:
    base::CPString iconText;
    base::CPString phone;
};

/// A row of the point-of-interest category list.
class CPCategoryListItem : public CPListItem {
public:
    CPPOISearcherCategory category;
    std::int32_t index = -1;
};

/// Appends an empty category row at the top level of the list.
CPCategoryListItem* addCategoryItem(CPListBox& list);

}  // namespace device
