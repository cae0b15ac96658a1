/*
 * Checks how CBF fields are laid out in a record and how values get into and out of its bytes.
 * MakeFields builds a field list, CBFFile::PackFields gives the fields their offsets, bits and
 * lengths, and a CBFRec made on that list reads and writes through them. The record works from the
 * list itself, so tests that alter a definition later expect the record to follow. Refusals are
 * compared by their message through MessageOf. The last test takes single fields through a
 * structure section and back.
 */
#include "kq/clustered/CBFField.h"
#include "kq/clustered/CBFFile.h"
#include "kq/clustered/CBFRec.h"
#include "kq/core/KqDate.h"
#include "kq/core/KqIniFile.h"
#include "kq/core/KqIniSection.h"
#include "kq/core/KqTime.h"
#include "kq/file/KqBlob.h"

#include "tests/support/KqMessage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <new>
#include <string>

namespace {

// What a test states of a field before packing. A bits value of 0 leaves the width open:
// PackFields then gives a number 32 bits but refuses a 'Y' field.
struct FieldLayout
{
    char type;
    int16_t length;
    int16_t bits;
};

// Makes the fields with new and hands them to the list, numbered and named by their place: F0, F1
// and so on. Offsets are left to PackFields or to the test itself.
KqPointerVector<KqField> MakeFields(std::initializer_list<FieldLayout> defs)
{
    KqPointerVector<KqField> fields;
    for (const FieldLayout &def : defs) {
        auto *field = new CBFField;
        // Taken before push_back, so the size of the list is the index the new field will get.
        auto number = static_cast<uint16_t>(fields.size());
        std::string name = "F" + std::to_string(number);
        field->SetName(name.c_str(), nullptr, nullptr, -1);
        field->SetAttributes(number, def.type, def.length > 0 ? def.length : 1, 0, -1);
        field->SetNumberOfBits(def.bits);
        fields.push_back(field);
    }
    return fields;
}

// The cast is not checked. It holds because MakeFields puts CBFField objects in the list; a list
// with a plain KqField must not be passed here.
CBFField &At(KqPointerVector<KqField> &fields, size_t i)
{
    return static_cast<CBFField &>(*fields[i]);
}

// The layout of the worked example: two shorts share a word, a third fills
// the next, the number leads and the Alpha field trails.
KqPointerVector<KqField> ExampleFields()
{
    return MakeFields({{'S', 2, 12}, {'N', 4, 0}, {'S', 2, 5}, {'S', 2, 4}, {'A', 6, 0}});
}

TEST(CBFLayoutTest, PacksNumbersShortsAndTextAsInTheWorkedExample)
{
    KqPointerVector<KqField> fields = ExampleFields();
    KqVector<CBFBits> bits(1, 0, CBFBits());
    // Asks for three user bits. The position 0 is a placeholder that PackFields replaces, while
    // the length stays.
    bits[0].SetPosition(3, 0);
    CBFFile::PackFields(&bits, fields);

    struct Expected
    {
        // The number goes first, at 0. Field 0 takes 12 bits of the word at 4, and field 3 the
        // last four from bit 13. Field 2 needs five bits, more than that word has left, so it
        // starts the word at 6. Starting bits count from 1, and 0 marks a field that is not a
        // short.
        int16_t offset, startingBit, length;
    } expected[] = {{4, 1, 2}, {0, 0, 4}, {6, 1, 2}, {4, 13, 2}, {8, 0, 6}};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(At(fields, i).GetFieldNumber(), i);
        EXPECT_EQ(At(fields, i).GetByteOffset(), expected[i].offset);
        EXPECT_EQ(At(fields, i).GetStartingBit(), expected[i].startingBit);
        EXPECT_EQ(At(fields, i).GetLength(), expected[i].length);
    }
    // 4 bytes of number, two words of 2 and 6 bytes of text.
    EXPECT_EQ(KqFileRecord::CalculateRecordLength(fields), 14);
    // The user bits go right after field 2's five bits in the word at 6.
    EXPECT_EQ(bits[0].GetPosition(), 53u);
    // A user bit's position counts from 0 at the start of the record, so the word at byte 6 and
    // the five bits before give 6 * 8 + 5 = 53.
    EXPECT_EQ(bits[0].GetLength(), 3u);
}

