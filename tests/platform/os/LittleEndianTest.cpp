/*
 * Checks that integers are stored lowest byte first in a given number of bytes, and that loading
 * those bytes gives the value back.
 */
#include "platform/os/LittleEndian.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(LittleEndian, StoresLeastSignificantByteFirstAndLoadsItBack)
{
    struct Case
    {
        uint64_t value;
        int count;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {0x01, 1, {0x01}},
        {0x1234, 2, {0x34, 0x12}},
        {0xFFFE, 2, {0xFE, 0xFF}},
        {0x01020304, 4, {0x04, 0x03, 0x02, 0x01}},
        {0xA1B2C3D4, 4, {0xD4, 0xC3, 0xB2, 0xA1}},
        {0x0102030405060708, 8, {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}},
        {0xFFFFFFFFFFFFFFFF, 8, std::vector<uint8_t>(8, 0xFF)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        // One spare byte filled with 0xEE follows the count: for count 2 the buffer holds 3 bytes,
        // and the third must still be 0xEE afterwards.
        std::vector<uint8_t> stored(static_cast<size_t>(c.count) + 1, 0xEE);
        os::StoreLittleEndian(stored.data(), c.value, c.count);
        EXPECT_EQ(std::vector<uint8_t>(stored.begin(), stored.end() - 1), c.bytes);
        EXPECT_EQ(stored.back(), 0xEE) << "nothing written past the count";
        EXPECT_EQ(os::LoadLittleEndian(c.bytes.data(), c.count), c.value);
    }
    // Only the low bytes are stored.
    uint8_t two[2];
    os::StoreLittleEndian(two, 0xABCD1234, 2);
    EXPECT_EQ(os::LoadLittleEndian16(two), 0x1234);
    // The highest byte comes last, and its 0x80 sets the top bit, so the result must come back as
    // unsigned 0x80000000.
    const uint8_t four[] = {0x00, 0x00, 0x00, 0x80};
    EXPECT_EQ(os::LoadLittleEndian32(four), 0x80000000u);
}

} // namespace
