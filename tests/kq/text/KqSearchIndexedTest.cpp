/*
 * Checks that searches and relates which use indexes give the same answer as a plain calculation
 * over the same data, and that they save the work they should. The search tests write a table, run
 * statements through KqSearchFile and read each answer back from the file's system set, which is
 * filled anew before each statement. The relate tests fill a parent and a child table with random
 * keys and compare KqRelate with a join done in standard containers.
 */
#include "kq/text/KqSearch.h"

#include "SearchTestFiles.h"

#include "tests/support/KqMessage.h"

#include "kq/core/KqNullProgress.h"
#include "kq/core/KqSet.h"
#include "kq/index/KqIndex.h"
#include "kq/text/KqRelate.h"
#include "kq/text/KqRelateNode.h"
#include "kq/text/KqRelateTree.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

using searchtest::Column;
using searchtest::CountingFile;

namespace {

// A library whose indexes cannot be built fails these tests.
#define REQUIRE_INDEXES() ASSERT_TRUE(searchtest::IndexesAvailable()) << "building an index threw"

// Record numbers start at 1, so 0 serves both as the place to start from and as the sign that no
// member is left. An empty set needs no special case.
std::set<int32_t> MemberSet(KqSet &set)
{
    std::set<int32_t> members;
    for (int32_t r = set.GetNextInSet(0); r != 0; r = set.GetNextInSet(r))
        members.insert(r);
    return members;
}

// ---- The index pass spares the record pass ------------------------------------

class KqSearchEconomyTest : public ::testing::Test
{
protected:
    // 3000 is a multiple of 3 and of 5, which gives round counts: {a}=1 holds for exactly 1000
    // records. A failed requirement here ends SetUp, and the test body is then skipped.
    void SetUp() override
    {
        REQUIRE_INDEXES();
        std::vector<std::vector<std::string>> rows;
        for (int i = 1; i <= 3000; ++i)
            rows.push_back({std::to_string(i % 3), std::to_string(i % 5), std::to_string(i % 7)});
        std::string path = searchtest::WriteTable(
            scratch, "economy", {{"a", 'I', 2, 1}, {"b", 'I', 2}, {"c", 'I', 2, 1}}, rows);
        file = std::make_unique<CountingFile>(path);
        // Both indexes are fetched ahead of the searches; {b} has none and can only be tested by
        // reading records.
        file->GetIndex(0, false);
        file->GetIndex(2, false);
    }

