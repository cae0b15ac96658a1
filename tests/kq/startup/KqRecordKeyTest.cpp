/*
 * Checks the record keys that an index sorts and searches by, on hand-made values first and then
 * on keys built from the fields of a small text file. A key has two byte forms: a comparable one
 * whose plain byte order has to match the order of the values, and a stream one that Write and
 * Read exchange. Most checks go through Hex, which turns the comparable form into text that can be
 * matched or ordered as a string. The file-based tests load a record, let Extract pick the class
 * of key from the field types, and call SetValue where the key still needs its contents.
 */
#include "kq/index/KqMultiRecordKey.h"
#include "kq/index/KqRecordKey.h"
#include "kq/index/KqRecordKeyAlpha.h"
#include "kq/index/KqRecordKeyBinary.h"
#include "kq/index/KqRecordKeyDate.h"
#include "kq/index/KqRecordKeyNumeric.h"

#include "IndexTestFiles.h"

#include "kq/core/KqString.h"
#include "kq/file/KqFileRecord.h"
#include "kq/text/TXDFile.h"

#include "tests/support/KqMessage.h"
#include "tests/support/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <typeinfo>

namespace {

// The dynamic type of the object a smart pointer holds; typeid of a plain
// reference, since typeid of the dereferenced pointer evaluates a call for its operand.
template <class Pointer> const std::type_info &DynamicType(const Pointer &pointer)
{
    const auto &object = *pointer;
    return typeid(object);
}

// Each byte becomes two upper-case digits. As '0' to '9' sort before 'A' to 'F', comparing two
// such texts from keys of equal length gives the same order as comparing the bytes, which the
// EXPECT_LT checks rely on.
std::string Hex(const KqRecordKey &key)
{
    std::vector<unsigned char> bytes(key.GetComparableKeyLength());
    key.GetComparableKey(bytes.data());
    std::string text;
    // Room for a separating blank, two digits and the closing NUL. The first byte gets no blank,
    // so the text matches the tables without trimming.
    char pair[4];
    for (unsigned char b : bytes) {
        std::snprintf(pair, sizeof pair, text.empty() ? "%02X" : " %02X", b);
        text += pair;
    }
    return text;
}

// The callers name T outright, since a literal such as -1 would otherwise deduce int and choose
// another width. Returning the base pointer lets keys of different classes share one array.
template <class T> std::unique_ptr<KqRecordKey> Numeric(T value)
{
    return std::make_unique<KqRecordKeyNumeric<T>>(value);
}

TEST(KqRecordKeyTest, ComparableEncodingsAreBigEndianAndOrdered)
{
    struct Case
    {
        const char *what;
        std::unique_ptr<KqRecordKey> key;
        const char *bytes;
    };
    // The position of the rows matters: the loop at the end compares rows 7 to 11, the doubles
    // from -2 to 2, by index. Signed integers have their sign bit flipped, so short -1, FFFF,
    // becomes 7F FF and sorts just below 0 at 80 00. A double of zero or more gets its sign bit
    // set, and a negative one has all its bits inverted: -2.0 is C000... and becomes 3F FF and so
    // on.
    Case cases[] = {
        {"short -1", Numeric<int16_t>(-1), "7F FF"},
        {"short 0", Numeric<int16_t>(0), "80 00"},
        {"short 1", Numeric<int16_t>(1), "80 01"},
        {"unsigned short 258", Numeric<uint16_t>(258), "01 02"},
        {"long -1", Numeric<int32_t>(-1), "7F FF FF FF"},
        {"long 0", Numeric<int32_t>(0), "80 00 00 00"},
        {"unsigned long 1", Numeric<uint32_t>(1), "00 00 00 01"},
        {"double -2", Numeric<double>(-2.0), "3F FF FF FF FF FF FF FF"},
        {"double -1", Numeric<double>(-1.0), "40 0F FF FF FF FF FF FF"},
        {"double 0", Numeric<double>(0.0), "80 00 00 00 00 00 00 00"},
        {"double 1", Numeric<double>(1.0), "BF F0 00 00 00 00 00 00"},
        {"double 2", Numeric<double>(2.0), "C0 00 00 00 00 00 00 00"},
        {"double -0", Numeric<double>(-0.0), "7F FF FF FF FF FF FF FF"},
        {"bool true", Numeric<bool>(true), "01"},
        {"text ab of 5", std::make_unique<KqRecordKeyAlpha>(5, "ab"), "61 62 00 00 00"},
        {"binary", std::make_unique<KqRecordKeyBinary>(2, "\x01\xFF"), "01 FF"},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Hex(*c.key), c.bytes);
        // Every encoding decodes back to the value it came from.
        std::unique_ptr<KqRecordKey> back(c.key->Clone());
        std::vector<unsigned char> bytes(c.key->GetComparableKeyLength());
        c.key->GetComparableKey(bytes.data());
        // No length is passed, so the buffer has to hold the full comparable length of the key;
        // the clone has the same class and width as the original.
        back->SetComparableKey(bytes.data());
        EXPECT_EQ(Hex(*back), c.bytes);
        EXPECT_TRUE(back->IsEqualTo(*c.key));
    }
    // Ascending values give ascending encodings.
    for (size_t i = 7; i + 1 < 12; ++i)
        EXPECT_LT(Hex(*cases[i].key), Hex(*cases[i + 1].key)) << cases[i].what;
}

