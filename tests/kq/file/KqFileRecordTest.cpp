/*
 * Follows field values through a record held in memory, between the stored text, the native form
 * and the text shown to a user. The fixture makes one field for each of eleven types; its tests
 * either set the stored values directly and read them back through GetField, or put texts in and
 * look at what was stored. The three-argument GetField gives the native form, the one with a
 * fourth argument gives text. Formats and filters belong to the fields, so setting one changes how
 * the same stored value is shown and read. Tests without the fixture cover date checking,
 * scrambling of bytes and the reference counts of blobs.
 */
#include "MemoryFile.h"

#include "kq/file/KqDateFilter.h"
#include "kq/file/KqFieldNotFoundException.h"
#include "kq/file/KqFormatLib.h"
#include "kq/file/KqNumberFilter.h"
#include "kq/file/KqTimeFilter.h"
#include "kq/file/KqTimestampFilter.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using memoryfile::FieldDef;
using memoryfile::MakeFields;
using memoryfile::MemoryRecord;

class KqFileRecordTest : public ::testing::Test
{
protected:
    // Members are initialised in the order of their declaration: defs, fields, record. The comma
    // expression fills the fields before the record is built on them, so moving record above
    // either of the others would build it from members not yet constructed.
    KqFileRecordTest() : record((MakeFields(fields, defs), fields), nullptr) {}

    // Gives the text form of a field. With formatted set, the field's own format or filter is
    // applied; without it, the plain text is returned even if the field has one.
    std::string Text(uint16_t n, bool formatted = false)
    {
        char buffer[1024];
        record.GetField(n, buffer, sizeof buffer, formatted);
        return buffer;
    }

    // Field numbers follow this list.
    std::vector<FieldDef> defs = {{"Rate", 'N', 8},  {"AGE", 'I', 4}, {"s", 'S', 2},
                                  {"u", 'U', 2},     {"w", 'W', 4},   {"l", 'L', 1},
                                  {"name", 'A', 10}, {"d", 'D', 8},   {"t", 'T', 9},
                                  {"ts", '@', 17},   {"y", 'Y', 4}};
    KqPointerVector<KqField> fields;
    MemoryRecord record;
};

TEST_F(KqFileRecordTest, BlankFieldsGiveTheirNativeBlankValues)
{
    char buffer[64];
    record.GetField(0, buffer, sizeof buffer);
    // The bytes are copied out because a char buffer need not be aligned for a double.
    double number;
    std::memcpy(&number, buffer, sizeof number);
    // A blank number has a value of its own, so that it differs from a stored 0; a blank unsigned
    // field below simply gives 0.
    EXPECT_EQ(number, -1e30);
    record.GetField(4, buffer, sizeof buffer);
    uint32_t unsignedLong;
    std::memcpy(&unsignedLong, buffer, sizeof unsignedLong);
    EXPECT_EQ(unsignedLong, 0u);
    record.GetField(7, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "");
    record.GetField(9, buffer, sizeof buffer);
    // A blank timestamp gives the first day of year 1 at midnight as 17 digits, while the blank
    // date above gives an empty text.
    EXPECT_STREQ(buffer, "00010101000000000");
    // A buffer too small for the native form is refused, not overrun.
    EXPECT_THROW(record.GetField(9, buffer, 10), KqException);
    EXPECT_TRUE(record.GetAllFieldsBlank());
    KqPointerVector<KqField> none;
    // With no fields there is nothing that could hold a value, so the answer is true.
    EXPECT_TRUE(MemoryRecord(none, nullptr).GetAllFieldsBlank());
}

TEST_F(KqFileRecordTest, FindsFieldsByName)
{
    // The field is named "AGE", so the search must ignore case.
    EXPECT_EQ(record.GetFieldNumber("age"), 1);
    try {
        record.GetFieldNumber("x");
        FAIL();
    } catch (KqFieldNotFoundException &error) {
        EXPECT_STREQ(error.GetMessage(), "x");
    }
    // The fields are numbered 0 to 10, so 11 is the first number past the end.
    EXPECT_THROW(record.GetFieldLength(11), KqException);
}