TEST(CBFLayoutTest, GivesUnsizedFieldsTheWidthOfTheirType)
{
    KqPointerVector<KqField> fields =
        MakeFields({{'N', 8, 0}, {'I', 4, 0}, {'W', 4, 0}, {'$', 8, 0}});
    CBFFile::PackFields(nullptr, fields);
    for (size_t i = 0; i < fields.size(); ++i) {
        // Packing rewrites the definition itself: all four letters end as 'N', and lengths given
        // as 8 shrink to 4. The fields are then of equal width and keep their order, at 0, 4, 8
        // and 12.
        EXPECT_EQ(At(fields, i).GetType(), 'N');
        EXPECT_EQ(At(fields, i).GetNumberOfBits(), 32);
        EXPECT_EQ(At(fields, i).GetLength(), 4);
        EXPECT_EQ(At(fields, i).GetDivisor(), 1);
        EXPECT_EQ(At(fields, i).GetByteOffset(), static_cast<int16_t>(4 * i));
    }
}

TEST(CBFLayoutTest, KeepsAlphaAndBinaryFieldsInTheirOrderOfEqualWidth)
{
    // Alpha and binary fields are one class: of equal width they keep the
    // order of the list whatever their letters.
    KqPointerVector<KqField> fields =
        MakeFields({{'Y', 3, 24}, {'A', 3, 0}, {'Y', 3, 24}, {'A', 5, 0}});
    CBFFile::PackFields(nullptr, fields);
    // The widest field goes first although it is last in the list; the three of 3 bytes follow it
    // at 5, 8 and 11.
    EXPECT_EQ(At(fields, 3).GetByteOffset(), 0);
    EXPECT_EQ(At(fields, 0).GetByteOffset(), 5);
    EXPECT_EQ(At(fields, 1).GetByteOffset(), 8);
    EXPECT_EQ(At(fields, 2).GetByteOffset(), 11);
}

TEST(CBFLayoutTest, RefusesLayoutsItCannotHold)
{
    KqPointerVector<KqField> none;
    EXPECT_EQ(MessageOf([&] { CBFFile::PackFields(nullptr, none); }),
              "Files must have at least one field");

    // The letter 'Y' is accepted with a width, as in the test above; with 0 bits it is refused
    // with the message for an unsupported type.
    KqPointerVector<KqField> binary = MakeFields({{'Y', 4, 0}});
    EXPECT_EQ(MessageOf([&] { CBFFile::PackFields(nullptr, binary); }),
              "Field type 'Y' is not supported by CBFFiles");

    KqPointerVector<KqField> plain;
    plain.push_back(new KqField);
    EXPECT_EQ(MessageOf([&] { CBFFile::PackFields(nullptr, plain); }),
              "Field 0 is not a CBFField.");

    KqPointerVector<KqField> wide = MakeFields({{'S', 2, 17}});
    EXPECT_EQ(MessageOf([&] { CBFFile::PackFields(nullptr, wide); }),
              "Field 0 has 17 bits; a short field takes 1 to 16 bits");

    // Offsets are 16-bit: a record past 32767 bytes is refused, not wrapped.
    KqPointerVector<KqField> long_ = MakeFields({{'A', 30000, 0}, {'A', 3000, 0}});
    // 30,000 and 3,000 bytes come to 33,000. Each field fits on its own, so the sum has to be
    // checked.
    EXPECT_EQ(MessageOf([&] { CBFFile::PackFields(nullptr, long_); }),
              "The record would be longer than 32767 bytes");
}

TEST(CBFLayoutTest, BitStringsStayInsideOneWord)
{
    CBFBits bits;
    EXPECT_EQ(MessageOf([&] { bits.SetPosition(4, 14); }),
              "Bit string of length 4 at offset 14 would cross a 16-bit boundary");
    // Bits 14 and 15 end exactly at the word's edge, so two bits fit where four did not.
    EXPECT_EQ(MessageOf([&] { bits.SetPosition(2, 14); }), "(nothing raised)");
    EXPECT_EQ(bits.GetPosition(), 14u);
    // Even an empty string must start inside the word, whose offsets run from 0 to 15.
    EXPECT_EQ(MessageOf([&] { bits.SetPosition(0, 16); }),
              "Bit string of length 0 at offset 16 would cross a 16-bit boundary");
}

