/*
 * Writes diagnostic text as UTF-16, low byte first, between a banner and a closing line, and
 * remembers which log is current. The public writers format or widen their value and pass it to
 * write, which does nothing while no file is open, so callers need not handle a failed open. The
 * current pointer does not own its log; a destroyed log clears it only if it is still the current
 * one.
 */
#include "device/renderer/research_log.h"

#include "base/text/code_page.h"
#include "platform/os/path.h"

#include <cstring>
#include <filesystem>
#include <vector>

namespace device {

namespace {

CPResearchLog* g_currentLog = nullptr;

constexpr char16_t kDefaultFile[] = u"\\Wendar3DResearch.txt";
constexpr char16_t kHeaderTail[] = u"-------------------------------------------------------\n\n";
constexpr char16_t kTrailer[] = u"\n\n------------------------ KONIEC ------------------------\n";

/// A number formatted with a narrow format, as UTF-16.
std::u16string formatted(const char* format, auto value) {
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, format, value);
    std::u16string out;
    // snprintf answers the full length even when it had to cut the text, so the loop also stops at
    // the 63 characters that fit. A negative answer gives an empty string.
    for (int i = 0; i < n && i < static_cast<int>(sizeof buffer) - 1; ++i)
        out += static_cast<char16_t>(static_cast<unsigned char>(buffer[i]));
    return out;
}

std::u16string widened(const char* text) {
    if (!text) return {};
    std::vector<char16_t> wide(std::strlen(text) + 1);
    const int n = base::ansiToWide(wide.data(), text, static_cast<int>(wide.size()));
    // The count is taken to include the terminator, which is left out of the string.
    return n > 0 ? std::u16string(wide.data(), static_cast<std::size_t>(n - 1)) : std::u16string();
}

}  // namespace

CPResearchLog::CPResearchLog() {
    open(kDefaultFile);
    // The log becomes current even if its file could not be opened; isOpen tells.
    g_currentLog = this;
}

CPResearchLog::CPResearchLog(const char16_t* fileName) { open(fileName); }

CPResearchLog::~CPResearchLog() {
    if (m_pFile) {
        write(kTrailer);
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    if (g_currentLog == this) g_currentLog = nullptr;
}

void CPResearchLog::open(const char16_t* fileName) {
    std::filesystem::path host;
    if (!fileName || platform::paths().toHost(fileName, host)) return;
    // Binary mode keeps a line feed as the two bytes 0A 00 on every platform. Earlier content of
    // the file is discarded.
    m_pFile = std::fopen(host.c_str(), "wb");
    if (!m_pFile) return;
    write(u" Wendar3DResearch Version:0.1.1\n");
    write(kHeaderTail);
}

void CPResearchLog::write(std::u16string_view text) {
    if (!m_pFile) return;
    for (char16_t c : text) {
        const unsigned char bytes[2] = {static_cast<unsigned char>(c & 0xFF), static_cast<unsigned char>(c >> 8)};
        std::fwrite(bytes, 1, 2, m_pFile);
    }
    // Flushed on each call, so the text does not wait in the buffer and get lost if the program
    // stops abruptly.
    std::fflush(m_pFile);
}

void CPResearchLog::makeCurrent() { g_currentLog = this; }
CPResearchLog* CPResearchLog::current() { return g_currentLog; }

// Padded to five places: 42 gives three blanks, the digits and a separating blank.
void CPResearchLog::writeInt(std::int32_t value) { write(formatted("%5.d ", value)); }
void CPResearchLog::writeIntLine(std::int32_t value) { write(formatted("%5.d\n", value)); }
void CPResearchLog::writeFloat(float value) { write(formatted("%f ", static_cast<double>(value))); }
void CPResearchLog::writeFloatLine(float value) { write(formatted("%f\n", static_cast<double>(value))); }
void CPResearchLog::writeText(const char16_t* text) {
    write(text ? text : u"");
    write(u" ");
}
void CPResearchLog::writeTextLine(const char16_t* text) {
    write(text ? text : u"");
    write(u"\n");
}
// Unlike writeText, this adds no blank after the text.
void CPResearchLog::writeNarrowText(const char* text) { write(widened(text)); }
void CPResearchLog::writeNarrowTextLine(const char* text) {
    write(widened(text));
    write(u"\n");
}
void CPResearchLog::writeNewline() { write(u"\n"); }

}  // namespace device
