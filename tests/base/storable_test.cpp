/*
 * Compares the exact bytes that storable containers write to a memory file with bytes worked out
 * by hand. A container writes its own part first; the objects it refers to go through a commit
 * queue, which appends them at the end of the file and puts into the referring field the distance
 * from that field to the object. Numbers go out low byte first. The failures tested return E_FAIL
 * and leave a message with the reporter, which the tests install first and remove afterwards.
 */
#include "base/containers/storable.h"
#include "base/io/mem_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace base;

namespace {

std::vector<std::uint8_t> bytesOf(CPMemFile& file) {
    std::uint32_t length = 0;
    (void)file.getLength(length);  // a file that holds nothing stays at 0
    return std::vector<std::uint8_t>(file.getData(), file.getData() + length);
}

std::vector<std::uint8_t> write(CPStorableObjectW& object) {
    CPMemFile file(64);
    EXPECT_EQ(object.serialize(file), S_OK);
    return bytesOf(file);
}

// Its data and virtual function push the CPStorableObjectW part away from the start of Text, so
// queued pointers must be converted, not merely reinterpreted.
struct Padding {
    virtual ~Padding() = default;
    std::uint8_t bytes[3] = {};
};

// A stored text whose storable part is not its first base.
struct Text : Padding, CPStorableObjectW {
    explicit Text(std::string t) : text(std::move(t)) {}
    HRESULT internalSerialize(CPFile& file, CPCommitQueue&) override {
        // No length and no terminator go out, so the bytes in the file show just where each text
        // landed.
        return file.writeExact(text.data(), static_cast<std::uint32_t>(text.size()));
    }
    std::string text;
};

// Tests clear it first or expect a text different from the one before, so a stale message cannot
// pass.
std::u16string lastError;
void captureError(const char16_t* text, const char16_t*) { lastError = text; }

}  // namespace

TEST(StorableContainers, CountedListsOfValues) {
    CPBArray<std::uint16_t> empty;
    EXPECT_EQ(write(empty), (std::vector<std::uint8_t>{0, 0}));
    CPBArray<std::uint16_t> values;
    values.addTail(0x1234);
    values.addTail(0xABCD);
    EXPECT_EQ(write(values), (std::vector<std::uint8_t>{2, 0, 0x34, 0x12, 0xCD, 0xAB}));
}

TEST(StorableContainers, CountedListsOfReferences) {
    CPLArray<Text*> empty;
    EXPECT_EQ(write(empty), (std::vector<std::uint8_t>{0, 0}));
    Text first("AB"), third("xyz");
    CPLArray<Text*> refs;
    refs.addTail(&first);
    // A null reference keeps its place in the list, with 0x80000000 instead of a distance. The
    // others hold 14 - 2 = 12 and 16 - 10 = 6.
    refs.addTail(nullptr);
    refs.addTail(&third);
    // count, three fields at 2, 6 and 10, then the texts at 14 and 16.
    EXPECT_EQ(write(refs),
              (std::vector<std::uint8_t>{3, 0, 12, 0, 0, 0, 0, 0, 0, 0x80, 6, 0, 0, 0, 'A', 'B', 'x', 'y', 'z'}));
}

TEST(StorableContainers, TooManyElementsIsALogicError) {
    setLogicErrorReporter(&captureError);
    CPBArray<std::uint8_t> many;
    // 65536 is one more than a 16-bit count can hold.
    for (int i = 0; i < 65536; ++i) many.addHead(1);
    CPMemFile file(1024);
    lastError.clear();
    EXPECT_EQ(many.serialize(file), E_FAIL);
    EXPECT_EQ(lastError, u"CPBArray<Type>::internalSerialize");
    EXPECT_EQ(bytesOf(file), (std::vector<std::uint8_t>{0, 0}));  // the count went out first

    CPLArray<Text*> refs;
    for (int i = 0; i < 65536; ++i) refs.addHead(nullptr);
    CPMemFile other(1024);
    EXPECT_EQ(refs.serialize(other), E_FAIL);
    EXPECT_EQ(lastError, u"CPLArray<Type>::internalSerialize");
    EXPECT_TRUE(bytesOf(other).empty());
    setLogicErrorReporter(nullptr);
}

