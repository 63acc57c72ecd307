/*
 * Holds the library of drawing definitions: domains filed by id, each with a cache of objects
 * found by number. getGL builds the one shared instance on first use, with colours and class
 * creators set up before the library itself; clones are separate and belong to the caller.
 * Definitions come from XML or a binary archive, and loading a whole file first drops the domains
 * loaded earlier but keeps the predefined one, which init makes in code. Lookups walk the domains
 * in a fixed order, so that order decides which object wins when two share an id.
 */
#include "styling/gl.h"

#include "base/io/xml_parser.h"
#include "base/io/xml_writer.h"
#include "styling/file_bytes.h"
#include "styling/gl_builtin_symbols.h"
#include "styling/gl_color.h"
#include "styling/gl_complex_line_style.h"
#include "styling/gl_label.h"
#include "styling/gl_predefined.h"
#include "styling/gl_xml.h"
#include "styling/metafile.h"

#include "base/file_path.h"

#include <algorithm>

namespace styling {

using base::CPXMLTag;

namespace {

// Handed out by reference so that getGL can fill the pointer and releaseInstance can empty it; a
// later getGL then builds a new library.
std::unique_ptr<CPGL>& instance() {
    static std::unique_ptr<CPGL> gl;
    return gl;
}

template <class T>
base::CPSerializableObject* createObject(void*) {
    return new T();
}

}  // namespace

// Ties each class id to a function that makes an empty object of that class. getGL and loadArchive
// both call it, and the flag makes the second call do nothing.
void registerGLClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    base::registerClassCreator(kClassIdLSTransparent, &createObject<CPGLLSTransparent>);
    base::registerClassCreator(kClassIdComplexLineStyle, &createObject<CPGLComplexLineStyle>);
    base::registerClassCreator(kClassIdSymbol, &createObject<CPGLSymbol>);
    base::registerClassCreator(kClassIdSymbolVector, &createObject<CPGLSymbolVector>);
    base::registerClassCreator(kClassIdSymbolFlag, &createObject<CPGLSymbolFlag>);
    base::registerClassCreator(kClassIdLSStroke, &createObject<CPGLLSStroke>);
    base::registerClassCreator(kClassIdFont, &createObject<CPGLFont>);
    base::registerClassCreator(kClassIdPattern, &createObject<CPGLPattern>);
    base::registerClassCreator(kClassIdPatternTransparent, &createObject<CPGLPatternTransparent>);
    base::registerClassCreator(kClassIdFontTransparent, &createObject<CPGLFontTransparent>);
    base::registerClassCreator(kClassIdSymbolLabel, &createObject<CPGLSymbolLabel>);
    base::registerClassCreator(kClassIdLSStrokeEx, &createObject<CPGLLSStrokeEx>);
    base::registerClassCreator(kClassIdLSStrokeAntialias, &createObject<CPGLLSStrokeWihAntialiasing>);
    base::registerClassCreator(kClassIdFontAntialias, &createObject<CPGLFontWithAntialiasing>);
    base::registerClassCreator(kClassIdPatternAntialias, &createObject<CPGLPatternWithAntialiasing>);
}

CPGL* getGL() {
    auto& gl = instance();
    if (!gl) {
        buildColourTable();
        registerGLClasses();
        gl = std::make_unique<CPGL>();
        base::ignoreResult(gl->init(), "init only files the predefined domain, and answers S_OK");
    }
    return gl.get();
}

// Positions run row by row from 1, three to a row, and name the point's place in the rectangle.
// Position 5 is column 1, row 1, the middle: a 20 × 10 size at (100, 50) gives left 90, top 45,
// right 110, bottom 55. Outside the range it fails and leaves out alone.
HRESULT getAnchoredRect(platform::Point point, platform::Size size, std::int32_t position, platform::Rect& out) {
    if (position < GL_POS_TL || position > GL_POS_BR) return base::E_FAIL;
    const std::int32_t column = (position - 1) % 3, row = (position - 1) / 3;
    const std::int32_t left = column == 0 ? point.x : column == 1 ? point.x - size.cx / 2 : point.x - size.cx;
    const std::int32_t top = row == 0 ? point.y : row == 1 ? point.y - size.cy / 2 : point.y - size.cy;
    out = {left, top, left + size.cx, top + size.cy};
    return base::S_OK;
}

