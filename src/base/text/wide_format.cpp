#include "base/text/wide_format.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/text/code_page.h"

namespace base {
namespace {

/// Collects the result into the caller's bounded buffer, counting what did not fit.
class Output {
public:
    Output(char16_t* dest, int capacity) : dest_(dest), capacity_(capacity) {}

    void put(char16_t unit) {
        if (count_ + 1 < capacity_) dest_[count_] = unit;
        ++count_;
    }
    void repeat(char16_t unit, int n) {
        for (int i = 0; i < n; ++i) put(unit);
    }
    void putNarrow(const char* text, int n) {
        for (int i = 0; i < n; ++i) put(static_cast<unsigned char>(text[i]));
    }
    int count() const { return count_; }

    int finish() {
        if (capacity_ <= 0) return -1;
        if (count_ < capacity_) {
            dest_[count_] = 0;
            return count_;
        }
        dest_[capacity_ - 1] = 0;
        return -1;
    }

private:
    char16_t* dest_;
    int capacity_;
    int count_ = 0;
};

struct Spec {
    bool left = false, plus = false, space = false, zero = false, alternate = false;
    int width = 0;
    int precision = -1;
    enum class Size { none, shortInt, longInt, int64, sizeT } size = Size::none;
    bool narrowText = false;  // 'h' prefix
    bool wideText = false;    // 'l' prefix
};

const char16_t* parseNumber(const char16_t* p, int& value) {
    value = 0;
    while (*p >= u'0' && *p <= u'9') {
        if (value < 100000) value = value * 10 + (*p - u'0');
        ++p;
    }
    return p;
}

void padded(Output& out, const Spec& spec, int length, auto&& body) {
    const int pad = spec.width > length ? spec.width - length : 0;
    if (!spec.left) out.repeat(u' ', pad);
    body();
    if (spec.left) out.repeat(u' ', pad);
}

void emitWideText(Output& out, const Spec& spec, const char16_t* text) {
    if (!text) text = u"(null)";
    int n = static_cast<int>(std::char_traits<char16_t>::length(text));
    if (spec.precision >= 0 && spec.precision < n) n = spec.precision;
    padded(out, spec, n, [&] {
        for (int i = 0; i < n; ++i) out.put(text[i]);
    });
}

void emitNarrowText(Output& out, const Spec& spec, const char* text) {
    if (!text) text = "(null)";
    int n = static_cast<int>(std::strlen(text));
    if (spec.precision >= 0 && spec.precision < n) n = spec.precision;
    std::u16string wide(static_cast<size_t>(n), u'\0');
    if (n > 0) platformToWide(kCodePageCentralEurope, wide.data(), n, text, n);
    padded(out, spec, n, [&] {
        for (char16_t unit : wide) out.put(unit);
    });
}

/// A numeric conversion handed to the C formatter, which the programs never
/// let follow a locale.
template <class T>
void emitNumber(Output& out, const Spec& spec, char conversion, const char* lengthModifier, T value) {
    char format[32];
    char* f = format;
    *f++ = '%';
    if (spec.left) *f++ = '-';
    if (spec.plus) *f++ = '+';
    if (spec.space) *f++ = ' ';
    if (spec.zero) *f++ = '0';
    if (spec.alternate) *f++ = '#';
    *f++ = '*';
    *f++ = '.';
    *f++ = '*';
    for (const char* m = lengthModifier; *m; ++m) *f++ = *m;
    *f++ = conversion;
    *f = 0;
    // A negative precision means "none", as for '*' in the C formatter.
    const int n = std::snprintf(nullptr, 0, format, spec.width, spec.precision, value);
    if (n <= 0) return;
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, spec.width, spec.precision, value);
    out.putNarrow(text.data(), n);
}

void emitInteger(Output& out, const Spec& spec, char16_t conversion, va_list& args) {
    const char c = static_cast<char>(conversion);
    const bool isSigned = c == 'd' || c == 'i';
    switch (spec.size) {
    case Spec::Size::int64:
        if (isSigned)
            emitNumber(out, spec, c, "ll", va_arg(args, long long));
        else
            emitNumber(out, spec, c, "ll", va_arg(args, unsigned long long));
        break;
    case Spec::Size::longInt:
        if (isSigned)
            emitNumber(out, spec, c, "l", va_arg(args, long));
        else
            emitNumber(out, spec, c, "l", va_arg(args, unsigned long));
        break;
    case Spec::Size::sizeT:
        emitNumber(out, spec, c, "z", va_arg(args, size_t));
        break;
    case Spec::Size::shortInt:
        if (isSigned)
            emitNumber(out, spec, c, "h", va_arg(args, int));
        else
            emitNumber(out, spec, c, "h", va_arg(args, unsigned int));
        break;
    case Spec::Size::none:
        if (isSigned)
            emitNumber(out, spec, c, "", va_arg(args, int));
        else
            emitNumber(out, spec, c, "", va_arg(args, unsigned int));
        break;
    }
}

const char16_t* parseSpec(const char16_t* p, Spec& spec, va_list& args) {
    for (;; ++p) {
        if (*p == u'-')
            spec.left = true;
        else if (*p == u'+')
            spec.plus = true;
        else if (*p == u' ')
            spec.space = true;
        else if (*p == u'0')
            spec.zero = true;
        else if (*p == u'#')
            spec.alternate = true;
        else
            break;
    }
    if (*p == u'*') {
        spec.width = va_arg(args, int);
        if (spec.width < 0) {
            spec.left = true;
            spec.width = spec.width == INT32_MIN ? 0 : -spec.width;
        }
        ++p;
    } else {
        p = parseNumber(p, spec.width);
    }
    if (*p == u'.') {
        ++p;
        if (*p == u'*') {
            spec.precision = va_arg(args, int);
            ++p;
        } else {
            p = parseNumber(p, spec.precision);
        }
    }
    for (;;) {
        if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
            spec.size = Spec::Size::int64;
            p += 3;
        } else if (p[0] == u'I' && p[1] == u'3' && p[2] == u'2') {
            p += 3;
        } else if (p[0] == u'l' && p[1] == u'l') {
            spec.size = Spec::Size::int64;
            p += 2;
        } else if (*p == u'l') {
            spec.size = Spec::Size::longInt;
            spec.wideText = true;
            ++p;
        } else if (*p == u'h') {
            spec.size = Spec::Size::shortInt;
            spec.narrowText = true;
            ++p;
        } else if (*p == u'z' || *p == u'I') {
            spec.size = Spec::Size::sizeT;
            ++p;
        } else if (*p == u'F' || *p == u'L' || *p == u'N') {
            ++p;
        } else {
            return p;
        }
    }
}

}  // namespace

