/*
 * Checks how a clustered record packs typed fields into one byte image: offsets, byte order, the
 * presence bitmap behind the data, and the messages raised for bad input. A field list is built
 * with AddFields, PackFields then writes offsets and lengths into the fields, and a PADRecord is
 * constructed over the packed list. That order matters, because the record takes its layout from
 * the fields. The fixture supplies a five-field list, and tests that need another layout build
 * their own.
 */
#include "kq/clustered/PADRecord.h"

#include "ClusteredTestFiles.h"

#include "kq/clustered/PADFileClustered.h"
#include "kq/core/KqDate.h"
#include "kq/core/KqTime.h"
#include "kq/core/KqTimestamp.h"
#include "kq/file/KqBlob.h"

#include "tests/support/KqMessage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using clusteredtest::AddFields;

namespace {

// The explicit length keeps zero bytes in the string, so a comparison covers the whole record
// including its bitmap.
std::string Image(PADRecord &record)
{
    return std::string(reinterpret_cast<const char *>(record.GetBytes()), record.GetRecordLength());
}

class PADRecordTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AddFields(fields,
                  {{"N", 'N', 8}, {"A", 'A', 3}, {"L", 'L', 1}, {"B", 'B', 2}, {"T", 'T', 9}});
        PADFileClustered().PackFields(fields);
    }
    KqPointerVector<KqField> fields;
};

TEST_F(PADRecordTest, LaysOutFieldsAndTheBitmapByteForByte)
{
    struct
    {
        // Fields follow each other without gaps: 0+8=8, 8+3=11, 11+1=12, 12+5=17. The B field is
        // declared with 2 but packed as 5 bytes, a count byte and four bytes of inline data.
        int16_t offset, length;
    } expected[] = {{0, 8}, {8, 3}, {11, 1}, {12, 5}, {17, 9}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(fields[i]->GetByteOffset(), expected[i].offset);
        EXPECT_EQ(fields[i]->GetLength(), expected[i].length);
    }
    PADRecord record(fields, nullptr);
    // The data ends at 17+9=26, and five fields need one bitmap byte, which makes 27.
    ASSERT_EQ(record.GetRecordLength(), 27u);
    EXPECT_EQ(record.GetBitmapPosition(), 26);
    record.PutNumber(0, 1.0);
    record.PutAlpha(1, "ab");
    record.PutBoolean(2, true);
    KqBlob blob("xyz", 3);
    record.PutBLOB(3, blob);
    KqTimestamp stamp;
    // The T field keeps the last nine of these seventeen digits; the eight date digits in front
    // are not stored.
    stamp.SetString("00010101123456789");
    record.PutTime(4, KqTime(stamp));
    // The lengths are spelled out because the pieces contain zero bytes. 1.0 is stored as a
    // little-endian double, "ab" is padded with a zero to three bytes, and five presence bits
    // counted from the high end give 11111000, or 0xF8.
    const std::string expectedImage = std::string("\0\0\0\0\0\0\xF0\x3F", 8) +
                                      std::string("ab\0", 3) + "\x01" +
                                      std::string("\x03xyz\0", 5) + "123456789" + "\xF8";
    EXPECT_EQ(Image(record), expectedImage);
}

TEST(PADRecordByteOrderTest, StoresIntegersLeastSignificantByteFirst)
{
    KqPointerVector<KqField> fields;
    AddFields(fields, {{"S", 'S', 2}, {"U", 'U', 2}, {"I", 'I', 4}, {"W", 'W', 4}});
    PADFileClustered().PackFields(fields);
    PADRecord record(fields, nullptr);
    record.PutShort(0, -2);
    record.PutUnsignedShort(1, 0x0102);
    record.PutLong(2, 0x01020304);
    record.PutUnsignedLong(3, 0xA1B2C3D4u);
    // -2 is 0xFFFE and is stored as FE FF. The four fields take 2+2+4+4=12 bytes, and their four
    // presence bits add F0 as the thirteenth.
    EXPECT_EQ(Image(record),
              std::string("\xFE\xFF\x02\x01\x04\x03\x02\x01\xD4\xC3\xB2\xA1\xF0", 13));
    EXPECT_EQ(record.GetShort(0), -2);
    EXPECT_EQ(record.GetUnsignedShort(1), 0x0102);
    EXPECT_EQ(record.GetLong(2), 0x01020304);
    EXPECT_EQ(record.GetUnsignedLong(3), 0xA1B2C3D4u);
}