HRESULT loadDefinitionsFile(CPGL* gl, const std::u16string& path) {
    std::vector<std::uint8_t> bytes;
    HRESULT hr = readFileBytes(path.c_str(), bytes);
    if (base::failed(hr)) return hr;
    std::size_t i = 0;
    // Skips blanks and the three bytes of a UTF-8 mark, so that the first byte that matters
    // decides: '<' means XML, anything else the archive form.
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n' ||
                                bytes[i] == 0xEF || bytes[i] == 0xBB || bytes[i] == 0xBF))
        ++i;
    const bool isXml = i < bytes.size() && bytes[i] == '<';
    return withDiskFile(path, false, [&](base::CPDiskFile* file) {
        if (isXml) return gl->loadXML(file, kAllDomains);
        // The archive reports faults by throwing a pointer to an exception object; it is turned
        // into a code here and must be deleted.
        try {
            return gl->loadArchive(file, kAllDomains);
        } catch (base::CPException* e) {
            const HRESULT code = e->getCode();
            delete e;
            return code;
        }
    });
}

// ---- the library

CPGL::CPGL() = default;

// predefined_ only points into domains_, so it is cleared once its owner is gone.
CPGL::~CPGL() {
    domains_.clear();
    predefined_ = nullptr;
}

// Files a fresh predefined domain, replacing an earlier one; predefined_ is a plain pointer to
// what the map owns.
HRESULT CPGL::init() {
    auto domain = std::make_unique<CPGLDomainPredefined>(this);
    predefined_ = domain.get();
    domains_.erase(kDomainPredefined);
    domains_[kDomainPredefined] = {std::move(domain), ++entrySerial_};
    return base::S_OK;
}

HRESULT CPGL::openDomain(const void* source, std::uint16_t domainId) {
    if (domains_.count(domainId)) return base::S_OK;
    CPGLDomain domain(this, domainId, nullptr);
    return domain.openSource(source);
}

// Takes ownership of the domain, and a domain already filed under the same id is destroyed. The
// growing serial marks the newest entry for domainsInOrder.
HRESULT CPGL::addDomain(CPGLDomain* domain) {
    if (!domain) return base::E_POINTER;
    const std::uint16_t id = domain->getId();
    if (id == kDomainPredefined) predefined_ = dynamic_cast<CPGLDomainPredefined*>(domain);
    domains_[id] = {std::unique_ptr<CPGLDomain>(domain), ++entrySerial_};
    return base::S_OK;
}

// Brings the text scale to one of five steps: 65, 70, 85 and 125 stand for themselves, 90 becomes
// 65, 100 becomes 70, 160 becomes 100 and 240 becomes 125. A value not listed, such as 110, gives
// 85.
std::int32_t CPGL::getTextScaleStep() const {
    switch (textScale_) {
    case 65:
    case 70:
    case 85:
    case 125:
        return textScale_;
    case 90:
        return 65;
    case 100:
        return 70;
    case 160:
        return 100;
    case 240:
        return 125;
    default:
        return 85;
    }
}

// Sorts by id modulo 17 and, within one remainder, newest first, because inverting the serial
// makes later entries smaller. Ids 1 and 18 share remainder 1, so whichever was added later comes
// first. Searches and saved files both depend on this order.
std::vector<CPGLDomain*> CPGL::domainsInOrder() const {
    std::vector<std::pair<std::pair<int, std::uint64_t>, CPGLDomain*>> order;
    for (const auto& [id, entry] : domains_) order.push_back({{id % 17, ~entry.second}, entry.first.get()});
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<CPGLDomain*> out;
    for (const auto& o : order) out.push_back(o.second);
    return out;
}

CPGLDomain* CPGL::getDomain(std::uint16_t id) const {
    auto it = domains_.find(id);
    return it == domains_.end() ? nullptr : it->second.first.get();
}

HRESULT CPGL::releaseResources() {
    HRESULT result = base::S_OK;
    for (CPGLDomain* d : domainsInOrder()) result = d->releaseResources();
    return result;
}

