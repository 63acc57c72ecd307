/*
 * Reads and writes the metadata catalogue as XML and as a binary archive, and checks what survives
 * each form and what a damaged input does. The fixture sends text through real files in a
 * temporary folder, and its load() and save() serve most tests. The XML form leaves out
 * user-defined codes, while the archive keeps them. Pointers obtained from a manager point into
 * it, so they are fetched again when a test moves to another manager. Files are closed by leaving
 * their scope before they are read back.
 */
#include <gtest/gtest.h>

#include "base/io/xml_parser.h"
#include "metadata/obj_metadata_manager.h"
#include "support/failing_file.h"
#include "support/host_files.h"
#include "support/test_data.h"

using namespace metadata;
using testsupport::openFile;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace {

class MetadataFiles : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so the registration must stand being repeated in one
    // process.
    void SetUp() override { registerMetadataClasses(); }

    // Hands the result back unchecked, since some tests expect a failure. Each call overwrites the
    // same file, so an earlier text does not remain.
    HRESULT load(CPObjMetadataManager& into, const std::string& text) {
        writeBytes(folder / "meta.xml", text);
        auto file = openFile(folder / "meta.xml", false);
        return into.loadXML(file.get());
    }
    std::string save(const CPObjMetadataManager& from) {
        {
            // The inner scope closes the file before it is read back; otherwise the last bytes
            // might not have reached the disk.
            auto file = openFile(folder / "out.xml", true);
            EXPECT_EQ(from.saveXML(file.get()), 0);
        }
        return readBytes(folder / "out.xml");
    }

    testsupport::TempFolder folder;
};

std::u16string nameOfCode(const CPObjMetadataManager& m, WORD code) {
    CPFeatureCodeMetadata* entry = nullptr;
    if (base::failed(m.getFeatureCodeMetadata(code, &entry))) return u"<none>";
    return entry->getName() ? entry->getName() : u"";
}

// Object types by position of their attributes; categories with children in any letter case.
const char kSample[] = R"(<?xml version="1.0" encoding="ISO-8859-1"?>
<metaData>
<objectTypes>
 <objectType n="Drogi" t="338" p="Line" s="1">
  <featureCodes>
   <featureCode name="Autostrada" id="1" showstate="1" userDefined="0"/>
   <featureCode name="Ulica" id="7" showstate="0" userDefined="0"/>
  </featureCodes>
 </objectType>
 <objectType name="Punkty" typeID="369" presentationType="Point" showstate="1">
  <attributes><attribute name="Nazwa" typeID="3" presentationType="Text"/></attributes>
  <list>
   <featureCode name="Stacja paliw" id="256" showstate="1" userDefined="0"/>
   <featureCode name="Zajazd" id="7" showstate="1" userDefined="0"/>
  </list>
 </objectType>
</objectTypes>
<categories>
 <categoriesGroup id="1">
  <category name="Dojazd" id="10" objTypeID="369">
   <FEATURECODE ID="256"/>
   <featureCodeAggregate name="Razem"><featurecode id="256"/><featureCode id="7"/><other/></featureCodeAggregate>
   <something id="9"/>
  </category>
  <category name="Inne" id="11" OBJTYPEID="369"/>
 </categoriesGroup>
</categories>
</metaData>)";

}  // namespace