TEST_F(PADRecordTest, KeepsOnePresenceBitPerField)
{
    PADRecord record(fields, nullptr);
    for (uint16_t i = 0; i < 5; ++i)
        EXPECT_TRUE(record.GetIsBlank(i));
    // Zero is a stored value, not a blank, so the presence bit has to be set.
    record.PutShort(2, 0);
    EXPECT_FALSE(record.GetIsBlank(2));
    record.PutBlank(2);
    EXPECT_TRUE(record.GetIsBlank(2));
    // The L field is one byte wide, so just the low byte of the short is checked.
    EXPECT_EQ(record.GetShort(2) & 0xFF, 0);
    KqTimestamp stamp;
    record.PutTimestamp(1, stamp);
    EXPECT_FALSE(record.GetIsBlank(1));

    KqPointerVector<KqField> nine;
    AddFields(nine, {{"a", 'L', 1},
                     {"b", 'L', 1},
                     {"c", 'L', 1},
                     {"d", 'L', 1},
                     {"e", 'L', 1},
                     {"f", 'L', 1},
                     {"g", 'L', 1},
                     {"h", 'L', 1}});
    PADFileClustered().PackFields(nine);
    // Eight one-byte fields fill exactly one bitmap byte: 8+1=9.
    EXPECT_EQ(PADRecord(nine, nullptr).GetRecordLength(), 9u);
    // The ninth field is appended to the same list, so the list must be packed again. It opens a
    // second bitmap byte: 9+2=11.
    AddFields(nine, {{"i", 'L', 1}});
    PADFileClustered().PackFields(nine);
    PADRecord ninth(nine, nullptr);
    EXPECT_EQ(ninth.GetRecordLength(), 11u);
    ninth.PutBoolean(8, true);
    // The data takes bytes 0 to 8 and the bitmap bytes 9 and 10, so field 8 owns the high bit of
    // byte 10.
    EXPECT_EQ(ninth.GetBytes()[10], 0x80);
}

TEST_F(PADRecordTest, ReadsBackWhatItStores)
{
    PADRecord record(fields, nullptr);
    char text[4];
    record.PutAlpha(1, "xyzzy");
    record.GetAlpha(1, text, sizeof text, false);
    EXPECT_STREQ(text, "xyz");
    // A buffer of three holds two characters and the terminator. A size of zero has no room even
    // for the terminator and is refused.
    record.GetAlpha(1, text, 3, false);
    EXPECT_STREQ(text, "xy");
    EXPECT_EQ(MessageOf([&] { record.GetAlpha(1, text, 0, false); }), "Buffer too small");

    KqTimestamp stamp;
    stamp.SetString("00010101235958123");
    record.PutTime(4, KqTime(stamp));
    KqTime time;
    record.GetTime(4, time);
    EXPECT_STREQ(time.GetTimestamp().GetString(), "00010101235958123");

    KqBlob large("0123456789", 10);
    // Ten bytes exceed the four inline ones, and this record was built with a null blob file.
    EXPECT_EQ(MessageOf([&] { record.PutBLOB(3, large); }), "Blob field 3 needs a blob file");
    KqBlob empty;
    record.PutBLOB(3, empty);
    EXPECT_TRUE(record.GetIsBlank(3));
    EXPECT_EQ(record.GetBLOBIndex(3), 0);
    EXPECT_EQ(MessageOf([&] { record.GetLong(7); }), "Index 7 out of range; array is from 0 to 4");
    // A number read from a lone one-byte field would reach past the record.
    KqPointerVector<KqField> flag;
    AddFields(flag, {{"flag", 'L', 1}});
    PADFileClustered().PackFields(flag);
    PADRecord small(flag, nullptr);
    EXPECT_EQ(MessageOf([&] { small.GetNumber(0); }), "Field 0 cannot hold 8 bytes");
}

TEST_F(PADRecordTest, RefusesAnInlineBlobLongerThanItsField)
{
    PADRecord record(fields, nullptr);
    std::string image = Image(record);
    // Byte 12 is the count byte of the B field. A count of 9 in loaded data must be refused before
    // bytes beyond the field are read.
    image[12] = '\x09';
    record.SetRecordData(image.data());
    KqBlob blob;
    EXPECT_EQ(MessageOf([&] { record.GetBLOB(3, blob); }),
              "Blob field 3 holds 9 inline bytes in 4");
}

TEST(PADPackFieldsTest, RefusesLettersItDoesNotKnow)
{
    KqPointerVector<KqField> fields;
    AddFields(fields, {{"ok", 'I', 4}, {"odd", 'Q', 4}});
    EXPECT_EQ(MessageOf([&] { PADFileClustered().PackFields(fields); }), "Unknown field type 'Q'");
    EXPECT_EQ(fields[0]->GetByteOffset(), 0);
}

} // namespace
