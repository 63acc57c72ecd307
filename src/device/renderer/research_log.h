#pragma once

// A UTF-16 text file of renderer diagnostics. One log at a time is current; code that reports a renderer problem
// writes to the current log when there is one. The program opens none by itself.

#include <cstdint>
#include <cstdio>
#include <string>

namespace device {

class CPResearchLog {
public:
    /// Opens "\Wendar3DResearch.txt" and becomes the current log.
    CPResearchLog();
    /// Opens the given file; the current log stays.
    explicit CPResearchLog(const char16_t* fileName);
    virtual ~CPResearchLog();
    CPResearchLog(const CPResearchLog&) = delete;
    CPResearchLog& operator=(const CPResearchLog&) = delete;

    void makeCurrent();
    bool isOpen() const { return m_pFile != nullptr; }

    void writeInt(std::int32_t value);
    void writeIntLine(std::int32_t value);
    void writeFloat(float value);
    void writeFloatLine(float value);
    void writeText(const char16_t* text);
    void writeTextLine(const char16_t* text);
    void writeNarrowText(const char* text);
    void writeNarrowTextLine(const char* text);
    void writeNewline();

    /// The current log, or null.
    static CPResearchLog* current();

private:
    void open(const char16_t* fileName);
    void write(std::u16string_view text);

    std::FILE* m_pFile = nullptr;
};

}  // namespace device