HRESULT CPGL::releaseInstance() {
    auto& gl = instance();
    if (gl.get() == this) {
        gl.reset();  // deletes this library
        // No member may be touched from here on, as this object is gone.
        return base::S_OK;
    }
    gl.reset();
    return base::S_OK;
}

// The first domain in order that has the id wins. Id 0 means no object: it succeeds without
// writing out, and a failed search leaves out as it was too, so callers set it to null beforehand.
HRESULT CPGL::getObject(std::int32_t id, CPGLObject*& out) const {
    if (id == 0) return base::S_OK;
    for (CPGLDomain* d : domainsInOrder()) {
        CPGLObject* found = nullptr;
        if (base::succeeded(d->getObject(id, found))) {
            out = found;
            return base::S_OK;
        }
    }
    return kErrGLNotFound;
}

// Builds the predefined domain anew and clones the others, each tied to the new library. The
// caller owns the result and gives it to deleteCopy; null comes back when init has not run.
CPGL* CPGL::clone() const {
    if (!predefined_ || domains_.empty()) return nullptr;
    auto copy = std::make_unique<CPGL>();
    if (base::failed(copy->init())) return nullptr;
    copy->definitionsFolder_ = definitionsFolder_;
    copy->symbolFolder_ = symbolFolder_;
    for (CPGLDomain* d : domainsInOrder())
        if (d->getId() != kDomainPredefined)
            base::ignoreResult(copy->addDomain(d->clone(copy.get())),
                               "a domain clone is never null, and addDomain fails only on null");
    copy->textScale_ = textScale_;
    copy->printing_ = printing_;
    copy->printBitmapPatterns_ = printBitmapPatterns_;
    return copy.release();
}

void CPGL::deleteCopy(CPGL* copy) {
    if (!copy) return;
    base::ignoreResult(copy->releaseResources(), "teardown: nothing is left to undo when letting go fails");
    delete copy;
}

const platform::BrushRef& CPGL::getKeyBrush() {
    if (!keyBrush_) keyBrush_ = platform::createSolidBrush(kKeyColour);
    return keyBrush_;
}

bool CPGL::isSymbol(const CPGLObject* object) {
    if (!object) return false;
    const std::int32_t c = object->getGLClass();
    return c == GL_CLASS_SYMBOL || c == GL_CLASS_SVECTOR || c == GL_CLASS_LABEL;
}

void CPGL::deleteFileDomains() {
    if (domains_.size() <= 1) return;
    for (auto it = domains_.begin(); it != domains_.end();) {
        if (it->first == kDomainPredefined) {
            ++it;
        } else {
            it = domains_.erase(it);
        }
    }
}

// ---- the definitions file, XML form

namespace {

// The line of a byte offset in the file, counted from 1.
int lineAt(base::CPFile* file, std::uint32_t offset) {
    // Moves the file to its start and reads up to the offset, so a caller that goes on parsing
    // must put the position back. A 0 answer means the line is unknown, and describe leaves it
    // out.
    if (base::failed(file->seek(0, base::kSeekBegin))) return 0;
    int line = 1;
    std::uint8_t buffer[4096];
    std::uint32_t done = 0;
    while (done < offset) {
        std::uint32_t got = 0;
        const std::uint32_t want = std::min<std::uint32_t>(sizeof buffer, offset - done);
        if (base::failed(file->read(buffer, want, &got)) || got == 0) break;
        for (std::uint32_t i = 0; i < got; ++i) line += buffer[i] == '\n';
        done += got;
    }
    return line;
}

std::u16string describe(const std::u16string& path, int line, std::u16string_view what) {
    std::u16string text = path.empty() ? u"graphics definitions" : path;
    if (line > 0) text += u", line " + glxml::toText(line);
    text += u": ";
    text += what;
    return text;
}

}  // namespace

HRESULT CPGL::loadXML(base::CPDiskFile* file, std::uint16_t domainId) {
    if (!file) return base::E_POINTER;
    return loadXMLFrom(asFile(file), directoryOf(file), domainId);
}

