#include "kq/text/TXDRec.h"

#include "TextTestFiles.h"

#include "kq/core/KqDate.h"
#include "kq/core/KqIO.h"
#include "kq/core/KqTime.h"
#include "kq/core/KqTimestamp.h"
#include "kq/file/KqBlob.h"
#include "kq/file/KqBlobFile.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using texttest::AddFields;

namespace {

// One field of every type the record stores, end to end, with CR LF.
enum Field : uint16_t {
    kAlpha,
    kLong,
    kShort,
    kUShort,
    kULong,
    kNumber,
    kFlag,
    kDate,
    kTime,
    kStamp,
    kBinary
};
constexpr int32_t kDataLength = 79;

class TXDRecTest : public ::testing::Test
{
protected:
    TXDRecTest()
    {
        AddFields(fields, {{"alpha", 'A', 0, 6, 0},
                           {"long", 'I', 6, 4, 0},
                           {"short", 'S', 10, 6, 0},
                           {"ushort", 'U', 16, 5, 0},
                           {"ulong", 'W', 21, 11, 0},
                           {"number", 'N', 32, 8, 2},
                           {"flag", 'L', 40, 1, 0},
                           {"date", 'D', 41, 8, 0},
                           {"time", 'T', 49, 9, 0},
                           {"stamp", '@', 58, 17, 0},
                           {"binary", 'Y', 75, 4, 0}});
        record = std::make_unique<TXDRec>(fields, nullptr, kDataLength + 2, TXDRec::kEolCRLF);
    }

    std::string Text(uint16_t n)
    {
        KqField &field = *fields[n];
        return std::string(record->GetLine() + field.GetByteOffset(),
                           static_cast<size_t>(field.GetLength()));
    }
    std::string Line() { return std::string(record->GetLine(), record->GetRecordLength()); }
    // Stores raw text at the start of a field, bypassing the typed putters.
    void Poke(uint16_t n, const char *text)
    {
        record->PutBlank(n);
        std::memcpy(record->GetLine() + fields[n]->GetByteOffset(), text, std::strlen(text));
    }