// A number field that reads "nan" compares with nothing in plain double
// arithmetic; its key still has one place, as its encoding orders it, and is
// equal to itself, or an index over such a file never settles its keys.
TEST(KqRecordKeyTest, NotANumberOrdersAsItsEncoding)
{
    // With the usual bit pattern 7FF8..., a positive NaN encodes as FF F8..., just above infinity
    // at FF F0.... Negated, it is FFF8... and inverts to 00 07..., below minus infinity at 00
    // 0F.... The two therefore take the opposite ends of the array.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Ascending in the key order.
    std::unique_ptr<KqRecordKey> keys[] = {Numeric<double>(-nan), Numeric<double>(-inf),
                                           Numeric<double>(-1.0), Numeric<double>(0.0),
                                           Numeric<double>(inf),  Numeric<double>(nan)};
    const size_t count = std::size(keys);
    for (size_t i = 0; i < count; ++i) {
        // Both directions of each pair are tried, and each key against itself, so a comparison
        // that called two different keys equal, or a key less than itself, would show up.
        for (size_t j = 0; j < count; ++j) {
            SCOPED_TRACE(::testing::Message() << i << " against " << j);
            EXPECT_EQ(keys[i]->IsLessThan(*keys[j]), i < j);
            EXPECT_EQ(keys[i]->IsEqualTo(*keys[j]), i == j);
            EXPECT_EQ(Hex(*keys[i]) < Hex(*keys[j]), i < j);
        }
    }
    // The zeros are equal as values although their encodings differ, 7F FF... against 80 00..., so
    // equal keys need not have equal bytes.
    EXPECT_TRUE(Numeric<double>(-0.0)->IsEqualTo(*Numeric<double>(0.0)));
}

TEST(KqRecordKeyTest, LengthsAndRawValues)
{
    KqRecordKeyAlpha text(5, "abcdefg");
    // The length counts a closing NUL that the comparable form leaves out, hence 6 against 5. Text
    // beyond the width is cut off.
    EXPECT_EQ(text.GetLength(), 6);
    EXPECT_EQ(text.GetComparableKeyLength(), 5);
    EXPECT_STREQ(text.GetText(), "abcde");

    KqRecordKeyDate date;
    date.SetValue("20240229");
    // Eight digits and a NUL; the zero fill ends the string whether or not GetValue writes an end
    // itself.
    char digits[9] = {};
    date.GetValue(digits);
    EXPECT_STREQ(digits, "20240229");
    EXPECT_EQ(date.GetLength(), 8);
    // The comparable form of a date is packed into half the space of its eight digits, so the
    // order across a month's end is checked on it as well.
    EXPECT_EQ(date.GetComparableKeyLength(), 4);
    KqRecordKeyDate later;
    later.SetValue("20240301");
    EXPECT_TRUE(date.IsLessThan(later));
    EXPECT_LT(Hex(date), Hex(later));

    // A blank date, the empty text, has the key of 00010101 as the search
    // reads it.
    KqRecordKeyDate blank;
    blank.SetValue("");
    KqRecordKeyDate first;
    first.SetValue("00010101");
    EXPECT_TRUE(blank.IsEqualTo(first));
}

TEST(KqRecordKeyTest, InstantiateChoosesTheClassByLetter)
{
    struct Case
    {
        char type;
        // A reference, because type_info objects cannot be copied.
        const std::type_info &kind;
        uint16_t length;
    } cases[] = {
        {'A', typeid(KqRecordKeyAlpha), 11},
        {'Y', typeid(KqRecordKeyBinary), 10},
        {'D', typeid(KqRecordKeyDate), 8},
        {'S', typeid(KqRecordKeyNumeric<int16_t>), 2},
        {'U', typeid(KqRecordKeyNumeric<uint16_t>), 2},
        {'I', typeid(KqRecordKeyNumeric<int32_t>), 4},
        {'W', typeid(KqRecordKeyNumeric<uint32_t>), 4},
        {'N', typeid(KqRecordKeyNumeric<double>), 8},
        {'$', typeid(KqRecordKeyNumeric<double>), 8},
        {'L', typeid(KqRecordKeyNumeric<bool>), 1},
    };
    for (const Case &c : cases) {
        // The length of 10 counts for text and binary alone: 'A' adds one for its NUL, 'Y' takes
        // it as it is, and the other letters keep the size of their value type.
        std::unique_ptr<KqRecordKey> key(KqRecordKey::Instantiate(c.type, 10));
        EXPECT_EQ(DynamicType(key), c.kind) << c.type;
        EXPECT_EQ(key->GetLength(), c.length) << c.type;
    }
    EXPECT_KQ_MESSAGE(KqRecordKey::Instantiate('T', 17), "Field type is 'T', an unknown type.");
}

