/*
 * Fixes the stored byte format of the archive and how it behaves on damaged input. Most tests
 * store values into a CPMemFile, compare the bytes with a literal sequence, then read them back
 * through a Loader; others start from bytes built by hand. The streaming operators report failure
 * by throwing a CPException pointer, which thrownBy turns into a code. Class creators go into a
 * registry shared by the process, so each test that reads a Sample registers its creator first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "base/containers/ref_count.h"
#include "base/coords/coord_converter.h"
#include "base/coords/spatial_reference.h"
#include "base/error.h"
#include "base/io/archive.h"
#include "base/io/mem_file.h"
#include "base/text/cp_string.h"

namespace {

using namespace base;

// The archive's string key, as the stored files have it.
constexpr std::uint8_t kKey[20] = {0x4B, 0x1D, 0x93, 0x6E, 0x27, 0xB8, 0x52, 0x0F, 0xE4, 0x31,
                                   0x7A, 0xC6, 0x18, 0x9D, 0x65, 0x2C, 0xF1, 0x83, 0x3E, 0xA9};

std::string bytesOf(CPMemFile& file) {
    std::uint32_t length = 0;
    (void)file.getLength(length);  // a file that holds nothing stays at 0
    return std::string(reinterpret_cast<const char*>(file.getData()), length);
}

// A loading archive over bytes assembled in the test.
struct Loader {
    // The members are initialised in the order of their declarations, and each uses the one
    // before: the file wraps the buffer of data, and the archive keeps the address of file.
    // Reordering the declarations would hand out a buffer that does not exist yet.
    explicit Loader(const std::string& bytes)
        : data(bytes), file(reinterpret_cast<std::uint8_t*>(data.data()), data.size()), archive(&file, kArchiveLoad) {}
    std::string data;
    CPMemFile file;
    CPArchive archive;
};

// Runs the reads and gives the code of the CPException they raised, 0 for none.
template <class F>
HRESULT thrownBy(F&& work) {
    // The exception arrives as an owned pointer, so whoever catches it must delete it, and the
    // code has to be read before that.
    try {
        work();
    } catch (CPException* e) {
        const HRESULT code = e->getCode();
        delete e;
        return code;
    }
    return S_OK;
}

TEST(Archive, ValuesAreLittleEndianAndUnpadded) {
    CPMemFile file(64);
    CPArchive out(&file, kArchiveStore);
    EXPECT_TRUE(out.isStoring());
    out << std::uint8_t{0xAB} << std::int16_t{-2} << std::uint32_t{0x01020304} << 1.5f << -2.0;
    // One byte, then two, four, four and eight make 19 without padding. The length is given
    // explicitly because the text contains zero bytes, at which a plain literal would end. 1.5f is
    // 0x3FC00000 and so ends in C0 3F.
    EXPECT_EQ(bytesOf(file), std::string("\xAB\xFE\xFF\x04\x03\x02\x01\x00\x00\xC0\x3F"
                                         "\x00\x00\x00\x00\x00\x00\x00\xC0",
                                         19));
    Loader in(bytesOf(file));
    EXPECT_TRUE(in.archive.isLoading());
    std::uint8_t b;
    std::int16_t s;
    std::uint32_t u;
    float f;
    double d;
    in.archive >> b >> s >> u >> f >> d;
    EXPECT_EQ(b, 0xAB);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(u, 0x01020304u);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(d, -2.0);
    // The five reads have used up all 19 bytes, so one more byte fails.
    EXPECT_EQ(thrownBy([&] { in.archive >> b; }), E_FAIL);  // past the end
}

TEST(Archive, StringsAreScrambledFromTheirLastUnitBackwards) {
    CPMemFile file(64);
    CPArchive out(&file, kArchiveStore);
    const CPString one(u"A");
    out << CPString(u"") << one;
    // A string record is a kind byte, a four-byte length in units, then the units. An empty string
    // is just this five-byte head.
    std::string expected("\x00\x00\x00\x00\x00", 5);
    expected += std::string("\x00\x01\x00\x00\x00", 5);
    // The key is applied to the low byte of a UTF-16 unit; the high byte is stored as it is.
    expected += static_cast<char>('A' ^ kKey[0]);
    expected += '\0';
    EXPECT_EQ(bytesOf(file), expected);
    EXPECT_EQ(one, u"A");  // the caller's string is left as it was

    // Twenty-one units: the first and the last both use key value 0.
    CPMemFile longer(64);
    CPArchive out2(&longer, kArchiveStore);
    out2 << CPString(u"abcdefghijklmnopqrstu");
    const std::string stored = bytesOf(longer);
    ASSERT_EQ(stored.size(), 5u + 42u);
    // The key index is the distance from the last unit, modulo the 20 key bytes. Among 21 units
    // 'a' is 20 away and wraps to 0, 'u' is 0 away and 't' is 1 away.
    EXPECT_EQ(static_cast<std::uint8_t>(stored[5]), 'a' ^ kKey[0]);
    EXPECT_EQ(static_cast<std::uint8_t>(stored[5 + 40]), 'u' ^ kKey[0]);
    EXPECT_EQ(static_cast<std::uint8_t>(stored[5 + 38]), 't' ^ kKey[1]);
}

TEST(Archive, ReadsWideAndEightBitStringsAssembledByHand) {
    // "Łó" as UTF-16 (kind 0), then "ab" as 8-bit text (kind 7), then an int.
    std::string bytes("\x00\x02\x00\x00\x00", 5);
    // U+0141 has low byte 0x41 and high byte 0x01. It is the first of two units, so it takes key
    // byte 1, and the last unit takes key byte 0.
    bytes += static_cast<char>(0x41 ^ kKey[1]);
    bytes += static_cast<char>(0x01);
    bytes += static_cast<char>(0xF3 ^ kKey[0]);
    bytes += '\0';
    bytes += std::string("\x07\x02\x00\x00\x00", 5);
    bytes += static_cast<char>('a' ^ kKey[1]);
    bytes += static_cast<char>('b' ^ kKey[0]);
    // The number 42 behind the strings shows that each read consumed exactly its own bytes: two
    // per unit for kind 0, one per unit for kind 7.
    bytes += std::string("\x2A\x00\x00\x00", 4);
    Loader in(bytes);
    CPString wide(u"a much longer text that must go"), narrow;
    std::int32_t after = 0;
    in.archive >> wide >> narrow >> after;
    EXPECT_EQ(wide, u"Łó");
    EXPECT_EQ(wide.getLength(), 2);
    EXPECT_EQ(narrow, u"ab");
    EXPECT_EQ(after, 42);
}

TEST(Archive, LyingLengthsEndInAnExceptionNotAnAllocation) {
    // The length claims 0x3FFFFFFF units, nearly 2 GB of text, while three bytes follow.
    Loader in(
        std::string("\x00\xFF\xFF\xFF\x3F"
                    "abc",
                    8));
    CPString s;
    EXPECT_EQ(thrownBy([&] { in.archive >> s; }), E_FAIL);
    // The kind byte and three of the four length bytes: the head itself is cut.
    Loader cut(std::string("\x00\x03\x00\x00", 4));
    EXPECT_EQ(thrownBy([&] { cut.archive >> s; }), E_FAIL);
}

// A class of the test's own, with the id 77.
class Sample : public CPSerializableObject {
public:
    static CPSerializableObject* create(void*) { return new Sample; }
    Sample() { ++alive; }
    ~Sample() override { --alive; }
    // Counts the living instances, so that tests can tell whether the archive freed an object it
    // had created.
    static inline int alive = 0;
    std::uint16_t getClassId() const override { return 77; }
    HRESULT serialize(CPArchive& archive) override {
        if (archive.isStoring()) {
            archive << value << name;
        } else {
            archive >> value >> name;
        }
        // A negative value makes the object fail after it has read all its fields, which lets a
        // test tell a failing object from a stream that ends early.
        return value < 0 ? E_UNEXPECTED : S_OK;
    }
    std::int32_t value = 0;
    CPString name;
};

TEST(Archive, ObjectsAreTheirClassIdAndTheirFields) {
    ASSERT_TRUE(registerClassCreator(77, &Sample::create));
    Sample sample;
    sample.value = 5;
    sample.name = u"x";
    CPMemFile file(64);
    CPArchive out(&file, kArchiveStore);
    out << static_cast<CPSerializableObject*>(&sample);
    // The class id 77 is stored in two bytes (4D 00), followed by the value 5 in four and the
    // string's five-byte head.
    std::string expected("\x4D\x00\x05\x00\x00\x00\x00\x01\x00\x00\x00", 11);
    expected += static_cast<char>('x' ^ kKey[0]);
    expected += '\0';
    EXPECT_EQ(bytesOf(file), expected);

    Loader in(expected);
    CPSerializableObject* read = nullptr;
    in.archive >> read;
    // The caller owns the object that was read; it is wrapped before the assertion so that no
    // early return leaks it.
    std::unique_ptr<CPSerializableObject> owned(read);
    ASSERT_TRUE(read);
    EXPECT_EQ(static_cast<Sample*>(read)->value, 5);
    EXPECT_EQ(static_cast<Sample*>(read)->name, u"x");
}

// Another class of the test's own, never stored.
class Unrelated : public CPSerializableObject {
public:
    std::uint16_t getClassId() const override { return 78; }
    HRESULT serialize(CPArchive&) override { return S_OK; }
};

TEST(Archive, AnObjectReadAsAClassIsKeptOnlyWhenItIsOne) {
    ASSERT_TRUE(registerClassCreator(77, &Sample::create));
    Sample sample;
    sample.value = 5;
    CPMemFile file(64);
    CPArchive out(&file, kArchiveStore);
    // Storing the same object twice writes two complete records of 11 bytes each, not a reference
    // to the first.
    out << static_cast<CPSerializableObject*>(&sample) << static_cast<CPSerializableObject*>(&sample);
    const std::string twice = bytesOf(file);

    Loader in(twice);
    const std::unique_ptr<Sample> kept = readObjectAs<Sample>(in.archive);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->value, 5);
    EXPECT_EQ(readObjectAs<Unrelated>(in.archive), nullptr) << "a record of another class";
    // The two left are sample and kept. The second record did create a Sample, which was destroyed
    // when it turned out not to be an Unrelated.
    EXPECT_EQ(Sample::alive, 2) << "the object of the other class is freed";

    // Seven bytes hold the id, the value and the string's kind byte, so the read fails inside the
    // string's length.
    Loader cut(twice.substr(0, 7));
    EXPECT_EQ(thrownBy([&] { (void)readObjectAs<Sample>(cut.archive); }), E_FAIL);
    EXPECT_EQ(Sample::alive, 2);
}

TEST(Archive, UnknownClassIdsAndFailingObjectsThrow) {
    ASSERT_TRUE(registerClassCreator(77, &Sample::create));
    struct Case {
        const char* what;
        std::string bytes;
        HRESULT code;
        std::uint32_t consumed;
    };
    // An id that cannot be resolved consumes just its two bytes: 0x1000 is 4096, which
    // registration refuses as well, and 0x4E is 78, which has no creator. The third record holds
    // the value -1 and is read to its end before the object reports E_UNEXPECTED.
    const Case cases[] = {
        {"id beyond the table", std::string("\x00\x10\x00\x00", 4), E_FAIL, 2},
        {"id without a creator", std::string("\x4E\x00\x00\x00", 4), E_FAIL, 2},
        {"object that fails", std::string("\x4D\x00\xFF\xFF\xFF\xFF\x00\x00\x00\x00\x00", 11), E_UNEXPECTED, 11},
        {"object cut short", std::string("\x4D\x00\x05\x00\x00\x00\x00", 7), E_FAIL, 7},
    };
    for (const auto& c : cases) {
        Loader in(c.bytes);
        CPSerializableObject* read = nullptr;
        EXPECT_EQ(thrownBy([&] { in.archive >> read; }), c.code) << c.what;
        std::uint32_t position = 0;
        EXPECT_EQ(in.file.getPosition(position), base::S_OK);
        EXPECT_EQ(position, c.consumed) << c.what;
        // An object that failed partway is freed, and the caller's pointer stays empty.
        EXPECT_EQ(read, nullptr) << c.what;
        EXPECT_EQ(Sample::alive, 0) << c.what;
    }
    CPSerializableObject* none = nullptr;
    EXPECT_EQ(createObjectByClassId(0x10000 + 77, &none), S_OK);  // only the low 16 bits count
    delete none;
    EXPECT_FALSE(registerClassCreator(4096, &Sample::create));
}

TEST(Archive, RawTransfersReturnCodesAndNeverThrow) {
    std::uint8_t fixed[3] = {};
    CPMemFile file(fixed, 3, 0);
    CPArchive out(&file, kArchiveStore);
    std::uint32_t moved = 0;
    // The buffer has three bytes and a grow step of 0, so four bytes cannot fit. writeRaw returns
    // the code, while write and flush throw the code that the file gave.
    EXPECT_EQ(out.writeRaw("abcd", 4, &moved), E_FAIL);
    EXPECT_EQ(thrownBy([&] { out.write("abcd", 4); }), E_FAIL);
    EXPECT_EQ(thrownBy([&] { out.flush(); }), E_NOTIMPL);
}

}  // namespace

namespace {

TEST(Archive, ReferenceSystemsAreTwelveOrFortyFourBytes) {
    using namespace base;
    CPMemFile file(128);
    CPArchive out(&file, kArchiveStore);
    const CPSpatialReferenceSystem plain(0.5, nullptr, false);
    CPCoordConverter grid(19.0, 0.9993, -500000.0, 5300000.0);
    const CPSpatialReferenceSystem national(1.0, &grid, false);
    out << plain;
    std::uint32_t length = 0;
    EXPECT_EQ(file.getLength(length), base::S_OK);
    // A system without a converter takes 12 bytes. A converter adds four doubles, 32 bytes, which
    // makes 44 and a total of 56.
    EXPECT_EQ(length, 12u);
    out << national;
    EXPECT_EQ(file.getLength(length), base::S_OK);
    ASSERT_EQ(length, 56u);
    // The converter's doubles: scale, meridian, northing offset, easting offset.
    double stored[4];
    // The doubles start at 24: 12 bytes of the first record and the 12 leading bytes of the
    // second. Their order differs from the constructor's, which takes the meridian before the
    // scale and the easting before the northing offset.
    std::memcpy(stored, file.getData() + 24, sizeof stored);
    EXPECT_EQ(stored[0], 0.9993);
    EXPECT_EQ(stored[1], 19.0);
    EXPECT_EQ(stored[2], 5300000.0);
    EXPECT_EQ(stored[3], -500000.0);

    Loader in(bytesOf(file));
    CPSmartPtr<CPSpatialReferenceSystem> first, second;
    in.archive >> first >> second;
    EXPECT_EQ(first->getUnitSize(), 0.5);
    EXPECT_EQ(first->getConverter(), nullptr);
    ASSERT_NE(second->getConverter(), nullptr);
    EXPECT_EQ(second->getConverter()->eastingOffset(), -500000.0);
    EXPECT_EQ(second->getConverter()->centralMeridian(), 19.0);
}

}  // namespace
