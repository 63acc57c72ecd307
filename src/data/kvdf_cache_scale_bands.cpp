/*
 * Reads two scale limits from a folder's data.ini into variables shared by the whole process and
 * sets a cache's minimum and maximum scale from them by file kind. The limits stay at
 * kScaleUnlimited until loadDataIni has run, so applyScaleBand sees the file's values only when
 * called after it.
 */
#include "data/kvdf_cache.h"

#include "base/io/ini_file.h"

namespace data {

namespace {

constexpr std::int32_t kScaleUnlimited = 2147483647;

std::int32_t g_scale1 = kScaleUnlimited;
std::int32_t g_scale2 = kScaleUnlimited;
bool g_dataIniRead = false;

}  // namespace

void CPKVDFCache::applyScaleBand() {
    switch (m_fileKind) {
    case 0:
        m_properties.minScale = 0;
        m_properties.maxScale = g_scale1;
        break;
    case 1:
        m_properties.minScale = g_scale1;
        m_properties.maxScale = g_scale2;
        break;
    case 2:
        m_properties.minScale = g_scale2;
        m_properties.maxScale = kScaleUnlimited;
        break;
    default:
        break;
    }
}

int CPKVDFCache::loadDataIni(const char16_t* folder) {
    if (g_dataIniRead) return 1;
    // Set before the open, so a missing file is tried once; later calls return 1 until
    // resetDataIni clears the flag.
    g_dataIniRead = true;
    base::CPIniFile ini;
    const std::u16string path = std::u16string(folder ? folder : u"") + u"\\data.ini";
    if (base::failed(ini.open(path.c_str(), u"Fakes"))) return 0;
    auto readScale = [&](const char16_t* key, std::int32_t& value) {
        base::CPString text;
        if (base::failed(ini.readString(text, key)) || text.getLength() == 0) return;
        long long parsed = 0;
        bool negative = false;
        const char16_t* p = text;
        while (*p == u' ') ++p;
        if (*p == u'-' || *p == u'+') negative = *p++ == u'-';
        if (*p < u'0' || *p > u'9') return;
        // Stopping at 2^32 keeps the sum far inside 64 bits.
        for (; *p >= u'0' && *p <= u'9' && parsed < 0x100000000LL; ++p) parsed = parsed * 10 + (*p - u'0');
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(negative ? -parsed : parsed));
    };
    readScale(u"Scale1", g_scale1);
    readScale(u"Scale2", g_scale2);
    // Keeps the bands in order: 5000 and 2000 become 5000 and 5000, leaving kind 1 an empty range.
    if (static_cast<std::uint32_t>(g_scale1) > static_cast<std::uint32_t>(g_scale2)) g_scale2 = g_scale1;
    return 1;
}

std::int32_t CPKVDFCache::getScale1() { return g_scale1; }
std::int32_t CPKVDFCache::getScale2() { return g_scale2; }

void CPKVDFCache::resetDataIni() {
    g_scale1 = g_scale2 = kScaleUnlimited;
    g_dataIniRead = false;
}

}  // namespace data