int formatBounded(char16_t* dest, int capacity, const char16_t* format, va_list args) {
    Output out(dest, capacity);
    va_list ap;
    va_copy(ap, args);
    for (const char16_t* p = format; p && *p; ++p) {
        if (*p != u'%') {
            out.put(*p);
            continue;
        }
        ++p;
        if (*p == 0) break;
        if (*p == u'%') {
            out.put(u'%');
            continue;
        }
        Spec spec;
        p = parseSpec(p, spec, ap);
        const char16_t conversion = *p;
        switch (conversion) {
        case u'c':
        case u'C': {
            const int value = va_arg(ap, int);
            const bool narrow = spec.narrowText || (conversion == u'C' && !spec.wideText);
            char16_t unit = static_cast<char16_t>(value);
            if (narrow) {
                const char byte = static_cast<char>(value);
                platformToWide(kCodePageCentralEurope, &unit, 1, &byte, 1);
            }
            padded(out, spec, 1, [&] { out.put(unit); });
            break;
        }
        case u's':
        case u'S': {
            const bool narrow = spec.narrowText || (conversion == u'S' && !spec.wideText);
            if (narrow)
                emitNarrowText(out, spec, va_arg(ap, const char*));
            else
                emitWideText(out, spec, va_arg(ap, const char16_t*));
            break;
        }
        case u'd':
        case u'i':
        case u'o':
        case u'u':
        case u'x':
        case u'X':
            emitInteger(out, spec, conversion, ap);
            break;
        case u'e':
        case u'E':
        case u'f':
        case u'g':
        case u'G':
            emitNumber(out, spec, static_cast<char>(conversion), "", va_arg(ap, double));
            break;
        case u'p': {
            Spec hex = spec;
            hex.precision = 16;
            emitNumber(out, hex, 'X', "ll",
                       static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(va_arg(ap, void*))));
            break;
        }
        case u'n': {
            // Reporting a count through a pointer is refused, as the platform's
            // own formatter does by default: the argument is consumed, nothing is written.
            (void)va_arg(ap, int*);
            break;
        }
        case 0:
            p--;
            break;
        default:
            out.put(conversion);
            break;
        }
    }
    va_end(ap);
    return out.finish();
}

}  // namespace base