    KqPointerVector<KqField> fields;
    std::unique_ptr<TXDRec> record;
};

TEST_F(TXDRecTest, NewAndClearedLineIsBlanksAndItsEndOfLine)
{
    struct Case
    {
        int16_t kind;
        int32_t length;
        const char *line;
    } cases[] = {
        {TXDRec::kEolCRLF, 12, "          \r\n"},
        {TXDRec::kEolCR, 5, "    \r"},
        {TXDRec::kEolLF, 5, "    \n"},
    };
    for (const Case &c : cases) {
        TXDRec line(fields, nullptr, c.length, c.kind);
        EXPECT_EQ(std::string(line.GetLine(), line.GetRecordLength()), c.line) << c.kind;
        EXPECT_EQ(line.GetDataLength(), c.length - TXDRec::EolBytes(c.kind));
        std::memset(line.GetLine(), 'x', static_cast<size_t>(c.length));
        line.Clear();
        EXPECT_EQ(std::string(line.GetLine(), line.GetRecordLength()), c.line) << c.kind;
    }
    for (int16_t kind : {0, 4})
        EXPECT_EQ(MessageOf([&] { TXDRec(fields, nullptr, 12, kind); }), "Invalid EOL flag");
}

TEST_F(TXDRecTest, EveryTypeIsStoredAsTextAndReadBack)
{
    KqTimestamp stamp;
    stamp.SetString("20240229235958123");
    struct Case
    {
        const char *what;
        uint16_t field;
        std::function<void(TXDRec &)> put;
        std::string stored;
        std::function<void(TXDRec &)> check;
    } cases[] = {
        {"alpha", kAlpha, [](TXDRec &r) { r.PutAlpha(kAlpha, "ab"); }, "ab    ",
         [](TXDRec &r) {
             char text[7];
             r.GetAlpha(kAlpha, text, sizeof text, true);
             EXPECT_STREQ(text, "ab");
             r.GetAlpha(kAlpha, text, sizeof text, false);
             EXPECT_STREQ(text, "ab    ");
         }},
        {"alpha filling the field", kAlpha, [](TXDRec &r) { r.PutAlpha(kAlpha, "abcdef"); },
         "abcdef",
         [](TXDRec &r) {
             char text[7];
             r.GetAlpha(kAlpha, text, sizeof text, true);
             EXPECT_STREQ(text, "abcdef");
         }},
        {"negative long", kLong, [](TXDRec &r) { r.PutLong(kLong, -5); }, "-5  ",
         [](TXDRec &r) { EXPECT_EQ(r.GetLong(kLong), -5); }},
        {"short", kShort, [](TXDRec &r) { r.PutShort(kShort, -32767); }, "-32767",
         [](TXDRec &r) { EXPECT_EQ(r.GetShort(kShort), -32767); }},
        {"largest unsigned short", kUShort, [](TXDRec &r) { r.PutUnsignedShort(kUShort, 65535); },
         "65535", [](TXDRec &r) { EXPECT_EQ(r.GetUnsignedShort(kUShort), 65535); }},
        {"largest unsigned long as the text of -1", kULong,
         [](TXDRec &r) { r.PutUnsignedLong(kULong, 0xFFFFFFFFu); }, "-1         ",
         [](TXDRec &r) { EXPECT_EQ(r.GetUnsignedLong(kULong), 0xFFFFFFFFu); }},
        {"unsigned long above the signed range", kULong,
         [](TXDRec &r) { r.PutUnsignedLong(kULong, 3000000000u); }, "-1294967296",
         [](TXDRec &r) { EXPECT_EQ(r.GetUnsignedLong(kULong), 3000000000u); }},
        {"number rounded to its precision", kNumber,
         [](TXDRec &r) { r.PutNumber(kNumber, 3.14159); }, "3.14    ",
         [](TXDRec &r) { EXPECT_DOUBLE_EQ(r.GetNumber(kNumber), 3.14); }},
        {"negative number", kNumber, [](TXDRec &r) { r.PutNumber(kNumber, -1234.5); }, "-1234.50",
         [](TXDRec &r) { EXPECT_DOUBLE_EQ(r.GetNumber(kNumber), -1234.5); }},
        {"true", kFlag, [](TXDRec &r) { r.PutBoolean(kFlag, true); }, "1",
         [](TXDRec &r) { EXPECT_TRUE(r.GetBoolean(kFlag)); }},
        {"false", kFlag, [](TXDRec &r) { r.PutBoolean(kFlag, false); }, "0",
         [](TXDRec &r) { EXPECT_FALSE(r.GetBoolean(kFlag)); }},
        {"date", kDate, [&](TXDRec &r) { r.PutDate(kDate, KqDate(stamp)); }, "20240229",
         [](TXDRec &r) {
             KqDate date;
             r.GetDate(kDate, date);
             EXPECT_STREQ(date.GetTimestamp().GetString(), "20240229000000000");
         }},
        {"time", kTime, [&](TXDRec &r) { r.PutTime(kTime, KqTime(stamp)); }, "235958123",
         [](TXDRec &r) {
             KqTime time;
             r.GetTime(kTime, time);
             EXPECT_STREQ(time.GetTimestamp().GetString(), "00010101235958123");
         }},
        {"timestamp", kStamp, [&](TXDRec &r) { r.PutTimestamp(kStamp, stamp); },
         "20240229235958123",
         [](TXDRec &r) {
             KqTimestamp read;
             r.GetTimestamp(kStamp, read);
             EXPECT_STREQ(read.GetString(), "20240229235958123");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        record->Clear();
        c.put(*record);
        EXPECT_EQ(Text(c.field), c.stored);
        EXPECT_FALSE(record->GetIsBlank(c.field));
        c.check(*record);
        // Nothing outside the field changed.
        std::string line = Line();
        line.replace(static_cast<size_t>(fields[c.field]->GetByteOffset()), c.stored.size(),
                     c.stored.size(), ' ');
        EXPECT_EQ(line, std::string(kDataLength, ' ') + "\r\n");
    }
}

TEST_F(TXDRecTest, BlankFieldsReadAsTheBlankValues)
{
    EXPECT_EQ(record->GetLong(kLong), INT32_MIN);
    EXPECT_EQ(record->GetShort(kShort), -32768);
    EXPECT_EQ(record->GetUnsignedShort(kUShort), 0);
    EXPECT_EQ(record->GetUnsignedLong(kULong), 0u);
    EXPECT_EQ(record->GetNumber(kNumber), -1e30);
    EXPECT_FALSE(record->GetBoolean(kFlag));
    KqDate date;
    date.GetTimestamp().SetString("19991231000000000");
    record->GetDate(kDate, date);
    EXPECT_EQ(date, KqDate());
    KqTime time;
    time.GetTimestamp().SetString("00010101120000000");
    record->GetTime(kTime, time);
    EXPECT_EQ(time, KqTime());
    KqTimestamp stamp;
    stamp.SetString("19991231120000000");
    record->GetTimestamp(kStamp, stamp);
    EXPECT_EQ(stamp, KqTimestamp());
    char text[7];
    record->GetAlpha(kAlpha, text, sizeof text, true);
    EXPECT_STREQ(text, "");
    for (uint16_t n = 0; n < fields.size(); ++n)
        EXPECT_TRUE(record->GetIsBlank(n)) << n;
    // PutBlank undoes a value.
    record->PutLong(kLong, 7);
    record->PutBlank(kLong);
    EXPECT_TRUE(record->GetIsBlank(kLong));
}

TEST_F(TXDRecTest, TextsAreReadByTheirLeadingNumberOrCharacter)
{
    struct Case
    {
        uint16_t field;
        const char *text;
        double expected;
    } cases[] = {
        {kLong, " 42", 42},
        {kLong, "12ab", 12},
        {kLong, "ab", 0},
        {kShort, "70000", 4464}, // cut to 16 bits
        {kNumber, "2.5e3", 2500},
        {kNumber, "x", 0},
        {kFlag, "Y", 1},
        {kFlag, "N", 1},
        {kFlag, "0", 0},
        // Plain digits, leading zeros and all.
        {kLong, "0042", 42},
        {kNumber, "00012345", 12345},
        {kULong, "99999999999", 1215752191}, // cut to 32 bits
    };
    for (const Case &c : cases) {
        Poke(c.field, c.text);
        double value = c.field == kFlag     ? record->GetBoolean(c.field)
                       : c.field == kNumber ? record->GetNumber(c.field)
                       : c.field == kShort  ? record->GetShort(c.field)
                       : c.field == kULong  ? record->GetUnsignedLong(c.field)
                                            : record->GetLong(c.field);
        EXPECT_EQ(value, c.expected) << c.text;
    }
}

TEST_F(TXDRecTest, ValuesTooLongForTheirFieldAreRefusedAndLeaveItBlank)
{
    // Each field two characters wide, the number with one decimal.
    KqPointerVector<KqField> narrow;
    AddFields(narrow, {{"a", 'A', 0, 2, 0},
                       {"i", 'I', 2, 2, 0},
                       {"s", 'S', 4, 2, 0},
                       {"u", 'U', 6, 2, 0},
                       {"w", 'W', 8, 2, 0},
                       {"n", 'N', 10, 2, 1},
                       {"l", 'L', 12, 0, 0},
                       {"d", 'D', 12, 2, 0}});
    TXDRec line(narrow, nullptr, 16, TXDRec::kEolCRLF);
    KqTimestamp stamp;
    struct Case
    {
        uint16_t field;
        std::function<void()> put;
        const char *message;
    } cases[] = {
        {0, [&] { line.PutAlpha(0, "abc"); },
         "String \"abc\" of length 3 too large in PutAlpha() of TXDRec; max length 2"},
        {1, [&] { line.PutLong(1, -10); },
         "String \"-10\" of length 3 too large in PutAlpha() of TXDRec; max length 2"},
        {2, [&] { line.PutShort(2, 100); },
         "String \"100\" of length 3 too large in PutAlpha() of TXDRec; max length 2"},
        {3, [&] { line.PutUnsignedShort(3, 65535); },
         "String \"65535\" of length 5 too large in PutAlpha() of TXDRec; max length 2"},
        {4, [&] { line.PutUnsignedLong(4, 0x80000000u); },
         "String \"-2147483648\" of length 11 too large in PutAlpha() of TXDRec; max length 2"},
        {5, [&] { line.PutNumber(5, 0.25); },
         "String \"0.2\" of length 3 too large in PutAlpha() of TXDRec; max length 2"},
        {6, [&] { line.PutBoolean(6, true); },
         "String \"1\" of length 1 too large in PutAlpha() of TXDRec; max length 0"},
        {7, [&] { line.PutDate(7, KqDate(stamp)); },
         "String \"00010101\" of length 8 too large in PutAlpha() of TXDRec; max length 2"},
    };
    for (const Case &c : cases) {
        std::memset(line.GetLine(), '9', 14);
        EXPECT_EQ(MessageOf(c.put), c.message) << c.field;
        EXPECT_TRUE(line.GetIsBlank(c.field)) << c.field;
    }
    // A huge number's text is made whole before it is refused.
    std::string huge = MessageOf([&] { line.PutNumber(5, 1e300); });
    EXPECT_NE(huge.find("\" of length 303 too large"), std::string::npos) << huge;
    // What fits exactly is taken.
    line.Clear();
    line.PutLong(1, -9);
    line.PutUnsignedShort(3, 99);
    EXPECT_EQ(std::string(line.GetLine(), 16), "  -9  99      \r\n");
}

TEST_F(TXDRecTest, RefusalsOfTheRecord)
{
    char small[6];
    char wide[64];
    struct Case
    {
        const char *what;
        std::function<void()> call;
        const char *message;
    } cases[] = {
        {"return in alpha", [&] { record->PutAlpha(kAlpha, "a\rb"); },
         "TXD files do not support embedded returns in ALPHA fields"},
        {"line feed in alpha", [&] { record->PutAlpha(kAlpha, "a\nb"); },
         "TXD files do not support embedded returns in ALPHA fields"},
        {"buffer too small", [&] { record->GetAlpha(kAlpha, small, sizeof small, true); },
         "Buffer 6 too small in GetAlpha() of TXDRec; need buffer length of 7"},
        {"binary read", [&] { record->GetBinary(kBinary, wide); },
         "TXDFiles do not support BINARY fields"},
        {"binary write", [&] { record->PutBinary(kBinary, "abcd"); },
         "TXDFiles do not support BINARY fields"},
        {"blob read without blob file",
         [&] {
             KqBlob blob;
             record->GetBLOB(kAlpha, blob);
         },
         "No BLOB file pointer available."},
        {"blob write without blob file",
         [&] {
             KqBlob blob("x", 1);
             record->PutBLOB(kAlpha, blob);
         },
         "No BLOB file pointer available."},
        {"fields past the end",
         [&] {
             char *texts[16] = {};
             record->GetAllFields(texts, 2, 10, 64);
         },
         "Attempt to GetFields past end of record"},
        {"putting fields past the end",
         [&] {
             const char *texts[16] = {};
             record->PutAllFields(texts, 12, 0);
         },
         "Attempt to PutFields past end of record"},
        {"field number out of range", [&] { record->GetLong(11); },
         "Index 11 out of range; array is from 0 to 10"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MessageOf(c.call), c.message) << c.what;
    // The refused alpha left the field as it was.
    record->PutAlpha(kAlpha, "keep");
    MessageOf([&] { record->PutAlpha(kAlpha, "x\r\n"); });
    EXPECT_EQ(Text(kAlpha), "keep  ");
}

TEST_F(TXDRecTest, DatesMustHoldTheirDigits)
{
    KqTimestamp stamp;
    stamp.SetString("20240131101112013");
    struct Case
    {
        const char *what;
        uint16_t field;
        const char *stored;
        std::function<void()> read;
        const char *message;
    } cases[] = {
        {"date with a letter", kDate, "2024o131",
         [&] {
             KqDate d;
             record->GetDate(kDate, d);
         },
         "Field 7 holds \"2024o131\", which is not a date of 8 digits"},
        {"short date", kDate, "202401",
         [&] {
             KqDate d;
             record->GetDate(kDate, d);
         },
         "Field 7 holds \"202401\", which is not a date of 8 digits"},
    };
    for (const Case &c : cases) {
        Poke(c.field, c.stored);
        EXPECT_EQ(MessageOf(c.read), c.message) << c.what;
    }

    // Fields narrower than their digits are refused both ways rather than
    // reaching into the next field.
    KqPointerVector<KqField> narrow;
    AddFields(narrow, {{"date", 'D', 0, 6, 0},
                       {"time", 'T', 6, 8, 0},
                       {"stamp", '@', 14, 16, 0},
                       {"next", 'A', 30, 4, 0}});
    TXDRec line(narrow, nullptr, 35, TXDRec::kEolLF);
    EXPECT_EQ(MessageOf([&] { line.PutDate(0, KqDate(stamp)); }),
              "String \"20240131\" of length 8 too large in PutAlpha() of TXDRec; max length 6");
    EXPECT_EQ(MessageOf([&] { line.PutTime(1, KqTime(stamp)); }),
              "Field 1 holds 8 bytes, too few for a time of 9 digits");
    EXPECT_EQ(MessageOf([&] { line.PutTimestamp(2, stamp); }),
              "Field 2 holds 16 bytes, too few for a timestamp of 17 digits");
    EXPECT_EQ(MessageOf([&] {
                  KqTime t;
                  line.GetTime(1, t);
              }),
              "Field 1 holds 8 bytes, too few for a time of 9 digits");
    EXPECT_EQ(std::string(line.GetLine(), 35), std::string(34, ' ') + "\n");
}

// Reading must not refuse a record for one odd time or timestamp field: the
// stored characters come back as they are and are written back unchanged.
TEST_F(TXDRecTest, TimesAndTimestampsAreReadAsStored)
{
    Poke(kTime, "1011 2013");
    Poke(kStamp, "2024013110");
    KqTime time;
    record->GetTime(kTime, time);
    EXPECT_STREQ(time.GetTimestamp().GetString(), "000101011011 2013");
    KqTimestamp stamp;
    record->GetTimestamp(kStamp, stamp);
    EXPECT_STREQ(stamp.GetString(), "2024013110       ");

    TXDRec copy(fields, nullptr, kDataLength + 2, TXDRec::kEolCRLF);
    copy.LoadFieldsFrom(*record);
    EXPECT_EQ(std::string(copy.GetLine(), copy.GetRecordLength()), Line());
}

TEST_F(TXDRecTest, WideNumericFieldsCannotBeRead)
{
    KqPointerVector<KqField> wide;
    AddFields(wide, {{"number", 'N', 0, 32, 2}, {"flag", 'L', 32, 2, 0}, {"date", 'D', 34, 9, 0}});
    TXDRec line(wide, nullptr, 44, TXDRec::kEolCR);
    line.PutNumber(0, 1.5);
    EXPECT_EQ(MessageOf([&] { line.GetNumber(0); }),
              "Buffer 32 too small in GetAlpha() of TXDRec; need buffer length of 33");
    EXPECT_EQ(MessageOf([&] { line.GetBoolean(1); }),
              "Buffer 2 too small in GetAlpha() of TXDRec; need buffer length of 3");
    EXPECT_EQ(MessageOf([&] {
                  KqDate d;
                  line.GetDate(2, d);
              }),
              "Buffer 9 too small in GetAlpha() of TXDRec; need buffer length of 10");
}

TEST_F(TXDRecTest, AFieldPastTheLineHoldsOnlyWhatTheLineHolds)
{
    // A file's line may be shorter than its fields say; the end of line is
    // never overwritten.
    KqPointerVector<KqField> layout;
    AddFields(layout,
              {{"inside", 'A', 0, 4, 0}, {"across", 'A', 4, 6, 0}, {"beyond", 'I', 12, 4, 0}});
    TXDRec line(layout, nullptr, 9, TXDRec::kEolCRLF); // 7 bytes of data
    line.PutAlpha(1, "abc");
    EXPECT_EQ(std::string(line.GetLine(), 9), "    abc\r\n");
    EXPECT_EQ(MessageOf([&] { line.PutAlpha(1, "abcd"); }),
              "String \"abcd\" of length 4 too large in PutAlpha() of TXDRec; the line holds 3 "
              "bytes of the field");
    EXPECT_EQ(MessageOf([&] { line.PutLong(2, 1); }),
              "String \"1\" of length 1 too large in PutAlpha() of TXDRec; the line holds 0 "
              "bytes of the field");
    line.PutBlank(2);
    line.PutBlank(1);
    EXPECT_EQ(std::string(line.GetLine(), 9), "       \r\n");
    char text[7];
    line.GetAlpha(1, text, sizeof text, false);
    EXPECT_STREQ(text, "      ");
    EXPECT_TRUE(line.GetIsBlank(2));
    EXPECT_EQ(line.GetLong(2), INT32_MIN);
}

// Every getter gives what the text the line holds gives through the C
// library, whatever that text is, in a field the line holds whole, in the
// widest field a number's text may have, in one the line holds in part and
// in one past its end; a field wider than a number's text is refused for a
// number. The record is reused from line to line.
TEST_F(TXDRecTest, EveryGetterReadsTheTextTheLineHolds)
{
    KqPointerVector<KqField> layout;
    AddFields(layout, {{"whole", 'N', 0, 16, 0},
                       {"widest", 'N', 16, 31, 0},
                       {"wide", 'N', 47, 32, 0},
                       {"four", 'I', 79, 4, 0},
                       {"seven", 'I', 83, 7, 0},
                       {"eight", 'I', 90, 8, 0},
                       {"nine", 'N', 98, 9, 0},
                       {"across", 'I', 107, 6, 0},
                       {"beyond", 'I', 111, 4, 0}});
    TXDRec line(layout, nullptr, 112, TXDRec::kEolCRLF); // 110 bytes of data: "across" holds 3
    const uint16_t kWide = 2;
    const std::string texts[] = {"",
                                 "0",
                                 "7",
                                 "42",
                                 "0042",
                                 " 42",
                                 "42 ",
                                 "-7",
                                 "+7",
                                 "-0",
                                 "12ab",
                                 "12 3",
                                 "ab",
                                 "2.5",
                                 "2.5e3",
                                 "1e999",
                                 "nan",
                                 "\t5",
                                 "5\t",
                                 "65536",
                                 "2147483648",
                                 "4294967296",
                                 "99999999999",
                                 "000000000000000",
                                 "123456789012345",
                                 "1234567890123456",
                                 std::string("12\0 9", 5),
                                 std::string("\0 1", 3),
                                 "  "};
    for (const std::string &text : texts) {
        std::string data(static_cast<size_t>(line.GetDataLength()), ' ');
        for (KqField *field : layout) {
            const size_t offset = static_cast<size_t>(field->GetByteOffset());
            if (offset < data.size())
                data.replace(offset, std::min(text.size(), data.size() - offset),
                             text.substr(0, data.size() - offset));
        }
        line.SetRecordData(data.data());
        for (uint16_t n = 0; n < layout.size(); ++n) {
            SCOPED_TRACE("field " + std::to_string(n) + " text \"" + text + "\"");
            // The field as the line holds it, blanks for what it lacks.
            const size_t offset = static_cast<size_t>(layout[n]->GetByteOffset());
            std::string whole =
                offset < data.size() ? data.substr(offset, layout[n]->GetLength()) : "";
            const bool blank = whole.find_first_not_of(' ') == std::string::npos;
            whole.resize(static_cast<size_t>(layout[n]->GetLength()), ' ');
            std::string trimmed = whole.substr(0, whole.find_last_not_of(' ') + 1);
            const char *c = trimmed.c_str();

            char buffer[40];
            std::memset(buffer, '#', sizeof buffer);
            line.GetAlpha(n, buffer, sizeof buffer, false);
            EXPECT_EQ(std::string(buffer, whole.size() + 1), whole + '\0');
            line.GetAlpha(n, buffer, sizeof buffer, true);
            EXPECT_EQ(std::string(buffer, trimmed.size() + 1), trimmed + '\0');
            EXPECT_EQ(line.GetIsBlank(n), blank);
            if (n == kWide) {
                EXPECT_EQ(MessageOf([&] { line.GetLong(n); }),
                          "Buffer 32 too small in GetAlpha() of TXDRec; need buffer length of 33");
                EXPECT_EQ(MessageOf([&] { line.GetNumber(n); }),
                          "Buffer 32 too small in GetAlpha() of TXDRec; need buffer length of 33");
                continue;
            }
            const long long integer = std::strtoll(c, nullptr, 10);
            EXPECT_EQ(line.GetLong(n), *c ? static_cast<int32_t>(integer) : INT32_MIN);
            EXPECT_EQ(line.GetShort(n), *c ? static_cast<int16_t>(integer) : int16_t{-32768});
            EXPECT_EQ(line.GetUnsignedLong(n), *c ? static_cast<uint32_t>(integer) : 0u);
            EXPECT_EQ(line.GetUnsignedShort(n), *c ? static_cast<uint16_t>(integer) : 0u);
            const double number = *c ? std::strtod(c, nullptr) : -1e30;
            EXPECT_EQ(std::bit_cast<uint64_t>(line.GetNumber(n)), std::bit_cast<uint64_t>(number));
        }
    }
}

// A field is read where its definition places it at the time of the read:
// the record holds no layout of its own that could go stale when the
// file's fields are moved or resized, and a field number outside them is
// refused with the getter's call trail.
TEST_F(TXDRecTest, FieldsAreReadWhereTheirDefinitionPlacesThem)
{
    KqPointerVector<KqField> layout;
    AddFields(layout, {{"a", 'I', 0, 4, 0}, {"b", 'A', 4, 4, 0}});
    TXDRec line(layout, nullptr, 10, TXDRec::kEolLF); // 9 bytes of data
    line.SetRecordData("12345678X");
    struct Case
    {
        int16_t offset;
        int16_t length;
        int32_t value;
        const char *text;
    } cases[] = {
        {0, 4, 1234, "1234"},  {2, 4, 3456, "3456"},
        {0, 2, 12, "12"},      {6, 4, 78, "78X"}, // across the end of the data
        {9, 4, INT32_MIN, ""}, {0, 4, 1234, "1234"},
    };
    for (const Case &c : cases) {
        layout[0]->SetByteOffset(c.offset);
        layout[0]->SetAttributes(0, 'I', c.length, 0, -1);
        SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.length));
        EXPECT_EQ(line.GetLong(0), c.value);
        char text[8];
        line.GetAlpha(0, text, sizeof text, true);
        EXPECT_STREQ(text, c.text);
    }
    const std::pair<const char *, std::function<void()>> getters[] = {
        {"GetLong()", [&] { line.GetLong(2); }},
        {"GetShort()", [&] { line.GetShort(2); }},
        {"GetUnsignedLong()", [&] { line.GetUnsignedLong(2); }},
        {"GetUnsignedShort()", [&] { line.GetUnsignedShort(2); }},
        {"GetNumber()", [&] { line.GetNumber(2); }},
        {"GetAlpha()", [&] {
             char text[8];
             line.GetAlpha(2, text, sizeof text, true);
         }}};
    for (const auto &[name, call] : getters) {
        try {
            call();
            ADD_FAILURE() << name << " raised nothing";
        } catch (const KqException &error) {
            EXPECT_STREQ(error.GetMessage(), "Index 2 out of range; array is from 0 to 1") << name;
            EXPECT_NE(std::string(error.GetCallpath()).find(name), std::string::npos)
                << name << ": " << error.GetCallpath();
        }
    }
}

TEST_F(TXDRecTest, AllFieldsAsTexts)
{
    KqPointerVector<KqField> layout;
    AddFields(layout, {{"a", 'A', 0, 3, 0}, {"b", 'I', 3, 3, 0}, {"c", 'A', 6, 2, 0}});
    TXDRec line(layout, nullptr, 9, TXDRec::kEolLF);
    const char *in[] = {"x", "12", "yz"};
    line.PutAllFields(in, 0, 0);
    EXPECT_EQ(std::string(line.GetLine(), 9), "x  12 yz\n");
    char a[4], b[4], c[4];
    char *out[] = {a, b, c};
    b[0] = '#';
    line.GetAllFields(out, 1, 2, 4);
    EXPECT_STREQ(c, "yz");
    EXPECT_EQ(b[0], '#'); // only the fields asked for
    line.GetAllFields(out, 0, 0, 4);
    EXPECT_STREQ(a, "x");
    EXPECT_STREQ(b, "12");
}

TEST_F(TXDRecTest, RecordDataIsTheLineWithoutItsEnd)
{
    record->PutAlpha(kAlpha, "abc");
    EXPECT_EQ(record->GetRecordLength(), static_cast<uint32_t>(kDataLength + 2));
    std::vector<char> data(kDataLength + 2, '#');
    record->GetRecordData(data.data());
    EXPECT_EQ(std::string(data.data(), 6), "abc   ");
    EXPECT_EQ(std::string(data.data() + kDataLength, 2), "##");
    TXDRec other(fields, nullptr, kDataLength + 2, TXDRec::kEolCRLF);
    data[kDataLength] = 'x';
    other.SetRecordData(data.data());
    EXPECT_EQ(std::string(other.GetLine(), other.GetRecordLength()), Line());
    std::unique_ptr<KqRecord> copy(record->Clone());
    EXPECT_EQ(std::string(static_cast<TXDRec &>(*copy).GetLine(), record->GetRecordLength()),
              Line());
}

class TXDRecStreamTest : public TXDRecTest
{
protected:
    ScratchDir scratch;
};

TEST_F(TXDRecStreamTest, LinesAreScrambledOnlyOnTheirWayToTheFile)
{
    std::string name = (scratch / "lines.txd");
    record->PutAlpha(kAlpha, "secret");
    record->PutLong(kLong, 42);
    std::string plain = Line();
    {
        KqIO io(name.c_str(), KQIO_READ | KQIO_WRITE | KQIO_CREATE);
        record->WriteRecord(io, "");
        record->WriteRecord(io, "key");
        record->WriteRecord(io);
    }
    EXPECT_EQ(Line(), plain);
    std::string bytes = ReadWholeFile(name);
    ASSERT_EQ(bytes.size(), 3 * plain.size());
    EXPECT_EQ(bytes.substr(0, plain.size()), plain);
    EXPECT_NE(bytes.substr(plain.size(), plain.size()), plain);
    EXPECT_EQ(bytes.substr(2 * plain.size()), plain);

    KqIO io(name.c_str(), KQIO_READ);
    TXDRec read(fields, nullptr, kDataLength + 2, TXDRec::kEolCRLF);
    read.ReadRecord(io);
    read.ReadRecord(io, "key");
    EXPECT_EQ(std::string(read.GetLine(), read.GetRecordLength()), plain);
    read.ReadRecord(io, nullptr);
    EXPECT_EQ(MessageOf([&] { read.ReadRecord(io); }).empty(), false);
}

TEST_F(TXDRecStreamTest, BlobValuesStayInTheLineOrGoToTheBlobFile)
{
    KqPointerVector<KqField> layout;
    AddFields(layout, {{"memo", 'B', 0, 20, 0}});
    KqBlobFile store((scratch / "memo.txd").c_str(), KQIO_READ | KQIO_WRITE | KQIO_CREATE);
    TXDRec line(layout, &store, 22, TXDRec::kEolCRLF);
    auto field = [&] { return std::string(line.GetLine(), 20); };
    auto read = [&] {
        KqBlob blob;
        line.GetBLOB(0, blob);
        return std::string(reinterpret_cast<const char *>(blob.GetBytes()), blob.GetLength());
    };

    KqBlob shortText("hello", 5);
    line.PutBLOB(0, shortText);
    EXPECT_EQ(field(), "0       hello       ");
    EXPECT_EQ(line.GetBLOBIndex(0), 0);
    EXPECT_EQ(read(), std::string("hello", 6)); // with its NUL

    // Reading it back gives the text and a NUL, which goes to the blob file.
    KqBlob withNul("hello", 6);
    line.PutBLOB(0, withNul);
    int32_t first = line.GetBLOBIndex(0);
    EXPECT_GE(first, 1);
    EXPECT_EQ(field(), std::to_string(first) + std::string(7, ' ') + "hello       ");
    store.IncrementReferenceCount(first);
    EXPECT_EQ(read(), std::string("hello", 6));

    KqBlob room("abcdefghijkl", 12); // not shorter than the room
    line.PutBLOB(0, room);
    int32_t second = line.GetBLOBIndex(0);
    EXPECT_NE(second, first);
    EXPECT_EQ(field(), std::to_string(second) + std::string(7, ' ') + "abcdefghijkl");
    store.IncrementReferenceCount(second);
    EXPECT_EQ(read(), "abcdefghijkl");

    std::string binary("ab\x01"
                       "cdefghijklmnopq",
                       18);
    KqBlob mixed(binary.data(), static_cast<uint32_t>(binary.size()));
    line.PutBLOB(0, mixed);
    int32_t third = line.GetBLOBIndex(0);
    EXPECT_EQ(field(), std::to_string(third) + std::string(7, ' ') + "ab" + std::string(10, ' '));
    store.IncrementReferenceCount(third);
    EXPECT_EQ(read(), binary);

    KqBlob empty;
    line.PutBLOB(0, empty);
    EXPECT_TRUE(line.GetIsBlank(0));
    EXPECT_EQ(read(), "");
}

} // namespace