    ScratchDir scratch;
    std::unique_ptr<CountingFile> file;
};

TEST_F(KqSearchEconomyTest, DecidedRecordsAreNotRead)
{
    // reads is the number of records the search should have to read. The index on {a} finds 1000
    // of the 3000 records for {a}=1, so the AND leaves those 1000 to be read for {b}, while the OR
    // leaves the other 2000. Where both fields are indexed nothing is read.
    struct Case
    {
        const char *statement;
        int32_t reads;
        bool (*holds)(int);
    } cases[] = {
        {"{a}=1 AND {b}=2", 1000, [](int i) { return i % 3 == 1 && i % 5 == 2; }},
        {"{a}=1 OR {b}=2", 2000, [](int i) { return i % 3 == 1 || i % 5 == 2; }},
        {"NOT {a}=1 AND {b}=2", 2000, [](int i) { return i % 3 != 1 && i % 5 == 2; }},
        {"{a}=1 AND {c}=3", 0, [](int i) { return i % 3 == 1 && i % 7 == 3; }},
        {"{a}<=1 OR NOT {c}>=3", 0, [](int i) { return i % 3 <= 1 || i % 7 < 3; }},
    };
    for (const Case &c : cases) {
        file->GetSystemSet().AllRecords();
        file->reads = 0;
        KqSearchFile(*file, c.statement, false, KqGlobalNullProgress);
        EXPECT_EQ(file->reads, c.reads) << c.statement;
        std::set<int32_t> expected;
        for (int i = 1; i <= 3000; ++i)
            if (c.holds(i))
                expected.insert(i);
        EXPECT_EQ(MemberSet(file->GetSystemSet()), expected) << c.statement;
    }
}

// ---- Numbers that are not plain: both passes agree -----------------------------

// Files other programs write may hold "nan" or "inf" in a number field, or
// a number too large for a double. The index must be built over them, and
// a search over the field must select with its index what it selects
// record by record.
TEST(KqSearchSpecialNumbersTest, IndexAndRecordPassSelectTheSame)
{
    REQUIRE_INDEXES();
    // Records 1..9; a blank field reads as the record's blank number.
    const std::vector<std::vector<std::string>> rows = {
        {"5"}, {"nan"}, {"inf"}, {"-inf"}, {"1e400"}, {""}, {"-nan"}, {"NaN"}, {"0.5"}};
    // {n}<1 and {n}>1 select whatever {n}>=1 and {n}<=1 leave out, so the not-a-number records 2,
    // 7 and 8 pass both of the former and neither of the latter. 1e400 overflows to infinity in
    // field and statement alike, so {n}=1e400 finds records 3 and 5. The blank record 6 counts as
    // below 0: it is in {n}<=1 but not in {n}=0-1e400.
    struct Case
    {
        const char *statement;
        std::set<int32_t> records;
    } cases[] = {
        {"{n}>=1", {1, 3, 5}},         {"{n}<=1", {4, 6, 9}},  {"{n}<1", {2, 4, 6, 7, 8, 9}},
        {"{n}>1", {1, 2, 3, 5, 7, 8}}, {"{n}=1e400", {3, 5}},  {"{n}!=5", {2, 3, 4, 5, 6, 7, 8, 9}},
        {"{n}=0-1e400", {1, 3, 5, 9}}, {"{n}>=1e400", {3, 5}}, {"{n}<=1e400", {1, 3, 4, 5, 6, 9}},
    };
    for (int indexed : {0, 1}) {
        ScratchDir scratch;
        std::string path =
            searchtest::WriteTable(scratch, "special", {{"n", 'N', 8, indexed}}, rows);
        TXDFile file(path.c_str());
        if (indexed != 0) {
            // Nine records give seven keys, so the index took in the odd values without a key for
            // each record.
            EXPECT_EQ(file.GetIndex(0, false)->GetNumKeys(), 7);
        }
        for (const Case &c : cases) {
            file.GetSystemSet().AllRecords();
            KqSearchFile(file, c.statement, false, KqGlobalNullProgress);
            EXPECT_EQ(MemberSet(file.GetSystemSet()), c.records)
                << c.statement << (indexed != 0 ? " with an index" : " without an index");
        }
    }
}

// A date field of data from elsewhere may hold month 0 or day 0, which the
// index keys as the blank date, and range bounds are taken as written even
// when they name no day: the two passes still select the same records, those
// whose eight digits lie in the range as texts.
TEST(KqSearchSpecialDatesTest, IndexAndRecordPassSelectTheSame)
{
    REQUIRE_INDEXES();
    const std::vector<std::string> dates = {"20100500", "20100000", "20100315", "",
                                            "20101231", "00010101", "20100501", "19991231"};
    // Comparing texts of eight digits in year, month, day order is the same as comparing dates,
    // and it also places values that name no day. For 20100000-20100501 the expected records are
    // 1, 2, 3 and 7.
    struct Case
    {
        const char *statement;
        std::function<bool(const std::string &)> holds;
    } cases[] = {
        {"{d}>=20100101", [](const std::string &d) { return d >= "20100101"; }},
        {"{d}<=20100430", [](const std::string &d) { return d <= "20100430"; }},
        {"{d}<20100501", [](const std::string &d) { return d < "20100501"; }},
        {"{d}>20100500", [](const std::string &d) { return d > "20100500"; }},
        {"{d}=20100500", [](const std::string &d) { return d == "20100500"; }},
        {"{d}!=20100000", [](const std::string &d) { return d != "20100000"; }},
        {"{d}=20100000-20100501",
         [](const std::string &d) { return d >= "20100000" && d <= "20100501"; }},
        {"{d}=20100315-20101399",
         [](const std::string &d) { return d >= "20100315" && d <= "20101399"; }},
        {"{d}=20100101-20101231",
         [](const std::string &d) { return d >= "20100101" && d <= "20101231"; }},
    };
    for (int indexed : {0, 1}) {
        ScratchDir scratch;
        std::vector<std::vector<std::string>> rows;
        for (const std::string &date : dates)
            rows.push_back({date});
        std::string path = searchtest::WriteTable(scratch, "days", {{"d", 'D', 8, indexed}}, rows);
        std::string structure = ReadWholeFile(scratch / "days.kqs");
        // The 8 replaced characters are the whole type line with its line end, so the flags line
        // lands directly after it. The edit comes before the TXDFile is created, so that the file
        // opens with the flag in place.
        structure.replace(structure.find("Type=D\r\n"), 8, "Type=D\r\nFlags=16\r\n");
        WriteWholeFile(scratch / "days.kqs", structure);
        TXDFile file(path.c_str());
        for (const Case &c : cases) {
            std::set<int32_t> expected;
            // A blank date stands as 00010101, so records 4 and 6 are expected together or not at
            // all.
            for (size_t r = 0; r < dates.size(); ++r)
                if (c.holds(dates[r].empty() ? "00010101" : dates[r]))
                    expected.insert(static_cast<int32_t>(r + 1));
            file.GetSystemSet().AllRecords();
            const char *pass = indexed != 0 ? " with an index" : " without an index";
            // MessageOf gives this text when the call throws nothing. Checking it makes a refused
            // bound such as 20101399 show up as its own message and not just as a wrong set of
            // records.
            EXPECT_EQ(
                MessageOf([&] { KqSearchFile(file, c.statement, false, KqGlobalNullProgress); }),
                "(nothing raised)")
                << c.statement << pass;
            EXPECT_EQ(MemberSet(file.GetSystemSet()), expected) << c.statement << pass;
        }
    }
}

// ---- Relating record sets between files ---------------------------------------

// An index that counts the lookups a relate makes in it.
class CountingIndex : public KqIndex
{
public:
    CountingIndex(KqFile &file, uint16_t field) : KqIndex(file, field, KqGlobalNullProgress) {}
    void Search(const void *value, const void *upper, KqSet &result, bool alternate) override
    {
        ++lookups;
        KqIndex::Search(value, upper, result, alternate);
    }
    int32_t lookups = 0;
};

// A file whose indexes count their lookups.
class LookupFile : public TXDFile
{
public:
    explicit LookupFile(const std::string &path) : TXDFile(path.c_str()) {}
    // Builds the index on the first request for a field and hands out the same one afterwards, so
    // its count keeps adding up. The map owns it, and the second argument has no effect here.
    KqIndex *GetIndex(uint16_t field, bool) override
    {
        std::unique_ptr<CountingIndex> &index = indexes[field];
        if (index == nullptr)
            index = std::make_unique<CountingIndex>(*this, field);
        return index.get();
    }
    int32_t Lookups()
    {
        int32_t total = 0;
        for (auto &[field, index] : indexes)
            total += index->lookups;
        return total;
    }
    std::map<uint16_t, std::unique_ptr<CountingIndex>> indexes;
};

// Build must come first in each test, since it creates the files and the tree. Entry r - 1 of
// parentKeys or childKeys is the key of record r, which lets Join work out the answer without the
// files.
class KqRelateJoinTest : public ::testing::Test
{
protected:
    void SetUp() override { REQUIRE_INDEXES(); }

