/*
 * Fills the page with a product line and one or two rights notices each time it is opened going
 * forward. The notice for Europe depends on a scan of the map data files for a country code other
 * than Poland's. The scan's answer lives in one static that the query and its reset share, so it
 * stands until it is forgotten.
 */
#include "device/app/pages/about_page.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "config/translation.h"
#include "data/kvdf_cache.h"

namespace device {

namespace {

constexpr int kFileIndexCount = 240;
constexpr std::uint32_t kCountryPoland = 1;
// The rights notices stand in the system's own language whatever language the texts around them are in.
constexpr char16_t kPolishDataNotice[] = u"|\u00a9 wydawca danych mapy Polski. Wszelkie prawa zastrze\u017cone.";
constexpr char16_t kEuropeanDataNotice[] = u"|\u00a9 wydawca danych mapy Europy. Wszelkie prawa zastrze\u017cone.";

// Empty means that no scan was made yet, which is different from a kept false.
std::optional<bool>& keptAnswer() {
    static std::optional<bool> answer;
    return answer;
}

base::CPString withNotice(const char16_t* key, const char16_t* notice) {
    base::CPString text(kernel::translate(key));
    text += notice;
    return text;
}

}  // namespace

CPAboutPg::CPAboutPg() { setSkinPageName(u"About"); }

CPAboutPg::~CPAboutPg() { removeOwnControls(); }

void CPAboutPg::createControls() {
    title_.setName(u"stTitle");
    addControl(&title_);
    logo_.setName(u"imgLogo");
    logo_.setFrameCount(1);
    logo_.setFrame(0);
    product_.setName(u"stProduct");
    copyrightsPL_.setName(u"stCopyrightsPL");
    copyrightsEU_.setName(u"stCopyrightsEU");
    for (CPControl* control : {static_cast<CPControl*>(&logo_), static_cast<CPControl*>(&product_),
                               static_cast<CPControl*>(&copyrightsPL_), static_cast<CPControl*>(&copyrightsEU_)})
        addControl(control);
}

int CPAboutPg::activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) {
    const int result = CPQVPage::activate(pageState, commandTarget, forward, quiet);
    // Coming back to the page leaves the texts as the last forward opening set them.
    if (!forward) return result;
    base::CPString product;
    product.format(u"%s %d.%d (%s)", u"Vorn Map", 1, 5, u"1.5.302.1550");
    product_.setText(product.getTextPtr());
    copyrightsPL_.setText(withNotice(u"APP_PL_DATA", kPolishDataNotice).getTextPtr());
    copyrightsEU_.setText(hasDataOutsidePoland() ? withNotice(u"APP_EU_DATA", kEuropeanDataNotice).getTextPtr() : u"");
    invalidateRect(nullptr, true);
    return result;
}

bool CPAboutPg::hasDataOutsidePoland() {
    std::optional<bool>& answer = keptAnswer();
    if (answer) return *answer;
    // Set before the loop, so a scan that finds no file also keeps false, and later calls return
    // it without looking again.
    answer = false;
    for (int index = 0; index < kFileIndexCount && !*answer; ++index) {
        data::CPKVDFCache* file = data::CPKVDFCache::fromFileIndex(index);
        // Indices without a file and files of a kind other than 0 don't count.
        if (!file || file->getFileKind() != 0) continue;
        std::uint32_t codes[256] = {};
        const int count = std::min(file->getCountryIds(nullptr), 256);
        if (count <= 0) continue;
        file->getCountryIds(codes);
        // One foreign code is enough: a file with the codes 1 and 2 makes the answer true and ends
        // the outer loop.
        for (int i = 0; i < count; ++i)
            if (codes[i] != kCountryPoland) answer = true;
    }
    return *answer;
}

void CPAboutPg::forgetDataOutsidePoland() { keptAnswer().reset(); }

}  // namespace device