class CBFRecTest : public ::testing::Test
{
protected:
    // Packs the five fields into 18 bytes: two numbers of 4, two words of 2 and 6 bytes of text at
    // 12. The divisors are set after packing, since PackFields sets a number's divisor itself.
    void SetUp() override
    {
        fields = MakeFields({{'N', 4, 0}, {'N', 4, 0}, {'S', 2, 3}, {'U', 2, 0}, {'A', 6, 0}});
        CBFFile::PackFields(nullptr, fields);
        At(fields, 0).SetDivisor(100);
        At(fields, 1).SetDivisor(0);
    }

    std::string Bytes(size_t offset, size_t count) const
    {
        return std::string(reinterpret_cast<const char *>(record.GetBytes()) + offset, count);
    }

    // The members are built in this order, so fields and noBits must stand before the record that
    // uses them. The list is still empty at that moment and SetUp fills it later, which works
    // because the record looks at the list and not at a copy.
    KqPointerVector<KqField> fields;
    KqVector<CBFBits> noBits;
    CBFRec record{fields, 18, noBits};
};

TEST_F(CBFRecTest, ScalesNumbersByTheirDivisor)
{
    // 1.239 times 100 is 123.9, which is cut and not rounded to 123, or 7B. Reading divides by 100
    // again and gives 1.23.
    record.PutNumber(0, 1.239);
    EXPECT_EQ(Bytes(0, 4), std::string("\x00\x00\x00\x7B", 4));
    EXPECT_DOUBLE_EQ(record.GetNumber(0), 1.23);
    // A divisor of 0 means no scaling, so 7.9 is cut to 7 and nothing is divided by zero.
    record.PutNumber(1, 7.9);
    EXPECT_EQ(record.GetLong(1), 7);
    // Negative numbers are two's complement written and read.
    record.PutNumber(0, -1.5);
    // -1.5 times 100 is -150, which is FFFFFF6A.
    EXPECT_EQ(Bytes(0, 4), std::string("\xFF\xFF\xFF\x6A", 4));
    EXPECT_DOUBLE_EQ(record.GetNumber(0), -1.5);
    record.PutLong(1, -2);
    EXPECT_EQ(record.GetUnsignedLong(1), 0xFFFFFFFEu);
    EXPECT_DOUBLE_EQ(record.GetNumber(1), -2.0);
}

TEST_F(CBFRecTest, RefusesNumbersOutOfRangeAndKeepsTheField)
{
    record.PutNumber(0, 5);
    // Scaled by 100, the first two values are 2147483648 and -2147483649, one step past either end
    // of the signed 32-bit range. NaN compares false with everything, so a range check must be
    // written to catch it too.
    for (double value : {21474836.48, -21474836.49, std::nan(""), double{INFINITY}}) {
        EXPECT_EQ(MessageOf([&] { record.PutNumber(0, value); }), "Number out of range");
        // The refusal has to come before any byte is stored, so the 5 is still there.
        EXPECT_DOUBLE_EQ(record.GetNumber(0), 5.0);
    }
}

TEST_F(CBFRecTest, ShortFieldsChangeOnlyTheirOwnBits)
{
    size_t word = static_cast<size_t>(At(fields, 2).GetByteOffset());
    // All sixteen bits of the other short are set, so a write to field 2 that strays into them
    // would show.
    record.PutUnsignedShort(3, 0xFFFF);
    // Three bits hold 0 to 7, so both -1 and 8 are refused and not cut down to the bits that fit.
    EXPECT_EQ(MessageOf([&] { record.PutShort(2, -1); }), "Number out of range");
    EXPECT_EQ(MessageOf([&] { record.PutUnsignedShort(2, 8); }), "Number out of range");
    EXPECT_EQ(record.GetUnsignedShort(3), 0xFFFF);
    std::string before = Bytes(0, 16);
    // Setting all three bits and then clearing them shows that a write replaces the old bits and
    // does not merely add to them.
    record.PutShort(2, 7);
    EXPECT_EQ(record.GetShort(2), 7);
    EXPECT_EQ(record.GetUnsignedShort(3), 0xFFFF);
    record.PutShort(2, 0);
    EXPECT_EQ(record.GetShort(2), 0);
    EXPECT_EQ(Bytes(0, 16).substr(0, word), before.substr(0, word));
}

