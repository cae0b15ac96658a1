#include "kq/index/KqIndex.h"
#include "kq/index/KqByteStringSlot.h"

#include "IndexTestFiles.h"

#include "kq/core/KqIO.h"
#include "kq/core/KqNullProgress.h"
#include "kq/core/KqSet.h"
#include "kq/file/KqFileRecord.h"
#include "kq/index/KqIndexFileDamaged.h"
#include "kq/index/KqIndexKey.h"
#include "kq/index/KqInverseIndex.h"

#include "tests/support/MemoryStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

using indextest::Field;

namespace {

using indextest::Hex;
using indextest::Members;

std::vector<int32_t> Inverse(const KqIndex &index)
{
    std::vector<int32_t> entries;
    for (int32_t r = 0; r <= index.GetInverseIndex()->GetNumRecords(); ++r)
        entries.push_back(index.GetInverseIndex()->GetEntry(r));
    return entries;
}

class IndexFileTest : public ::testing::Test
{
protected:
    std::unique_ptr<KqIndex> Build(const std::vector<Field> &fields,
                                   const std::vector<std::vector<std::string>> &rows,
                                   uint16_t field = 0)
    {
        path = indextest::WriteTextFile(scratch, "data", fields, rows);
        file = std::make_unique<TXDFile>(path.c_str());
        return std::make_unique<KqIndex>(*file, field, KqGlobalNullProgress);
    }
    std::vector<int32_t> Find(KqIndex &index, const char *low, const char *high, bool alternate)
    {
        KqSet result(index.GetNumRecords(), false);
        index.Search(low, high, result, alternate);
        return Members(result);
    }