    // A parent and a child table joined on their first `width` fields.
    void Build(int width, int parents, int children, int distinct, int keyLength)
    {
        std::mt19937 random(static_cast<unsigned>(width * 1000 + parents));
        auto key = [&] {
            std::vector<std::string> k;
            for (int i = 0; i < width; ++i) {
                // A small distinct makes keys repeat: width 2 and distinct 3 allow at most 9 keys
                // for 60 parents and 90 children, so the join is many to many.
                std::string text = std::to_string(random() % static_cast<unsigned>(distinct));
                // Long keys differ only past their first 32 bytes.
                k.push_back(keyLength > 32 ? std::string(34, 'k') + text : text);
            }
            return k;
        };
        std::vector<Column> parentColumns, childColumns;
        for (int i = 0; i < width; ++i) {
            parentColumns.push_back(
                {"p" + std::to_string(i), 'A', static_cast<int16_t>(keyLength), 1});
            childColumns.push_back(
                {"c" + std::to_string(i), 'A', static_cast<int16_t>(keyLength), 1});
        }
        std::vector<std::vector<std::string>> parentRows, childRows;
        for (int i = 0; i < parents; ++i)
            parentKeys.push_back(key()), parentRows.push_back(parentKeys.back());
        for (int i = 0; i < children; ++i)
            childKeys.push_back(key()), childRows.push_back(childKeys.back());
        parent = std::make_unique<LookupFile>(
            searchtest::WriteTable(scratch, "parent", parentColumns, parentRows));
        child = std::make_unique<LookupFile>(
            searchtest::WriteTable(scratch, "child", childColumns, childRows));
        tree = std::make_unique<KqRelateTree>(parent.get());
        KqRelateNode node(child.get());
        for (int i = 0; i < width; ++i)
            node.AddRelation(("c" + std::to_string(i)).c_str(), ("p" + std::to_string(i)).c_str());
        tree->AddNode(tree->GetRoot().GetName(), node);
    }
    // The records of `to` whose key one of the selected records of `from`
    // holds, by a multimap join.
    static std::set<int32_t> Join(const std::vector<std::vector<std::string>> &from,
                                  const std::set<int32_t> &selected,
                                  const std::vector<std::vector<std::string>> &to)
    {
        // The whole key vector is the map key, so two records match only when all their fields do.
        std::multimap<std::vector<std::string>, int32_t> byKey;
        for (size_t r = 0; r < to.size(); ++r)
            byKey.emplace(to[r], static_cast<int32_t>(r + 1));
        std::set<int32_t> joined;
        for (int32_t r : selected) {
            auto [first, last] = byKey.equal_range(from[static_cast<size_t>(r - 1)]);
            for (auto it = first; it != last; ++it)
                joined.insert(it->second);
        }
        return joined;
    }
    void CheckBothWays()
    {
        // A fixed seed picks about a third of the parents per round. One KqRelate serves all five
        // rounds and both directions, so nothing it keeps from one call may spoil a later one.
        std::mt19937 random(3);
        KqRelate relate(*tree);
        for (int round = 0; round < 5; ++round) {
            KqSet from(parent->GetNumRecords(), false);
            std::set<int32_t> selected;
            for (int32_t r = 1; r <= parent->GetNumRecords(); ++r)
                if (random() % 3 == 0)
                    from.SelectRecord(r, true), selected.insert(r);
            KqSet to(child->GetNumRecords(), false);
            relate.Relate(*parent, *child, &from, &to, 0, false, KqGlobalNullProgress);
            EXPECT_EQ(MemberSet(to), Join(parentKeys, selected, childKeys));
            // Going back need not restore the selection: if parents 1 and 2 share a key that a
            // child holds, selecting 1 brings back both, and a selected parent without a child is
            // lost. The check is therefore against a join from the child set.
            KqSet back(parent->GetNumRecords(), false);
            relate.Relate(*child, *parent, &to, &back, 0, false, KqGlobalNullProgress);
            EXPECT_EQ(MemberSet(back), Join(childKeys, MemberSet(to), parentKeys));
        }
    }

