/*
 * Checks how a presentation is chosen for a scale and how it survives being copied, written as XML
 * and stored in an archive. Ordinary presentations stand for one glObjID, while scale-dependent
 * ones hold a list of ranges, each with a presentation of its own. The helpers build such lists
 * and reduce a choice to the glObjID drawn, with 0 for nothing, so that the tests can compare
 * plain numbers. The order of the ranges matters throughout, because ties go to the earlier one.
 */
#include "styling/presentation.h"

#include <gtest/gtest.h>

#include "base/io/mem_file.h"
#include "base/io/xml_parser.h"
#include "metadata/xml_fields.h"

using base::CPSmartPtr;
using namespace styling;

namespace xml = metadata::xml;

namespace {

CPSmartPtr<CPOrdinaryPresentation> ordinary(int glObjID, int visibility = kVisibilityAlways) {
    CPSmartPtr<CPOrdinaryPresentation> p(new CPOrdinaryPresentation());
    p->setGLObjID(glObjID);
    p->setVisibility(visibility);
    return p;
}

CPPresentationScale range(UINT from, UINT to, int glObjID) {
    CPPresentationScale r;
    r.setScaleFrom(from);
    r.setScaleTo(to);
    // The second smart pointer is made from the raw one while the temporary still holds the
    // object. This works because the references are counted in the object itself.
    r.setPresentation(CPSmartPtr<CPPresentation>(ordinary(glObjID).get()));
    return r;
}

// A scale-dependent presentation with the ranges in list order (insertScale puts each at the front).
CPSmartPtr<CPScaleDependantPresentation> dependent(std::initializer_list<CPPresentationScale> ranges, int visibility) {
    CPSmartPtr<CPScaleDependantPresentation> p;
    base::ignoreResult(CPScaleDependantPresentation::create(nullptr, p),
                       "setup: the checks that follow see what it did");
    p->setVisibility(visibility);
    std::vector<CPPresentationScale> list(ranges);
    // Going backwards undoes the reversal: for A, B the loop inserts B first and then puts A in
    // front of it.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        base::ignoreResult(p->insertScale(*it), "setup: the checks that follow see what it did");
    return p;
}

// The glObjID drawn at the scale, 0 for nothing.
int drawnAt(CPPresentation& p, UINT scale, int force = 0) {
    CPSmartPtr<CPPresentation> out;
    // Success is expected even when nothing is drawn; an empty result is a valid answer, not a
    // failure.
    EXPECT_EQ(p.getPresentationAtScale(&scale, out, force), 0);
    return out ? static_cast<CPOrdinaryPresentation*>(out->castTo(kClassOrdinaryPresentation))->getGLObjID() : 0;
}

int nearestAt(CPPresentation& p, UINT scale) {
    CPSmartPtr<CPPresentation> out;
    base::ignoreResult(p.getNearestPresentation(&scale, out), "setup: the checks that follow see what it did");
    // The cast needs no class check because the ranges built here hold ordinary presentations.
    return out ? static_cast<CPOrdinaryPresentation*>(out.get())->getGLObjID() : 0;
}

}  // namespace

TEST(PresentationScale, ContainsBothEndsInEitherOrder) {
    // The bounds may be given in either order, and both ends belong to the range: 10000 is inside
    // and 9999 is not.
    for (const auto& r : {range(50000, 10000, 1), range(10000, 50000, 1)}) {
        for (UINT s : {10000u, 30000u, 50000u}) EXPECT_TRUE(r.contains(&s)) << s;
        for (UINT s : {9999u, 50001u}) EXPECT_FALSE(r.contains(&s)) << s;
    }
}

TEST(Presentation, OrdinaryGivesItselfUnlessHiddenAndNotForced) {
    auto p = ordinary(7, kVisibilityHidden);
    EXPECT_EQ(drawnAt(*p, 1000), 0);
    EXPECT_EQ(drawnAt(*p, 1000, 1), 7);
    p->setVisibility(kVisibilityByScale);
    // A threshold of 10 would rule out scale 1000 if this kind applied it, yet the presentation is
    // still drawn. It has no ranges either, so getMaxScale() fails.
    p->setThreshold(10);  // the caller's business for this kind
    EXPECT_EQ(drawnAt(*p, 1000), 7);
    int max = 0;
    EXPECT_EQ(p->getMaxScale(&max), base::E_FAIL);
}

