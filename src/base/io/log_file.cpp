/*
 * Formats report texts in UTF-16, narrows them to 8-bit text and appends them to the disk file.
 * The variadic members pack their arguments into a va_list and pass it to the V forms, and
 * whatever is written ends in writeLine. Numbered messages first pick a text module, where the
 * error text module may override the built-in Polish texts. Messages of the two kinds are counted
 * before they are written, so a failed write or a missing text still shows in the totals and in
 * the summaries built from them.
 */
#include "base/io/log_file.h"

#include "base/error.h"
#include "base/text/code_page.h"
#include "base/text/cp_string.h"
#include "base/text/text_module.h"
#include "platform/os/clock.h"

namespace base {

namespace {

// The log's own texts; a text module that holds these numbers overrides them.
const CPTextModule& logTexts() {
    // Built once, on first use, and only read afterwards. The placeholders must match what the
    // callers in this file pass through the variadic calls: %d takes an int, %u an unsigned
    // number, %.2f a double. A text that overrides one of these numbers is bound by the same order
    // and types.
    static const CPTextModule module = [] {
        CPTextModule m;
        m.setString(kLogSummaryHead, u"Podsumowanie:\r\n");
        m.setString(kLogSecondKindCount, u"Liczba ostrzeżeń: %d\r\n");
        m.setString(kLogFirstKindCount, u"Liczba błędów: %d\r\n");
        m.setString(kLogSecondKindLine, u"Ostrzeżenie %u: %d razy\r\n");
        m.setString(kLogFirstKindLine, u"Błąd %u: %d razy\r\n");
        m.setString(kLogSizeBytes, u"%d B\r\n");
        m.setString(kLogSizeKilobytes, u"%.2f KB\r\n");
        m.setString(kLogSizeMegabytes, u"%.2f MB\r\n");
        m.setString(kLogSizeGigabytes, u"%.2f GB\r\n");
        m.setString(kLogDate, u"Data: %02d.%02d.%04d\r\n");
        m.setString(kLogDateTime, u"Data: %02d.%02d.%04d, godzina: %02d:%02d:%02d\r\n");
        m.setString(kLogDateTimePlain, u"%02d.%02d.%04d %02d:%02d:%02d\r\n");
        m.setString(kLogDatePlain, u"%02d.%02d.%04d\r\n");
        return m;
    }();
    return module;
}

const CPTextModule* moduleFor(std::uint32_t number) {
    const CPTextModule* kernel = getErrorTextModule();
    // The choice is made per number, so the error text module may replace some of the texts and
    // leave the rest to the built-in ones. The result is never null, but it need not hold the
    // number; writeMessageV checks that.
    return kernel && kernel->find(number) ? kernel : &logTexts();
}

}  // namespace

void CPLogFile::countFirstKind(std::uint32_t number) {
    ++firstKindCount_;
    count(firstKind_, number);
}

void CPLogFile::countSecondKind(std::uint32_t number) {
    ++secondKindCount_;
    count(secondKind_, number);
}

void CPLogFile::count(CRBTree<std::uint32_t, std::int32_t>& tally, std::uint32_t number) {
    std::int32_t* seen = nullptr;
    // The lookup yields a pointer to the stored count, which is raised in place. A number met for
    // the first time is filed with 1, so three messages numbered 7 leave one entry, 7 with 3.
    if (succeeded(tally.lookup(number, seen)) && seen) {
        ++*seen;
    } else {
        base::ignoreResult(tally.insert(number, 1), "a count that cannot be filed leaves only the log's tally short");
    }
}

HRESULT CPLogFile::writeLine(const char16_t* text) {
    if (!text || !*text) return S_OK;
    const std::u16string_view units(text);
    // The buffer has one byte for each UTF-16 unit, so the conversion must not need more than
    // that. It is a member so that its storage is reused from line to line.
    narrow_.resize(units.size());
    const int n = platformToNarrow(kCodePageCentralEurope, narrow_.data(), static_cast<int>(narrow_.size()),
                                   units.data(), static_cast<int>(units.size()));
    // A text that converts to nothing is dropped and still reported as success.
    if (n <= 0) return S_OK;
    return write(narrow_.data(), static_cast<std::uint32_t>(n), nullptr);
}

HRESULT CPLogFile::writeFormattedV(const char16_t* format, va_list args) {
    if (!format) return S_OK;
    CPString text;
    text.formatV(format, args);
    return writeLine(text);
}

HRESULT CPLogFile::printf(const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    const HRESULT hr = writeFormattedV(format, args);
    va_end(args);
    return hr;
}

HRESULT CPLogFile::writeMessageV(const CPTextModule* module, std::uint32_t number, va_list args) {
    // A module given by the caller is used alone: a number it lacks writes nothing and does not
    // fall back to the log's own texts.
    const CPTextModule* source = module ? module : moduleFor(number);
    if (!source->find(number)) return S_OK;
    CPString text;
    text.formatResourceV(source, number, args);
    return writeLine(text);
}

HRESULT CPLogFile::writeOwn(std::uint32_t number, ...) {
    va_list args;
    va_start(args, number);
    const HRESULT hr = writeMessageV(moduleFor(number), number, args);
    va_end(args);
    return hr;
}

HRESULT CPLogFile::writeMessage(const CPTextModule* module, std::uint32_t number, ...) {
    va_list args;
    va_start(args, number);
    const HRESULT hr = writeMessageV(module, number, args);
    va_end(args);
    return hr;
}

HRESULT CPLogFile::writeFirstKindMessage(const CPTextModule* module, std::uint32_t number, ...) {
    // Counted first, whatever becomes of the text.
    countFirstKind(number);
    va_list args;
    va_start(args, number);
    const HRESULT hr = writeMessageV(module, number, args);
    va_end(args);
    return hr;
}

HRESULT CPLogFile::writeSecondKindMessage(const CPTextModule* module, std::uint32_t number, ...) {
    countSecondKind(number);
    va_list args;
    va_start(args, number);
    const HRESULT hr = writeMessageV(module, number, args);
    va_end(args);
    return hr;
}

HRESULT CPLogFile::writeFirstKindText(const char16_t* text, std::uint32_t number) {
    countFirstKind(number);
    return writeLine(text);
}

HRESULT CPLogFile::writeSecondKindText(const char16_t* text, std::uint32_t number) {
    countSecondKind(number);
    return writeLine(text);
}

HRESULT CPLogFile::writeDateTimeLine(std::uint32_t number, bool withTime) {
    // The clock is read once, so date and time belong to the same moment. The parts go out as day,
    // month, year, then hour, minute, second, the order the formats expect, each widened to int
    // for %d.
    const platform::SystemTime now = platform::localTime();
    if (withTime)
        return writeOwn(number, int{now.day}, int{now.month}, int{now.year}, int{now.hour}, int{now.minute},
                        int{now.second});
    return writeOwn(number, int{now.day}, int{now.month}, int{now.year});
}

HRESULT CPLogFile::writeDate(bool longForm) { return writeDateTimeLine(longForm ? kLogDate : kLogDatePlain, false); }

HRESULT CPLogFile::writeDateTime(bool longForm) {
    return writeDateTimeLine(longForm ? kLogDateTime : kLogDateTimePlain, true);
}

HRESULT CPLogFile::writeTimedV(const char16_t* format, va_list args) {
    // The stamp is a line of its own, and if it fails the text is not attempted.
    const HRESULT hr = writeDateTime(false);
    return failed(hr) ? hr : writeFormattedV(format, args);
}

HRESULT CPLogFile::writeTimed(const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    const HRESULT hr = writeTimedV(format, args);
    va_end(args);
    return hr;
}

HRESULT CPLogFile::writeTimedFirstKind(const char16_t* format, ...) {
    // There is no message number here, so only the total grows. The totals can therefore exceed
    // the sum of the per-number lines in the detailed summary.
    ++firstKindCount_;
    va_list args;
    va_start(args, format);
    const HRESULT hr = writeTimedV(format, args);
    va_end(args);
    return hr;
}

HRESULT CPLogFile::writeTimedSecondKind(const char16_t* format, ...) {
    ++secondKindCount_;
    va_list args;
    va_start(args, format);
    const HRESULT hr = writeTimedV(format, args);
    va_end(args);
    return hr;
}

HRESULT CPLogFile::writeSize(std::uint64_t bytes) {
    // Each unit is used below 1024 of it: 1023 gives "1023 B", 1536 gives "1.50 KB", and 1048576
    // reaches 1024 KB and so becomes "1.00 MB". Gigabytes are the last unit and grow without
    // bound. The cast to int cannot overflow, as the value is below 1024.
    if (bytes < 1024) return writeOwn(kLogSizeBytes, static_cast<int>(bytes));
    double value = static_cast<double>(bytes) / 1024.0;
    if (value < 1024.0) return writeOwn(kLogSizeKilobytes, value);
    value /= 1024.0;
    if (value < 1024.0) return writeOwn(kLogSizeMegabytes, value);
    return writeOwn(kLogSizeGigabytes, value / 1024.0);
}

HRESULT CPLogFile::writeSummary() {
    const HRESULT hr = writeOwn(kLogSummaryHead);
    return succeeded(hr) ? writeTotals() : hr;
}

HRESULT CPLogFile::writeTotals() {
    const HRESULT hr = writeOwn(kLogSecondKindCount, secondKindCount_);
    return succeeded(hr) ? writeOwn(kLogFirstKindCount, firstKindCount_) : hr;
}

HRESULT CPLogFile::writeDetailedSummary() {
    HRESULT hr = writeOwn(kLogSummaryHead);
    // Both walks share hr, so the first failed write ends the current walk, keeps the next from
    // starting and skips the totals.
    auto lines = [&](CRBTree<std::uint32_t, std::int32_t>& tally, std::uint32_t message) {
        for (CPPosition pos = tally.getFirstPosition(); pos && succeeded(hr);) {
            std::uint32_t number = 0;
            std::int32_t times = 0;
            // The count is read before getNextKey, because that call moves the position on; the
            // other way round, a number would be paired with its successor's count.
            base::ignoreResult(tally.getValueAt(pos, times),
                               "the walk ends on the position or count it keeps, not on this answer");
            base::ignoreResult(tally.getNextKey(pos, number),
                               "the walk ends on the position or count it keeps, not on this answer");
            hr = writeOwn(message, number, times);
        }
    };
    lines(secondKind_, kLogSecondKindLine);
    lines(firstKind_, kLogFirstKindLine);
    return succeeded(hr) ? writeTotals() : hr;
}

// Both calls ignore their text and report success, so callers that check the result carry on
// although nothing reaches the file.
HRESULT CPLogFile::writeAnsi(const char*) { return S_OK; }
HRESULT CPLogFile::printfAnsi(const char*, ...) { return S_OK; }

}  // namespace base