TEST_F(CBFRecTest, StoresAlphaTextCutOrPaddedToTheField)
{
    record.PutAlpha(4, "ABCDEFGH");
    size_t at = static_cast<size_t>(At(fields, 4).GetByteOffset());
    EXPECT_EQ(Bytes(at, 6), "ABCDEF");
    // Exactly as long as the field: without trimming, six letters fill it and no terminator is
    // written, so the result is compared by length. One byte less is refused.
    char exact[6];
    record.GetAlpha(4, exact, sizeof exact, false);
    EXPECT_EQ(std::string(exact, 6), "ABCDEF");
    char small[5];
    EXPECT_EQ(MessageOf([&] { record.GetAlpha(4, small, sizeof small, false); }),
              "Buffer too small");
    // The leading blank is stored as given and zeros fill the rest. The blank goes when the field
    // is read with trimming on, as the next read shows.
    record.PutAlpha(4, " AB");
    EXPECT_EQ(Bytes(at, 6), std::string(" AB\0\0\0", 6));
    char text[8];
    record.GetAlpha(4, text, sizeof text, true);
    EXPECT_STREQ(text, "AB");
    // An unterminated field trimmed into a buffer of its own length stays
    // inside that buffer.
    record.PutAlpha(4, "  WXYZ");
    record.GetAlpha(4, exact, sizeof exact, true);
    EXPECT_EQ(std::string(exact, 4), "WXYZ");
}

// Text fields of every short length and one longer than a word, with texts
// shorter than, as long as and longer than the field: the field holds the
// text's bytes it has room for and zeros after them, and the bytes on either
// side stay as they were.
TEST(CBFRecAlphaTest, StoresTextOfEveryLengthBetweenItsNeighbours)
{
    const std::string letters = "ABCDEFGHIJKLMNOP";
    for (int16_t length = 1; length <= 12; ++length) {
        KqPointerVector<KqField> fields = MakeFields({{'A', length, 0}});
        // Placed by hand, without PackFields: with a record four bytes longer than the field, two
        // bytes lie free on either side.
        At(fields, 0).SetByteOffset(2);
        KqVector<CBFBits> noBits;
        const auto recordLength = static_cast<uint16_t>(length + 4);
        CBFRec record(fields, recordLength, noBits);
        const std::string around(recordLength, '\xAA');
        // Runs from the empty text to two letters more than the field holds, at most 14 of the 16
        // letters there are.
        for (int16_t used = 0; used <= length + 2; ++used) {
            SCOPED_TRACE(std::to_string(length) + "-byte field, " + std::to_string(used) +
                         "-byte text");
            // Puts AA back in all bytes before each write, so that a zero not written, or a byte
            // written next to the field, stands out.
            record.SetRecordData(around.data());
            const std::string text = letters.substr(0, static_cast<size_t>(used));
            record.PutAlpha(0, text.c_str());
            std::string expected = around;
            // With a 3-byte field and five letters the record must read AA AA A B C AA AA. With a
            // 5-byte field and two letters, three zeros follow the B.
            const std::string stored = text.substr(0, static_cast<size_t>(length));
            expected.replace(2, static_cast<size_t>(length),
                             stored +
                                 std::string(static_cast<size_t>(length) - stored.size(), '\0'));
            EXPECT_EQ(std::string(reinterpret_cast<const char *>(record.GetBytes()), recordLength),
                      expected);
        }
    }
}

