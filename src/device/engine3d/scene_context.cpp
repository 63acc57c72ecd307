/*
 * Turns an ini file and the current map scale into the tolerances that decide how coarsely a scene
 * is drawn, and lends out reusable scratch memory. Constructing a context copies in the settings;
 * beginFrame must then run before the thresholds are used, since they stay 0 until it derives them
 * from the main ratio and the scale factor. Scratch blocks outlive a frame and are released by the
 * destructor, while the label registry is emptied at each beginFrame.
 */
#include "device/engine3d/scene_context.h"

#include "base/file_path.h"
#include "base/io/ini_file.h"

#include <cstdlib>
#include <limits>
#include <new>
#include <string_view>

namespace device {

namespace {

constexpr const char16_t* kSettingsFile = u"\\generalization.ini";
constexpr const char16_t* kSettingsSection = u"Wendar\\Generalization";
constexpr std::uint32_t kListCapacity = 260;

/// A decimal number as the settings texts hold it: leading white space, an optional sign, then digits up to the
/// first other character; no digits give 0. Saturates at the ends of the 32-bit range.
std::int32_t parseNumber(std::u16string_view piece) {
    // Worked example: " -12x7" skips the blank, notes the sign, reads 12 and stops at the x,
    // giving -12.
    std::size_t i = 0;
    while (i < piece.size() && (piece[i] == u' ' || piece[i] == u'\t' || piece[i] == u'\r' || piece[i] == u'\n')) ++i;
    bool negative = false;
    if (i < piece.size() && (piece[i] == u'+' || piece[i] == u'-')) negative = piece[i++] == u'-';
    std::int64_t value = 0;
    for (; i < piece.size() && piece[i] >= u'0' && piece[i] <= u'9'; ++i) {
        value = value * 10 + (piece[i] - u'0');
        // Past the limit the value is pinned at 2147483648, so further digits cannot overflow 64
        // bits. Being one above the positive maximum, it still negates exactly to the 32-bit
        // minimum.
        if (value > std::numeric_limits<std::int32_t>::max())
            value = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

}  // namespace

// The file is read once per process; a context made later (after the engine was shut down and started again)
// gets the values read then rather than the defaults.
void CPGeneralizationSettings::load() {
    static bool loaded = false;
    static CPGeneralizationSettings read;
    if (!loaded) {
        // Set before reading, so a failed read is not tried again and the defaults held in the
        // static copy serve every later context.
        loaded = true;
        read.readFile(filePath().c_str());
    }
    *this = read;
}

void CPGeneralizationSettings::readFile(const char16_t* path) {
    for (std::int32_t& code : m_aSpecialList) code = 0;
    base::CPIniFile file;
    if (base::failed(file.open(path, kSettingsSection))) return;
    // A ratio divides the scale: one of 0 or below would give an endless or negative tolerance, so it is ignored.
    std::uint32_t value = 0;
    // The value arrives unsigned; the cast makes anything from 2147483648 upwards negative, so it
    // is ignored along with 0.
    if (base::succeeded(file.readDWord(value, u"MainRatio")) && static_cast<std::int32_t>(value) > 0)
        m_nMainRatio = static_cast<std::int32_t>(value);
    if (base::succeeded(file.readDWord(value, u"SpecialRatio")) && static_cast<std::int32_t>(value) > 0)
        m_nSpecialRatio = static_cast<std::int32_t>(value);
    char16_t buffer[kListCapacity] = {};
    if (base::succeeded(file.readStringToBuffer(buffer, u"SpecialList", kListCapacity))) {
        const std::u16string_view text(buffer);
        m_nSpecialCount = 0;
        // An empty text gives an empty list, but an empty piece between or after commas counts as
        // 0: "12,,7" gives 12, 0, 7 and "5," gives 5, 0. Entries beyond kMaxSpecial are dropped.
        for (std::size_t start = 0; !text.empty() && start <= text.size();) {
            const std::size_t comma = text.find(u',', start);
            const std::size_t end = comma == std::u16string_view::npos ? text.size() : comma;
            if (m_nSpecialCount < kMaxSpecial)
                m_aSpecialList[m_nSpecialCount++] = parseNumber(text.substr(start, end - start));
            if (comma == std::u16string_view::npos) break;
            start = comma + 1;
        }
    }
}

std::u16string CPGeneralizationSettings::filePath() {
    base::CPFilePath path(kSettingsFile);
    path.resolveInAppDir();
    const base::CPString& text = path.getPath();
    return std::u16string(text.getTextPtr(), static_cast<std::size_t>(text.getLength()));
}

// A linear search over at most 50 entries. The code is 16 bits wide, so listed numbers outside 0
// to 65535 never match.
bool CPGeneralizationSettings::isSpecial(std::uint16_t code) const {
    for (int i = 0; i < m_nSpecialCount && i < kMaxSpecial; ++i)
        if (m_aSpecialList[i] == code) return true;
    return false;
}

CPSceneContext3D::CPSceneContext3D() {
    m_mapLabels.reserve(kLabelBuckets);
    m_settings.load();
}

CPSceneContext3D::~CPSceneContext3D() {
    m_mapLabels.clear();
    // The point slots come first and the integer slots follow in the same array, so one loop
    // releases both kinds.
    for (int i = kPointArrays + kIntegerArrays - 1; i >= 0; --i) {
        std::free(m_aScratch[i].block);
        m_aScratch[i] = SPScratch();
    }
}

// Leaves the view rectangles, the extrusion flag and m_idObject as they were; they carry over from
// the previous build unless the caller sets them.
void CPSceneContext3D::beginFrame(CPPresentationResolverBase3D* resolver, std::int32_t scale, std::int32_t viewMeasure,
                                  float fScaleFactor, CPGLRenderContext* renderContext) {
    m_pResolver = resolver;
    m_nScale = scale;
    m_nViewMeasure = viewMeasure;
    m_pRenderContext = renderContext;
    m_nPass = 0;
    m_nElevation = 0;
    m_nClassId = 0;
    computeThresholds(scale, fScaleFactor);
    m_mapLabels.clear();
}

void CPSceneContext3D::computeThresholds(std::int32_t scale, float fScaleFactor) {
    // The unit for all thresholds. With ratio 4 and scale 50000 the factor is 50, so t is 12.5,
    // and the first band gives tolerance 12.5, area tolerance 25 and four times that, 100.
    const float t = fScaleFactor / static_cast<float>(m_settings.m_nMainRatio);
    m_fTolerance = t;
    m_fTolerance2 = 2.0f * t;
    m_fMinAreaExtent = 5.0f * t;
    m_fMinLabelExtent = 2.0f * t;
    // Factors of t for the minimum extent, the tolerance and the area tolerance, by scale band.
    struct Band {
        std::int32_t upTo;
        float minExtent, tolerance, areaTolerance;
    };
    // Upper bounds are inclusive and must stay ascending, because the first band that fits is
    // taken: scale 100000 uses the first row, 100001 the second. The last row accepts whatever is
    // left.
    static constexpr Band kBands[] = {
        {100000, 1.0f, 1.0f, 2.0f},
        {200000, 1.5f, 1.0f, 2.0f},
        {500000, 1.0f, 1.0f, 2.0f},
        {1000000, 0.8f, 0.8f, 1.5f},
        {2000000, 1.0f, 1.0f, 2.0f},
        {10000000, 1.0f, 1.0f, 1.0f},
        {std::numeric_limits<std::int32_t>::max(), 0.25f, 1.0f, 0.5f},
    };
    for (const Band& band : kBands) {
        if (scale > band.upTo) continue;
        m_fMinExtent = band.minExtent * t;
        m_fTolerance = band.tolerance * t;
        m_fAreaTolerance = band.areaTolerance * t;
        break;
    }
    // Must follow the loop, as it builds on the band's area tolerance. m_fTolerance2, by contrast,
    // keeps twice the plain t whatever the band.
    m_fAreaTolerance4 = 4.0f * m_fAreaTolerance;
    m_fLoadExtent = m_fMinExtent;
}

void* CPSceneContext3D::reserve(int slot, std::uint32_t n, std::size_t elementSize) {
    SPScratch& scratch = m_aScratch[slot];
    // The block test matters after a failed allocation: the capacity is recorded but the block is
    // null, so the next request tries again instead of returning null for good.
    if (scratch.capacity >= n && (scratch.block || n == 0)) return scratch.block;
    // Freed before the new block is allocated, so pointers handed out earlier for this slot dangle
    // once it grows.
    std::free(scratch.block);
    scratch.block = n == 0 ? nullptr : std::malloc(static_cast<std::size_t>(n) * elementSize);
    scratch.capacity = n;
    return scratch.block;
}

base::CPPOINT* CPSceneContext3D::reservePoints(int index, std::uint32_t n) {
    if (index < 0 || index >= kPointArrays) return nullptr;
    return static_cast<base::CPPOINT*>(reserve(index, n, sizeof(base::CPPOINT)));
}

std::int32_t* CPSceneContext3D::reserveIntegers(int index, std::uint32_t n) {
    if (index < 0 || index >= kIntegerArrays) return nullptr;
    return static_cast<std::int32_t*>(reserve(kPointArrays + index, n, sizeof(std::int32_t)));
}

}  // namespace device