TEST_F(KqFileRecordTest, ShowsValuesAsPlainText)
{
    // The pairs stand in field order, stored text first; the binary field 10 is left out. A zero
    // in the 'U' field shows as an empty text, but a zero in the 'L' field as False. 3000000000 is
    // above 2147483647, so it comes out right only if read as unsigned. Dates and times are both
    // stored as 17 digits: a date shows the first eight, a time the last nine.
    const std::vector<std::pair<const char *, const char *>> values = {
        {"3.14159", "3.14"},
        {"-7", "-7"},
        {"-5", "-5"},
        {"0", ""},
        {"3000000000", "3000000000"},
        {"0", "False"},
        {"abc  ", "abc"},
        {"20240229000000000", "20240229"},
        {"00010101123456789", "123456789"},
        {"20240229123456789", "20240229123456789"}};
    fields[0]->SetPrecision(2);
    for (uint16_t i = 0; i < values.size(); ++i)
        record.values[i] = values[i].first;
    for (uint16_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(Text(i), values[i].second) << i;
    record.PutBlank(0);
    EXPECT_EQ(Text(0), "");
    // A field shown through a format or a filter it does not have shows its plain text.
    fields[1]->SetFormatOption(KqField::kFormatted);
    // Only the option is changed here; no format or filter object is attached.
    fields[2]->SetFormatOption(KqField::kFiltered);
    EXPECT_EQ(Text(1, true), "-7");
    EXPECT_EQ(Text(2, true), "-5");
}

TEST_F(KqFileRecordTest, SetsFieldsFromText)
{
    // The leading space is accepted, whereas the trailing letter in "4x" further down is refused.
    record.PutField(0, " 2.5", KqFileRecord::kPutPlain);
    record.PutField(1, "42", KqFileRecord::kPutAsField);
    record.PutField(5, "true", KqFileRecord::kPutPlain);
    record.PutField(6, "hello", KqFileRecord::kPutPlain);
    record.PutField(7, "20240229", KqFileRecord::kPutPlain);
    record.PutField(8, "123456789", KqFileRecord::kPutPlain);
    record.PutField(9, "20240229123456789", KqFileRecord::kPutPlain);
    EXPECT_EQ(record.GetNumber(0), 2.5);
    EXPECT_EQ(record.GetLong(1), 42);
    EXPECT_TRUE(record.GetBoolean(5));
    EXPECT_EQ(*record.values[6], "hello");
    // Each temporal type is stored at the full 17 digits: a date gets nine zeros after it, a time
    // gets 00010101 before it.
    EXPECT_EQ(*record.values[7], "20240229000000000");
    EXPECT_EQ(*record.values[8], "00010101123456789");
    EXPECT_EQ(*record.values[9], "20240229123456789");
    // An empty text blanks the field before a filter is asked for. The same call with "4" throws,
    // because this field has no filter.
    record.PutField(1, "", KqFileRecord::kPutFiltered);
    EXPECT_TRUE(record.GetIsBlank(1));
    EXPECT_THROW(record.PutField(1, "4x", KqFileRecord::kPutPlain), KqException);
    try {
        record.PutField(1, "4", KqFileRecord::kPutFiltered);
        FAIL();
    } catch (KqException &error) {
        EXPECT_STREQ(error.GetMessage(), "No filter for UnfilterField request");
    }
}

TEST_F(KqFileRecordTest, RefusesTemporalTextThatIsShortOrNotDigits)
{
    // Bad text once went into the value as far as the fixed width reached,
    // read past the text's end when it was shorter.
    const std::vector<std::pair<uint16_t, const char *>> bad = {
        {7, "2024"},         {7, "2024-02-29"}, {7, "2024022x"},         {8, "12345"},
        {8, "12:34:56.789"}, {9, "20240229"},   {9, "2024022912345678x"}};
    for (const auto &[field, text] : bad) {
        // The field is blanked first, so that the last check of the loop proves that the refused
        // text left nothing behind.
        record.PutField(field, "", KqFileRecord::kPutPlain);
        try {
            record.PutField(field, text, KqFileRecord::kPutPlain);
            FAIL() << text;
        } catch (KqException &error) {
            // The message has to name the field and quote the text, so that a user can find the
            // bad value.
            EXPECT_NE(std::string(error.GetMessage()).find(fields[field]->GetName()),
                      std::string::npos)
                << error.GetMessage();
            EXPECT_NE(std::string(error.GetMessage()).find(text), std::string::npos);
        }
        EXPECT_TRUE(record.GetIsBlank(field)) << text;
    }
}

TEST_F(KqFileRecordTest, SizesBinaryAndAlphaValuesFromTheField)
{
    // Fields longer than the old fixed 512-byte work buffers.
    KqPointerVector<KqField> wide;
    MakeFields(wide, {{"long", 'A', 600}, {"bytes", 'Y', 700}});
    MemoryRecord source(wide, nullptr), target(wide, nullptr);
    std::string text(600, 'q');
    source.PutField(0, text.c_str(), KqFileRecord::kPutPlain);
    // A binary value given as a shorter text is padded, not read past its end.
    source.PutField(1, "abc", KqFileRecord::kPutPlain);
    EXPECT_EQ(source.values[1]->size(), 700u);
    // The string is built with an explicit length, as it would otherwise end before the zero byte
    // that is being checked.
    EXPECT_EQ(source.values[1]->substr(0, 4), std::string("abc\0", 4));
    target.LoadFieldsFrom(source);
    EXPECT_EQ(*target.values[0], text);
    EXPECT_EQ(*target.values[1], *source.values[1]);
}

TEST_F(KqFileRecordTest, CopiesFieldsUntilTheTypesDiffer)
{
    KqPointerVector<KqField> otherFields;
    MakeFields(otherFields, {{"Rate", 'N', 8}, {"AGE", 'I', 4}, {"s", 'A', 2}});
    MemoryRecord other(otherFields, nullptr);
    other.values = {std::string("1.5"), std::nullopt, std::string("x")};
    // A value is set here so that copying the blank AGE can be seen to clear it.
    record.values[1] = "9";
    try {
        record.LoadFieldsFrom(other);
        FAIL();
    } catch (KqException &error) {
        EXPECT_STREQ(
            error.GetMessage(),
            "Field 2 has type 'S' locally, but passed in record has type 'A' for this field");
    }
    // The copy is not undone when it fails: the fields before the mismatch keep what they were
    // given, 1.5 and blank.
    EXPECT_EQ(record.GetNumber(0), 1.5);
    EXPECT_TRUE(record.GetIsBlank(1));
}

TEST_F(KqFileRecordTest, FillsArraysOfTexts)
{
    record.values[0] = "1";
    record.values[1] = "2";
    // The '#' fill shows how far the call writes: the buffer for field 4 becomes an empty text,
    // while the one for field 5 is untouched.
    std::vector<std::vector<char>> storage(defs.size(), std::vector<char>(64, '#'));
    std::vector<char *> values;
    for (auto &buffer : storage)
        values.push_back(buffer.data());
    record.GetAllFields(values.data(), 2, 3, 64);
    EXPECT_STREQ(values[0], "1");
    EXPECT_STREQ(values[4], "");
    EXPECT_EQ(values[5][0], '#');
    EXPECT_THROW(record.GetAllFields(values.data(), 10, 3, 64), KqException);

    std::vector<const char *> texts(defs.size(), nullptr);
    // With the arguments 1 and 2, field 2 takes "6", but field 1 keeps its 2 although a text is
    // supplied for it.
    texts[1] = "5";
    texts[2] = "6";
    record.PutAllFields(texts.data(), 1, 2);
    EXPECT_EQ(record.GetLong(1), 2);
    EXPECT_EQ(record.GetShort(2), 6);
}

TEST(KqFileRecordDates, ValidatesDateTexts)
{
    struct Case
    {
        const char *text;
        // The first two flags allow 00 as the month and as the day.
        bool zeroMonth, zeroDay, valid;
    };
    // 2000 is a leap year because 400 divides it, 1900 is not because only 100 does. 20230100
    // passes or fails by the zero-day flag alone. When the month is 00 and allowed, the day is not
    // held to a month's length, so 35 passes. Seven characters are too few, but text after the
    // eighth is ignored.
    const Case cases[] = {{"20000229", false, false, true},   {"20240229", false, false, true},
                          {"19000229", false, false, false},  {"20230229", false, false, false},
                          {"20230035", true, false, true},    {"20230100", false, false, false},
                          {"20230100", false, true, true},    {"2023013", false, false, false},
                          {"20231301", false, false, false},  {"20230431", false, false, false},
                          {"20230430xyz", false, false, true}};
    for (const Case &c : cases)
        EXPECT_EQ(KqFileRecord::IsValidDateString(c.text, c.zeroMonth, c.zeroDay), c.valid)
            << c.text;
}

TEST(KqFileRecordScrambling, DecryptRestoresWhatEncryptScrambled)
{
    for (const char *key : {"QuietLanterns", "k", "ab"}) {
        // The lengths run from an empty buffer to beyond the 13 letters of the longest key, so the
        // key is met both cut short and repeated.
        for (uint16_t n = 0; n < 40; ++n) {
            // One byte more than scrambled, which must stay as it was.
            std::vector<unsigned char> original(n + 1u), buffer;
            for (uint16_t i = 0; i <= n; ++i)
                original[i] = static_cast<unsigned char>(i * 37 + 5);
            buffer = original;
            KqFileRecord::Encrypt(buffer.data(), n, key);
            EXPECT_EQ(buffer[n], original[n]) << key << " " << n;
            KqFileRecord::Decrypt(buffer.data(), n, key);
            EXPECT_EQ(buffer, original) << key << " " << n;
        }
    }
}

TEST(KqFileRecordScrambling, SwapsDependOnTheKeyLength)
{
    // With a two-character key one swap pass of distance 1 runs over the
    // substituted bytes: pairs (0,1), (2,3), ...
    unsigned char bytes[3] = {0, 0, 0};
    KqFileRecord::Encrypt(bytes, 3, "AB");
    // Substitution gives 'A'-1, 'B'-1, 'A'-1; bytes 0 and 1 are exchanged.
    EXPECT_EQ(bytes[0], 'B' - 1);
    // The substitution is key byte minus data byte minus 1, so three zero bytes become 64, 65, 64.
    // Exchanging the first two gives 65, 64, 64; byte 2 has no partner and stays.
    EXPECT_EQ(bytes[1], 'A' - 1);
    EXPECT_EQ(bytes[2], 'A' - 1);
    // With three characters the pass of distance 1 runs before that of 2:
    // 64 65 66 64 -> 65 64 64 66 -> 64 64 65 66.
    unsigned char four[4] = {0, 0, 0, 0};
    // The fourth byte uses 'A' again, as the key repeats. In the pass of distance 2 only bytes 0
    // and 2 change places; bytes 1 and 3 stay. Running the passes the other way round would give
    // 65 66 64 64, so this result also fixes their order.
    KqFileRecord::Encrypt(four, 4, "ABC");
    EXPECT_EQ(std::vector<unsigned char>(four, four + 4),
              (std::vector<unsigned char>{64, 64, 65, 66}));
    unsigned char one[1] = {10};
    KqFileRecord::Encrypt(one, 1, "AB");
    // 65 - 10 - 1 is 54, with no partner to swap with. The same substitution applied to 54 gives
    // 65 - 54 - 1, which is 10 again, so it is its own inverse.
    EXPECT_EQ(one[0], 'A' - 10 - 1);
}

TEST(KqFileRecordScrambling, RefusesMissingAndEmptyKeys)
{
    unsigned char bytes[4] = {1, 2, 3, 4};
    try {
        KqFileRecord::Encrypt(bytes, 4, nullptr);
        FAIL();
    } catch (KqException &error) {
        EXPECT_STREQ(error.GetMessage(), "Invalid (null) parameter");
        EXPECT_STREQ(error.GetClassName(), "KqFileRecord");
    }
    EXPECT_THROW(KqFileRecord::Decrypt(nullptr, 4, "k"), KqException);
    // An empty key used to divide by zero.
    EXPECT_THROW(KqFileRecord::Encrypt(bytes, 4, ""), KqException);
    EXPECT_THROW(KqFileRecord::Decrypt(bytes, 4, ""), KqException);
    // The refused calls must not have changed the buffer before throwing.
    EXPECT_EQ(bytes[0], 1);
}

TEST(KqFileRecordBlobs, MoveReferenceCountsBetweenImages)
{
    const ScratchDir scratch("kqrecblob");
    const std::filesystem::path &dir = scratch.Path();
    {
        // The store is declared before the images that point to it, so it is destroyed after them,
        // and the inner scope closes it before the scratch directory is removed.
        KqBlobFile store((dir / "data.txd").c_str(), KQIO_READ | KQIO_WRITE);
        KqPointerVector<KqField> blobFields;
        MakeFields(blobFields, {{"b", 'B', 4}, {"c", 'B', 4}});
        MemoryRecord oldImage(blobFields, &store), newImage(blobFields, &store);
        // Putting a text into a blob field adds a blob to the store, and the record keeps only its
        // number. Field "c" stays blank, so the counting below must also cope with a blob field
        // that names no blob.
        oldImage.PutField(0, "seven", KqFileRecord::kPutPlain);
        int32_t seven = oldImage.GetBLOBIndex(0);
        oldImage.IncrementBlobReferences();
        EXPECT_EQ(store.GetDescriptor(seven).m_countOrNext, 1);
        char text[16];
        oldImage.GetField(0, text, sizeof text);
        EXPECT_STREQ(text, "seven");

        // Same blob in both images: nothing moves.
        newImage.values = oldImage.values;
        // Counts the second image's hold by hand, making 2. The later decrement then leaves 1;
        // from 1 it would reach 0 and the blob would be freed.
        store.IncrementReferenceCount(seven);
        oldImage.UpdateBlobReferences(newImage);
        EXPECT_EQ(store.GetDescriptor(seven).m_countOrNext, 2);
        // Old image holds it, new image blank: one decrement.
        newImage.PutBlank(0);
        oldImage.UpdateBlobReferences(newImage);
        EXPECT_EQ(store.GetDescriptor(seven).m_countOrNext, 1);
    }
}

} // namespace