TEST(StorableContainers, SlotArrays) {
    CPSmartArrayW<UInt24_t, std::uint32_t, UInt24_t, 8> values;
    EXPECT_EQ(write(values), (std::vector<std::uint8_t>{0}));
    // The leading byte has one bit for each filled slot: slots 0 and 7 give 0x01 + 0x80 = 0x81,
    // and just those two values follow.
    values.setAt(0, 0x01123456u);  // only the low 24 bits count
    values.setAt(3, 0x05000000u);  // low 24 bits zero: empty
    values.setAt(7, 0x00ABCDEFu);
    EXPECT_EQ(values.getCount(), 2);
    EXPECT_EQ(write(values), (std::vector<std::uint8_t>{0x81, 0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB}));

    struct CPKVDFId {};
    CPSmartArrayW<IDObjInVol_t, CPId, CPKVDFId, 8> ids;
    ids.setAt(1, CPId(2, 0x12345603u, 0, 0));  // the object index, without the source byte
    ids.setAt(2, CPId(1, 0, 7, 0));            // object id 0 but not all zero: filled
    // Slots 1 and 2 give 0x06; 0x12345603 loses its low byte and goes out as 0x123456.
    EXPECT_EQ(write(ids), (std::vector<std::uint8_t>{0x06, 0x56, 0x34, 0x12, 0, 0, 0}));
}

TEST(StorableContainers, IndexesWithSubIndexes) {
    auto* sub = new CPBasicIndex<IDGDF_t>(2, 10);
    (*sub)[0] = IDGDF_t(0x11223344u, 5);
    CPIndex1Allocated<CPBasicIndex<IDGDF_t>> index(3, 7);
    index[1] = sub;
    const auto bytes = write(index);
    const std::vector<std::uint8_t> expected = {
        7,    0,    0,    0,    9,  0, 0, 0, 3, 0, 0, 0,     // first 7, last 9, count 3
        0,    0,    0,    0x80, 8,  0, 0, 0, 0, 0, 0, 0x80,  // only the middle field refers
        10,   0,    0,    0,    11, 0, 0, 0, 2, 0, 0, 0,     // the sub-index at 24
        0x44, 0x33, 0x22, 0x11, 5,  0, 0, 0, 0, 0};
    EXPECT_EQ(bytes, expected);
}

TEST(CommitQueue, OrderedByPriorityNewerLast) {
    CPCommitQueue queue;
    Text a("a"), b("b"), c("c"), d("d");
    queue.queue(&a, 0, 70, 4);
    queue.queue(&b, 0, 10, 4);
    queue.queue(&c, 0, 70, 4);
    queue.queue(&d, 0, 40, 4);
    std::string order;
    for (CPPosition pos = queue.getHeadPosition(); pos;) order += static_cast<Text*>(queue.getNext(pos).object)->text;
    EXPECT_EQ(order, "bdac");
}

TEST(CommitQueue, NarrowFieldsAndTheirLimits) {
    setLogicErrorReporter(&captureError);
    Text target("T");
    CPMemFile file(64);
    const std::uint8_t field[3] = {0xEE, 0xEE, 0xEE};
    EXPECT_EQ(file.writeExact(field, 3), base::S_OK);
    CPCommitQueue queue;
    // The text lands at 3, so the one-byte field at 0 gets 3. The null reference sets its two
    // bytes to 0, unlike the four-byte fields, which get 0x80000000.
    queue.queue(&target, 0, 1, 1);
    queue.queue(nullptr, 1, 2, 2);
    EXPECT_EQ(commitSerialize(file, queue), S_OK);
    EXPECT_EQ(bytesOf(file), (std::vector<std::uint8_t>{3, 0, 0, 'T'}));

    CPMemFile far(64);
    std::vector<std::uint8_t> filler(300, 0);
    // The text would land at 300, a distance that one byte cannot hold.
    EXPECT_EQ(far.writeExact(filler.data(), 300), base::S_OK);
    CPCommitQueue tooFar;
    tooFar.queue(&target, 0, 1, 1);
    lastError.clear();
    EXPECT_EQ(commitSerialize(far, tooFar), E_FAIL);
    EXPECT_EQ(lastError, u"Offset jest zbyt długi!\r\nTrzeba zmienić podejście");
    CPCommitQueue badWidth;
    badWidth.queue(&target, 0, 1, 3);
    EXPECT_EQ(commitSerialize(far, badWidth), E_FAIL);
    EXPECT_EQ(lastError, u"Nieprawidłowe dane!");
    setLogicErrorReporter(nullptr);
}
