// The graphics library: lookups across domains, copies, user symbols and the definitions file.

#include "disk_files.h"
#include "styling/gl.h"
#include "styling/gl_color.h"
#include "styling/gl_font.h"
#include "styling/gl_line_style.h"
#include "styling/gl_symbol.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace styling {
namespace {

// Exercises the graphics library through its public calls, then sends it through the XML
// definitions file and the binary archive and looks objects up again. Most tests start from a
// library made here and fill it with domains whose strokes carry the domain id as their width, so
// a looked-up width tells which domain answered. The file tests write text to a temporary folder,
// load it and inspect the library, or save and search the text. The colour table belongs to no
// library, so it is built before the library is initialised, and tests that change colours rebuild
// it at their end.
std::unique_ptr<CPGL> freshLibrary() {
    buildColourTable();
    registerGLClasses();
    auto gl = std::make_unique<CPGL>();
    base::ignoreResult(gl->init(), "setup: the checks that follow see what it did");
    return gl;
}

// Gives a host path the drive-letter form: "/tmp/x/gl.xml" becomes "C:\tmp\x\gl.xml". Each byte
// becomes one character, and the step through unsigned char keeps bytes above 127 from being
// sign-extended into large code units.
std::u16string programPath(const std::filesystem::path& host) {
    std::u16string out = u"C:";
    for (char ch : host.string()) out += ch == '/' ? u'\\' : static_cast<char16_t>(static_cast<unsigned char>(ch));
    return out;
}

// Fills the domain before adding it to the library, and hands back the raw pointer so that a test
// can put further objects into its cache. The tests do not delete the domain themselves.
CPGLDomain* domainWith(CPGL* gl, std::uint16_t id, std::initializer_list<std::int32_t> objectIds) {
    auto* d = new CPGLDomain(gl, id, u"d");
    for (std::int32_t objectId : objectIds) {
        auto* s = new CPGLLSStroke(gl, objectId, u"in domain", u"", 10);
        s->setWidth(id);  // tells the domains apart
        base::ignoreResult(d->cache().addObject(s), "setup: the checks that follow see what it did");
    }
    base::ignoreResult(gl->addDomain(d), "setup: the checks that follow see what it did");
    return d;
}

// Returns a negative number when there is no width to report: -1 if the lookup failed, -2 if the
// object found is not a line style. Domain ids are not negative, so neither can be mistaken for a
// width set by domainWith().
std::int32_t widthOf(CPGL* gl, std::int32_t id) {
    CPGLObject* o = nullptr;
    if (base::failed(gl->getObject(id, o))) return -1;
    auto* line = dynamic_cast<CPGLLineStyle*>(o);
    return line ? line->getWidth() : -2;
}

TEST(Library, LookupsAskTheDomainsInBucketOrder) {
    auto gl = freshLibrary();
    // A marker address that is only compared, not dereferenced. Id 0 succeeds without writing to
    // the out parameter, so a caller cannot take S_OK as proof that it received an object.
    CPGLObject* untouched = reinterpret_cast<CPGLObject*>(0x1);
    EXPECT_EQ(gl->getObject(0, untouched), base::S_OK);
    EXPECT_EQ(untouched, reinterpret_cast<CPGLObject*>(0x1)) << "id 0 leaves out alone";
    // The default line style's id is entered here a second time with width 1, and 700 exists in
    // domains 1 and 5. The widths read back below therefore show which of the competing domains
    // answered: 0 for the predefined one, 1 rather than 5 for 700.
    domainWith(gl.get(), 1, {kIdDefLineStyle, 700});
    domainWith(gl.get(), 5, {700, 800});
    domainWith(gl.get(), 17, {900});
    EXPECT_EQ(widthOf(gl.get(), kIdDefLineStyle), 0) << "the predefined domain is asked first";
    EXPECT_EQ(widthOf(gl.get(), 700), 1) << "domain 1 before domain 5";
    EXPECT_EQ(widthOf(gl.get(), 800), 5);
    EXPECT_EQ(widthOf(gl.get(), 900), 17) << "17 shares bucket 0 and was entered after the predefined domain";
    CPGLObject* o = nullptr;
    EXPECT_EQ(gl->getObject(4711, o), kErrGLNotFound);
}

TEST(Library, ThePredefinedDomainHoldsTheBuiltInObjects) {
    auto gl = freshLibrary();
    CPGLObject* o = nullptr;
    // Walks the whole range of built-in ids, which has one hole at 32785. A new built-in object
    // inside the range is covered by this loop without further changes.
    for (std::int32_t id = kIdDefSymbol; id <= kIdDefLineRouteArrow; ++id) {
        if (id == 32785) {
            EXPECT_EQ(gl->getObject(id, o), kErrGLNotFound);
            continue;
        }
        // An assertion rather than an expectation, because the next line dereferences the object.
        ASSERT_EQ(gl->getObject(id, o), base::S_OK) << id;
        EXPECT_EQ(o->getId(), id);
    }
    // The exact count also catches an object that was added to the predefined domain under an id
    // the loop does not visit.
    EXPECT_EQ(gl->getDomain(0)->cache().getCount(), 28u);
    base::ignoreResult(gl->getObject(kIdDefRouteLine, o), "setup: the checks that follow see what it did");
    EXPECT_EQ(o->getColorIndex(), 82);
    base::ignoreResult(gl->getObject(kIdDefRouteLineAlt, o), "setup: the checks that follow see what it did");
    EXPECT_EQ(o->getColorIndex(), 23);
    // The cast is unchecked, so it relies on the alternative route line being built as a
    // transparent line style.
    EXPECT_EQ(static_cast<CPGLLSTransparent*>(o)->getAlpha(), 128);
    // These checks fetch from the cache directly, without the search across domains. A label
    // counts as a symbol, a font does not, and a null pointer is answered with false.
    EXPECT_TRUE(CPGL::isSymbol(gl->getDomain(0)->cache().get(kIdDefLabel)));
    EXPECT_FALSE(CPGL::isSymbol(gl->getDomain(0)->cache().get(kIdDefFont)));
    EXPECT_FALSE(CPGL::isSymbol(nullptr));
    // The predefined domain ignores the new name, and setName() gives no result that would say so.
    gl->getDomain(0)->setName(u"renamed");
    EXPECT_EQ(std::u16string(gl->getDomain(0)->getName()), u"default");
}

TEST(Library, TextScaleStepsFollowTheTable) {
    auto gl = freshLibrary();
    // Each pair is a scale and the step expected for it. The step is not the nearest value: 90
    // gives 65 although 85 is itself a step, and 120 gives 85 rather than 125. The odd value 7
    // gives 85 too.
    const std::pair<int, int> cases[] = {{120, 85}, {65, 65},  {70, 70},   {85, 85},   {125, 125},
                                         {90, 65},  {100, 70}, {160, 100}, {240, 125}, {7, 85}};
    for (auto [scale, step] : cases) {
        // One library serves all the cases, so each call has to replace the step left by the case
        // before it.
        gl->setTextScale(scale);
        EXPECT_EQ(gl->getTextScaleStep(), step) << scale;
    }
}

TEST(Library, ACopyHasItsOwnPredefinedDomainAndCopiesOfTheOthers) {
    auto gl = freshLibrary();
    domainWith(gl.get(), 1, {700});
    domainWith(gl.get(), 2, {800});
    gl->setTextScale(160);
    gl->setSymbolFolder(u"C:\\symbols\\");
    CPGL* copy = gl->clone();
    ASSERT_NE(copy, nullptr);
    // Three are the predefined domain and the two added above.
    EXPECT_EQ(copy->domainCount(), 3u);
    EXPECT_NE(copy->getDomain(0), gl->getDomain(0));
    CPGLObject *mine = nullptr, *theirs = nullptr;
    base::ignoreResult(gl->getObject(800, mine), "setup: the checks that follow see what it did");
    base::ignoreResult(copy->getObject(800, theirs), "setup: the checks that follow see what it did");
    // Different pointers for the same id show that the objects were duplicated, not shared. The
    // copied object must also point at its new library, or it would resolve its references through
    // the original one.
    EXPECT_NE(mine, theirs);
    EXPECT_EQ(theirs->getLibrary(), copy);
    EXPECT_EQ(copy->getTextScale(), 160);
    EXPECT_EQ(std::u16string(copy->getSymbolFolder()), u"C:\\symbols\\");
    // The copy comes back as a raw pointer, outside any smart pointer, and is given up through
    // deleteCopy().
    CPGL::deleteCopy(copy);
}

TEST(Library, UserSymbolsTakeFreeIdsOfTheirRangeInTheUserDomain) {
    auto gl = freshLibrary();
    // Starting from -1 makes it visible that a failing call sets the id to 0 instead of leaving it
    // alone.
    std::int32_t id = -1;
    EXPECT_EQ(gl->addUserSymbol(true, u"a.bmp", true, id), kErrGLNoUserDomain);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(gl->removeUserSymbol(5000), kErrGLNoUserDomain);
    // Domain 2 is the one that user symbols go into: with it present the same call succeeds. The
    // stroke placed at 5000 occupies the first id that would otherwise be handed out.
    domainWith(gl.get(), 2, {5000});
    ASSERT_EQ(gl->addUserSymbol(true, u"a.bmp", true, id), base::S_OK);
    EXPECT_EQ(id, 5001) << "5000 is taken";
    // With both flags false the id comes from the high range, and the result is a vector symbol
    // with a size of 500 by 500.
    ASSERT_EQ(gl->addUserSymbol(false, u"b.wmf", false, id), base::S_OK);
    EXPECT_EQ(id, 15001);
    CPGLObject* o = nullptr;
    base::ignoreResult(gl->getObject(15001, o), "setup: the checks that follow see what it did");
    EXPECT_EQ(o->getGLClass(), GL_CLASS_SVECTOR);
    EXPECT_EQ(static_cast<CPGLSymbol*>(o)->getSize(), (platform::Size{500, 500}));
    std::int32_t count = 0;
    base::ignoreResult(gl->getUserSymbolCount(count), "setup: the checks that follow see what it did");
    // The three are 5000, 5001 and 15001. The object at 5000 is a stroke made by domainWith(), so
    // the count does not depend on the object's class.
    EXPECT_EQ(count, 3);
    EXPECT_EQ(gl->removeUserSymbol(4242), base::S_OK) << "an absent id is no error";
    EXPECT_EQ(gl->removeUserSymbol(5001), base::S_OK);
    EXPECT_EQ(gl->getObject(5001, o), kErrGLNotFound);
    std::int32_t next = 0;
    EXPECT_EQ(gl->allocUserSymbolId(next), base::S_OK);
    // The id comes from the high range: 15001 is taken, so 15002 follows, although 5001 has just
    // become free.
    EXPECT_EQ(next, 15002);
    EXPECT_EQ(gl->getMaxSymbolSize(), (platform::Size{1500, 1500})) << "the compass is the largest";
}

TEST(Library, ALowRangeFullOfSymbolsIsReportedEvenWithHighIdsFree) {
    auto gl = freshLibrary();
    auto* user = new CPGLDomain(gl.get(), 2, u"user");
    // Occupies each id of the low range, both ends included. The domain is filled before the
    // library gets it.
    for (std::int32_t id = kIdUserSymbolLowFirst; id <= kIdUserSymbolLowLast; ++id)
        base::ignoreResult(user->cache().addObject(new CPGLSymbol(gl.get(), id, u"s", u"", 10)),
                           "setup: the checks that follow see what it did");
    base::ignoreResult(gl->addDomain(user), "setup: the checks that follow see what it did");
    std::int32_t id = -1;
    // The search does not move on to the high range when the low one is full, and the id is again
    // set to 0 on failure.
    EXPECT_EQ(gl->addUserSymbol(true, u"x.bmp", true, id), kErrGLNoFreeUserSymbolId);
    EXPECT_EQ(id, 0);
}

// ---- the definitions file

struct DefinitionsFile {
    // Has to stay ahead of the host path, whose initialiser uses it: members are initialised in
    // the order of their declaration.
    testsupport::TempFolder folder;
    std::filesystem::path host = folder / "gl.xml";
    std::u16string path() const { return programPath(host); }
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before a load opens it. Opening truncates, which lets one test write several files in turn,
    // and binary mode keeps the line breaks as given.
    void write(const std::string& text) { std::ofstream(host, std::ios::binary) << text; }
    std::string read() const {
        std::ifstream in(host, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // E_FAIL also stands for a file that could not be opened, so a test expecting that value may
    // want to look at the load error as well.
    HRESULT load(CPGL& gl, std::uint16_t domain = kAllDomains) const {
        auto file = testing::openDiskFile(path(), false);
        return file ? gl.loadXML(file.get(), domain) : base::E_FAIL;
    }
    // The file object goes out of scope on return, before a test calls read() on the same path.
    HRESULT save(CPGL& gl, std::uint16_t domain = kAllDomains) const {
        auto file = testing::openDiskFile(path(), true);
        return file ? gl.saveXML(file.get(), domain) : base::E_FAIL;
    }
};

// A solid stroke in the file's form, with placeholders for the two values that differ between
// tests.
const char* kStroke = R"(<stroke name="road"><attributes><description value="a road"/><id value="%ID%"/>)"
                      R"(<color value="116"/><position value="5"/><owner value="0"/><class value="5"/></attributes>)"
                      R"(<features><width value="%W%"/><delta value="0"/><penStyle value="0"/>)"
                      R"(<withBorder value="0"/><borderColor value="0"/></features></stroke>)";

std::string stroke(int id, int width) {
    std::string s = kStroke;
    // The 4 and the 3 below are the lengths of the placeholders and must change with them.
    // stroke(600, 100) yields an element with id 600 and width 100.
    s.replace(s.find("%ID%"), 4, std::to_string(id));
    s.replace(s.find("%W%"), 3, std::to_string(width));
    return s;
}

TEST(DefinitionsFile, DomainsColoursAndObjectsLoadFromXml) {
    buildColourTable();
    auto gl = freshLibrary();
    DefinitionsFile file;
    // One file gathers the edge cases: a colour id that does not exist, a hexadecimal domain id,
    // two domains sharing id 3, and a domain with an empty name, which is later read back as a
    // null pointer.
    file.write(R"(<?xml version="1.0" encoding="ISO-8859-1" ?>)"
               "\n<data>\n<colors><color id=\"116\" rgb=\"200,10,20\" name=\"red\"/>"
               "<color id=\"300\" rgb=\"1,2,3\" name=\"none\"/></colors>\n"
               "<domain id=\"0x10\" name=\"roads\"><lines>" +
               stroke(600, 100) +
               "</lines></domain>\n"
               "<domain id=\"3\" name=\"first\"><lines>" +
               stroke(601, 1) +
               "</lines></domain>\n"
               "<domain id=\"3\" name=\"second\"><lines>" +
               stroke(601, 2) +
               "</lines></domain>\n"
               "<domain id=\"4\" name=\"\"/>\n</data>\n");
    ASSERT_EQ(file.load(*gl), base::S_OK) << testing::narrow(gl->lastLoadError());
    ASSERT_NE(gl->getDomain(16), nullptr) << "0x10 is read as 16";
    EXPECT_EQ(std::u16string(gl->getDomain(16)->getName()), u"roads");
    EXPECT_EQ(widthOf(gl.get(), 600), 100);
    EXPECT_EQ(widthOf(gl.get(), 601), 2) << "the second domain of an id replaces the first";
    EXPECT_EQ(gl->getDomain(4)->getName(), nullptr);
    EXPECT_EQ(CPGLColor::fromId(116)->getColor(), paletteRgb(200, 10, 20));
    EXPECT_EQ(CPGLColor::fromId(256)->getColor(), paletteRgb(1, 2, 3)) << "an unknown colour id changes No color";
    EXPECT_EQ(std::u16string(gl->getDefinitionsFolder()), programPath(file.folder.path()));
    // The load changed colours 116 and 256 in the shared table; rebuilding it keeps them out of
    // later tests.
    buildColourTable();
}

TEST(DefinitionsFile, BadFilesFailWithTheLineAndKeepTheBuiltInObjects) {
    auto gl = freshLibrary();
    domainWith(gl.get(), 1, {700});
    DefinitionsFile file;
    // A root without content counts as a failed load. Domain 1 is gone all the same, and only the
    // predefined domain is left.
    file.write("<data></data>");
    EXPECT_TRUE(base::failed(file.load(*gl)));
    EXPECT_EQ(gl->domainCount(), 1u) << "the file's domains were deleted before parsing";
    CPGLObject* o = nullptr;
    EXPECT_EQ(gl->getObject(kIdDefFont, o), base::S_OK);

    file.write("<data>\n<domain id=\"1\" name=\"a\"/>\n\n<palette/>\n</data>");
    EXPECT_EQ(file.load(*gl), kErrGLUnexpectedElement);
    EXPECT_NE(gl->lastLoadError().find(u"line 4"), std::u16string::npos) << testing::narrow(gl->lastLoadError());
    EXPECT_NE(gl->getDomain(1), nullptr) << "what was read before the fault stays";

    // The stroke is not closed before the lines element ends. Such malformed text gives E_FAIL,
    // whereas a well-formed but unknown element gives kErrGLUnexpectedElement.
    file.write("<data>\n<domain id=\"1\"><lines><stroke name=\"x\"></lines></domain>\n</data>");
    EXPECT_EQ(file.load(*gl), base::E_FAIL);
    EXPECT_FALSE(gl->lastLoadError().empty());

    // The tags balance, so this text is well formed, only 3000 levels deep.
    std::string deep = "<data><domain id=\"1\">";
    for (int i = 0; i < 3000; ++i) deep += "<a>";
    for (int i = 0; i < 3000; ++i) deep += "</a>";
    file.write(deep + "</domain></data>");
    EXPECT_EQ(file.load(*gl), base::E_FAIL) << "endless nesting is refused, not followed";
}

TEST(DefinitionsFile, ReferencesToMissingObjectsAreReportedWithTheirLine) {
    auto gl = freshLibrary();
    DefinitionsFile file;
    file.write(
        "<data>\n\n<domain id=\"1\" name=\"a\">\n<lines>"
        "<complex name=\"road\"><attributes><id value=\"70\"/></attributes><features>"
        "<countAll value=\"2\"/><objectID value=\"32770\"/><objectDelta value=\"0\"/>"
        "<objectID value=\"4711\"/><objectDelta value=\"0\"/></features></complex></lines>\n"
        "<symbols><label name=\"city\"><attributes><id value=\"71\"/><color value=\"999\"/></attributes>"
        "<features><idFont value=\"4242\"/></features></label>"
        "<symbol name=\"poi\"><attributes><id value=\"72\"/></attributes><features>"
        "<fileName value=\"nowhere.bmp\"/></features></symbol></symbols></domain>\n</data>");
    ASSERT_EQ(file.load(*gl), base::S_OK) << "missing references do not stop the load";
    const auto& warnings = gl->loadWarnings();
    ASSERT_EQ(warnings.size(), 4u);
    std::u16string all;
    // Joining the warnings lets the checks below look for each part without depending on their
    // order.
    for (const auto& w : warnings) {
        EXPECT_NE(w.find(u"line 3"), std::u16string::npos) << testing::narrow(w);
        all += w + u"\n";
    }
    for (const char16_t* part : {u"line style 4711", u"font 4242", u"colour 999", u"picture \"nowhere.bmp\""})
        EXPECT_NE(all.find(part), std::u16string::npos) << testing::narrow(all);
    EXPECT_EQ(all.find(u"32770"), std::u16string::npos) << "a built-in object is found";
}

TEST(DefinitionsFile, SavingWritesChangedColoursAndNoLowUserSymbols) {
    buildColourTable();
    auto gl = freshLibrary();
    auto* d = domainWith(gl.get(), 2, {600});
    // Same class, different range: 5005 lies among the low user symbols and must be missing from
    // the file, while 15005 must be written.
    base::ignoreResult(d->cache().addObject(new CPGLSymbol(gl.get(), 5005, u"user", u"", 10)),
                       "setup: the checks that follow see what it did");
    base::ignoreResult(d->cache().addObject(new CPGLSymbol(gl.get(), 15005, u"high", u"", 10)),
                       "setup: the checks that follow see what it did");
    // This font is created without a library and gets its id afterwards, unlike the objects above.
    auto* font = new CPGLFontWithAntialiasing();
    font->setId(610);
    base::ignoreResult(d->cache().addObject(font), "setup: the checks that follow see what it did");
    CPGLColor::fromId(20)->update(paletteRgb(1, 1, 1), true);
    DefinitionsFile file;
    ASSERT_EQ(file.save(*gl), base::S_OK);
    const std::string text = file.read();
    // Searching backwards from position 0 can match only at the start, so the declaration must be
    // the first thing in the file.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>", 0), 0u);
    EXPECT_NE(text.find("id=\"20\""), std::string::npos);
    // The rgb attribute is part of the pattern so that only a colour entry can match, not some
    // other element with this id.
    EXPECT_EQ(text.find("id=\"116\" rgb"), std::string::npos) << "unchanged colours are not written";
    EXPECT_EQ(text.find("\"5005\""), std::string::npos);
    EXPECT_NE(text.find("\"15005\""), std::string::npos);
    EXPECT_NE(text.find("<texts>"), std::string::npos);
    EXPECT_NE(text.find("antialiasText"), std::string::npos);
    EXPECT_EQ(text.find("def_font"), std::string::npos) << "built-in objects are never written";

    // Wipes the change to colour 20 from the shared table, so that its value after the load can
    // only have come from the file.
    buildColourTable();
    auto back = freshLibrary();
    ASSERT_EQ(file.load(*back), base::S_OK) << testing::narrow(back->lastLoadError());
    EXPECT_EQ(widthOf(back.get(), 600), 2);
    CPGLObject* o = nullptr;
    ASSERT_EQ(back->getObject(610, o), base::S_OK);
    EXPECT_EQ(o->getGLClass(), kGLClassFontAntialias);
    EXPECT_EQ(CPGLColor::fromId(20)->getColor(), paletteRgb(1, 1, 1));
    EXPECT_EQ(file.save(*gl, 9), base::E_FAIL) << "no such domain";
    ASSERT_EQ(file.save(*gl, 0), base::S_OK);
    EXPECT_EQ(file.read().find("<domain"), std::string::npos) << "the predefined domain alone writes an empty root";
    buildColourTable();
}

TEST(DefinitionsFile, OneDomainLoadsAlone) {
    auto gl = freshLibrary();
    DefinitionsFile file;
    file.write("<data><domain id=\"1\" name=\"a\"><lines>" + stroke(600, 11) +
               "</lines></domain>"
               "<domain id=\"2\" name=\"b\"><lines>" +
               stroke(601, 22) + "</lines></domain></data>");
    // The domain argument works as a filter: domain 1 is in the file but is not created.
    ASSERT_EQ(file.load(*gl, 2), base::S_OK);
    EXPECT_EQ(gl->getDomain(1), nullptr);
    EXPECT_EQ(widthOf(gl.get(), 601), 22);
}

TEST(DefinitionsFile, TheBinaryFormRoundTrips) {
    buildColourTable();
    auto gl = freshLibrary();
    auto* d = domainWith(gl.get(), 3, {600});
    auto* font = new CPGLFont(gl.get(), 601, u"f", u"", 116);
    font->setHeightA(333);
    font->getLogFont()->lfFaceName = u"Liberation Serif";
    base::ignoreResult(d->cache().addObject(font), "setup: the checks that follow see what it did");
    auto* colour = new CPGLLSStroke(gl.get(), 602, u"c", u"", kColorTransparent);
    base::ignoreResult(d->cache().addObject(colour), "setup: the checks that follow see what it did");
    testsupport::TempFolder folder;
    const std::u16string path = programPath(folder / "gl.bin");
    {
        // The inner block ends the life of the writing file object before the same path is opened
        // for reading.
        auto file = testing::openDiskFile(path, true);
        ASSERT_TRUE(file);
        ASSERT_EQ(gl->saveArchive(file.get(), kAllDomains), base::S_OK);
    }
    auto back = freshLibrary();
    auto file = testing::openDiskFile(path, false);
    ASSERT_TRUE(file);
    ASSERT_EQ(back->loadArchive(file.get(), kAllDomains), base::S_OK);
    EXPECT_EQ(widthOf(back.get(), 600), 3);
    CPGLObject* o = nullptr;
    ASSERT_EQ(back->getObject(601, o), base::S_OK);
    EXPECT_EQ(static_cast<CPGLFont*>(o)->getHeightA(), 333);
    EXPECT_EQ(static_cast<CPGLFont*>(o)->getLogFont()->lfFaceName, u"Liberation Serif");
    // Loaded objects must belong to the library that read them, not to the one that wrote them.
    EXPECT_EQ(o->getLibrary(), back.get());
    ASSERT_EQ(back->getObject(602, o), base::S_OK);
    EXPECT_EQ(o->getColorIndex(), 1) << "the index is stored in one byte: 257 comes back as 1";
    EXPECT_EQ(o->getColor(), 0x02FF00FFu) << "with the colour it was stored with";
    // Opened anew because the earlier file object has already been read from.
    auto again = testing::openDiskFile(path, false);
    EXPECT_EQ(back->loadArchive(again.get(), 3), kErrGLNotSupported);
    // The refused call still has an effect: domain 3, loaded a moment ago, is gone and only the
    // predefined domain remains.
    EXPECT_EQ(back->domainCount(), 1u);
}

}  // namespace
}  // namespace styling