// Reads the children of the root one after another. For all domains it first drops those loaded
// earlier; for a single id the others stay and only that domain is replaced. A fault in an element
// ends the load with its text in lastLoadError_, and domains added before the fault remain.
HRESULT CPGL::loadXMLFrom(base::CPFile* file, const std::u16string& folder, std::uint16_t domainId) {
    lastLoadError_.clear();
    loadWarnings_.clear();
    // The line on which each domain begins, kept for the warnings of checkReferences.
    std::map<std::uint16_t, int> domainLines;
    const bool all = domainId == kAllDomains;
    if (all) {
        definitionsFolder_.clear();
        deleteFileDomains();
    }
    base::CPXMLParser parser(file);
    HRESULT hr = parser.seekFirstElement();
    if (base::failed(hr)) {
        lastLoadError_ = describe(folder, 0, u"the document is damaged or has no element inside its root");
        return hr;
    }
    while (true) {
        std::uint32_t at = 0;
        (void)file->getPosition(at);  // only names the line of a fault
        CPXMLTag* tag = nullptr;
        hr = parser.parseNextElement(&tag);
        // Domains may refer to each other's objects, so the references are checked only when the
        // last one is in.
        if (hr == base::kErrXmlNoMoreElements) {
            checkReferences(folder, domainLines);
            definitionsFolder_.set(std::u16string_view(folder).substr(0, 260));
            return base::S_OK;
        }
        if (base::failed(hr)) {
            lastLoadError_ = describe(folder, lineAt(file, at), u"an element is damaged or nests too deep");
            return all ? base::E_FAIL : hr;
        }
        const auto name = glxml::nameOf(tag);
        if (all && name == u"colors") {
            readXMLColours(tag);
            continue;
        }
        if (name != u"domain") {
            lastLoadError_ =
                describe(folder, lineAt(file, at), u"unexpected element \"" + std::u16string(name) + u"\"");
            return kErrGLUnexpectedElement;
        }
        const auto idText = glxml::paramAt(tag, 0);
        // Cut to 16 bits: 65537 & 0xFFFF = 1. A missing or unreadable number gives 0.
        const auto id = static_cast<std::uint16_t>(idText ? glxml::parseInt(*idText).value_or(0) & 0xFFFF : 0);
        if (!all && id != domainId) continue;
        const auto nameText = glxml::paramAt(tag, 1);
        const std::u16string domainName = nameText ? std::u16string(*nameText) : std::u16string();
        auto domain = std::make_unique<CPGLDomain>(this, id, domainName.c_str());
        hr = domain->loadXML(tag);
        if (base::failed(hr)) {
            lastLoadError_ = describe(folder, lineAt(file, at), u"the domain could not be read");
            return hr;
        }
        {
            // Counting lines moves the file; the parser goes on from where it left it.
            std::uint32_t after = 0;
            if (base::failed(file->getPosition(after))) return base::E_FAIL;
            domainLines[id] = lineAt(file, at);
            if (base::failed(file->seek(static_cast<std::int32_t>(after), base::kSeekBegin))) return base::E_FAIL;
        }
        base::ignoreResult(addDomain(domain.release()), "the domain is not null, and addDomain fails only on null");
        if (!all) {
            checkReferences(folder, domainLines);
            return base::S_OK;
        }
    }
}

// Collects the domains under one root tag and writes the tree in one go after the declaration. An
// unknown id is refused before a byte is written.
HRESULT CPGL::saveXML(base::CPDiskFile* disk, std::uint16_t domainId) {
    if (!disk) return base::E_POINTER;
    base::CPFile* file = asFile(disk);
    const bool all = domainId == kAllDomains;
    if (!all && !getDomain(domainId)) return base::E_FAIL;
    std::unique_ptr<CPXMLTag> root(glxml::makeTag(u"data"));
    base::CPXMLWriter writer(file);
    writer.setIndent(true);
    static constexpr std::u16string_view kDeclaration = u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n";
    if (base::failed(writer.writeText(kDeclaration))) return base::E_FAIL;
    if (all) writeXMLColours(root.get());
    for (CPGLDomain* d : domainsInOrder()) {
        // init makes this domain in code for each library, so the file does not carry it.
        if (d->getId() == kDomainPredefined) continue;
        if (!all && d->getId() != domainId) continue;
        if (base::failed(d->saveXML(root.get()))) return base::E_FAIL;
    }
    if (base::failed(writer.writeTag(root.get()))) return base::E_FAIL;
    // A memory file has nothing to flush; a disk file's writes already went to the system, which reports its faults.
    (void)file->flush();
    return base::S_OK;
}

