// stylecard: draws every drawing style of a graphics definitions file, and the
// built-in objects, into one PNG, each in a cell with its id, so that the
// styles can be looked at side by side.
//
//   stylecard DEFINITIONS.xml SYMBOL_FOLDER OUT.png

#include "styling/file_bytes.h"
#include "styling/gl.h"
#include "styling/gl_builtin_symbols.h"
#include "styling/gl_complex_line_style.h"
#include "styling/gl_font.h"
#include "styling/gl_label.h"
#include "styling/gl_line_style.h"
#include "styling/gl_pattern.h"
#include "styling/gl_symbol.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace styling;
using platform::Point;
using platform::Rect;

constexpr int kCellW = 150;
constexpr int kCellH = 64;
constexpr int kColumns = 10;

// Program paths: the host's "/" is "C:\".
std::u16string programPath(const char* host) {
    std::u16string out = u"C:";
    const QString absolute = QFileInfo(QString::fromLocal8Bit(host)).absoluteFilePath();
    for (char16_t c : absolute.toStdU16String()) out += c == u'/' ? u'\\' : c;
    return out;
}

class Card {
public:
    Card(CPGL* gl, int cells) : gl_(gl) {
        const int rows = (cells + kColumns - 1) / kColumns;
        bitmap_ = platform::Bitmap::make(kColumns * kCellW, rows * kCellH);
        bitmap_->fill(platform::rgb(250, 250, 246));
        context_.selectObject(bitmap_);
        SPDeviceMetrics m;
        m.logPixelsX = m.logPixelsY = 96;
        m.horzRes = bitmap_->width();
        m.vertRes = bitmap_->height();
        m.dpiX = m.dpiY = 96;
        dc_.attachWithMetrics(&context_, m);
        caption_ = platform::createFontIndirect({-10, 0, 0, 0, 400, false, false, false, 0, 0, u"DejaVu Sans"});
    }
    ~Card() { dc_.detach(); }

    void draw(CPGLObject* object, const char16_t* note) {
        const int x = (index_ % kColumns) * kCellW, y = (index_ / kColumns) * kCellH;
        ++index_;
        const Rect cell{x, y, x + kCellW, y + kCellH};
        dc_.saveDC();
        dc_.intersectClipRect(cell);
        dc_.setTextColor(object->getColor());
        dc_.setBkMode(platform::TRANSPARENT);
        drawObject(object, x, y);
        dc_.restoreDC(-1);
        // Frame and caption: id and name.
        dc_.selectObject(platform::createPen(platform::PS_SOLID, 1, platform::rgb(200, 200, 200)));
        dc_.selectObject(platform::stockBrush(platform::NULL_BRUSH));
        dc_.rectangle(cell);
        dc_.selectObject(caption_);
        dc_.setTextColor(kPaletteFlag);
        std::u16string text = QString::number(object->getId()).toStdU16String() + u" ";
        if (object->getName()) text += object->getName();
        if (note) text += note;
        Rect r{x + 3, y + kCellH - 13, x + kCellW - 3, y + kCellH - 1};
        dc_.drawText(text, r, platform::DT_SINGLELINE | platform::DT_NOPREFIX);
    }

    bool save(const char* path) const {
        QImage image(bitmap_->bits(), bitmap_->width(), bitmap_->height(), bitmap_->stride(), QImage::Format_RGB32);
        return image.save(QString::fromLocal8Bit(path), "PNG");
    }

private:
    void drawObject(CPGLObject* object, int x, int y) {
        if (auto* label = dynamic_cast<CPGLSymbolLabel*>(object)) {
            label->createF(&dc_, u"%s", u"Łódź Kaliska");
            label->draw(&dc_, x + kCellW / 2, y + 24, GL_POS_CENTER, false, false);
        } else if (auto* compass = dynamic_cast<CPGLSymbolDefaultCompass*>(object)) {
            // The compass draws at the top-left corner of its context, as the map window places it.
            const platform::Point old = context_.setViewportOrg(x + 50, y + 2);
            compass->drawKeyed(&dc_, 0, 0);
            context_.setViewportOrg(old.x, old.y);
        } else if (auto* symbol = dynamic_cast<CPGLSymbol*>(object)) {
            symbol->create(&dc_);
            symbol->draw(&dc_, x + 40, y + 24, GL_POS_CENTER, false, false);
            symbol->draw(&dc_, x + 110, y + 24, GL_POS_CENTER, true, false);
        } else if (auto* line = dynamic_cast<CPGLLineStyle*>(object)) {
            line->create(&dc_);
            const Point points[4] = {{x + 12, y + 40}, {x + 60, y + 12}, {x + 100, y + 30}, {x + 140, y + 14}};
            line->drawPolyline(&dc_, points, 4, true, false, 0, false);
        } else if (auto* font = dynamic_cast<CPGLFont*>(object)) {
            font->scaleHeight(gl_->getTextScale());
            font->create(&dc_);
            font->drawText(&dc_, x + 8, y + 6, GL_POS_TL, 0, true, u"Zażółć Gęślą", false, nullptr);
            const Point path[3] = {{x + 10, y + 48}, {x + 75, y + 36}, {x + 140, y + 48}};
            font->drawTextOnPath(&dc_, path, 3, GL_POS_BL, 0, u"ul. Długa");
        } else if (auto* pattern = dynamic_cast<CPGLPattern*>(object)) {
            pattern->create(&dc_);
            // A road under the area shows what a transparent fill lets through.
            dc_.selectObject(platform::createPen(platform::PS_SOLID, 3, platform::rgb(90, 90, 90)));
            dc_.moveTo(x + 6, y + 26);
            dc_.lineTo(x + kCellW - 6, y + 26);
            const Point square[5] = {
                {x + 12, y + 6}, {x + 130, y + 6}, {x + 138, y + 30}, {x + 110, y + 46}, {x + 16, y + 44}};
            pattern->drawPolygon(&dc_, square, 5, true);
        }
    }

    CPGL* gl_;
    platform::BitmapRef bitmap_;
    platform::DeviceContext context_;
    CPDC dc_;
    platform::FontRef caption_;
    int index_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: stylecard DEFINITIONS.xml SYMBOL_FOLDER OUT.png\n");
        return 2;
    }
    // The card is drawn off screen; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    CPGL* gl = getGL();
    std::u16string folder = programPath(argv[2]);
    if (!folder.empty() && folder.back() != u'\\') folder += u'\\';
    gl->setSymbolFolder(folder.c_str());
    const HRESULT hr = loadDefinitionsFile(gl, programPath(argv[1]));
    if (base::failed(hr)) {
        std::fprintf(stderr, "stylecard: %s (0x%08X)\n",
                     QString::fromStdU16String(gl->lastLoadError()).toLocal8Bit().constData(),
                     static_cast<unsigned>(hr));
        return 1;
    }
    std::vector<std::pair<CPGLObject*, const char16_t*>> objects;
    for (CPGLDomain* domain : gl->domainsInOrder())
        for (const auto& [id, object] : domain->cache().items())
            if (object) objects.push_back({object, domain->getId() == kDomainPredefined ? u" (built in)" : nullptr});
    Card card(gl, static_cast<int>(objects.size()));
    for (auto& [object, note] : objects) card.draw(object, note);
    if (!card.save(argv[3])) {
        std::fprintf(stderr, "stylecard: cannot write %s\n", argv[3]);
        return 1;
    }
    std::printf("%zu styles drawn into %s\n", objects.size(), argv[3]);
    return 0;
}