TEST_F(MetadataFiles, ReadsElementsByPosition) {
    CPObjMetadataManager m;
    ASSERT_EQ(load(m, kSample), 0) << m.getLoadError();
    WORD type = 0;
    ASSERT_EQ(m.getObjectTypeOfFeatureCode(7, &type), 0);
    EXPECT_EQ(type, 338);  // listed under both types: the first keeps it
    // Code 7 is "Ulica" under type 338 and "Zajazd" under type 369. Name and type must both come
    // from the first entry.
    EXPECT_EQ(nameOfCode(m, 7), u"Ulica");
    EXPECT_EQ(nameOfCode(m, 256), u"Stacja paliw");

    CPObjectTypeMetadata* roads = nullptr;
    ASSERT_EQ(m.getObjectTypeMetadata(338, &roads), 0);
    std::int32_t kind = -1;
    base::ignoreResult(roads->getPresentationType(&kind), "setup: the checks that follow see what it did");
    // The sample names this type's attributes n, t, p and s. Finding the type under 338 and its
    // kind as a line shows that the attributes are taken by their place and not by their names.
    EXPECT_EQ(kind, kPresentationLine);
    CPAttributeTypeMetadata* attribute = nullptr;
    ASSERT_EQ(m.getAttributeTypeMetadata(369, 3, &attribute), 0);
    EXPECT_EQ(attribute->getPresentationType(), kPresentationText);

    CPCatGroupMetadata* group = nullptr;
    ASSERT_EQ(m.getCategoryGroup(1, &group), 0);
    CPCategoryMetadata* category = nullptr;
    ASSERT_EQ(group->getCategory(0, &category), 0);
    EXPECT_EQ(category->getObjTypeID(), 369);
    base::CPArray<CPFeatureCodeAggregateMetadata*>* aggregates = nullptr;
    base::ignoreResult(category->getAggregates(&aggregates), "setup: the checks that follow see what it did");
    // The plain code 256 makes an aggregate of its own at index 0, and "Razem" follows at index 1.
    // The unknown element "something" adds nothing.
    ASSERT_EQ(aggregates->getSize(), 2u);
    base::CPArray<WORD>* codes = nullptr;
    base::ignoreResult((*aggregates)[1]->getFeatureCodes(&codes), "setup: the checks that follow see what it did");
    // "Razem" lists 256 and 7. The element "other" among them is skipped, and the two spellings of
    // the code element are both accepted.
    EXPECT_EQ(codes->getSize(), 2u);
    base::ignoreResult(category->getFeatureCodes(&codes), "setup: the checks that follow see what it did");
    // The category's own list holds just the plain code. The codes inside "Razem" stay in their
    // aggregate, so 7 is not here.
    ASSERT_EQ(codes->getSize(), 1u);
    EXPECT_EQ((*codes)[0], 256);
    ASSERT_EQ(group->getCategory(1, &category), 0);
    // The sample spells it OBJTYPEID. Element names and the code's ID are accepted in any case,
    // but this attribute is not, and a miss leaves 0 without failing the load.
    EXPECT_EQ(category->getObjTypeID(), 0);  // the name must be exactly "objTypeID"
}