// Looks for ids, colours and pictures that the loaded domains name but that cannot be found. It
// only adds to loadWarnings_ and does not fail the load; the line given is that of the domain, not
// of the object.
void CPGL::checkReferences(const std::u16string& folder, const std::map<std::uint16_t, int>& domainLines) {
    const auto exists = [&](std::int32_t id) {
        CPGLObject* o = nullptr;
        return id == 0 || base::succeeded(getObject(id, o));
    };
    for (const auto& entry : domainLines) {
        const int line = entry.second;  // a plain local, so that the lambda below may capture it
        CPGLDomain* domain = getDomain(entry.first);
        if (!domain) continue;
        for (const auto& [id, object] : domain->cache().items()) {
            if (!object) continue;
            std::u16string who = u"object " + glxml::toText(id);
            if (object->getName()) who += u" \"" + std::u16string(object->getName()) + u"\"";
            const auto warn = [&](const std::u16string& what) {
                loadWarnings_.push_back(describe(folder, line, who + u" " + what + u"; the default is drawn instead"));
            };
            const std::uint16_t colour = object->getColorIndex();
            // For a number the table lacks, fromId answers some other colour, so a differing id
            // gives the gap away. The fixed colours are not tested.
            if (colour >= kFixedColourCount && CPGLColor::fromId(colour)->getId() != colour)
                warn(u"names colour " + glxml::toText(colour) + u", which the colour table lacks");
            if (auto* label = dynamic_cast<CPGLSymbolLabel*>(object)) {
                if (!exists(label->getFontId()))
                    warn(u"names font " + glxml::toText(label->getFontId()) + u", which no domain has");
                if (!exists(label->getBkId()))
                    warn(u"names background " + glxml::toText(label->getBkId()) + u", which no domain has");
                if (!exists(label->getFrameId()))
                    warn(u"names frame " + glxml::toText(label->getFrameId()) + u", which no domain has");
            } else if (auto* complex = dynamic_cast<CPGLComplexLineStyle*>(object)) {
                // A line style element must name something, so id 0, which exists() lets through,
                // is caught apart.
                for (std::int32_t i = 0; i < complex->elementCount(); ++i)
                    if (!exists(complex->elementIdAt(i)) || complex->elementIdAt(i) == 0)
                        warn(u"names line style " + glxml::toText(complex->elementIdAt(i)) + u", which no domain has");
            } else if (auto* symbol = dynamic_cast<CPGLSymbol*>(object); symbol && symbol->getFileName()) {
                base::CPString path;
                base::makePath(path, symbolFolder_.get(), symbol->getFileName(), nullptr);
                // The picture is read as a trial only: bitmap symbols through the bitmap loader,
                // the others through the metafile one.
                const bool readable = symbol->getGLClass() == GL_CLASS_SYMBOL ? loadBitmapFile(path) != nullptr
                                                                              : CPWMF().load(path) == base::S_OK;
                if (!readable)
                    warn(u"names picture \"" + std::u16string(symbol->getFileName()) +
                         u"\", which cannot be read (missing, cut short or of 8 bits a pixel)");
            }
        }
    }
}

// ---- the definitions file, binary form

HRESULT CPGL::loadArchive(base::CPDiskFile* disk, std::uint16_t domainId) {
    if (!disk) return base::E_POINTER;
    deleteFileDomains();
    if (domainId != kAllDomains) return kErrGLNotSupported;
    registerGLClasses();
    base::CPArchive archive(asFile(disk), base::kArchiveLoad);
    // Colours, then the count, then the domains, just as saveArchive writes them.
    serializeColours(archive);
    std::int32_t count = 0;
    archive >> count;
    // The stored count includes the predefined domain, which is not in the file: a count of 4
    // means three domains to read. A count of 0 or less reads none.
    for (std::int32_t i = 0; i + 1 < count; ++i) {
        auto domain = std::make_unique<CPGLDomain>(this, 0, nullptr);
        // addDomain files the domain under the id it then has, so reading has to come first.
        domain->serialize(archive);
        base::ignoreResult(addDomain(domain.release()), "the domain is not null, and addDomain fails only on null");
    }
    definitionsFolder_.set(std::u16string_view(directoryOf(disk)).substr(0, 260));
    return base::S_OK;
}

