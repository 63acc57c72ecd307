#pragma once

// Text appended to a caller's buffer of a given capacity: what does not fit
// is cut, and the buffer always ends in a terminator.

namespace base {

class CPBoundedText {
public:
    /// A null buffer or a capacity of 0 takes nothing.
    CPBoundedText(char16_t* buffer, unsigned capacity) : m_at(buffer), m_room(buffer ? capacity : 0) {
        if (m_room > 0) *m_at = 0;
    }
    void append(const char16_t* text) {
        for (; text && *text && m_room > 1; ++text, --m_room) *m_at++ = *text;
        if (m_room > 0) *m_at = 0;
    }

private:
    char16_t* m_at;
    unsigned m_room;
};

}  // namespace base
