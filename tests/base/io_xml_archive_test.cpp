/*
 * Covers the XML archive in both directions: tags and whole objects are stored to a disk or memory
 * file, then loaded again. A storing archive writes its header with the first tag and its footer
 * when it is destroyed, so the tests close the archive's scope before they look at the output.
 * Objects travel as a class record followed by their own tags, and loading uses the id in that
 * record to find the registered creator.
 */
#include <gtest/gtest.h>

#include <memory>

#include "base/error.h"
#include "base/io/disk_file.h"
#include "base/io/mem_file.h"
#include "base/io/xml_archive.h"
#include "support/host_files.h"
#include "support/test_data.h"

namespace {

using namespace base;

// Returns a heap tag with the single attribute v; the caller owns it and has to delete it.
CPXMLTag* record(const char16_t* name, const char16_t* value) {
    const CPXMLParam p(u"v", value);
    return new CPXMLTag(name, &p);
}

TEST(XmlArchive, DocumentOfRecordsWrittenAndReadBack) {
    testsupport::TempFolder folder;
    const auto path = testsupport::programPath(folder / "model.xml");
    {
        CPDiskFile file;
        ASSERT_EQ(file.open(path.c_str(), kFileWrite | kFileCreate), 0);
        // Declared after file, so it is destroyed first and its footer still finds the file open.
        CPXMLArchive archive(&file, kArchiveStore);
        std::unique_ptr<CPXMLTag> a(record(u"a", u"1")), b(record(u"b", u"Łódź"));
        a->appendChild(new CPXMLTag(u"child", nullptr));
        // writeTag only borrows the tag; a and b remain with their unique_ptrs. This first call
        // also writes the XML declaration and the opening ROOT_TAG, which is why writeHeader fails
        // below.
        ASSERT_EQ(archive.writeTag(a.get()), 0);
        ASSERT_EQ(archive.writeTag(b.get()), 0);
        EXPECT_EQ(archive.writeHeader(), E_FAIL);
    }  // the footer comes with the end of the archive
    EXPECT_EQ(
        testsupport::readBytes(folder / "model.xml"),
        "<?xml version=\"1.0\"?>\r\n<ROOT_TAG>\r\n<a v=\"1\">\r\n <child/>\r\n</a>\r\n<b v=\"\xA3\xF3\x64\x9F\"/>\r\n"
        "</ROOT_TAG>");

    CPDiskFile file;
    ASSERT_EQ(file.open(path.c_str(), kFileShareRead), 0);
    CPXMLArchive archive(&file, kArchiveLoad);
    // Must start as null, because readTag frees the tree that the pointer holds on entry. Names
    // obtained from a tag are compared before the next read for the same reason.
    CPXMLTag* tag = nullptr;
    ASSERT_EQ(archive.readTag(&tag), 0);
    const char16_t* name = nullptr;
    tag->getName(&name);
    EXPECT_EQ(std::u16string(name), u"a");
    ASSERT_TRUE(tag->getFirstChild());
    ASSERT_EQ(archive.readTag(&tag), 0);  // the previous tree is freed
    tag->getName(&name);
    EXPECT_EQ(std::u16string(name), u"b");
    // The end of the records also frees the last tree and nulls the pointer, so nothing is left to
    // delete here.
    EXPECT_EQ(archive.readTag(&tag), kErrXmlNoMoreElements);
    EXPECT_EQ(tag, nullptr);
}

TEST(XmlArchive, NothingWrittenMeansAnEmptyFile) {
    CPMemFile file(64);
    { CPXMLArchive archive(&file, kArchiveStore); }
    // Starts at 99 so that the 0 expected below can only come from getLength.
    std::uint32_t length = 99;
    EXPECT_EQ(file.getLength(length), base::S_OK);
    EXPECT_EQ(length, 0u);
    CPXMLArchive again(&file, kArchiveStore);
    EXPECT_EQ(again.writeFooter(), E_FAIL);
}

// Smallest object that can pass through the archive. Its value is kept as one character, so x has
// to stay within 0 to 9: 7 is written as "7" and read back as '7' - '0'.
class Point : public CPSerializableObject, public CPXMLSerializable {
public:
    static CPSerializableObject* create(void*) { return new Point; }
    std::uint16_t getClassId() const override { return 208; }
    HRESULT serialize(CPArchive&) override { return S_OK; }
    HRESULT writeXML(CPXMLArchive& archive) override {
        std::unique_ptr<CPXMLTag> tag(record(u"point", std::u16string(1, char16_t(u'0' + x)).c_str()));
        return archive.writeTag(tag.get());
    }
    HRESULT readXML(CPXMLArchive& archive) override {
        CPXMLTag* tag = nullptr;
        const HRESULT hr = archive.readTag(&tag);
        // Takes ownership before the result is checked, so the early return cannot leak a tag.
        std::unique_ptr<CPXMLTag> owned(tag);
        if (failed(hr)) return hr;
        const char16_t* v = nullptr;
        tag->getFirstParam()->getValue(&v);
        x = v[0] - u'0';
        return S_OK;
    }
    int x = 0;
};

TEST(XmlArchive, ObjectsAreIntroducedByTheirClassRecord) {
    ASSERT_TRUE(registerClassCreator(208, &Point::create));
    CPMemFile file(256);  // UTF-16 units throughout
    {
        CPXMLArchive archive(&file, kArchiveStore);
        Point p;
        p.x = 7;
        archive.writeObject(&p);
    }
    std::uint32_t length = 0;
    EXPECT_EQ(file.getLength(length), base::S_OK);
    // getLength counts bytes, while the string constructor wants two-byte UTF-16 units, hence the
    // halving.
    const std::u16string text(reinterpret_cast<const char16_t*>(file.getData()), length / 2);
    EXPECT_NE(text.find(u"<class id=\"208\"/>\r\n<point v=\"7\"/>"), std::u16string::npos);

    // Writing left the position at the end of the data; loading has to begin at the declaration.
    EXPECT_EQ(file.seek(0, kSeekBegin), base::S_OK);
    CPXMLArchive in(&file, kArchiveLoad);
    CPSerializableObject* object = nullptr;
    in.readObject(object);
    // The object comes from Point::create, which uses new, so the caller must delete it.
    std::unique_ptr<CPSerializableObject> owned(object);
    ASSERT_TRUE(object);
    EXPECT_EQ(static_cast<Point*>(object)->x, 7);
}

TEST(XmlArchive, UnknownClassRecordsThrow) {
    struct Case {
        const char* what;
        std::string doc;
    };
    const Case cases[] = {
        {"no creator", "<ROOT_TAG>\n<class id=\"3999\"/>\n</ROOT_TAG>"},
        {"no attribute", "<ROOT_TAG>\n<class/>\n</ROOT_TAG>"},
        {"not a number", "<ROOT_TAG>\n<class id=\"2x\"/>\n</ROOT_TAG>"},
        {"no record", "<ROOT_TAG>\n<a/></ROOT_TAG>"},
    };
    for (const auto& c : cases) {
        CPMemFile file(64);
        EXPECT_EQ(file.write(c.doc.data(), static_cast<std::uint32_t>(c.doc.size()), nullptr), base::S_OK);
        EXPECT_EQ(file.seek(0, kSeekBegin), base::S_OK);
        CPXMLArchive in(&file, kArchiveLoad);
        CPSerializableObject* object = nullptr;
        // Reads past the only tag first, so that readObject meets the closing ROOT_TAG instead of
        // a class record.
        if (std::string(c.what) == "no record") {
            CPXMLTag* first = nullptr;
            EXPECT_EQ(in.readTag(&first), base::S_OK);
            delete first;
        }
        // Exceptions are thrown as pointers, so the handler catches a pointer and deletes it.
        // ADD_FAILURE only records the failure, and the loop goes on to the next case.
        try {
            in.readObject(object);
            ADD_FAILURE() << c.what;
        } catch (CPException* e) {
            EXPECT_LT(e->getCode(), 0) << c.what;
            delete e;
        }
        EXPECT_EQ(object, nullptr) << c.what;
    }
}

}  // namespace