TEST_F(MetadataFiles, WritesTheDocumentedFormAndReadsItBack) {
    CPObjMetadataManager m;
    auto* empty = new CPObjectTypeMetadata(kPresentationArea, 295);
    base::ignoreResult(m.addObjectType(295, empty), "setup: the checks that follow see what it did");
    auto* pois = new CPObjectTypeMetadata(kPresentationPoint, 369);
    // One ordinary code and one user-defined code in the same type. The XML must drop the second,
    // and the archive must bring both back.
    for (WORD code : {WORD{256}, WORD{20500}}) {
        auto* entry = new CPFeatureCodeMetadata();
        entry->setFeatureCode(code);
        entry->setName(code == 256 ? u"Stacja paliw" : u"Moje");
        entry->setUserDefined(code == 20500 ? 1 : 0);
        base::ignoreResult(pois->addFeatureCode(entry, nullptr), "setup: the checks that follow see what it did");
    }
    base::ignoreResult(m.addObjectType(369, pois), "setup: the checks that follow see what it did");
    m.mapFeatureCodesOf(*pois);
    auto* group = new CPCatGroupMetadata(1);
    auto* category = new CPCategoryMetadata(10, 369, u"Dojazd");
    base::ignoreResult(category->addFeatureCode(20500),
                       "setup: the checks that follow see what it did");  // left out: its code is reserved
    auto* named = new CPFeatureCodeAggregateMetadata(256);
    named->setName(u"Paliwo");  // one code: written as a plain code without its name
    base::ignoreResult(category->addAggregate(named), "setup: the checks that follow see what it did");
    base::ignoreResult(group->addCategory(category, nullptr), "setup: the checks that follow see what it did");
    base::ignoreResult(group->addCategory(new CPCategoryMetadata(11, 369, u"Puste"), nullptr),
                       "setup: the checks that follow see what it did");
    base::ignoreResult(m.addCategoryGroup(1, group), "setup: the checks that follow see what it did");

    // The whole text is compared, so line ends count: each line ends in a carriage return and a
    // line feed, except the last. A type or category without codes closes itself in one tag. Code
    // 20500 is missing from the type's list and from the category alike.
    EXPECT_EQ(save(m),
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<metaData>\r\n<objectTypes>\r\n"
              "<objectType name=\"\" typeID=\"295\" presentationType=\"Area\" showstate=\"1\"/>\r\n"
              "<objectType name=\"\" typeID=\"369\" presentationType=\"Point\" showstate=\"1\">\r\n"
              " <featureCodes>\r\n"
              "  <featureCode name=\"Stacja paliw\" id=\"256\" showstate=\"1\" userDefined=\"0\"/>\r\n"
              " </featureCodes>\r\n"
              "</objectType>\r\n"
              "</objectTypes>\r\n<categories>\r\n"
              "<categoriesGroup id=\"1\">\r\n"
              " <category name=\"Dojazd\" id=\"10\" objTypeID=\"369\">\r\n"
              "  <featureCode id=\"256\"/>\r\n"
              " </category>\r\n"
              " <category name=\"Puste\" id=\"11\" objTypeID=\"369\"/>\r\n"
              "</categoriesGroup>\r\n"
              "</categories>\r\n</metaData>");

    // Read back, the single code has no name of its own and takes the catalogue's.
    releaseObjMetadataManager();
    // An aggregate's getName() is given no manager, so the catalogue it falls back on has to be
    // the global one. The release just before makes sure that nothing older is left in it.
    CPObjMetadataManager* global = getObjMetadataManager();
    ASSERT_EQ(load(*global, readBytes(folder / "out.xml")), 0) << global->getLoadError();
    CPCatGroupMetadata* readGroup = nullptr;
    base::ignoreResult(global->getCategoryGroup(1, &readGroup), "setup: the checks that follow see what it did");
    CPCategoryMetadata* readCategory = nullptr;
    base::ignoreResult(readGroup->getCategory(0, &readCategory), "setup: the checks that follow see what it did");
    base::CPArray<CPFeatureCodeAggregateMetadata*>* aggregates = nullptr;
    base::ignoreResult(readCategory->getAggregates(&aggregates), "setup: the checks that follow see what it did");
    // Two aggregates went in and one comes back, because code 20500 was not written.
    ASSERT_EQ(aggregates->getSize(), 1u);
    const char16_t* name = nullptr;
    ASSERT_EQ((*aggregates)[0]->getName(&name), 0);
    EXPECT_EQ(std::u16string(name), u"Stacja paliw");
    EXPECT_EQ(nameOfCode(*global, 20500), u"<none>");
    releaseObjMetadataManager();

    // The archive keeps everything, the reserved code included.
    {
        // This scope closes the archive before it is opened again below for reading.
        auto file = openFile(folder / "meta.bin", true);
        ASSERT_EQ(m.saveArchive(file.get()), 0);
    }
    CPObjMetadataManager back;
    // A mapping that the archive does not contain. It must be gone after loading, which shows that
    // the loader replaces the contents and does not add to them.
    base::ignoreResult(back.mapFeatureCode(295, 4444),
                       "setup: the checks that follow see what it did");  // the archive loader starts from nothing
    auto file = openFile(folder / "meta.bin", false);
    ASSERT_EQ(back.loadArchive(file.get()), 0);
    EXPECT_EQ(nameOfCode(back, 20500), u"Moje");
    WORD type = 0;
    EXPECT_NE(back.getObjectTypeOfFeatureCode(4444, &type), 0);
    // The group, category and aggregates used so far pointed into the global manager, which has
    // been released. They are fetched again here before any use.
    ASSERT_EQ(back.getCategoryGroup(1, &readGroup), 0);
    base::ignoreResult(readGroup->getCategory(0, &readCategory), "setup: the checks that follow see what it did");
    base::ignoreResult(readCategory->getAggregates(&aggregates), "setup: the checks that follow see what it did");
    // Index 0 is the aggregate of the reserved code 20500 and index 1 the named one. Here "Paliwo"
    // is kept, while the XML form gave the catalogue's name back for the same code.
    ASSERT_EQ(aggregates->getSize(), 2u);
    ASSERT_EQ((*aggregates)[1]->getName(&name), 0);
    EXPECT_EQ(std::u16string(name), u"Paliwo");
}

