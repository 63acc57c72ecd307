/*
 * Draws and measures text with the selected font, or with the stock system font when none is
 * selected. extTextOut() places text around a reference point by the alignment flags and the
 * font's angle, while drawText() lays it out in a rectangle by format flags. Both can be recorded,
 * can add glyph outlines to an open path, or can paint through paintCopying(). Measuring needs no
 * bitmap, so the size queries and DT_CALCRECT work without one.
 */
#include "platform/gfx/device_context_impl.h"

#include <QFont>
#include <QFontMetrics>

#include <algorithm>
#include <optional>
#include <string>

namespace platform {

// ---- text

bool DeviceContext::textOut(std::int32_t x, std::int32_t y, std::u16string_view text) {
    return extTextOut(x, y, 0, nullptr, text);
}

bool DeviceContext::extTextOut(std::int32_t x, std::int32_t y, std::uint32_t options, const Rect* rect,
                               std::u16string_view text) {
    if (impl_->recorder) {
        // The rectangle and the text belong to the caller and may be gone at playback, so both are
        // copied. The optional keeps a missing rectangle distinct from an empty one.
        std::optional<Rect> r;
        if (rect) r = *rect;
        std::u16string copy(text);
        impl_->recorder([=](DeviceContext& dc) { dc.extTextOut(x, y, options, r ? &*r : nullptr, copy); });
        return true;
    }
    const QFont font = impl_->font();
    const QFontMetrics m(font);
    const QString s = toQString(text);
    const int width = m.horizontalAdvance(s);
    const QPoint off = impl_->alignOffset(m, width);
    const double angle = impl_->escapementDegrees();
    if (impl_->pathOpen) {
        QPainterPath glyphs;
        // The glyphs are placed relative to the reference point, then rotated about it and finally
        // moved to it; Qt applies the last added transform first. Escapement is in tenths of a
        // degree, so 900 is 90, and the minus sign is there because Qt turns clockwise for
        // positive angles.
        glyphs.addText(QPointF(off), font, s);
        QTransform t;
        t.translate(x, y);
        t.rotate(-angle);
        impl_->path.addPath(t.map(glyphs));
        return true;
    }
    if (!impl_->s.bitmap) return false;
    const Color textColor = impl_->s.textColor;
    const Color bkColor = impl_->s.bkColor;
    const bool opaqueCell = impl_->s.bkMode == OPAQUE && !s.isEmpty();
    // Text output always copies, whatever the pen's raster operation.
    return impl_->paintCopying([&](QPainter& p) {
        // The rectangle is filled and clipped before the painter is moved and turned, so it stays
        // upright for slanted text. The fill also happens when there is no text.
        if (rect && (options & ETO_OPAQUE))
            p.fillRect(QRect(rect->left, rect->top, rect->width(), rect->height()), toQColor(bkColor));
        // This clip lies outside the save and restore below and stays on the shared painter until
        // directPainter() resets it for the next drawing.
        if (rect && (options & ETO_CLIPPED))
            p.setClipRect(QRect(rect->left, rect->top, rect->width(), rect->height()), Qt::IntersectClip);
        if (s.isEmpty()) return;
        p.save();
        p.translate(x, y);
        p.rotate(-angle);
        if (opaqueCell)
            p.fillRect(QRect(off.x(), off.y() - m.ascent(), width, m.ascent() + m.descent()), toQColor(bkColor));
        p.setRenderHint(QPainter::TextAntialiasing, !(font.styleStrategy() & QFont::NoAntialias));
        p.setFont(font);
        p.setPen(toQColor(textColor));
        p.drawText(off, s);
        p.restore();
    });
}

namespace {

/// The toolkit's alignment and wrapping flags for a format.
int qtTextFlags(std::uint32_t format) {
    int flags = 0;
    if (format & DT_CENTER)
        flags |= Qt::AlignHCenter;
    else if (format & DT_RIGHT)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;
    // Vertical placement counts only for single lines; text of several lines starts at the top
    // whatever the format says.
    if (format & DT_SINGLELINE) {
        flags |= Qt::TextSingleLine;
        if (format & DT_VCENTER)
            flags |= Qt::AlignVCenter;
        else if (format & DT_BOTTOM)
            flags |= Qt::AlignBottom;
        else
            flags |= Qt::AlignTop;
    } else {
        flags |= Qt::AlignTop;
    }
    if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
    if (!(format & DT_NOPREFIX)) flags |= Qt::TextShowMnemonic;
    return flags;
}

/// The text as shown: without its prefix marks unless the format keeps them.
QString shownText(QString s, std::uint32_t format) {
    // "&File" is thus measured and drawn as "File", without room for the mark.
    if (!(format & DT_NOPREFIX)) s.remove(QLatin1Char('&'));
    return s;
}

/// One line measures as its text extent, placed in the rectangle by the alignment.
QRect singleLineBox(const QFontMetrics& m, const QString& shown, const Rect& rect, std::uint32_t format) {
    const int w = m.horizontalAdvance(shown), h = m.ascent() + m.descent();
    int left = rect.left, top = rect.top;
    if (format & DT_CENTER)
        left = rect.left + (rect.width() - w) / 2;
    else if (format & DT_RIGHT)
        left = rect.right - w;
    if (format & DT_VCENTER)
        top = rect.top + (rect.height() - h) / 2;
    else if (format & DT_BOTTOM)
        top = rect.bottom - h;
    return QRect(left, top, w, h);
}

}  // namespace

std::int32_t DeviceContext::drawText(std::u16string_view text, Rect& rect, std::uint32_t format) {
    // DT_CALCRECT runs at once even while recording, because the caller waits for the changed
    // rectangle.
    if (impl_->recorder && !(format & DT_CALCRECT)) {
        std::u16string copy(text);
        Rect r = rect;
        // drawText() takes its rectangle by mutable reference, so the closure owns a copy and has
        // to be mutable.
        impl_->recorder([=](DeviceContext& dc) mutable { dc.drawText(copy, r, format); });
        return getTextExtent(text).cy;
    }
    const QFont font = impl_->font();
    const QFontMetrics m(font);
    QString s = toQString(text);
    const int flags = qtTextFlags(format);
    const QRect box(rect.left, rect.top, rect.width(), rect.height());
    // Shortened before measuring, so that the box and the drawn text agree. A rectangle with its
    // sides swapped counts as having no width.
    if (format & DT_END_ELLIPSIS) s = m.elidedText(s, Qt::ElideRight, std::max(box.width(), 0));
    const QRect used =
        (format & DT_SINGLELINE)
            ? singleLineBox(m, shownText(s, format), rect, format)
            : m.boundingRect(box.isEmpty() ? QRect(rect.left, rect.top, 1 << 20, 1 << 20) : box, flags, s);
    if (format & DT_CALCRECT) {
        // Only the right and bottom edges move. Text 40 by 15 measured at (10, 20) sets them to 50
        // and 35.
        rect.right = rect.left + used.width();
        rect.bottom = rect.top + used.height();
        return used.height();
    }
    if (impl_->pathOpen) {
        // Paths take single lines: the text at the position the alignment gives it.
        QPainterPath glyphs;
        // The outline is that of the glyphs drawn for the same format: a name with an '&' keeps it under
        // DT_NOPREFIX, or the halo under the text would run short of it from there on.
        glyphs.addText(QPointF(used.left(), used.top() + m.ascent()), font, shownText(s, format));
        impl_->path.addPath(glyphs);
        return used.height();
    }
    if (!impl_->s.bitmap) return 0;
    const Color textColor = impl_->s.textColor;
    const Color bkColor = impl_->s.bkColor;
    const bool opaque = impl_->s.bkMode == OPAQUE;
    impl_->paintCopying([&](QPainter& p) {
        // Limits both the background and the glyphs to the rectangle; with DT_NOCLIP they may run
        // past it.
        if (!(format & DT_NOCLIP)) p.setClipRect(box, Qt::IntersectClip);
        // Just the measured text area gets the background colour, not the whole rectangle.
        if (opaque) p.fillRect(used, toQColor(bkColor));
        p.setFont(font);
        p.setPen(toQColor(textColor));
        if (format & DT_SINGLELINE)
            p.drawText(QPoint(used.left(), used.top() + m.ascent()), shownText(s, format));
        else
            p.drawText(box.isEmpty() ? used : box, flags, s);
    });
    return used.height();
}

Size DeviceContext::getTextExtent(std::u16string_view text) const {
    const QFontMetrics m(impl_->font());
    return {m.horizontalAdvance(toQString(text)), m.ascent() + m.descent()};
}

Size DeviceContext::getTextExtentEx(std::u16string_view text, std::int32_t maxExtent, std::int32_t* fit,
                                    std::span<std::int32_t> partialExtents) const {
    const QFontMetrics m(impl_->font());
    const QString s = toQString(text);
    std::int32_t fitting = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        // Each prefix is measured whole instead of adding up character widths, so kerning between
        // neighbours is counted. The cost grows quickly with long text.
        const int extent = m.horizontalAdvance(s.left(i + 1));
        // The caller's span may be shorter than the text; extents beyond its end are dropped.
        if (static_cast<std::size_t>(i) < partialExtents.size()) partialExtents[static_cast<std::size_t>(i)] = extent;
        // With extents 10, 18 and 30 and a limit of 20, two fit. The loop goes on past the limit
        // so that the remaining extents are still filled in.
        if (extent <= maxExtent) fitting = static_cast<std::int32_t>(i + 1);
    }
    if (fit) *fit = fitting;
    return {m.horizontalAdvance(s), m.ascent() + m.descent()};
}

TextMetrics DeviceContext::getTextMetrics() const {
    // Falls back to the same stock font as font(), so the metrics match the text that is drawn.
    return (impl_->s.font ? impl_->s.font : stockFont(SYSTEM_FONT))->metrics();
}

std::u16string DeviceContext::getTextFace() const {
    return (impl_->s.font ? impl_->s.font : stockFont(SYSTEM_FONT))->actualFace();
}

}  // namespace platform