TEST(KqRecordKeyTest, AlternateOrderFoldsOnlyAToZ)
{
    KqRecordKeyAlpha lower(4, "abc");
    KqRecordKeyAlpha upper(4, "ABC");
    EXPECT_TRUE(upper.IsLessThan(lower));
    EXPECT_TRUE(lower.IsAltEqualTo(upper));
    EXPECT_FALSE(lower.IsAltLessThan(upper));
    // Bytes outside a-z keep their value whatever the locale.
    KqRecordKeyAlpha accented(4, "\xE9");
    // In Latin-1 these two bytes are a lower-case and an upper-case letter, 0x20 apart just like
    // 'a' and 'A', so a locale-aware fold could merge them.
    KqRecordKeyAlpha accentedUpper(4, "\xC9");
    EXPECT_FALSE(accented.IsAltEqualTo(accentedUpper));
    // '_' lies between 'Z' and 'a': it comes before "abc" in the plain
    // order and after it in the folded one.
    KqRecordKeyAlpha underscore(4, "_");
    EXPECT_TRUE(underscore.IsLessThan(lower));
    // This holds because the fold goes to upper case: "abc" then starts with 41, below '_' at 5F.
    // Folding to lower case would leave it at 61, above '_'.
    EXPECT_TRUE(lower.IsAltLessThan(underscore));
}

TEST(KqRecordKeyTest, StreamFormsRoundTrip)
{
    std::unique_ptr<KqRecordKey> keys[] = {std::make_unique<KqRecordKeyAlpha>(3, "xy"),
                                           std::make_unique<KqRecordKeyBinary>(2, "\x05\x06"),
                                           Numeric<int16_t>(-300), Numeric<double>(2.5),
                                           Numeric<bool>(true)};
    // Numbers are streamed low byte first with the sign untouched, unlike the comparable form:
    // -300 is FED4 and gives D4 FE, and 2.5 is 4004 followed by zeros and ends in 04 40.
    const char *bytes[] = {"xy\0", "\x05\x06", "\xD4\xFE", "\0\0\0\0\0\0\x04\x40", "\x01"};
    // The counts are spelled out because several of the expected strings contain NUL bytes, at
    // which a plain C string would end.
    size_t sizes[] = {3, 2, 2, 8, 1};
    for (size_t i = 0; i < std::size(keys); ++i) {
        MemoryStream stream;
        keys[i]->Write(stream);
        EXPECT_EQ(stream.Text(), std::string(bytes[i], sizes[i])) << i;
        std::unique_ptr<KqRecordKey> back(keys[i]->Clone());
        stream.Rewind();
        back->Read(stream);
        EXPECT_TRUE(back->IsEqualTo(*keys[i])) << i;
    }
}

class RecordKeyFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        using indextest::Field;
        fields = {{"First", 'A', 4}, {"Second", 'A', 3}, {"Count", 'I', 5}};
        path = indextest::WriteTextFile(scratch, "keys", fields,
                                        {{"ab", "xyz", "7"}, {"abc", "a", "-2"}, {"", "", ""}});
        file = std::make_unique<TXDFile>(path.c_str());
        record.reset(file->GetNewRecord());
    }

    // Members are destroyed in reverse order, so the record goes before the file it came from, and
    // the file before the scratch folder it lies in. Keep the declarations in this order.
    ScratchDir scratch;
    std::vector<indextest::Field> fields;
    std::string path;
    std::unique_ptr<TXDFile> file;
    std::unique_ptr<KqFileRecord> record;
};