TEST_F(CBFRecTest, RefusesWhatTheFormatCannotStore)
{
    KqDate date;
    KqTime time;
    KqTimestamp timestamp;
    KqBlob blob;
    char buffer[8];
    // Field 4 is text and field 0 a number. The calls for unsupported kinds name a field that
    // exists, so their message is about the kind and not about the index.
    struct Case
    {
        const char *message;
        std::function<void()> call;
    } cases[] = {
        {"Invalid field type", [&] { record.PutBlank(4); }},
        {"Invalid (null) parameter", [&] { record.PutAlpha(4, nullptr); }},
        {"Invalid (null) parameter", [&] { record.GetAlpha(4, nullptr, 8, false); }},
        {"Invalid (null) parameter", [&] { record.GetBinary(4, nullptr); }},
        {"Invalid (null) parameter", [&] { record.PutBinary(4, nullptr); }},
        {"CBFFiles do not support BOOLEAN fields", [&] { record.GetBoolean(0); }},
        {"CBFFiles do not support BOOLEAN fields", [&] { record.PutBoolean(0, true); }},
        {"CBFFiles do not support DATE fields", [&] { record.GetDate(0, date); }},
        {"CBFFiles do not support DATE fields", [&] { record.PutDate(0, date); }},
        {"CBFFiles do not support TIME fields", [&] { record.GetTime(0, time); }},
        {"CBFFiles do not support TIME fields", [&] { record.PutTime(0, time); }},
        {"CBFFiles do not support TIMESTAMP fields", [&] { record.GetTimestamp(0, timestamp); }},
        {"CBFFiles do not support TIMESTAMP fields", [&] { record.PutTimestamp(0, timestamp); }},
        {"CBFFiles do not support BLOB fields", [&] { record.GetBLOB(0, blob); }},
        {"CBFFiles do not support BLOB fields", [&] { record.PutBLOB(0, blob); }},
        {"CBFFiles do not support BLOB fields", [&] { record.GetBLOBIndex(0); }},
        {"Index 5 out of range; array is from 0 to 4", [&] { record.GetLong(5); }},
        {"Index 9 out of range; array is from 0 to 4",
         [&] { record.GetAlpha(9, buffer, 8, false); }},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MessageOf(c.call), c.message);
    // No field is reported blank, whatever its type, even in a record nothing has been written to.
    for (uint16_t i = 0; i < 5; ++i)
        EXPECT_FALSE(record.GetIsBlank(i));
    record.PutNumber(0, 3);
    // On a number, PutBlank stores a plain 0; the text field 4 refused it above.
    record.PutBlank(0);
    EXPECT_EQ(record.GetNumber(0), 0.0);
}

