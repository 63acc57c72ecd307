/*
 * Finds the text of an error code and raises exceptions that can carry it. Codes outside the
 * kernel's range are looked up in a fixed table; kernel codes go by their low 16 bits to the
 * registered text module, then to the base library's module, then to the fallback format.
 * throwError formats a module text with its caller's arguments and hands the result to the
 * exception, whereas getErrorText has no arguments to give and returns the module text as it
 * stands. The registered module is one global pointer without a lock.
 */
#include "base/error.h"

#include <cstdarg>
#include <cstring>
#include <new>
#include <string>

#include "base/text/cp_string.h"
#include "base/text/text_module.h"
#include "base/text/wide_format.h"
#include "platform/os/locale.h"

namespace base {
namespace {

constexpr int kTextUnits = 256;

const CPTextModule* gTextModule = nullptr;

/// The system's message texts for the codes that the programs meet, in the languages of the user's locales.
struct SPSystemMessage {
    std::uint32_t code;
    const char16_t* english;
    const char16_t* polish;
};
// Searched from the top, and the first match wins, so each code should stand here once. Entries of
// the form 0x8007xxxx match what hresultFromWin32 makes of a positive error number.
constexpr SPSystemMessage kSystemMessages[] = {
    {0x00000000u, u"The operation completed successfully.", u"Operacja ukończona pomyślnie."},
    {0x80004001u, u"The operation is not supported", u"Operacja nie jest obsługiwana"},
    {0x80004003u, u"Invalid pointer", u"Nieprawidłowy wskaźnik"},
    {0x80004004u, u"Operation aborted", u"Operacja przerwana"},
    {0x80004005u, u"Unspecified error", u"Nieokreślony błąd"},
    {0x8000FFFFu, u"Catastrophic failure", u"Błąd krytyczny"},
    {0x80070002u, u"The system cannot find the file specified.", u"Nie można odnaleźć określonego pliku."},
    {0x80070003u, u"The system cannot find the path specified.", u"Nie można odnaleźć określonej ścieżki."},
    {0x80070004u, u"The system cannot open the file.", u"System nie może otworzyć pliku."},
    {0x80070005u, u"Access is denied.", u"Odmowa dostępu."},
    {0x80070006u, u"The handle is invalid.", u"Dojście jest nieprawidłowe."},
    {0x80070008u, u"Not enough memory resources are available to process this command.",
     u"Za mało pamięci, aby przetworzyć to polecenie."},
    {0x8007000Eu, u"Not enough memory resources are available to complete this operation.",
     u"Za mało pamięci, aby ukończyć tę operację."},
    {0x80070011u, u"The system cannot move the file to a different disk drive.",
     u"System nie może przenieść pliku na inny dysk."},
    {0x80070015u, u"The device is not ready.", u"Urządzenie nie jest gotowe."},
    {0x8007001Du, u"The system cannot write to the specified device.",
     u"System nie może zapisywać na określonym urządzeniu."},
    {0x8007001Eu, u"The system cannot read from the specified device.",
     u"System nie może czytać z określonego urządzenia."},
    {0x80070020u, u"The process cannot access the file because it is being used by another process.",
     u"Proces nie może uzyskać dostępu do pliku, ponieważ jest on używany przez inny proces."},
    {0x80070026u, u"Reached the end of the file.", u"Osiągnięto koniec pliku."},
    {0x80070050u, u"The file exists.", u"Plik istnieje."},
    {0x80070057u, u"The parameter is incorrect.", u"Parametr jest niepoprawny."},
    {0x80070070u, u"There is not enough space on the disk.", u"Za mało miejsca na dysku."},
    {0x8007007Bu, u"The filename, directory name, or volume label syntax is incorrect.",
     u"Nazwa pliku, nazwa katalogu lub składnia etykiety woluminu jest niepoprawna."},
    {0x800700B7u, u"Cannot create a file when that file already exists.",
     u"Nie można utworzyć pliku, który już istnieje."},
};

/// The system's text of a code in the user's language (English for a locale without texts of its own).
const char16_t* systemMessage(HRESULT code) {
    const bool polish = platform::userDefaultLocale() == platform::kLocalePolish;
    for (const SPSystemMessage& message : kSystemMessages)
        if (message.code == static_cast<std::uint32_t>(code)) return polish ? message.polish : message.english;
    return nullptr;
}

/// The module's text of a number: the registered module first, then the base library's own.
const std::u16string* moduleText(std::uint32_t id) {
    // A number present in both modules takes the registered module's text. The pointer returned
    // belongs to the module that answered and must not be deleted.
    if (gTextModule)
        if (const std::u16string* text = gTextModule->find(id)) return text;
    return baseTextModule().find(id);
}

// Leaves room for a terminating 0 within kTextUnits, so a looked-up text has at most 255 units.
std::u16string cut(const std::u16string& text) { return text.substr(0, kTextUnits - 1); }

/// Formats into an owned text, growing it while the bounded formatter reports that the result did not fit.
char16_t* formatOwned(const std::u16string& format, va_list args) {
    const int length = static_cast<int>(format.size());
    // The slack is also the step of each retry, and is never under 10, so the loop always
    // advances. A format of 20 units starts with room for 30 and then tries 40; one of 100 starts
    // with 150 and then tries 200.
    int room = length + (length <= 20 ? 10 : length / 2);
    const int grow = room - length;
    for (;;) {
        auto* text = new char16_t[static_cast<size_t>(room) + 1];
        va_list ap;
        // Formatting uses up a va_list, so each try needs a fresh copy; args itself stays
        // untouched for the next round.
        va_copy(ap, args);
        const int written = formatBounded(text, room + 1, format.c_str(), ap);
        va_end(ap);
        if (written >= 0) return text;
        delete[] text;
        // Ends the loop for a format that the formatter refuses at every size. The buffer is
        // already deleted here, so nothing leaks.
        if (room > (1 << 28)) throw std::bad_alloc();
        room += grow;
    }
}

// The format is a plain pointer: the argument before `...` must not be a reference.
char16_t* formatOwnedWith(const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    char16_t* text = formatOwned(format, args);
    va_end(args);
    return text;
}

/// The code's text as the lookup finds it.
std::u16string codeText(HRESULT code) {
    if (!isKernelCode(code)) {
        const char16_t* message = systemMessage(code);
        return message ? cut(message) : std::u16string();
    }
    const auto low = static_cast<std::uint32_t>(code) & 0xFFFFu;
    // For 0xC0040505 the number is 0x0505. A number that neither module knows, such as 0x1234,
    // goes on to the fallback, and the base library's format then gives "Błąd nr 0x1234".
    if (const std::u16string* text = moduleText(low)) return cut(*text);
    const std::u16string* fallback = moduleText(kFallbackErrorTextId);
    if (!fallback) return {};
    CPString formatted;
    formatted.format(cut(*fallback).c_str(), static_cast<int>(low));
    return cut(std::u16string(formatted.getTextPtr(), static_cast<size_t>(formatted.getLength())));
}

int writeText(const std::u16string& text, char16_t* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    // One unit is kept for the terminator, which the returned length leaves out: a size of 5 takes
    // at most 4 units of text.
    const int n = static_cast<int>(std::min<size_t>(text.size(), static_cast<size_t>(size - 1)));
    text.copy(buffer, static_cast<size_t>(n));
    buffer[n] = 0;
    return n;
}

}  // namespace

CPException::~CPException() { delete[] text_; }

void CPException::attachText(char16_t* text) {
    // The exception owns one text at a time, so an earlier one is freed first. After a null text
    // getErrorMessage looks the code up again.
    delete[] text_;
    text_ = text;
}

int CPException::getErrorMessage(char16_t* buffer, int size) const {
    if (!buffer || size <= 0) return 0;
    if (text_) return writeText(text_, buffer, size);
    return getErrorText(code_, buffer, size);
}

void throwError(HRESULT code, int attachText, ...) {
    auto* exception = new CPException(code);
    if (attachText) {
        try {
            va_list args;
            va_start(args, attachText);
            char16_t* text = nullptr;
            const auto low = static_cast<std::uint32_t>(code) & 0xFFFFu;
            if (!isKernelCode(code)) {
                const char16_t* message = systemMessage(code);
                // A code that the table lacks gets an empty text, not a null one, so
                // getErrorMessage then returns 0 without another lookup.
                const std::u16string owned = message ? cut(message) : std::u16string();
                text = new char16_t[owned.size() + 1];
                owned.copy(text, owned.size());
                text[owned.size()] = 0;
            } else if (const std::u16string* format = moduleText(low)) {
                text = formatOwned(*format, args);
            } else if (const std::u16string* fallback = moduleText(kFallbackErrorTextId)) {
                // The caller's arguments were meant for the text that was not found, so the
                // fallback gets the code's low bits instead.
                text = formatOwnedWith(fallback->c_str(), static_cast<int>(low));
            }
            va_end(args);
            exception->attachText(text);
        } catch (...) {
            // Formatting can run out of memory. The exception is not yet thrown and nobody else
            // holds it, so it is freed before the other error passes on.
            delete exception;
            throw;
        }
    }
    // Stands outside the try block, since the handler above would otherwise catch this very
    // pointer and delete it before the catcher saw it.
    throw exception;
}

HRESULT hresultFromWin32(std::int32_t error) {
    // Zero is success and a negative value already has the form of a failure code, so both pass
    // through. Error 5 becomes 0x80070005; of a larger number only the low 16 bits survive.
    if (error <= 0) return error;
    return resultCode(0x80070000u | (static_cast<std::uint32_t>(error) & 0xFFFFu));
}

HRESULT lastErrorToHResult() { return E_FAIL; }

int getErrorText(HRESULT code, char16_t* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    std::memset(buffer, 0, static_cast<size_t>(size) * sizeof(char16_t));
    return writeText(codeText(code), buffer, size);
}

// Keeps the pointer without owning the module, which must outlive every later lookup. Null leaves
// the base library's texts alone in use.
void setErrorTextModule(const CPTextModule* module) { gTextModule = module; }
const CPTextModule* getErrorTextModule() { return gTextModule; }

const CPTextModule& baseTextModule() {
    // Built once, at the first call. The keys are the low 16 bits of the codes in error.h, so
    // 0x0502 serves kErrMappingCreateFailed. throwError uses these texts as formats, so a percent
    // sign in one would start a conversion that takes an argument.
    static const CPTextModule module = [] {
        CPTextModule m;
        m.setString(kFallbackErrorTextId, u"Błąd nr 0x%04X");
        m.setString(0x0201, u"Nie można zamknąć odwzorowania pliku");
        m.setString(0x0501, u"Plik odwzorowany w pamięci nie może być utworzony");
        m.setString(0x0502, u"Nie można utworzyć odwzorowania pliku");
        m.setString(0x0503, u"Nie można odwzorować widoku pliku");
        m.setString(0x0504, u"Nie można zwolnić widoku pliku");
        m.setString(0x0505, u"Operacja nie jest obsługiwana");
        m.setString(0x1000, u"Brak tekstu do analizy");
        m.setString(0x1001, u"Koniec tekstu");
        m.setString(0x1002, u"Pole leży poza bieżącym wierszem");
        m.setString(0x1003, u"Brak bieżącego wiersza");
        m.setString(0x1100, u"Klucz już istnieje");
        m.setString(0x1101, u"Brak klucza");
        return m;
    }();
    return module;
}

}  // namespace base