    ScratchDir scratch;
    std::string path;
    std::unique_ptr<TXDFile> file;
};

TEST_F(IndexFileTest, SearchesInKeyAndAlternateOrder)
{
    auto index = Build({{"Name", 'A', 6}}, {{"ABC"}, {"abc"}, {"b"}, {"ABC"}, {"a"}});
    EXPECT_EQ(index->GetNumKeys(), 4);
    char first[7] = {};
    index->GetKeyByNumber(0, first);
    EXPECT_STREQ(first, "ABC");
    // The alternate order keeps "abc" before "ABC": an exact search there
    // takes the first of the two only, a range takes both.
    EXPECT_EQ(Find(*index, "ABC", nullptr, false), (std::vector<int32_t>{1, 4}));
    EXPECT_EQ(Find(*index, "ABC", nullptr, true), (std::vector<int32_t>{2}));
    EXPECT_EQ(Find(*index, "abc", nullptr, true), (std::vector<int32_t>{2}));
    EXPECT_EQ(Find(*index, "abc", "abc", true), (std::vector<int32_t>{1, 2, 4}));
    EXPECT_EQ(Find(*index, "a", "abc", false), (std::vector<int32_t>{2, 5}));
    EXPECT_EQ(Find(*index, "b", "a", false), (std::vector<int32_t>{}));
    EXPECT_EQ(Find(*index, "zzz", nullptr, false), (std::vector<int32_t>{}));

    KqSet mask(5, false);
    mask.SelectRecord(4, true);
    KqSet result(5, false);
    index->MaskedSearch("ABC", nullptr, result, mask, false);
    EXPECT_EQ(Members(result), (std::vector<int32_t>{4}));
    KqSet masked(5, false);
    index->MaskRecordsForKey(0, masked, mask);
    EXPECT_EQ(Members(masked), (std::vector<int32_t>{4}));

    auto numbers = Build({{"Count", 'I', 4}}, {{"5"}, {"-3"}, {"5"}});
    EXPECT_KQ_MESSAGE(Find(*numbers, "x", nullptr, true),
                      "Cannot search on the given order; no alternate key array.");
}

// Records in runs of one value are read once per run; fields whose bytes
// differ but whose values are equal still share one key, and the key keeps
// its records in file order in both builds (record by record below 32769
// records, block by block above).
TEST_F(IndexFileTest, RunsOfEqualValuesShareTheirKeys)
{
    for (int32_t size : {12, 32769}) {
        SCOPED_TRACE(size);
        const char *numbers[] = {"7", "7", " 7", "3", "3", "07", "-0", "0", "0", "12"};
        const char *texts[] = {"ab", "ab", "ab ", "AB", "b", "b", "ab", "", "", "ab"};
        std::vector<std::vector<std::string>> rows;
        std::map<int32_t, std::vector<int32_t>> byNumber;
        std::map<std::string, std::vector<int32_t>> byText;
        for (int32_t r = 1; r <= size; ++r) {
            // Runs of growing length over the table.
            const size_t k = static_cast<size_t>((r / (1 + r % 5)) % 10);
            rows.push_back({numbers[k], texts[k]});
            byNumber[std::atoi(numbers[k])].push_back(r);
            std::string text = texts[k];
            while (!text.empty() && text.back() == ' ')
                text.pop_back();
            byText[text].push_back(r);
        }
        auto numberIndex = Build({{"N", 'I', 3}, {"T", 'A', 3}}, rows, 0);
        ASSERT_EQ(numberIndex->GetNumKeys(), static_cast<int32_t>(byNumber.size()));
        for (const auto &[value, records] : byNumber) {
            KqSet found(size, false);
            numberIndex->Search(&value, nullptr, found, false);
            EXPECT_EQ(Members(found), records) << value;
        }
        auto textIndex = std::make_unique<KqIndex>(*file, 1, KqGlobalNullProgress);
        ASSERT_EQ(textIndex->GetNumKeys(), static_cast<int32_t>(byText.size()));
        for (const auto &[value, records] : byText)
            EXPECT_EQ(Find(*textIndex, value.c_str(), nullptr, false), records) << value;
    }
}

TEST_F(IndexFileTest, MaintenanceRenumbersKeysAndRecords)
{
    auto index = Build({{"Name", 'A', 4}}, {{"a"}, {"b"}, {"a"}});
    EXPECT_KQ_MESSAGE(index->GetKey(1, nullptr, nullptr), "No inverse index.");
    index->BuildInverseIndex(KqGlobalNullProgress);
    EXPECT_EQ(Inverse(*index), (std::vector<int32_t>{-1, 0, 1, 0}));
    index->InsertRecord(2, "ab");
    EXPECT_EQ(Inverse(*index), (std::vector<int32_t>{-1, 0, 1, 2, 0}));
    EXPECT_TRUE(index->GetIsDirty());

    char value[5] = {};
    KqSet same(4, false);
    index->GetKey(4, value, &same);
    EXPECT_STREQ(value, "a");
    EXPECT_EQ(Members(same), (std::vector<int32_t>{1, 4}));

    // The only record of "b" goes: its key goes, the key numbers above drop.
    index->DeleteRecord(3);
    EXPECT_EQ(index->GetNumKeys(), 2);
    EXPECT_EQ(Inverse(*index), (std::vector<int32_t>{-1, 0, 1, 0}));
    EXPECT_EQ(Find(*index, "a", nullptr, false), (std::vector<int32_t>{1, 3}));

    index->SetIsDirty(false);
    index->UpdateRecord(3, "a");
    EXPECT_FALSE(index->GetIsDirty());
    index->UpdateRecord(3, "c");
    EXPECT_TRUE(index->GetIsDirty());
    EXPECT_EQ(Find(*index, "c", nullptr, false), (std::vector<int32_t>{3}));
}

// A modify on an index read without its inverse table used to fail; the
// record is now taken out and put back.
TEST_F(IndexFileTest, UpdateWithoutInverseIndexMovesTheRecord)
{
    auto index = Build({{"Name", 'A', 4}}, {{"a"}, {"b"}, {"a"}});
    ASSERT_EQ(index->GetInverseIndex(), nullptr);
    index->UpdateRecord(1, "b");
    EXPECT_EQ(Find(*index, "b", nullptr, false), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(Find(*index, "a", nullptr, false), (std::vector<int32_t>{3}));
}

TEST_F(IndexFileTest, IndexFilesByteForByte)
{
    // The version follows the header's type.
    const std::string header6 = "03 00 00 00 %s 41 07 00 03 00 00 00 02 00 00 00";
    const std::string key6 = "61 62 00 00 00 00 00 00";
    const std::string cd6 = "63 64 00 00 00 00 00 00";
    const std::string setAb = "01 0B 00 00 00 90 01 03 00 00 00 01 00 00 00 02 00 00 00 A0";
    const std::string listCd =
        "00 00 00 00 00 90 01 04 00 80 00 00 00 04 00 00 00 01 00 00 00 00 00 00 00 02 00 00 00";
    const std::string v420 = "01 FF FF FF FF 00 00 00 00 01 00 00 00 00 00 00 00";
    const std::string v510 = "01 00 00 00 00 90 01 04 00 80 00 00 00 10 00 00 00 04 00 00 00 00 00 "
                             "00 00 FF FF FF FF 00 00 00 00 01 00 00 00 00 00 00 00";
    const std::string body6 = header6 + " " + key6 + " " + setAb + " " + cd6 + " " + listCd;
    struct Case
    {
        const char *what;
        int length;
        int16_t version;
        std::string bytes;
    } cases[] = {
        {"length 6, version 400", 6, 400, body6},
        {"length 6, version 420", 6, 420, body6 + " " + v420},
        {"length 6, version 510", 6, 510, body6 + " " + v510},
        {"length 7, version 400", 7, 400,
         "03 00 00 00 %s 41 08 00 03 00 00 00 02 00 00 00 61 62 00 00 00 00 00 00 00 " + setAb +
             " 63 64 00 00 00 00 00 00 00 " + listCd},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto index = Build({{"Name", 'A', c.length}}, {{"ab"}, {"cd"}, {"ab"}});
        MemoryStream stream;
        index->Write(stream, c.version);
        std::string expected = c.bytes;
        const char *version = c.version == 400 ? "90 01" : c.version == 420 ? "A4 01" : "FE 01";
        expected.replace(expected.find("%s"), 2, version);
        EXPECT_EQ(Hex(stream.Bytes()), expected);

        KqIndex back('A', c.length, 3);
        stream.Rewind();
        back.Read(stream, false);
        EXPECT_EQ(back.GetNumKeys(), 2);
        EXPECT_EQ(back.GetInverseIndex() != nullptr, c.version != 400);
        EXPECT_EQ(Find(back, "ab", nullptr, false), (std::vector<int32_t>{1, 3}));
        EXPECT_EQ(Find(back, "AB", nullptr, true), (std::vector<int32_t>{1, 3}));
    }
}

// Whether the body raised the error by which an index file's owner knows
// to build it again.
template <class Body> bool RaisesDamaged(Body &&body)
{
    try {
        body();
    } catch (const KqIndexFileDamaged &) {
        return true;
    } catch (...) {
    }
    return false;
}

TEST_F(IndexFileTest, ReadRefusesAFileOfAnotherFieldOrFile)
{
    auto index = Build({{"Name", 'A', 6}}, {{"ab"}, {"cd"}, {"ab"}});
    MemoryStream stream;
    index->Write(stream, 510);
    struct Case
    {
        char type;
        int length;
        int32_t records;
        bool accept;
        const char *message;
    } cases[] = {
        {'A', 7, 3, false, "Index file \"memory\" has field length of 7, but field length is 8"},
        {'A', 6, 4, false, "Index file \"memory\" has 3 records, but file has 4 records"},
        {'Y', 7, 3, false, "Index file \"memory\" has field length of 7, but field length is 7"},
        {'Y', 6, 3, false, "Index file \"memory\" has field length of 7, but field length is 6"},
        {'D', 8, 3, false, "Index file \"memory\" has field length of 7, but field length is 8"},
        {'A', 6, 4, true, "(nothing raised)"},
    };
    for (const Case &c : cases) {
        KqIndex other(c.type, c.length, c.records);
        stream.Rewind();
        std::string message = MessageOf([&] { other.Read(stream, c.accept); });
        if (c.type == 'Y' && c.length == 7)
            EXPECT_EQ(message,
                      "Index file \"memory\" is for field of type 'A', but field  is of type 'Y'");
        else
            EXPECT_EQ(message, c.message);
        KqIndex again(c.type, c.length, c.records);
        stream.Rewind();
        EXPECT_EQ(RaisesDamaged([&] { again.Read(stream, c.accept); }), !c.accept);
    }
    KqIndex accepted('A', 6, 4);
    stream.Rewind();
    accepted.Read(stream, true);
    EXPECT_EQ(accepted.GetNumRecords(), 3);
}

// Damaged index files are refused with a message that begins "Index file ",
// as a KqIndexFileDamaged, on which the catalogue drops the indexes and
// builds them again.
TEST_F(IndexFileTest, ReadRefusesDamage)
{
    auto index = Build({{"Name", 'A', 6}}, {{"ab"}, {"cd"}, {"ab"}});
    MemoryStream stream;
    index->Write(stream, 510);
    const std::vector<unsigned char> good = stream.Bytes();
    auto damaged = [&](size_t offset, std::vector<unsigned char> bytes) {
        std::vector<unsigned char> copy = good;
        std::copy(bytes.begin(), bytes.end(), copy.begin() + static_cast<std::ptrdiff_t>(offset));
        return copy;
    };
    // Offsets: 13 key count; 17 first value; 32 its set's record count; 40
    // its member count; 44 its code; 45 second value; 70 its list's count;
    // 78 its record. The inverse table after them is not read (see below).
    struct Case
    {
        const char *what;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"bad header", damaged(0, {4})},
        {"short file", std::vector<unsigned char>(good.begin(), good.begin() + 60)},
        {"negative key count", damaged(13, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"key count above the records", damaged(13, {9})},
        {"a value twice", damaged(45, {'a', 'b'})},
        {"record beyond the file", damaged(78, {7})},
        {"set of another size", damaged(32, {9})},
        {"set counting more than its records", damaged(40, {9})},
        {"set code running past its bitmap", damaged(44, {0x00})},
        {"huge list count", damaged(70, {0xFF, 0xFF, 0xFF, 0x7F})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MemoryStream bad(c.bytes);
        KqIndex read('A', 6, 3);
        std::string message = MessageOf([&] { read.Read(bad, false); });
        EXPECT_EQ(message.rfind("Index file \"memory\"", 0), 0u) << c.what << ": " << message;
        MemoryStream badAgain(c.bytes);
        KqIndex again('A', 6, 3);
        EXPECT_TRUE(RaisesDamaged([&] { again.Read(badAgain, false); }));
    }
}

// What reading does not check, for it would decode every key's set, is
// found when the sets are decoded: a set whose bits select other than its
// stored count when a search first wants it, a record held by a set and by
// another key when every set is decoded for the inverse index. Both are
// refused as damage, as on reading; the other keys' records are found.
TEST_F(IndexFileTest, DamageInASetIsFoundWhenTheSetIsDecoded)
{
    auto index = Build({{"Name", 'A', 6}}, {{"ab"}, {"cd"}, {"ab"}});
    MemoryStream stream;
    index->Write(stream, 510);
    struct Case
    {
        const char *what;
        size_t offset;
        unsigned char byte;
        const char *searched;
        std::vector<int32_t> found;
        const char *damaged;
        const char *message;
    } cases[] = {
        {"set count unlike its bits",
         40,
         1,
         "cd",
         {2},
         "ab",
         "Index file \"memory\" is damaged: a record set selects other than its count of 1 "
         "records"},
        {"record in a set and a list",
         78,
         1,
         "cd",
         {1},
         nullptr,
         "Index file \"memory\" is damaged: a record belongs to two values"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> bytes = stream.Bytes();
        bytes[c.offset] = c.byte;
        MemoryStream bad(bytes);
        KqIndex read('A', 6, 3);
        read.Read(bad, false);
        EXPECT_EQ(Find(read, c.searched, nullptr, false), c.found);
        auto decode = [&] {
            if (c.damaged != nullptr)
                Find(read, c.damaged, nullptr, false);
            else
                read.GetInverseIndex();
        };
        EXPECT_EQ(MessageOf(decode), c.message);
        EXPECT_TRUE(RaisesDamaged(decode));
    }
}

// Read from a file, an index leaves the stored inverse table unfetched; a
// file without one is read whole on a second try. Either way the keys come
// back as written.
TEST_F(IndexFileTest, ReadFromAFileWithOrWithoutAnInverseTable)
{
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 300; ++i)
        rows.push_back({i % 100 == 0 ? "rare" + std::to_string(i) : std::string(1, 'a' + i % 3)});
    const std::string name = scratch / "index.000";
    for (bool inverse : {true, false}) {
        for (int16_t version : {400, 420, 510}) {
            SCOPED_TRACE(std::to_string(version) + (inverse ? " with" : " without"));
            auto index = Build({{"Name", 'A', 6}}, rows);
            index->SetUseInverseIndex(inverse);
            {
                KqIO out(name.c_str(), KQIO_READ | KQIO_WRITE | KQIO_CREATE | KQIO_TRUNCATE);
                index->Write(out, version);
                out.Close();
            }
            KqIO in(name.c_str(), KQIO_READ);
            KqIndex back('A', 6, 300);
            back.Read(in, false);
            EXPECT_EQ(back.GetNumKeys(), index->GetNumKeys());
            for (const char *value : {"a", "b", "c", "rare0", "rare200", "d"})
                EXPECT_EQ(Find(back, value, nullptr, false), Find(*index, value, nullptr, false))
                    << value;
            EXPECT_EQ(back.GetInverseIndex() != nullptr, inverse && version != 400);
        }
    }
}

TEST_F(IndexFileTest, AStoredInverseIndexIsMadeFromTheKeysWhenWanted)
{
    const std::vector<std::vector<std::string>> rows = {{"ab"}, {"cd"}, {"ab"}, {"ef"},
                                                        {"cd"}, {"ab"}, {"gh"}};
    auto index = Build({{"Name", 'A', 6}}, rows);
    index->BuildInverseIndex(KqGlobalNullProgress);
    for (int16_t version : {420, 510}) {
        MemoryStream written;
        index->Write(written, version);
        const std::vector<unsigned char> good = written.Bytes();
        // The stored entry of the last record names key 0 instead of its
        // own: a table the reader does not read cannot mislead it.
        const std::vector<unsigned char> wrong = [&] {
            std::vector<unsigned char> bytes = good;
            std::fill(bytes.end() - 4, bytes.end(), 0);
            return bytes;
        }();
        for (const auto *bytes : {&good, &wrong}) {
            SCOPED_TRACE(std::to_string(version) + (bytes == &good ? " as written" : " wrong"));
            MemoryStream stream(*bytes);
            KqIndex back('A', 6, 7);
            back.Read(stream, false);
            EXPECT_EQ(Inverse(back), Inverse(*index));
            MemoryStream again;
            back.Write(again, version);
            EXPECT_EQ(Hex(again.Bytes()), Hex(good));

            // Maintenance goes on from the same table as on the index it
            // was written from.
            MemoryStream fresh(*bytes);
            KqIndex maintained('A', 6, 7);
            maintained.Read(fresh, false);
            auto reference = Build({{"Name", 'A', 6}}, rows);
            reference->BuildInverseIndex(KqGlobalNullProgress);
            for (KqIndex *each : {&maintained, reference.get()}) {
                each->InsertRecord(2, "cd");
                each->DeleteRecord(5);
                each->UpdateRecord(1, "gh");
            }
            EXPECT_EQ(Inverse(maintained), Inverse(*reference));
            for (const char *value : {"ab", "cd", "ef", "gh"})
                EXPECT_EQ(Find(maintained, value, nullptr, false),
                          Find(*reference, value, nullptr, false))
                    << value;
            char key[7] = {};
            maintained.GetKey(7, key, nullptr);
            EXPECT_STREQ(key, "gh");
        }
    }
}

TEST_F(IndexFileTest, Version400ListsSkipTheirExtraBytes)
{
    auto index = Build({{"Name", 'A', 6}}, {{"ab"}, {"cd"}, {"ab"}});
    MemoryStream stream;
    index->Write(stream, 400);
    std::vector<unsigned char> bytes = stream.Bytes();
    // The record list of "cd": its byte count says 8, and 4 more bytes follow.
    size_t byteCount = bytes.size() - 29 + 12;
    bytes[byteCount] = 8;
    bytes.insert(bytes.end(), {0xEE, 0xEE, 0xEE, 0xEE});
    MemoryStream padded(bytes);
    KqIndex read('A', 6, 3);
    read.Read(padded, false);
    EXPECT_EQ(Find(read, "cd", nullptr, false), (std::vector<int32_t>{2}));
}

// The index built from a file's records and the same index made record by
// record through SetRecord write the same index file, inverse table and
// all: lists of rare values, sets of common ones, straight builds and
// builds block by block.
TEST_F(IndexFileTest, BuiltIndexWritesTheFileARecordByRecordIndexWrites)
{
    struct Case
    {
        const char *what;
        int32_t count;
        // The value of record i (from 0).
        std::string (*value)(int32_t);
    } cases[] = {
        {"every value rare", 2000, [](int32_t i) { return "v" + std::to_string(i * 7919 % 2000); }},
        {"a few common values", 3000, [](int32_t i) { return "c" + std::to_string(i % 5); }},
        {"rare and common, block by block", 40000,
         [](int32_t i) {
             return i % 4 == 0 ? std::string("common") : "r" + std::to_string(i * 31 % 9000);
         }},
        // Every record its own value, out of order within each eight.
        {"every value distinct, block by block", 40000,
         [](int32_t i) { return "d" + std::to_string(100000 + (i ^ 5)); }},
        // The case-blind order then differs from the plain one.
        {"mostly distinct, of both cases", 6000,
         [](int32_t i) { return (i % 3 == 0 ? "m" : "M") + std::to_string(i * 7919 % 5000); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<std::string>> rows;
        for (int32_t i = 0; i < c.count; ++i)
            rows.push_back({c.value(i)});
        auto built = Build({{"Name", 'A', 8}}, rows);
        KqIndex byRecord('A', 8, c.count);
        for (int32_t i = 0; i < c.count; ++i)
            byRecord.SetRecord(i + 1, rows[static_cast<size_t>(i)][0].c_str());
        for (KqIndex *index : {built.get(), &byRecord})
            index->SetUseInverseIndex(true);
        MemoryStream fromBuild, fromRecords;
        built->Write(fromBuild, 510);
        byRecord.Write(fromRecords, 510);
        ASSERT_EQ(fromBuild.Bytes().size(), fromRecords.Bytes().size());
        EXPECT_TRUE(fromBuild.Bytes() == fromRecords.Bytes());
        EXPECT_EQ(Inverse(*built), Inverse(byRecord));
        for (auto [low, high] :
             {std::pair{"m1", "M2"}, std::pair{"M4", "m41"}, std::pair{"C", "e"}})
            EXPECT_EQ(Find(*built, low, high, true), Find(byRecord, low, high, true));
    }
}

// A build groups a field's records by their bytes in a table of 1,024
// slots to start with: counts that differ only in their last bytes, as
// right-aligned numbers do, spread over it as left-aligned ones do, and so
// do numbers that differ in any one byte of eight.
TEST(ByteStringSlot, EveryByteOfTheFieldSpreadsTheSlots)
{
    auto packed = [](const std::string &bytes) {
        uint64_t key = 0;
        for (size_t b = 0; b < bytes.size(); ++b)
            key |= uint64_t{static_cast<unsigned char>(bytes[b])} << (8 * b);
        return key;
    };
    constexpr size_t kMask = 1023;
    for (const char *format : {"%-8d", "%8d", "%08d"}) {
        SCOPED_TRACE(format);
        std::set<size_t> slots;
        for (int count = 2; count <= 501; ++count) {
            char text[16];
            std::snprintf(text, sizeof text, format, count);
            slots.insert(KqByteStringSlot(packed(text), 8, kMask));
        }
        // 500 values at random would leave about 396 of the slots taken.
        EXPECT_GE(slots.size(), 350u);
    }
    for (int position = 0; position < 8; ++position) {
        SCOPED_TRACE(position);
        std::set<size_t> slots;
        std::string bytes = "AAAAAAAA";
        for (int value = 0; value < 256; ++value) {
            bytes[static_cast<size_t>(position)] = static_cast<char>(value);
            slots.insert(KqByteStringSlot(packed(bytes), 8, kMask));
        }
        EXPECT_GE(slots.size(), 180u);
    }
}

// The index against a std::map of the same values, under random inserts,
// deletes and updates, at the last size built record by record and the
// first built block by block.
class IndexModelTest : public IndexFileTest, public ::testing::WithParamInterface<int32_t>
{};

TEST_P(IndexModelTest, AgreesWithAMap)
{
    const int32_t count = GetParam();
    std::mt19937 random(count);
    const char *words[] = {"ab", "AB", "Ab", "b", "ba", "c", "cab", "zz", "a", "", "Zz"};
    auto word = [&] { return std::string(words[random() % std::size(words)]); };
    std::vector<std::string> values;
    std::vector<std::vector<std::string>> rows;
    for (int32_t i = 0; i < count; ++i) {
        // One value is common enough to be kept as a set.
        values.push_back(i % 3 == 0 ? "common" : word() + std::to_string(random() % 40));
        rows.push_back({values.back()});
    }
    auto index = Build({{"Name", 'A', 8}}, rows);
    index->BuildInverseIndex(KqGlobalNullProgress);

    auto upper = [](std::string text) {
        for (char &c : text)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        return text;
    };
    auto check = [&] {
        std::map<std::string, std::vector<int32_t>> model;
        for (size_t r = 0; r < values.size(); ++r)
            model[values[r]].push_back(static_cast<int32_t>(r + 1));
        ASSERT_EQ(index->GetNumKeys(), static_cast<int32_t>(model.size()));
        ASSERT_EQ(index->GetNumRecords(), static_cast<int32_t>(values.size()));
        std::vector<std::string> probes = {"common", "zz9", "ab1", "b", "AB3", "~"};
        for (int i = 0; i < 6; ++i)
            probes.push_back(word() + std::to_string(random() % 40));
        for (const std::string &probe : probes) {
            std::vector<int32_t> expected =
                model.count(probe) ? model[probe] : std::vector<int32_t>{};
            EXPECT_EQ(Find(*index, probe.c_str(), nullptr, false), expected) << probe;
            // A case-blind range from the probe to itself gathers every
            // spelling of it.
            std::vector<int32_t> blind;
            for (size_t r = 0; r < values.size(); ++r)
                if (upper(values[r]) == upper(probe))
                    blind.push_back(static_cast<int32_t>(r + 1));
            EXPECT_EQ(Find(*index, probe.c_str(), probe.c_str(), true), blind) << probe;
        }
        std::string low = word(), high = word();
        std::vector<int32_t> range;
        for (size_t r = 0; r < values.size(); ++r)
            if (values[r] >= low && values[r] <= high)
                range.push_back(static_cast<int32_t>(r + 1));
        EXPECT_EQ(Find(*index, low.c_str(), high.c_str(), false), range) << low << ".." << high;
        // The inverse table names each record's key.
        std::vector<std::string> keys;
        for (const auto &entry : model)
            keys.push_back(entry.first);
        for (int32_t r = 1; r <= static_cast<int32_t>(values.size()); r += 97) {
            int32_t k = index->GetInverseIndex()->GetKeyNumber(r);
            ASSERT_EQ(keys[static_cast<size_t>(k)], values[static_cast<size_t>(r - 1)]) << r;
        }
    };
    check();
    for (int step = 0; step < 300; ++step) {
        int32_t n = static_cast<int32_t>(values.size());
        int32_t r = static_cast<int32_t>(random() % static_cast<uint32_t>(n)) + 1;
        std::string value = word() + std::to_string(random() % 40);
        switch (random() % 3) {
        case 0:
            index->InsertRecord(r, value.c_str());
            values.insert(values.begin() + (r - 1), value);
            break;
        case 1:
            index->DeleteRecord(r);
            values.erase(values.begin() + (r - 1));
            break;
        default:
            index->UpdateRecord(r, value.c_str());
            values[static_cast<size_t>(r - 1)] = value;
        }
        if (step % 60 == 59)
            check();
    }
    MemoryStream stream;
    index->Write(stream, 510);
    KqIndex back('A', 8, static_cast<int32_t>(values.size()));
    stream.Rewind();
    back.Read(stream, false);
    index.reset(new KqIndex('A', 8, 0));
    stream.Rewind();
    index->Read(stream, true);
    check();
}

INSTANTIATE_TEST_SUITE_P(BothBuilds, IndexModelTest, ::testing::Values(32768, 32769));

} // namespace