TEST(Presentation, ScaleDependentChoosesByVisibilityRangesAndThreshold) {
    // List order: A 1000..2000, B 5000..8000, C 1500..6000, D 1500..3000 (equal lower bound to C).
    auto p = dependent({range(1000, 2000, 1), range(5000, 8000, 2), range(1500, 6000, 3), range(3000, 1500, 4)},
                       kVisibilityByScale);
    // The two columns differ because the two visibilities search differently. By scale, the
    // containing range with the smallest lower bound wins; always takes the first containing range
    // in list order and falls back to the nearest.
    struct Case {
        UINT scale;
        int byScale;  // visibility 2
        int always;   // visibility 1
    };
    // At 5500 both B (from 5000) and C (from 1500) contain the scale: C wins by its lower bound, B
    // by standing first in the list. At 500 nothing contains the scale, and A is the nearest at a
    // distance of 500.
    const Case cases[] = {
        {1200, 1, 1},  // only A
        {1800, 1, 1},  // A has the smallest lower bound
        {2500, 3, 3},  // C and D share 1500: the first in the list wins
        {5500, 3, 2},  // B and C: C has the smaller lower bound; nearest takes the first containing range
        {9000, 0, 2},  // outside every range: only visibility 1 falls back to the nearest
        {500, 0, 1},
    };
    for (const Case& c : cases) {
        p->setVisibility(kVisibilityByScale);
        EXPECT_EQ(drawnAt(*p, c.scale), c.byScale) << c.scale;
        p->setVisibility(kVisibilityAlways);
        EXPECT_EQ(drawnAt(*p, c.scale), c.always) << c.scale;
    }
    p->setVisibility(kVisibilityHidden);
    EXPECT_EQ(drawnAt(*p, 1200), 0);
    // Force overrides hidden visibility, and the ranges are then searched as usual.
    EXPECT_EQ(drawnAt(*p, 1200, 1), 1);

    p->setThreshold(5000);
    // The threshold is the last scale still drawn, and force does not lift it. At 5000 both B and
    // C contain the scale, and C has the smaller lower bound.
    EXPECT_EQ(drawnAt(*p, 5001, 1), 0);
    EXPECT_EQ(drawnAt(*p, 5000, 1), 3);
    int max = 0;
    EXPECT_EQ(p->getMaxScale(&max), 0);
    // The maximum is the largest bound among the ranges; the threshold of 5000 does not lower it.
    EXPECT_EQ(max, 8000);
}

TEST(Presentation, NearestRangeKeepsTheFirstOfEqualDistances) {
    // The distance is measured to the nearer end of a range. A later range has to be strictly
    // closer to win, so the tie at 3500 stays with the first one.
    auto p = dependent({range(1000, 2000, 1), range(5000, 8000, 2)}, kVisibilityAlways);
    EXPECT_EQ(nearestAt(*p, 3400), 1);  // 1400 against 1600
    EXPECT_EQ(nearestAt(*p, 3500), 1);  // 1500 both
    EXPECT_EQ(nearestAt(*p, 3600), 2);
    EXPECT_EQ(nearestAt(*p, 6000), 2);
}

