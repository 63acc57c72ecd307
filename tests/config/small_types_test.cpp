/*
 * Checks the packing, defaults and comparisons of small value types: values wider than their field
 * are cut without changing the next one, default objects are null or zero, and equality looks at
 * both parts of a reference.
 */
#include "config/small_types.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SmallTypes, TextCodeAndTextId) {
    kernel::SPTextCode code;
    code.set(5, 1);
    EXPECT_EQ(code.value, 0x105u);
    // 0x1FF does not fit the 8 bits of the kind, so its ninth bit is dropped: the kind reads 0xFF
    // and the index 3.
    code.set(0x1FF, 3);
    EXPECT_EQ(code.getKind(), 0xFFu);
    EXPECT_EQ(code.getIndex(), 3u);

    const base::SPTextId zero;
    EXPECT_EQ(zero, base::SPTextId(0, 0));
    EXPECT_NE(zero, base::SPTextId(0, 1));
    EXPECT_NE(zero, base::SPTextId(1, 0));
    const base::SPTextId wide(2, 0x1234567);  // the index keeps 24 bits
    EXPECT_EQ(static_cast<std::uint32_t>(wide.index), 0x234567u);
    EXPECT_EQ(wide.kind, 2);
}

TEST(SmallTypes, ObjectRefs) {
    const kernel::SPObjectRef none;
    EXPECT_TRUE(none.isNull());
    EXPECT_EQ(none.index, 0u);
    kernel::SPObjectRef ref;
    ref.set(base::IDObject_t(0x0A0203u), 4);
    EXPECT_FALSE(ref.isNull());
    // The number and the three parts name one object: 3 + (2 << 8) + (5 << 17) is 0x0A0203.
    EXPECT_TRUE(ref.isObjectId(base::IDObject_t(3, 5, 2)));
    EXPECT_EQ(ref, kernel::SPObjectRef(base::IDObject_t(0x0A0203u), 4));
    EXPECT_FALSE(ref == kernel::SPObjectRef(base::IDObject_t(0x0A0203u), 5));
}

TEST(SmallTypes, FormattedStringsAndNamedIds) {
    const kernel::CPFString s(u"%d km, %s", 12, u"Vaduz");
    EXPECT_EQ(std::u16string(s.getTextPtr()), u"12 km, Vaduz");
    const kernel::SPNamedId named;
    EXPECT_EQ(named.id.value, 0u);
    EXPECT_TRUE(named.name.isEmpty());
    EXPECT_EQ(named.value, 0);
}

}  // namespace