TEST_F(MetadataFiles, AnyRefusedWriteFailsTheSave) {
    CPObjMetadataManager m;
    ASSERT_EQ(load(m, kSample), 0);
    // Made without an argument, the file refuses nothing and just counts the writes. The check
    // that follows keeps the loop below from running over nearly nothing.
    testsupport::CPRefusingFile counted;
    ASSERT_EQ(m.saveXML(&counted), 0);
    ASSERT_GT(counted.writes(), 3u);
    // Whichever single write the disk refuses, inside an element or between the lists, the document is incomplete and
    // the save says so.
    for (std::uint32_t refused = 0; refused < counted.writes(); ++refused) {
        // Refuses the one write with this number, counted from 0. The same manager is saved each
        // time, so a failed save must leave it unchanged for the numbers to go on matching.
        testsupport::CPRefusingFile file(refused);
        EXPECT_TRUE(base::failed(m.saveXML(&file))) << "write " << refused << " of " << counted.writes();
    }
}

TEST_F(MetadataFiles, DamageEndsInAnErrorAndKeepsWhatWasRead) {
    // In order: an object type with three attributes instead of four, a feature code with two
    // instead of four, a code element in a category without any attribute, a document without its
    // categories, and one that breaks off inside the object types.
    const char* broken[] = {
        "<metaData><objectTypes><objectType name=\"x\" typeID=\"1\" presentationType=\"Line\"/></objectTypes>"
        "<categories/></metaData>",
        "<metaData><objectTypes><objectType name=\"x\" typeID=\"1\" presentationType=\"Line\" showstate=\"1\">"
        "<featureCodes><featureCode name=\"a\" "
        "id=\"2\"/></featureCodes></objectType></objectTypes><categories/></metaData>",
        "<metaData><objectTypes/><categories><categoriesGroup id=\"1\"><category name=\"c\" id=\"1\">"
        "<featureCode/></category></categoriesGroup></categories></metaData>",
        "<metaData><objectTypes/></metaData>",
        "<metaData><objectTypes>",
    };
    for (const char* text : broken) {
        // A new manager for each text, so the error message checked below belongs to this load.
        CPObjMetadataManager m;
        EXPECT_TRUE(base::failed(load(m, text))) << text;
        EXPECT_FALSE(m.getLoadError().empty()) << text;
    }
    CPObjMetadataManager partial;
    EXPECT_EQ(load(partial,
                   "<metaData><objectTypes><objectType name=\"x\" typeID=\"1\" presentationType=\"Line\" "
                   "showstate=\"1\"/></objectTypes></metaData>"),
              base::kErrXmlNoMoreElements);
    CPObjectTypeMetadata* kept = nullptr;
    // The type was read completely before the missing categories were noticed. A failed load does
    // not undo what it has already taken in, so a caller may be left with a partly filled manager.
    EXPECT_EQ(partial.getObjectTypeMetadata(1, &kept), 0);

    CPObjMetadataManager m;
    ASSERT_EQ(load(m, kSample), 0);
    {
        auto file = openFile(folder / "meta.bin", true);
        EXPECT_EQ(m.saveArchive(file.get()), base::S_OK);
    }
    const std::string whole = readBytes(folder / "meta.bin");
    // Cuts after 2 bytes, after a third, and one byte before the end: for an archive of 3000 bytes
    // that is 2, 1000 and 2999. Even a single missing byte must make the load fail.
    for (std::size_t cut : {std::size_t{2}, whole.size() / 3, whole.size() - 1}) {
        writeBytes(folder / "cut.bin", whole.substr(0, cut));
        auto file = openFile(folder / "cut.bin", false);
        CPObjMetadataManager back;
        EXPECT_TRUE(base::failed(back.loadArchive(file.get()))) << cut;
    }
    // A null file is answered with E_POINTER before anything is read or written.
    EXPECT_EQ(m.loadXML(nullptr), base::E_POINTER);
    EXPECT_EQ(m.saveArchive(nullptr), base::E_POINTER);
}