TEST(Presentation, DefaultAndCloneOfScaleDependent) {
    auto empty = dependent({}, kVisibilityByScale);
    // Starts filled, so that the check after the failure proves the old value was cleared.
    CPSmartPtr<CPPresentation> out(ordinary(1).get());
    EXPECT_EQ(empty->getDefaultPresentation(out), base::E_FAIL);
    EXPECT_FALSE(out);

    auto p = dependent({range(1000, 2000, 1), range(5000, 8000, 2)}, kVisibilityAlways);
    p->setThreshold(500);
    CPSmartPtr<CPPresentation> copy;
    base::ignoreResult(p->clone(copy), "setup: the checks that follow see what it did");
    // A clone takes over the visibility and the ranges but not the threshold. With 0, which sets
    // no limit, the copy draws at 6000 although the original stops at 500.
    EXPECT_EQ(copy->getThreshold(), 0u);
    EXPECT_EQ(copy->getVisibility(), kVisibilityAlways);
    EXPECT_EQ(drawnAt(*copy, 6000), 2);
    // getScales() gives pointers to the copy's own ranges, so the changes made through them below
    // reach the copy. The original must not notice, neither in the glObjID nor in the bound.
    base::CPArray<CPPresentationScale*> ranges;
    base::ignoreResult(static_cast<CPScaleDependantPresentation*>(copy.get())->getScales(ranges),
                       "setup: the checks that follow see what it did");
    ASSERT_EQ(ranges.getSize(), 2u);
    ranges[1]->presentation()->setGLObjID(99);
    ranges[1]->setScaleTo(9000);
    EXPECT_EQ(drawnAt(*p, 6000), 0);  // beyond the original's threshold
    p->setThreshold(0);
    EXPECT_EQ(drawnAt(*p, 6000), 2);  // the original's range keeps its presentation
    // For the original 8500 is still outside, 500 beyond its bound of 8000, and the nearest range
    // has kept glObjID 2. The copy now reaches 9000 and draws 99 there.
    EXPECT_EQ(nearestAt(*p, 8500), 2);
    EXPECT_EQ(drawnAt(*copy, 8500), 99);
    // The default is the presentation of the first range in the list.
    ASSERT_EQ(p->getDefaultPresentation(out), 0);
    EXPECT_EQ(static_cast<CPOrdinaryPresentation*>(out.get())->getGLObjID(), 1);
}

namespace {

CPSmartPtr<CPPresentation> parse(const std::string& element, std::string* whyOut = nullptr) {
    // The element is wrapped in a root so that the parser can step to it as a child. The text has
    // to stay alive while the parser reads, since the memory file is laid over its buffer.
    std::string text = "<r>" + element + "</r>";
    base::CPMemFile file(reinterpret_cast<std::uint8_t*>(text.data()), static_cast<std::uint32_t>(text.size()));
    base::CPXMLParser parser(&file);
    base::CPXMLTag* tag = nullptr;
    EXPECT_EQ(parser.seekFirstElement(), 0);
    EXPECT_EQ(parser.parseNextElement(&tag), 0);
    CPSmartPtr<CPPresentation> out;
    std::string why;
    // A failed read is turned into null, so callers test a single value; the reason is handed out
    // separately on request.
    if (base::failed(CPPresentation::readXML(tag, nullptr, out, why))) out = nullptr;
    if (whyOut) *whyOut = why;
    return out;
}

}  // namespace

TEST(PresentationXml, ReadsBothKindsByTheirFirstAttribute) {
    auto p = parse(R"(<presentation priority="0x10" glObjID="1234" visibility="0"/>)");
    ASSERT_TRUE(p);
    auto* o = static_cast<CPOrdinaryPresentation*>(p->castTo(kClassOrdinaryPresentation));
    ASSERT_NE(o, nullptr);
    // Numbers may be written in hexadecimal: 0x10 is 16.
    EXPECT_EQ(o->getPriority(), 16);
    EXPECT_EQ(o->getGLObjID(), 1234);
    EXPECT_EQ(o->getVisibility(), 0);

    // Only the exact name "priority" marks the ordinary kind; bounds above 2^31 - 1 come back.
    auto d = parse(R"(<presentation Priority="x" visibility="1">)"
                   R"(<scale scaleFrom="-1294967296" scaleTo="100"><presentation a="3" b="44" c="2"/></scale>)"
                   R"(</presentation>)");
    ASSERT_TRUE(d);
    ASSERT_NE(d->castTo(kClassScaleDependantPresentation), nullptr);
    EXPECT_EQ(d->getVisibility(), 1);
    // The bound -1294967296 read as an unsigned 32-bit number is 4294967296 - 1294967296 =
    // 3000000000, and the range includes its end. The inner element names its attributes a, b and
    // c, so they are taken by position: the second value, 44, is the glObjID.
    EXPECT_EQ(drawnAt(*d, 3000000000u), 44);

    std::string why;
    // The visibility is missing, so the element is refused, and the message has to name it. The
    // next case has a range without a presentation inside, which is refused as well.
    EXPECT_FALSE(parse(R"(<presentation priority="1" glObjID="2"/>)", &why));
    EXPECT_NE(why.find("presentation"), std::string::npos);
    EXPECT_FALSE(
        parse(R"(<presentation type="dependent" visibility="2"><scale scaleFrom="1" scaleTo="2"/></presentation>)"));
}