HRESULT CPGL::saveArchive(base::CPDiskFile* disk, std::uint16_t domainId) {
    if (!disk) return base::E_POINTER;
    base::CPArchive archive(asFile(disk), base::kArchiveStore);
    if (domainId != kAllDomains) {
        CPGLDomain* d = getDomain(domainId);
        if (!d) return base::E_FAIL;
        d->serialize(archive);
        return base::S_OK;
    }
    serializeColours(archive);
    // Counts the predefined domain although it is skipped below; loadArchive allows for the one
    // extra.
    archive << static_cast<std::int32_t>(domains_.size());
    for (CPGLDomain* d : domainsInOrder())
        if (d->getId() != kDomainPredefined) d->serialize(archive);
    archive.flush();
    return base::S_OK;
}

// ---- user symbols and the image list

HRESULT CPGL::findFreeId(std::int32_t first, std::int32_t last, std::int32_t& out) const {
    // Asks all domains and not only the user one, so the id found is free in the whole library.
    // The first free id wins, also one left by a removed symbol.
    for (std::int32_t id = first; id <= last; ++id) {
        CPGLObject* found = nullptr;
        if (getObject(id, found) == kErrGLNotFound) {
            out = id;
            return base::S_OK;
        }
    }
    out = 0;
    return kErrGLNoFreeUserSymbolId;
}

CPGLObject* CPGL::makeUserSymbol(std::int32_t id, const char16_t* path, bool isBitmap) {
    CPGLSymbol* symbol = isBitmap
                             ? new CPGLSymbol(this, id, u"u\u017Cytkownika", u"u\u017Cytkownika", kColorNone)
                             : new CPGLSymbolVector(this, id, u"u\u017Cytkownika", u"u\u017Cytkownika", kColorNone);
    symbol->setFileName(path);
    symbol->setSize({500, 500});
    symbol->setUseTransparent(true);
    symbol->setPosition(GL_POS_CENTER);
    return symbol;
}

HRESULT CPGL::addUserSymbol(bool lowRange, const char16_t* path, bool isBitmap, std::int32_t& outId) {
    std::int32_t id = 0;
    HRESULT hr = lowRange ? findFreeId(kIdUserSymbolLowFirst, kIdUserSymbolLowLast, id)
                          : findFreeId(kIdUserSymbolHighFirst, kIdUserSymbolHighLast, id);
    outId = 0;
    if (base::failed(hr)) return hr;
    auto* symbol = static_cast<CPGLSymbol*>(makeUserSymbol(id, path, isBitmap));
    if (isBitmap) symbol->setRaster(true);
    symbol->setScalable(true);
    CPGLDomain* user = getDomain(kDomainUser);
    if (!user) {
        // No cache has taken the symbol yet, so it has to be deleted here.
        delete symbol;
        return kErrGLNoUserDomain;
    }
    base::ignoreResult(user->cache().addObject(symbol),
                       "the cache files every object, replacing one of the same id, and answers S_OK");
    outId = id;
    return base::S_OK;
}

HRESULT CPGL::removeUserSymbol(std::int32_t id) {
    CPGLDomain* user = getDomain(kDomainUser);
    if (!user) return kErrGLNoUserDomain;
    if (CPGLObject* object = user->cache().get(id)) {
        // Taken out of the cache before it is deleted, so that the cache is not left with a
        // dangling pointer. An id that is not there is no error.
        user->cache().removeKey(id);
        delete object;
    }
    return base::S_OK;
}