    // Members are destroyed in reverse order, so the tree goes before the files it was built on,
    // and the files before scratch.
    ScratchDir scratch;
    std::vector<std::vector<std::string>> parentKeys, childKeys;
    std::unique_ptr<LookupFile> parent, child;
    std::unique_ptr<KqRelateTree> tree;
};

TEST_F(KqRelateJoinTest, OneFieldJoinEqualsAMultimapJoin)
{
    Build(1, 60, 90, 12, 4);
    CheckBothWays();
}

TEST_F(KqRelateJoinTest, TwoFieldJoinEqualsAMultimapJoin)
{
    Build(2, 60, 90, 3, 4);
    CheckBothWays();
}

TEST_F(KqRelateJoinTest, KeysLongerThanThirtyTwoBytes)
{
    // Each field holds 34 equal letters and then the number, so keys cut at 32 bytes would join
    // every parent with every child.
    Build(2, 40, 40, 4, 40);
    CheckBothWays();
}

TEST_F(KqRelateJoinTest, EachDistinctKeyIsLookedUpOnce)
{
    // 1200 parents share 3 possible keys, so 3 lookups in the child's index are enough where one
    // per parent would make 1200. The null source set below stands for the parent's system set, as
    // the last check shows.
    Build(1, 1200, 30, 3, 2);
    KqRelate relate(*tree);
    KqSet to(child->GetNumRecords(), false);
    relate.Relate(*parent, *child, nullptr, &to, 0, false, KqGlobalNullProgress);
    EXPECT_EQ(child->Lookups(), 3);
    EXPECT_EQ(MemberSet(to), Join(parentKeys, MemberSet(parent->GetSystemSet()), childKeys));
}

// A condition on a file without records selects nothing there, and so
// nothing in the file related to it, even on the search's first run.
TEST_F(KqRelateJoinTest, NoChildRecordMeansNoParentRecord)
{
    Build(1, 20, 0, 4, 4);
    ASSERT_EQ(child->GetNumRecords(), 0);
    // A new KqSearch per round makes each run a first run. All parents are selected beforehand, so
    // a count of 0 has to come from the search.
    for (bool within : {false, true}) {
        parent->GetSystemSet().AllRecords();
        KqSearch search(*tree, tree->GetRoot().GetName(), "");
        std::string statement = std::string("{") + tree->GetNode(1).GetName() + ".c0}=1";
        search.PrepareStatement(statement.c_str(), within);
        search.Search();
        EXPECT_EQ(parent->GetSystemSet().GetCount(), 0) << within;
    }
}

} // namespace