namespace {

class KqFileRecordDisplayTest : public KqFileRecordTest
{
protected:
    // Reads a field as a user sees it, through its format or filter.
    std::string Shown(uint16_t n) { return Text(n, true); }
};

TEST_F(KqFileRecordDisplayTest, ShowsAndReadsValuesThroughFilters)
{
    auto numbers = std::make_unique<KqNumberFilter>();
    numbers->SetDecimalPlaces(1);
    // Place -1 is the tenths, so 3.14159 is rounded to 3.1.
    numbers->SetRoundingPlace(-1);
    fields[0]->SetFormat(KqField::kFiltered, "", std::move(numbers));
    fields[7]->SetFormat(KqField::kFiltered, "", std::make_unique<KqDateFilter>("%M %d, %y"));
    fields[8]->SetFormat(KqField::kFiltered, "", std::make_unique<KqTimeFilter>("%h:%02n:%02s %p"));
    record.values[0] = "3.14159";
    record.values[7] = "20010704000000000";
    // The hour 13 is shown as 1 with pm, and %02n and %02s keep the leading zeros of 05 and 09.
    record.values[8] = "00010101130509000";
    EXPECT_EQ(Shown(0), "3.1");
    EXPECT_EQ(Shown(7), "Jul 4, 2001");
    EXPECT_EQ(Shown(8), "1:05:09 pm");

    // kPutAsField follows the field's own option, so from here the texts are read back through the
    // filters set above.
    record.PutField(0, "2.5", KqFileRecord::kPutAsField);
    EXPECT_EQ(record.GetNumber(0), 2.5);
    record.PutField(7, "Feb 29, 2024", KqFileRecord::kPutAsField);
    EXPECT_EQ(*record.values[7], "20240229000000000");
    record.PutField(8, "11:30:00 am", KqFileRecord::kPutFiltered);
    // The filter yields only a time, and the stored value still gets the 00010101 in front.
    EXPECT_EQ(*record.values[8], "00010101113000000");
    // A valid date text is taken as it stands, without the filter; any other
    // text is the filter's to read.
    record.PutField(7, "20240301", KqFileRecord::kPutFiltered);
    EXPECT_EQ(*record.values[7], "20240301000000000");
    // 2023 has no 29 February, so the text fails the date check and goes to the filter, which
    // cannot read it either. The earlier value must survive.
    EXPECT_THROW(record.PutField(7, "20230229", KqFileRecord::kPutFiltered), KqException);
    EXPECT_EQ(*record.values[7], "20240301000000000");
}

TEST_F(KqFileRecordDisplayTest, RefusesAFilterOfTheWrongClassForItsType)
{
    // The filter claims the number type but is of the timestamp class. Showing the value has to
    // check the class as well as the claimed type, since a cast based on the type alone would
    // treat the object as something it is not.
    fields[1]->SetFormat(KqField::kFiltered, "",
                         std::make_unique<KqTimestampFilter>("%y", KqFilter::kNumberFilter));
    record.values[1] = "5";
    try {
        Shown(1);
        FAIL();
    } catch (KqException &error) {
        EXPECT_STREQ(error.GetMessage(), "filter has an enumerated type, \"NumberFilter\", but is "
                                         "not of type \"KqNumberFilter\" or descendant");
    }
}

TEST_F(KqFileRecordDisplayTest, ShowsAndReadsValuesThroughFormats)
{
    const ScratchDir scratch("kqrecfmt");
    const std::filesystem::path dictionary = scratch.Path() / "formats.fmt";
    std::ofstream(dictionary) << "[Format=AGEFMT]\r\n1=Young\r\n2-3=Old\r\n";
    KqFormatLib library;
    library.AddDictionary(dictionary.c_str(), false, 'I');
    KqField::SetFormatLibrary(&library);
    fields[1]->SetFormat(KqField::kFormatted, "AGEFMT", nullptr);
    record.values[1] = "1";
    EXPECT_EQ(Shown(1), "Young");
    EXPECT_EQ(Text(1), "1");
    record.values[1] = "7";
    // No line of the format covers 7, so the plain number is shown.
    EXPECT_EQ(Shown(1), "7");
    record.PutField(1, "Old", KqFileRecord::kPutAsField);
    // "Old" stands for the range 2 to 3, and reading the label back gives the lower end.
    EXPECT_EQ(record.GetLong(1), 2);
    // "9" is not a label of the format, so it is read as a plain number instead of being refused.
    record.PutField(1, "9", KqFileRecord::kPutFormatted);
    EXPECT_EQ(record.GetLong(1), 9);
    // Clears the static pointer while the local library still exists, so that later tests do not
    // look up formats in a destroyed one.
    KqField::SetFormatLibrary(nullptr);
}

} // namespace