TEST(PresentationXml, WritesWhatTheReaderTakes) {
    auto d = dependent({range(3000000000u, 100, 44)}, kVisibilityByScale);
    base::CPXMLTag* tag = nullptr;
    base::ignoreResult(d->writeXML(&tag), "setup: the checks that follow see what it did");
    // writeXML() hands over a new tag that the caller must delete; the pointer takes care of it,
    // children included.
    std::unique_ptr<base::CPXMLTag> owned(tag);
    EXPECT_EQ(xml::valueOf(xml::paramAt(tag, 0)), u"dependent");
    const base::CPXMLTag* scale = tag->getFirstChild();
    // Bounds are written as signed numbers: 3000000000 - 4294967296 = -1294967296, the form that
    // the reader test above turns back.
    EXPECT_EQ(xml::valueOf(xml::paramAt(scale, 0)), u"-1294967296");
    const base::CPXMLTag* inner = scale->getFirstChild();
    EXPECT_EQ(xml::nameOf(xml::paramAt(inner, 0)), u"priority");
    EXPECT_EQ(xml::nameOf(xml::paramAt(inner, 1)), u"glObjID");
    EXPECT_EQ(xml::valueOf(xml::paramAt(inner, 1)), u"44");
}

TEST(PresentationArchive, BodiesAreTheDocumentedLittleEndianFields) {
    // The classes have to be registered first, so that reading can make the right object from the
    // class number in a record.
    registerPresentationClasses();
    auto p = dependent({range(10, 20, 7)}, kVisibilityByScale);
    p->setThreshold(0x01020304);
    base::CPMemFile file;
    {
        // The archive lives in a block of its own, so it is finished before the file's length and
        // bytes are looked at.
        base::CPArchive archive(&file, base::kArchiveStore);
        CPPresentation::writeRecord(archive, p.get());
    }
    // The class number takes two bytes and the other fields four, low byte first, so the threshold
    // 0x01020304 appears as 4, 3, 2, 1. The outer record has 14 bytes, the bounds 8 and the inner
    // record 18, which makes 40. Changing any width or order would make stored records unreadable.
    const std::vector<std::uint8_t> expected = {
        209, 0, 2, 0, 0,  0, 4, 3, 2, 1, 1, 0, 0, 0,              // class, visibility, threshold, one range
        10,  0, 0, 0, 20, 0, 0, 0,                                // the bounds
        208, 0, 0, 0, 0,  0, 7, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,  // priority, glObjID, visibility, threshold
    };
    std::uint32_t length = 0;
    EXPECT_EQ(file.getLength(length), base::S_OK);
    ASSERT_EQ(length, expected.size());
    EXPECT_EQ(std::vector<std::uint8_t>(file.getData(), file.getData() + length), expected);

    // Writing has left the position at the end, so the file is rewound before it is read.
    EXPECT_EQ(file.seek(0, 0), base::S_OK);
    base::CPArchive reader(&file, base::kArchiveLoad);
    auto back = CPPresentation::readRecord(reader, nullptr);
    EXPECT_EQ(back->getThreshold(), 0x01020304u);
    // Scale 15 lies between the bounds 10 and 20, so this shows that the range and its nested
    // record came back too.
    EXPECT_EQ(drawnAt(*back, 15), 7);
}
