/*
 * Builds a small table of Polish texts on first request and then hands out that same table.
 */
#include "attach/resources.h"

#include "features/poi.h"

namespace kernel {

const base::CPTextModule& kernelResources() {
    // The lambda fills the table before it becomes const.
    static const base::CPTextModule module = [] {
        base::CPTextModule texts;
        texts.setString(features::kTextPOICategory, u"Kategoria: ");
        texts.setString(features::kTextPOIFlagged, u"Oznaczony");
        return texts;
    }();
    return module;
}

}  // namespace kernel
