#pragma once

// A disk file of processing reports: free texts, numbered messages formatted
// from a text module, time stamps and readable sizes, with two tallies of
// counted messages (first and second kind, say errors and warnings) that end
// the log as a summary. Texts carry their own line ends and are written as
// 8-bit text of the ANSI code page.

#include <cstdarg>
#include <cstdint>
#include <string>

#include "base/containers/rb_tree.h"
#include "base/io/disk_file.h"

namespace base {

class CPTextModule;

/// The log's own message numbers.
inline constexpr std::uint32_t kLogSummaryHead = 2100;
inline constexpr std::uint32_t kLogSecondKindCount = 2101;
inline constexpr std::uint32_t kLogFirstKindCount = 2102;
inline constexpr std::uint32_t kLogSecondKindLine = 2103;
inline constexpr std::uint32_t kLogFirstKindLine = 2104;
inline constexpr std::uint32_t kLogSizeBytes = 2110;
inline constexpr std::uint32_t kLogSizeKilobytes = 2111;
inline constexpr std::uint32_t kLogSizeMegabytes = 2112;
inline constexpr std::uint32_t kLogSizeGigabytes = 2113;
inline constexpr std::uint32_t kLogDate = 2114;
inline constexpr std::uint32_t kLogDateTime = 2115;
inline constexpr std::uint32_t kLogDateTimePlain = 2116;
inline constexpr std::uint32_t kLogDatePlain = 2117;

class CPLogFile : public CPDiskFile {
public:
    /// A null or empty text writes nothing.
    [[nodiscard]] HRESULT writeLine(const char16_t* text);
    [[nodiscard]] HRESULT printf(const char16_t* format, ...);

    /// The message of that number from the module (null: the log's own texts),
    /// formatted with the arguments; a number without a text writes nothing.
    [[nodiscard]] HRESULT writeMessage(const CPTextModule* module, std::uint32_t number, ...);
    /// The same, counted as a first-kind or second-kind message of that number.
    [[nodiscard]] HRESULT writeFirstKindMessage(const CPTextModule* module, std::uint32_t number, ...);
    [[nodiscard]] HRESULT writeSecondKindMessage(const CPTextModule* module, std::uint32_t number, ...);
    /// A ready text, counted under the message number.
    [[nodiscard]] HRESULT writeFirstKindText(const char16_t* text, std::uint32_t number);
    [[nodiscard]] HRESULT writeSecondKindText(const char16_t* text, std::uint32_t number);

    /// The date and time line, then the formatted text; the last two also
    /// count one message of their kind.
    [[nodiscard]] HRESULT writeTimed(const char16_t* format, ...);
    [[nodiscard]] HRESULT writeTimedFirstKind(const char16_t* format, ...);
    [[nodiscard]] HRESULT writeTimedSecondKind(const char16_t* format, ...);

    [[nodiscard]] HRESULT writeDate(bool longForm);
    [[nodiscard]] HRESULT writeDateTime(bool longForm);
    [[nodiscard]] HRESULT writeSize(std::uint64_t bytes);
    [[nodiscard]] HRESULT writeSummary();
    [[nodiscard]] HRESULT writeDetailedSummary();

    /// The map data writers' 8-bit reports, which this system does not keep.
    [[nodiscard]] HRESULT writeAnsi(const char* text);
    [[nodiscard]] HRESULT printfAnsi(const char* format, ...);

    std::int32_t getFirstKindCount() const { return firstKindCount_; }
    std::int32_t getSecondKindCount() const { return secondKindCount_; }

private:
    [[nodiscard]] HRESULT writeMessageV(const CPTextModule* module, std::uint32_t number, va_list args);
    [[nodiscard]] HRESULT writeFormattedV(const char16_t* format, va_list args);
    /// The time stamp, then the formatted text.
    [[nodiscard]] HRESULT writeTimedV(const char16_t* format, va_list args);
    [[nodiscard]] HRESULT writeOwn(std::uint32_t number, ...);
    [[nodiscard]] HRESULT writeDateTimeLine(std::uint32_t number, bool withTime);
    /// Counts a message of a kind, in the kind's total and by its number.
    void countFirstKind(std::uint32_t number);
    void countSecondKind(std::uint32_t number);
    static void count(CRBTree<std::uint32_t, std::int32_t>& tally, std::uint32_t number);
    /// The two totals' lines that end a summary.
    [[nodiscard]] HRESULT writeTotals();

    std::int32_t firstKindCount_ = 0;
    std::int32_t secondKindCount_ = 0;
    CRBTree<std::uint32_t, std::int32_t> firstKind_;
    CRBTree<std::uint32_t, std::int32_t> secondKind_;
    std::string narrow_;
};

}  // namespace base