TEST_F(RecordKeyFileTest, ExtractMakesTheKeyOfTheFields)
{
    // Record numbers start at 1, while the field numbers put into the vectors start at 0.
    file->GotoRecord(1, record.get());
    KqVector<uint16_t> texts;
    texts.push_back(0);
    texts.push_back(1);
    // Fields that are all text are joined into a single text key whose width is the sum of theirs,
    // here 4 + 3 = 7. Extract leaves such a key zeroed; SetValue fills it.
    std::unique_ptr<KqRecordKey> consolidated(KqRecordKey::Extract(*record, texts));
    ASSERT_EQ(DynamicType(consolidated), typeid(KqRecordKeyAlpha));
    EXPECT_EQ(consolidated->GetComparableKeyLength(), 7);
    EXPECT_EQ(Hex(*consolidated), "00 00 00 00 00 00 00");
    consolidated->SetValue(*record, texts);
    // Each field is NUL-padded to its width, and all bytes are encoded.
    EXPECT_EQ(Hex(*consolidated), "61 62 00 00 78 79 7A");

    KqVector<uint16_t> mixed;
    mixed.push_back(0);
    mixed.push_back(2);
    // Text beside a number cannot be joined, so the key gets one component per field. Unlike the
    // joined key above, it already holds the record's values without a call of SetValue.
    std::unique_ptr<KqRecordKey> multi(KqRecordKey::Extract(*record, mixed));
    ASSERT_EQ(DynamicType(multi), typeid(KqMultiRecordKey));
    KqString dump;
    multi->Dump(dump);
    EXPECT_STREQ(dump.GetCString(), "( A:ab, N:7 )");

    std::unique_ptr<KqRecordKey> single(KqRecordKey::Extract(*record, 2));
    EXPECT_EQ(DynamicType(single), typeid(KqRecordKeyNumeric<int32_t>));
    EXPECT_KQ_MESSAGE(KqRecordKey::Extract(*record, KqVector<uint16_t>()),
                      "A key needs at least one field");
}

TEST_F(RecordKeyFileTest, ConsolidatedKeysOrderByEveryField)
{
    // "ab" + "xyz" against "abc" + "a": the first field decides, though
    // the first text is a prefix of the other.
    KqVector<uint16_t> texts;
    texts.push_back(0);
    texts.push_back(1);
    file->GotoRecord(1, record.get());
    std::unique_ptr<KqRecordKey> first(KqRecordKey::Extract(*record, texts));
    // Has to come before the record moves on to the second line, or both keys would take the same
    // fields.
    first->SetValue(*record, texts);
    file->GotoRecord(2, record.get());
    std::unique_ptr<KqRecordKey> second(KqRecordKey::Extract(*record, texts));
    second->SetValue(*record, texts);
    // The bytes are "ab\0\0xyz" and "abc\0a\0\0". They part at the third, 00 against 63, so the
    // padding keeps the second field from being weighed against the rest of the first.
    EXPECT_TRUE(first->IsLessThan(*second));
    // Two keys equal in their first field are told apart by the second.
    KqRecordKeyAlpha a(7), b(7);
    a.SetComparableKey(reinterpret_cast<const unsigned char *>("ab\0\0xyz"));
    b.SetComparableKey(reinterpret_cast<const unsigned char *>("ab\0\0xza"));
    // They part at 'y' against 'z' in the second field; the later 'z' against 'a' no longer
    // counts.
    EXPECT_TRUE(a.IsLessThan(b));
    EXPECT_FALSE(a.IsEqualTo(b));
}

TEST_F(RecordKeyFileTest, MultiKeysRefuseOtherShapes)
{
    KqVector<uint16_t> mixed;
    mixed.push_back(0);
    mixed.push_back(2);
    file->GotoRecord(1, record.get());
    std::unique_ptr<KqRecordKey> two(KqRecordKey::Extract(*record, mixed));
    KqMultiRecordKey one;
    one.AddComponent(new KqRecordKeyAlpha(4, "ab"));
    EXPECT_KQ_MESSAGE(two->IsLessThan(one),
                      "This KqMultiRecordKey has 2 components, but the other one has 1");
    // The same two kinds of component in the other order: the counts agree, so the refusal has to
    // come from comparing the kinds position by position.
    KqMultiRecordKey swapped;
    swapped.AddComponent(new KqRecordKeyNumeric<int32_t>(7));
    swapped.AddComponent(new KqRecordKeyAlpha(4, "ab"));
    EXPECT_KQ_MESSAGE(two->IsEqualTo(swapped),
                      "Component 0was \"A:ab\" in this object, but was \"N:7\" in the parameter.");
    // SetValue of one field leaves one component.
    two->SetValue(*record, static_cast<uint16_t>(2));
    // The cast relies on Extract having made a KqMultiRecordKey for the mixed fields.
    EXPECT_EQ(static_cast<KqMultiRecordKey &>(*two).GetNumComponents(), 1);
    KqMultiRecordKey none;
    KqString dump;
    none.Dump(dump);
    EXPECT_STREQ(dump.GetCString(), "()");
}

} // namespace