// A record remembers where each field lies once it has used it: a field
// used before refuses a bad value or buffer as a fresh record does.
TEST_F(CBFRecTest, RefusesTheSameFaultsOnceAFieldHasBeenUsed)
{
    char buffer[16];
    // A case pairs a call that succeeds with one that must fail on the same field. For instance 7
    // fits in three bits and 8 does not, and 3e7 times the divisor 100 is past the 32-bit range.
    struct Case
    {
        const char *message;
        std::function<void(CBFRec &)> use;
        std::function<void(CBFRec &)> fault;
    } cases[] = {
        {"Number out of range", [](CBFRec &r) { r.PutShort(2, 7); },
         [](CBFRec &r) { r.PutShort(2, 8); }},
        {"Number out of range", [](CBFRec &r) { r.PutShort(2, 1); },
         [](CBFRec &r) { r.PutShort(2, -1); }},
        {"Number out of range", [](CBFRec &r) { r.PutNumber(0, 1.5); },
         [](CBFRec &r) { r.PutNumber(0, std::nan("")); }},
        {"Number out of range", [](CBFRec &r) { r.PutNumber(0, -1.5); },
         [](CBFRec &r) { r.PutNumber(0, 3e7); }},
        {"Buffer too small", [&](CBFRec &r) { r.GetAlpha(4, buffer, 7, true); },
         [&](CBFRec &r) { r.GetAlpha(4, buffer, 5, false); }},
        {"Invalid (null) parameter", [&](CBFRec &r) { r.GetAlpha(4, buffer, 16, false); },
         [](CBFRec &r) { r.GetAlpha(4, nullptr, 16, false); }},
        {"Invalid (null) parameter", [](CBFRec &r) { r.PutAlpha(4, "ab"); },
         [](CBFRec &r) { r.PutAlpha(4, nullptr); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        // The same fault on a record that has not used the field gives the message to match. A new
        // pair of records for each case keeps one case from preparing the next.
        CBFRec fresh(fields, 18, noBits);
        EXPECT_EQ(MessageOf([&] { c.fault(fresh); }), c.message);
        CBFRec used(fields, 18, noBits);
        c.use(used);
        EXPECT_EQ(MessageOf([&] { c.fault(used); }), c.message);
    }
}

// A field list that changes under a record (a field replaced by another
// definition at its number) is read where the new definition says.
TEST_F(CBFRecTest, FollowsAFieldReplacedInItsList)
{
    record.PutLong(0, 11);
    record.PutLong(1, 22);
    EXPECT_EQ(record.GetLong(1), 22);
    // The copy is made from the old definition before that is deleted. The list does not delete an
    // entry that is assigned over, so the test does it.
    auto *moved = new CBFField(At(fields, 1));
    moved->SetByteOffset(0);
    delete fields[1];
    fields[1] = moved;
    // Fields 0 and 1 now both lie at byte 0, so number 1 reads the 11 of field 0, and a write
    // through it shows in field 0.
    EXPECT_EQ(record.GetLong(1), 11);
    record.PutLong(1, 33);
    EXPECT_EQ(record.GetLong(0), 33);
    // The old place of field 1 still holds 22, or 16 in hex: the write of 33 no longer went there.
    EXPECT_EQ(Bytes(4, 4), std::string("\x00\x00\x00\x16", 4));
}

// A definition changed where it stands (moved, rescaled, resized, its bits
// moved, or destroyed and made anew in the same memory) after a record has
// used it: the record then reads and writes where the new definition says,
// and refuses what it refuses, exactly as a record made after the change.
TEST(CBFRecEditTest, FollowsADefinitionChangedWhereItStands)
{
    using Fields = KqPointerVector<KqField>;
    // The use function makes the record work with a field, and the edit function then changes that
    // field's definition. Some edits leave the field usable, as with starting bit 9. Others make
    // it one to refuse: six bytes from 14 end at 20 in an 18-byte record, and three bits from bit
    // 15 leave the word.
    struct Case
    {
        const char *name;
        std::function<void(CBFRec &)> use;
        std::function<void(Fields &)> edit;
    } cases[] = {
        {"number moved", [](CBFRec &r) { r.PutLong(1, 22); },
         [](Fields &f) { At(f, 1).SetByteOffset(0); }},
        {"number rescaled", [](CBFRec &r) { r.PutNumber(0, 1.5); },
         [](Fields &f) { At(f, 0).SetDivisor(10); }},
        {"text shortened", [](CBFRec &r) { r.PutAlpha(4, "abcdef"); },
         [](Fields &f) { At(f, 4).SetLength(3); }},
        {"text moved past the record's end", [](CBFRec &r) { r.PutAlpha(4, "abcdef"); },
         [](Fields &f) { At(f, 4).SetByteOffset(14); }},
        {"bits moved in their word", [](CBFRec &r) { r.PutShort(2, 5); },
         [](Fields &f) { At(f, 2).SetStartingBit(9); }},
        {"bits widened out of their word", [](CBFRec &r) { r.PutShort(2, 5); },
         [](Fields &f) { At(f, 2).SetStartingBit(15); }},
        {"type changed", [](CBFRec &r) { r.PutShort(3, 9); },
         [](Fields &f) { At(f, 3).SetType('A'); }},
        {"made anew in the same memory",
         [](CBFRec &r) {
             r.PutLong(1, 22);
             r.PutShort(2, 5);
         },
         [](Fields &f) {
             CBFField moved(At(f, 1));
             moved.SetByteOffset(0);
             KqField *place = f[1];
             // Ends the old object and builds another at the same address. The pointer in the list
             // does not change, so a record that knew a definition by its address would miss this
             // and go on using byte 4.
             place->~KqField();
             new (place) CBFField(moved);
         }},
    };
    // Every access after the change, with what it left: the record's bytes
    // and the message of a refusal.
    auto outcome = [](CBFRec &r) {
        std::string seen;
        char text[16];
        // Adds the message of a refusal in place of letting it escape, so the later steps run even
        // when an earlier one is refused.
        auto step = [&](const std::function<void()> &act) { seen += MessageOf(act) + "|"; };
        step([&] { r.PutLong(1, 33); });
        step([&] { r.PutNumber(0, 2.5); });
        step([&] { r.PutAlpha(4, "uvwxyz"); });
        step([&] { r.PutShort(2, 6); });
        step([&] { r.PutUnsignedShort(3, 7); });
        step([&] { seen += std::to_string(r.GetLong(0)) + ","; });
        step([&] { seen += std::to_string(r.GetNumber(0)) + ","; });
        step([&] { seen += std::to_string(r.GetShort(2)) + ","; });
        step([&] {
            r.GetAlpha(4, text, sizeof text, false);
            seen += text;
        });
        return seen + std::string(reinterpret_cast<const char *>(r.GetBytes()), 18);
    };
    KqVector<CBFBits> noBits;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fields fields =
            MakeFields({{'N', 4, 0}, {'N', 4, 0}, {'S', 2, 3}, {'U', 2, 0}, {'A', 6, 0}});
        CBFFile::PackFields(nullptr, fields);
        // Set after packing, which would otherwise replace it.
        At(fields, 0).SetDivisor(100);
        CBFRec used(fields, 18, noBits);
        c.use(used);
        // Copied after the use and before the edit, so whatever the first record remembers of its
        // fields may have come along. The copy has to follow the change as well.
        CBFRec before(used);
        c.edit(fields);
        // The same bytes in a record that never saw the old definition.
        CBFRec fresh(fields, 18, noBits);
        // GetBytes gives read-only access, so the cast is what lets the test fill the record
        // directly.
        std::memcpy(const_cast<uint8_t *>(fresh.GetBytes()), before.GetBytes(), 18);
        EXPECT_EQ(outcome(used), outcome(fresh));
        // The second run on fresh starts from bytes the first run has already changed. The results
        // still agree because the steps write their fixed values before they read; a step that
        // reads first would break this.
        EXPECT_EQ(outcome(before), outcome(fresh));
    }
}

TEST_F(CBFRecTest, RefusesFieldsOutsideTheRecord)
{
    KqVector<CBFBits> none;
    // The list was packed for 18 bytes. The text at 12 to 17 does not fit in 14, and the record
    // finds this when the field is used, not when it is built.
    CBFRec shortRecord(fields, 14, none);
    EXPECT_EQ(MessageOf([&] { shortRecord.PutAlpha(4, "X"); }),
              "Field 4 (6 bytes at byte 12) lies outside the 14-byte record");
    // Three bits from bit 15 would take bits 15, 16 and 17 of a 16-bit word.
    At(fields, 2).SetStartingBit(15);
    EXPECT_EQ(MessageOf([&] { record.GetShort(2); }),
              "Field 2 has 3 bits from bit 15, which leave its 16-bit word");
}

TEST(CBFFieldTest, KeepsItsTypeThroughTheStructureFile)
{
    KqIniSection section("[Field1]");
    section.SetString("FieldName", "Flag");
    section.SetString("Type", "1");
    CBFField field;
    field.Read(0, section, nullptr);
    EXPECT_EQ(field.GetType(), 'S');
    KqIniSection written("[Field1]");
    field.Write(written, nullptr);
    // The code "1" is read as a short field, and a short field is written back as "0", so the type
    // survives although its code does not.
    EXPECT_STREQ(written.GetString("Type", ""), "0");

    // Alpha and binary fields keep their letter, so that they read back as
    // what they are.
    for (char letter : {'A', 'Y'}) {
        CBFField text;
        text.SetAttributes(0, letter, 5, 0, -1);
        text.SetStartingBit(0);
        KqIniSection out("[Field1]");
        text.Write(out, nullptr);
        CBFField back;
        back.Read(0, out, nullptr);
        EXPECT_EQ(back.GetType(), letter);
    }
    // A "0" without a starting bit is an Alpha field of an older file.
    KqIniSection older("[Field1]");
    older.SetString("Type", "0");
    older.SetInt("Length", 6);
    CBFField text;
    text.Read(0, older, nullptr);
    EXPECT_EQ(text.GetType(), 'A');
    // The same section with a starting bit now means a short field. It is read into the object
    // used before, so Read must replace the type 'A' left there.
    older.SetInt("StartingBit", 3);
    text.Read(0, older, nullptr);
    EXPECT_EQ(text.GetType(), 'S');

    // Made from a plain field, the three values start at 0.
    KqField plain;
    // A KqField has no divisor or bit width of its own to pass on, so the new CBFField must set
    // them itself.
    plain.SetAttributes(0, 'N', 4, 0, -1);
    CBFField made(plain);
    EXPECT_EQ(made.GetDivisor(), 0);
    EXPECT_EQ(made.GetNumberOfBits(), 0);
}

} // namespace
