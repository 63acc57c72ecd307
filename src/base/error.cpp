#include "base/error.h"

#include <cstdarg>
#include <cstring>
#include <new>
#include <string>

#include "base/text/cp_string.h"
#include "base/text/text_module.h"
#include "base/text/wide_format.h"

namespace base {
namespace {

constexpr int kTextUnits = 256;

const CPTextModule* gTextModule = nullptr;

/// The system's message texts for the codes that the programs meet.
const char16_t* systemMessage(HRESULT code) {
    switch (static_cast<std::uint32_t>(code)) {
    case 0x00000000u:
        return u"The operation completed successfully.";
    case 0x80004001u:
        return u"The operation is not supported";
    case 0x80004003u:
        return u"Invalid pointer";
    case 0x80004004u:
        return u"Operation aborted";
    case 0x80004005u:
        return u"Unspecified error";
    case 0x8000FFFFu:
        return u"Catastrophic failure";
    case 0x80070002u:
        return u"The system cannot find the file specified.";
    case 0x80070003u:
        return u"The system cannot find the path specified.";
    case 0x80070004u:
        return u"The system cannot open the file.";
    case 0x80070005u:
        return u"Access is denied.";
    case 0x80070006u:
        return u"The handle is invalid.";
    case 0x80070008u:
        return u"Not enough memory resources are available to process this command.";
    case 0x8007000Eu:
        return u"Not enough memory resources are available to complete this operation.";
    case 0x80070011u:
        return u"The system cannot move the file to a different disk drive.";
    case 0x80070015u:
        return u"The device is not ready.";
    case 0x8007001Du:
        return u"The system cannot write to the specified device.";
    case 0x8007001Eu:
        return u"The system cannot read from the specified device.";
    case 0x80070020u:
        return u"The process cannot access the file because it is being used by another process.";
    case 0x80070026u:
        return u"Reached the end of the file.";
    case 0x80070050u:
        return u"The file exists.";
    case 0x80070057u:
        return u"The parameter is incorrect.";
    case 0x80070070u:
        return u"There is not enough space on the disk.";
    case 0x8007007Bu:
        return u"The filename, directory name, or volume label syntax is incorrect.";
    case 0x800700B7u:
        return u"Cannot create a file when that file already exists.";
    default:
        return nullptr;
    }
}

/// The module's text of a number: the registered module first, then the base library's own.
const std::u16string* moduleText(std::uint32_t id) {
    if (gTextModule)
        if (const std::u16string* text = gTextModule->find(id)) return text;
    return baseTextModule().find(id);
}

std::u16string cut(const std::u16string& text) { return text.substr(0, kTextUnits - 1); }

/// Formats into an owned text, growing it while the bounded formatter reports that the result did not fit.
char16_t* formatOwned(const std::u16string& format, va_list args) {
    const int length = static_cast<int>(format.size());
    int room = length + (length <= 20 ? 10 : length / 2);
    const int grow = room - length;
    for (;;) {
        auto* text = new char16_t[static_cast<size_t>(room) + 1];
        va_list ap;
        va_copy(ap, args);
        const int written = formatBounded(text, room + 1, format.c_str(), ap);
        va_end(ap);
        if (written >= 0) return text;
        delete[] text;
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
    if (const std::u16string* text = moduleText(low)) return cut(*text);
    const std::u16string* fallback = moduleText(kFallbackErrorTextId);
    if (!fallback) return {};
    CPString formatted;
    formatted.format(cut(*fallback).c_str(), static_cast<int>(low));
    return cut(std::u16string(formatted.getTextPtr(), static_cast<size_t>(formatted.getLength())));
}

int writeText(const std::u16string& text, char16_t* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    const int n = static_cast<int>(std::min<size_t>(text.size(), static_cast<size_t>(size - 1)));
    text.copy(buffer, static_cast<size_t>(n));
    buffer[n] = 0;
    return n;
}

}  // namespace

CPException::~CPException() { delete[] text_; }

void CPException::attachText(char16_t* text) {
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
                const std::u16string owned = message ? cut(message) : std::u16string();
                text = new char16_t[owned.size() + 1];
                owned.copy(text, owned.size());
                text[owned.size()] = 0;
            } else if (const std::u16string* format = moduleText(low)) {
                text = formatOwned(*format, args);
            } else if (const std::u16string* fallback = moduleText(kFallbackErrorTextId)) {
                text = formatOwnedWith(fallback->c_str(), static_cast<int>(low));
            }
            va_end(args);
            exception->attachText(text);
        } catch (...) {
            delete exception;
            throw;
        }
    }
    throw exception;
}

HRESULT hresultFromWin32(std::int32_t error) {
    if (error <= 0) return error;
    return resultCode(0x80070000u | (static_cast<std::uint32_t>(error) & 0xFFFFu));
}

HRESULT lastErrorToHResult() { return E_FAIL; }

int getErrorText(HRESULT code, char16_t* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    std::memset(buffer, 0, static_cast<size_t>(size) * sizeof(char16_t));
    return writeText(codeText(code), buffer, size);
}

void setErrorTextModule(const CPTextModule* module) { gTextModule = module; }
const CPTextModule* getErrorTextModule() { return gTextModule; }

const CPTextModule& baseTextModule() {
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
