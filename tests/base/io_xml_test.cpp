/*
 * Checks that an XML parser walks a container document record by record, that a writer's output
 * reads back, and that tag trees copy with their links intact. seekFirstElement checks the
 * document and leaves the file at its first record; parseNextElement then yields one record at a
 * time as a tree, until an end code or an error. Several tests compare records read after that
 * check with records read from a file positioned by hand. dump and readAll flatten trees, results
 * and file positions into strings, so one comparison covers them all. Parser and test share the
 * file's position, so a seek between calls changes what is read next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/io/mem_file.h"
#include "base/io/xml_parser.h"
#include "base/io/xml_writer.h"
#include "platform/os/text.h"

namespace {

using base::CPMemFile;
using base::CPXMLParam;
using base::CPXMLParser;
using base::CPXMLTag;

// getName must set the pointer to a real string: building a std::u16string from null is undefined.
std::u16string nameOf(const CPXMLTag* tag) {
    const char16_t* name = nullptr;
    tag->getName(&name);
    return name;
}

// Returns the value of the first parameter with this key. An absent key gives a marker string
// instead of a failure, so the caller's comparison prints what went wrong.
std::u16string attribute(const CPXMLTag* tag, std::u16string_view key) {
    for (const CPXMLParam* p = tag->getFirstParam(); p; p = p->getNext()) {
        const char16_t *k, *v;
        p->getName(&k);
        p->getValue(&v);
        if (key == k) return v;
    }
    return u"<missing>";
}

std::u16string number(std::size_t n) { return platform::fromUtf8(std::to_string(n)); }

// A memory file holding 8-bit text, as the kernel's XML files are.
struct TextFile {
    // An empty document stays an empty file, with nothing written and nowhere to seek.
    explicit TextFile(const std::string& text) : file(256) {
        if (text.empty()) return;
        // EXPECT rather than ASSERT, because ASSERT returns from the function and gtest does not
        // allow that in a constructor.
        EXPECT_EQ(file.write(text.data(), static_cast<std::uint32_t>(text.size()), nullptr), base::S_OK);
        // A parser reads from the file's current position, so the position goes back to 0 after
        // the write.
        EXPECT_EQ(file.seek(0, base::kSeekBegin), base::S_OK);
    }
    // The parser is given a pointer to this member. Each test declares the TextFile before its
    // parser, so the file is destroyed after it.
    CPMemFile file;
};

std::u16string unitsOf(CPMemFile& file) {
    std::uint32_t length = 0;
    (void)file.getLength(length);  // a file that holds nothing stays at 0
    // The length is in bytes and a unit takes two, so 8 bytes give 4 units. The length is passed
    // along because nothing here relies on a terminator in the file.
    return std::u16string(reinterpret_cast<const char16_t*>(file.getData()), length / 2);
}

TEST(XmlParser, ReadsEachRecordOfTheContainerThenReportsTheEnd) {
    TextFile doc(
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<ROOT_TAG>\r\n"
        " <a k=\"1 &amp; 2\"><b/><c>x\ty\r\n</c></a>\r\n"
        "<d/><e n=\"\xB3\xF3\"/>"  // packed records, and ISO-8859-1 bytes
        "</ROOT_TAG>");
    CPXMLParser parser(&doc.file);
    ASSERT_EQ(parser.seekFirstElement(), 0);
    CPXMLTag* tag = nullptr;
    ASSERT_EQ(parser.parseNextElement(&tag), 0);
    EXPECT_EQ(nameOf(tag), u"a");
    EXPECT_EQ(attribute(tag, u"k"), u"1 & 2");
    const CPXMLTag* b = tag->getFirstChild();
    ASSERT_TRUE(b);
    const CPXMLTag* c = b->getNextSibling();
    ASSERT_TRUE(c);
    EXPECT_EQ(nameOf(c), u"c");
    EXPECT_EQ(b->getParent(), tag);
    EXPECT_EQ(c->getParent(), tag);
    const char16_t* text = nullptr;
    c->getText(&text);
    // The tab and the line end inside the text are dropped, not turned into spaces: x, tab, y, CR
    // LF becomes xy.
    EXPECT_EQ(std::u16string(text), u"xy");
    // text still points at the text of c here, so the null below shows that getText clears the
    // pointer for a tag without text.
    b->getText(&text);
    EXPECT_EQ(text, nullptr);

    ASSERT_EQ(parser.parseNextElement(&tag), 0);
    EXPECT_EQ(nameOf(tag), u"d");
    ASSERT_EQ(parser.parseNextElement(&tag), 0);
    // Each ISO-8859-1 byte becomes the unit of the same number: B3 gives U+00B3 and F3 gives
    // U+00F3.
    EXPECT_EQ(attribute(tag, u"n"), u"\u00B3\u00F3");
    CPXMLTag* untouched = nullptr;
    EXPECT_EQ(parser.parseNextElement(&untouched), base::kErrXmlNoMoreElements);
    EXPECT_EQ(untouched, nullptr);
}

TEST(XmlParser, RecordsLongerThanOneReadPieceAreWhole) {
    std::string doc = "<ROOT_TAG>\n";
    for (int r = 0; r < 3; ++r) {
        doc += "<r id=\"" + std::to_string(r) + "\">\n";
        // A child line takes 11 bytes plus its digits, so 700 of them make 9690 bytes, and a
        // record with its own tags 9706.
        for (int i = 0; i < 700; ++i) doc += " <p v=\"" + std::to_string(i) + "\"/>\n";
        doc += "</r>\n";
    }
    doc += "</ROOT_TAG>";
    TextFile file(doc);
    CPXMLParser parser(&file.file);
    ASSERT_EQ(parser.seekFirstElement(), 0);
    for (int r = 0; r < 3; ++r) {
        CPXMLTag* tag = nullptr;
        ASSERT_EQ(parser.parseNextElement(&tag), 0) << r;
        // Turning the number into one digit this way holds only while r stays below 10.
        EXPECT_EQ(attribute(tag, u"id"), std::u16string(1, char16_t(u'0' + r)));
        int children = 0;
        for (auto* p = tag->getFirstChild(); p; p = p->getNextSibling()) ++children;
        EXPECT_EQ(children, 700);
    }
    CPXMLTag* tag = nullptr;
    EXPECT_EQ(parser.parseNextElement(&tag), base::kErrXmlNoMoreElements);
}

TEST(XmlParser, DamagedDocumentsGiveErrors) {
    struct Case {
        const char* what;
        std::string doc;
        bool seekFails;
    };
    // The mismatched tags sit inside a record, yet the seek already fails, because it checks the
    // document before any record is asked for. An empty container fails too, as there is no first
    // element to stand on.
    const Case cases[] = {
        {"empty container", "<ROOT_TAG>\r\n</ROOT_TAG>", true},
        {"not XML", "hello", true},
        {"mismatched tags", "<ROOT_TAG><a></b></ROOT_TAG>", true},
        {"empty file", "", true},
    };
    for (const auto& c : cases) {
        TextFile file(c.doc);
        CPXMLParser parser(&file.file);
        EXPECT_EQ(base::failed(parser.seekFirstElement()), c.seekFails) << c.what;
    }
    // A record cut short in a file whose end is lost.
    TextFile cut("<ROOT_TAG>\n<a><b/>\n");
    CPXMLParser parser(&cut.file);
    // The opening tag and its line feed take 11 bytes, so this stands on the record a. The file is
    // placed by hand and seekFirstElement is not called.
    EXPECT_EQ(cut.file.seek(11, base::kSeekBegin), base::S_OK);
    CPXMLTag* tag = nullptr;
    EXPECT_EQ(parser.parseNextElement(&tag), base::kErrXmlDamaged);
    EXPECT_EQ(tag, nullptr);
}

// The whole tree of a record as one line: names, attributes, texts, nesting.
std::u16string dump(const CPXMLTag* tag) {
    std::u16string out;
    // Siblings are handled by the loop and children by recursion, which ends when getFirstChild
    // gives null and the result is empty. The root's own siblings are written too, so a record
    // wrongly linked to its neighbour would show in the string.
    for (; tag; tag = tag->getNextSibling()) {
        const char16_t* text = nullptr;
        tag->getName(&text);
        out.append(u"<").append(text);
        for (const CPXMLParam* p = tag->getFirstParam(); p; p = p->getNext()) {
            const char16_t *k, *v;
            p->getName(&k);
            p->getValue(&v);
            out.append(u" ").append(k).append(u"=").append(v);
        }
        tag->getText(&text);
        // A tag without text adds nothing, while an empty but non-null text would add "text=" with
        // nothing after it, so the two cases stay distinct.
        if (text) out.append(u" text=").append(text);
        out.append(u">").append(dump(tag->getFirstChild())).append(u"</>");
    }
    return out;
}

// Each call's result, tree and the file position after it, to the end.
std::vector<std::u16string> readAll(CPXMLParser& parser, CPMemFile& file) {
    std::vector<std::u16string> calls;
    // The bound ends the loop even if a parser never reports an end.
    for (int i = 0; i < 50; ++i) {
        CPXMLTag* tag = nullptr;
        const base::HRESULT hr = parser.parseNextElement(&tag);
        std::uint32_t at = 0;
        EXPECT_EQ(file.getPosition(at), base::S_OK);
        // A call reads like "0@31 " followed by the tree. Including the position means two parsers
        // must agree on where they leave the file, not just on the tags.
        const std::string head = std::to_string(static_cast<unsigned>(hr)) + "@" + std::to_string(at) + " ";
        std::u16string call(head.begin(), head.end());
        if (tag) call.append(dump(tag));
        // The failing call is stored before the loop ends, so the error code and the position
        // after it are compared as well.
        calls.push_back(call);
        if (base::failed(hr)) break;
    }
    return calls;
}

// Names, values and texts of 255 bytes and more, values of about 64 bytes,
// many attributes, and a long text of which the control characters leave
// less than 255 bytes.
std::string longRecord() {
    std::string record = "<" + std::string(300, 'n') + " v=\"" + std::string(290, 'x') + "\xB3\"";
    for (int i = 0; i < 300; ++i) record += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    for (int i = 62; i < 66; ++i) record += " s" + std::to_string(i) + "=\"" + std::string(i, 's') + "\"";
    record += ">" + std::string(280, 't') + "<b>";
    // The text is 300 control bytes and 99 letters, since i % 3 adds 0, 1, 2 in turn: 399 bytes in
    // the file, but only 99 once the control characters are dropped.
    for (int i = 0; i < 100; ++i) record += "\t\r\n" + std::string(i % 3, 'u');
    record += "</b></" + std::string(300, 'n') + ">\r\n<c/>";
    return record;
}

TEST(XmlParser, RecordsKeptByTheCheckMatchRecordsReadFromTheFile) {
    // The oracle reads each record from the file, as a parser that was
    // placed on the first record by hand does.
    std::string tooDeep;
    // Two levels more than the limit, so the middle record cannot be accepted whichever way the
    // depth is counted by one.
    for (int i = 0; i < CPXMLParser::kMaxDepth + 2; ++i) tooDeep += "<n>";
    for (int i = 0; i < CPXMLParser::kMaxDepth + 2; ++i) tooDeep += "</n>";
    const struct {
        const char* what;
        std::string records;
    } cases[] = {
        {"white space between", "<a k=\"1 &amp; 2\">x<b/>\r\n y</a>\r\n\t <c/>\n<d>\xB3\xF3 &#32;</d>"},
        {"packed", "<a/><b/><c/>"},
        {"comments and instructions between", "<a/><!-- c --> <?p i?><b/>"},
        {"text between", "<a/> stray <b/>"},
        {"a reference between", "<a/>&#32;<b/>"},
        {"a section between", "<a/><![CDATA[ ]]><b/>"},
        {"a section inside", "<a><![CDATA[<x> & \r\n]]>t</a><b/>"},
        {"too deep", "<a/>" + tooDeep + "<b/>"},
        {"long names, values and texts", longRecord()},
    };
    for (const auto& c : cases) {
        for (const bool declared : {false, true}) {
            const std::string doc = (declared ? "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n" : "") +
                                    std::string("<ROOT_TAG>\r\n") + c.records + "\r\n</ROOT_TAG>\r\n";
            // Each parser gets a file of its own; with a shared one, the reads of one would move
            // the position of the other.
            TextFile kept(doc), read(doc);
            CPXMLParser parser(&kept.file), oracle(&read.file);
            // This must succeed for every case, the one that is too deep included. What happens to
            // the records afterwards is compared through readAll.
            ASSERT_EQ(parser.seekFirstElement(), 0) << c.what;
            std::uint32_t first = 0;
            EXPECT_EQ(kept.file.getPosition(first), base::S_OK);
            // The oracle skips seekFirstElement and starts at the offset the other parser reached,
            // so it has no records from a check to fall back on.
            EXPECT_EQ(read.file.seek(static_cast<std::int32_t>(first), base::kSeekBegin), base::S_OK);
            EXPECT_EQ(readAll(parser, kept.file), readAll(oracle, read.file)) << c.what;
        }
    }
}

TEST(XmlParser, EachRecordHasOnlyItsOwnAttributesTextsAndChildren) {
    // Records of falling and rising size, some far larger than the rest.
    std::string big = "<g>" + std::string(3000, 'w');
    for (int i = 0; i < 5000; ++i) big += "<h v=\"" + std::to_string(i) + "\"/>";
    big += "</g>";
    const std::string doc =
        "<ROOT_TAG>\n<a k=\"1\" l=\"2\">one<b x=\"y\">two</b><c/></a>\n<d/>\n<e m=\"3\"><f/></e>\n" + big +
        "\n<i/>\n<j t=\"\">\n</j>\n</ROOT_TAG>";
    // Read as the check of the document kept the records, and read from the file.
    for (const bool kept : {true, false}) {
        TextFile file(doc);
        CPXMLParser parser(&file.file);
        if (kept) {
            ASSERT_EQ(parser.seekFirstElement(), 0);
        } else {
            EXPECT_EQ(file.file.seek(11, base::kSeekBegin), base::S_OK);
        }
        std::vector<std::u16string> dumps;
        CPXMLTag* tag = nullptr;
        // The limit of 10 is above the 6 records expected, so a parser that repeats records fails
        // the comparison instead of looping for ever.
        while (dumps.size() < 10 && parser.parseNextElement(&tag) == base::S_OK) {
            if (nameOf(tag) != u"g") {
                dumps.push_back(dump(tag));
                continue;
            }
            int children = 0;
            for (const CPXMLTag* h = tag->getFirstChild(); h; h = h->getNextSibling()) {
                // Stops at the first child with a wrong parent or value, so the count in the
                // failure message is the index of that child.
                if (h->getParent() != tag || attribute(h, u"v") != number(children)) break;
                ++children;
            }
            const char16_t* text = nullptr;
            tag->getText(&text);
            dumps.push_back(u"g of " + number(children) + u" and " + number(text ? std::u16string(text).size() : 0));
        }
        // The text of j is a lone line feed, which is dropped, so no text is listed for it; its
        // empty attribute is still kept.
        const std::vector<std::u16string> expected = {
            u"<a k=1 l=2 text=one><b x=y text=two></><c></></>",
            u"<d></>",
            u"<e m=3><f></></>",
            u"g of 5000 and 3000",
            u"<i></>",
            u"<j t=></>",
        };
        EXPECT_EQ(dumps, expected) << (kept ? "kept" : "from the file");
    }
}

TEST(XmlParser, DeclarationsOfTheDocumentDoNotReachRecordsReadAlone) {
    // A record read alone knows neither the entity nor the default value;
    // records are read as such, not as the check of the document saw them.
    TextFile doc(
        "<!DOCTYPE ROOT_TAG [<!ENTITY e \"ee\"><!ATTLIST a d CDATA \"dv\">]>\n"
        "<ROOT_TAG>\n<a/>\n<b>&e;</b>\n</ROOT_TAG>");
    CPXMLParser parser(&doc.file);
    ASSERT_EQ(parser.seekFirstElement(), 0);
    CPXMLTag* tag = nullptr;
    ASSERT_EQ(parser.parseNextElement(&tag), 0);
    // The declared default, had it reached the record, would show here as an attribute d=dv.
    EXPECT_EQ(dump(tag), u"<a></>");
    EXPECT_EQ(parser.parseNextElement(&tag), base::kErrXmlDamaged);
}

TEST(XmlParser, AFileMovedBetweenRecordsIsReadWhereItStands) {
    TextFile doc("<ROOT_TAG>\n<a/>\n<b/>\n<c/>\n</ROOT_TAG>");
    CPXMLParser parser(&doc.file);
    ASSERT_EQ(parser.seekFirstElement(), 0);
    CPXMLTag* tag = nullptr;
    ASSERT_EQ(parser.parseNextElement(&tag), 0);
    EXPECT_EQ(doc.file.seek(21, base::kSeekBegin), base::S_OK);  // the "<c/>"
    ASSERT_EQ(parser.parseNextElement(&tag), 0);
    EXPECT_EQ(dump(tag), u"<c></>");
    EXPECT_EQ(doc.file.seek(16, base::kSeekBegin), base::S_OK);  // back to the "<b/>"
    ASSERT_EQ(parser.parseNextElement(&tag), 0);
    EXPECT_EQ(dump(tag), u"<b></>");
    EXPECT_EQ(doc.file.seek(12, base::kSeekBegin), base::S_OK);  // inside the "<a/>"
    // From offset 12 the text begins with the rest of the tag a, without its opening bracket. The
    // parser reports the end and does not skip ahead to b.
    EXPECT_EQ(parser.parseNextElement(&tag), base::kErrXmlNoMoreElements);
}

CPXMLTag* sampleTree() {
    // k is gone once this returns, while the tests still read the attribute, so a tag that only
    // kept this pointer would fail them. The caller has to delete the tree.
    const CPXMLParam k(u"k", u"v");
    auto* a = new CPXMLTag(u"a", &k);
    a->appendChild(new CPXMLTag(u"b", nullptr));
    a->appendChild(new CPXMLTag(u"c", nullptr));
    return a;
}

TEST(XmlWriter, WritesIndentedAndPlainForms) {
    std::unique_ptr<CPXMLTag> a(sampleTree());
    CPMemFile indented(64), plain(64);
    base::CPXMLWriter w1(&indented), w2(&plain);
    w1.setIndent(true);
    ASSERT_EQ(w1.writeTag(a.get()), 0);
    ASSERT_EQ(w2.writeTag(a.get()), 0);
    // Indenting puts one space per level before a tag and CR LF after it, also after the last one.
    EXPECT_EQ(unitsOf(indented), u"<a k=\"v\">\r\n <b/>\r\n <c/>\r\n</a>\r\n");
    EXPECT_EQ(unitsOf(plain), u"<a k=\"v\"><b/><c/></a>");
}

TEST(XmlWriter, EscapedValuesReadBackAsWritten) {
    const CPXMLParam p(u"t", u"a \"quoted\" <b> & c");
    std::unique_ptr<CPXMLTag> tag(new CPXMLTag(u"x", &p));
    CPMemFile file(64);
    base::CPXMLWriter writer(&file);
    ASSERT_EQ(writer.writeTag(tag.get()), 0);
    std::string narrow = "<ROOT_TAG>\n";
    // Dropping the high byte loses nothing here, as the written text is plain ASCII; other
    // characters would not survive the cast.
    for (char16_t c : unitsOf(file)) narrow.push_back(static_cast<char>(c));
    narrow += "\n</ROOT_TAG>";
    TextFile doc(narrow);
    CPXMLParser parser(&doc.file);
    ASSERT_EQ(parser.seekFirstElement(), 0);
    CPXMLTag* read = nullptr;
    ASSERT_EQ(parser.parseNextElement(&read), 0);
    EXPECT_EQ(attribute(read, u"t"), u"a \"quoted\" <b> & c");
}

TEST(XmlTag, CopiesKeepChildrenSiblingsAndParents) {
    std::unique_ptr<CPXMLTag> a(sampleTree());
    a->appendSibling(new CPXMLTag(u"z", nullptr));
    a->getFirstChild()->appendText(u"dropped by the copy");
    const CPXMLTag copy(*a);
    const CPXMLTag* b = copy.getFirstChild();
    ASSERT_TRUE(b && b->getNextSibling());
    EXPECT_EQ(nameOf(b->getNextSibling()), u"c");
    EXPECT_EQ(b->getParent(), &copy);
    EXPECT_EQ(b->getNextSibling()->getParent(), &copy);
    // Starts non-null so that the null below must come from getText. The copy leaves the text out
    // but keeps tags, attributes and links.
    const char16_t* text = u"";
    b->getText(&text);
    EXPECT_EQ(text, nullptr);
    ASSERT_TRUE(copy.getNextSibling());
    EXPECT_EQ(nameOf(copy.getNextSibling()), u"z");
    EXPECT_EQ(attribute(&copy, u"k"), u"v");
}

}  // namespace