// Keeps the id, so whatever names the symbol by number gets the new picture.
HRESULT CPGL::replaceUserSymbol(std::int32_t id, const char16_t* path, bool isBitmap) {
    const HRESULT hr = removeUserSymbol(id);
    if (base::failed(hr)) return hr;
    CPGLDomain* user = getDomain(kDomainUser);
    if (!user) return kErrGLNoUserDomain;
    base::ignoreResult(user->cache().addObject(makeUserSymbol(id, path, isBitmap)),
                       "the cache files every object, replacing one of the same id, and answers S_OK");
    return base::S_OK;
}

// Reserves ids by moving a start mark forward, so an id is not given twice even before a symbol is
// filed under it. After a failure the mark lies past the range, and further calls fail at once.
HRESULT CPGL::allocUserSymbolId(std::int32_t& out) {
    const HRESULT hr = findFreeId(nextUserSymbolId_, kIdUserSymbolHighLast, out);
    nextUserSymbolId_ = base::succeeded(hr) ? out + 1 : kIdUserSymbolHighLast + 1;
    return hr;
}

HRESULT CPGL::getUserSymbolCount(std::int32_t& out) const {
    CPGLDomain* user = getDomain(kDomainUser);
    if (!user) return kErrGLNoUserDomain;
    out = static_cast<std::int32_t>(user->cache().getCount());
    return base::S_OK;
}

// Width and height are taken apart: symbols of 300 × 100 and 200 × 400 give 300 × 400, the size of
// neither.
platform::Size CPGL::getMaxSymbolSize() const {
    platform::Size out;
    for (const auto& [id, entry] : domains_) {
        // Domains whose id has the top bit set do not count towards the size.
        if (id & 0x8000) continue;
        for (const auto& [key, object] : entry.first->cache().items()) {
            const std::int32_t c = object ? object->getGLClass() : 0;
            if (c != GL_CLASS_SYMBOL && c != GL_CLASS_SVECTOR) continue;
            const platform::Size s = static_cast<const CPGLSymbol*>(object)->getSize();
            out.cx = std::max(out.cx, s.cx);
            out.cy = std::max(out.cy, s.cy);
        }
    }
    return out;
}

// Id 0 and objects that are not symbols answer success with nothing changed.
HRESULT CPGL::setSymbolImageIndex(std::int32_t id, std::int32_t index) {
    CPGLObject* object = nullptr;
    const HRESULT hr = getObject(id, object);
    if (base::failed(hr) || !object) return hr;
    auto* symbol = dynamic_cast<CPGLSymbol*>(object);
    if (!symbol) return base::S_OK;
    return symbol->setImageIndex(index);
}

HRESULT CPGL::loadImageList(const platform::BitmapRef& strip) {
    base::ignoreResult(destroyImageList(), "teardown: nothing is left to undo when letting go fails");
    if (!strip || strip->height() <= 0) return base::S_OK;
    imageList_ = strip;
    imageCellWidth_ = imageCellHeight_ = strip->height();
    // Cells are squares as high as the strip: 165 × 16 gives 10 cells, and the last 5 pixels are
    // not used.
    imageCount_ = strip->width() / strip->height();
    return base::S_OK;
}

// Copies one cell into a new bitmap of its own. Failures give null with outSize at zero. Cell 3 of
// 16 pixels starts at x = 48.
platform::BitmapRef CPGL::drawImageListBitmap(CPDC* dc, std::int32_t index, platform::Size& outSize) const {
    outSize = {};
    if (!imageList_ || !dc || index < 0 || index >= imageCount_) return nullptr;
    auto bitmap = platform::DeviceContext::createCompatibleBitmap(dc->getOutputDC(), imageCellWidth_, imageCellHeight_);
    CPDC from, to;
    if (!bitmap || !from.createCompatible(dc) || !to.createCompatible(dc)) return nullptr;
    from.selectObject(imageList_);
    to.selectObject(bitmap);
    to.bitBlt(0, 0, imageCellWidth_, imageCellHeight_, &from, index * imageCellWidth_, 0, platform::SRCCOPY);
    outSize = {imageCellWidth_, imageCellHeight_};
    return bitmap;
}

HRESULT CPGL::destroyImageList() {
    imageList_.reset();
    imageCount_ = 0;
    return base::S_OK;
}

}  // namespace styling
