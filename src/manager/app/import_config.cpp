/*
 * Loads the point categories from a semicolon-separated file and holds the configuration object
 * that the import shares. Each line is converted to wide text, split, checked and translated
 * before it joins the list. A line that fails a check is skipped, so a file that opens gives true
 * even when no category comes out of it.
 */
#include "manager/app/import_config.h"

#include "base/io/disk_file.h"
#include "config/translation.h"
#include "manager/app/manager_text.h"

#include <algorithm>
#include <memory>

namespace manager {

using base::CPString;

namespace {

bool startsWithDigit(const CPString& s) { return s.getLength() > 0 && s[0] >= u'0' && s[0] <= u'9'; }

}  // namespace

bool CPImportPOIConfig::loadCategories(const CPString& path) {
    categories.clear();
    base::CPDiskFile file;
    if (base::failed(file.open(path, base::kFileRead))) return false;
    char bytes[512];
    std::uint32_t length = 0;
    while (base::succeeded(file.readLineBytes(bytes, sizeof bytes, &length))) {
        // The clamp keeps the terminator inside the buffer, at index 511 at most, whatever length
        // was reported.
        bytes[std::min<std::uint32_t>(length, sizeof bytes - 1)] = 0;
        char16_t wide[512];
        if (!cp1250ToWide(bytes, wide, 512)) continue;
        CPString line(wide);
        line.trim();
        std::vector<CPString> fields;
        int start = 0;
        // Empty fields are kept: "A;;5;12" gives "A", "", "5" and "12", so a missing qualifier
        // still leaves four fields.
        for (int at = line.find(u';'); at >= 0; at = line.find(u';', start)) {
            fields.push_back(line.mid(start, at - start));
            start = at + 1;
        }
        fields.push_back(line.mid(start));
        if (fields.size() != 4) continue;
        fields[0].trim();
        fields[1].trim();
        // The code is tested untrimmed, so a heading, a minus sign or a leading space drops the
        // line.
        if (!startsWithDigit(fields[2])) continue;
        SPPOICategory category;
        // A field may be a message key, shown in the manager's language; any other text stands as it is.
        const char16_t* name = kernel::translate(fields[0].getTextPtr());
        if (fields[1].isEmpty()) {
            category.name = CPString(name);
        } else {
            category.name.format(u"%s (%s)", name, kernel::translate(fields[1].getTextPtr()));
        }
        category.sourceCode = fields[2].scan(u"%d");
        category.categoryId = fields[3].scan(u"%d");
        // The first line with an id wins; a later one is dropped along with its source code.
        const bool known = std::any_of(categories.begin(), categories.end(),
                                       [&](const SPPOICategory& c) { return c.categoryId == category.categoryId; });
        if (!known) categories.push_back(category);
    }
    base::ignoreResult(file.close(), "closing a file that was only read, or whose writes were checked, loses nothing");
    return true;
}

bool CPImportPOIConfig::isCategoryChosen(std::int32_t categoryId) const {
    return std::find(chosenCategoryIds.begin(), chosenCategoryIds.end(), categoryId) != chosenCategoryIds.end();
}

CPImportPOIConfig& getImportPOIConfig() {
    static CPImportPOIConfig config;
    return config;
}

}  // namespace manager
