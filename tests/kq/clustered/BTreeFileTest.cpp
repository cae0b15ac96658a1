// The clustered file's B+ tree against a std::map: keys of 700 bytes make
// the tree's minimum degree 2 and records of 800 bytes a leaf degree of 5,
// so that splits, merges, rotations and block reuse come often.
#include "ClusteredTestFiles.h"

#include "kq/clustered/KqBTreeIndex.h"
#include "kq/clustered/PADClusteredProvider.h"
#include "kq/clustered/PADFileClustered.h"
#include "kq/core/KqIOInterface.h"
#include "kq/file/KqFileRecord.h"

#include "tests/support/KqMessage.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>

namespace {

std::string KeyText(int n)
{
    char text[16];
    std::snprintf(text, sizeof text, "K%05d", n);
    return text;
}

// How many random steps: PERLIX_RANDOM_SCALE multiplies the default for
// longer runs by hand.
int Steps(int base)
{
    const char *scale = std::getenv("PERLIX_RANDOM_SCALE");
    int factor = scale != nullptr ? std::atoi(scale) : 1;
    return base * (factor > 0 ? factor : 1);
}

class BTreeFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = dir / "tree.kqf";
        file = clusteredtest::CreateClustered(path, {{"Key", 'A', 700}, {"Value", 'A', 99}}, 1);
        record.reset(file->GetNewRecord());
        old.reset(file->GetNewRecord());
    }

    void Reopen()
    {
        record.reset();
        old.reset();
        file.reset();
        file = std::make_unique<PADFileClustered>(path.c_str(), KQIO_READ | KQIO_WRITE);
        record.reset(file->GetNewRecord());
        old.reset(file->GetNewRecord());
    }

    void Fill(int key, const std::string &value)
    {
        record->Clear();
        record->PutAlpha(0, KeyText(key).c_str());
        record->PutAlpha(1, value.c_str());
    }

    std::string Text(KqFileRecord &from, uint16_t field)
    {
        char text[800];
        from.GetAlpha(field, text, sizeof text, false);
        return text;
    }

    // 1-based rank of a key in the model.
    int32_t Rank(const std::string &key)
    {
        return static_cast<int32_t>(std::distance(model.begin(), model.find(key))) + 1;
    }

    // Walks the tree: every pair offset counts the records before its child,
    // keys ascend, nodes other than the root hold t - 1 to 2t - 1 keys, and
    // leaves hold at most 2d records. Returns the records below the node.
    int32_t CheckNode(KqBTreeIndex &index, PADClusteredProvider &store, int32_t node, int32_t level,
                      bool root)
    {
        KqBTreeNode view = index.Node(node);
        int32_t t = index.GetMinimumDegree();
        int32_t count = view.GetCount();
        EXPECT_LE(count, 2 * t - 1);
        if (!root) {
            EXPECT_GE(count, t - 1);
        }
        int32_t total = 0;
        for (int32_t i = 0; i <= count; ++i) {
            KqBTreeNodeEntry e = index.Node(node).Begin() + i;
            EXPECT_EQ(e.GetOffsetBefore(), total) << "node " << node << " pair " << i;
            if (i > 0 && i < count) {
                EXPECT_LT(std::memcmp((e - 1).GetKey().bytes, e.GetKey().bytes, 700), 0);
            }
            int32_t child = e.GetChildBefore();
            if (level == 0) {
                int32_t records = store.GetNumberOfRecordsInLeaf(child);
                EXPECT_LE(records, 2 * store.GetLeafDegree());
                total += records;
            } else {
                total += CheckNode(index, store, child, level - 1, false);
            }
        }
        return total;
    }

    void CheckEverything()
    {
        KqBTreeIndex &index = *file->GetBTreeIndex();
        PADClusteredProvider &store = *file->GetLeafStore();
        EXPECT_EQ(CheckNode(index, store, index.GetRoot(), index.GetHeight(), true),
                  static_cast<int32_t>(model.size()));
        ASSERT_EQ(file->GetNumRecords(), static_cast<int32_t>(model.size()));
        int32_t position = 1;
        for (const auto &[key, value] : model) {
            file->GotoRecord(position, old.get());
            ASSERT_EQ(Text(*old, 0), key) << "position " << position;
            ASSERT_EQ(Text(*old, 1), value);
            ++position;
        }
    }

    ScratchDir dir{"btree"};
    std::string path;
    std::unique_ptr<PADFileClustered> file;
    std::unique_ptr<KqFileRecord> record, old;
    std::map<std::string, std::string> model;
};

TEST_F(BTreeFileTest, HasTheDegreesThatMakeTheTreeBusy)
{
    EXPECT_EQ(file->GetBTreeIndex()->GetMinimumDegree(), 2);
    EXPECT_EQ(file->GetLeafStore()->GetLeafDegree(), 5);
    EXPECT_EQ(file->GetRecordLength(), 800);
}

TEST_F(BTreeFileTest, AgreesWithAMapUnderRandomChanges)
{
    std::mt19937 random(20261213);
    const int keys = 160;
    const int steps = Steps(700);
    int32_t maxHeight = 0;
    for (int step = 0; step < steps; ++step) {
        SCOPED_TRACE(step);
        int n = static_cast<int>(random() % keys);
        std::string key = KeyText(n);
        bool present = model.count(key) != 0;
        int32_t before = file->GetNumRecords();
        // More inserts than deletes at first, the other way round later, so
        // that the tree grows deep and shrinks back.
        unsigned choice = random() % 10;
        bool growing = step < steps / 2;
        if (choice < (growing ? 6u : 3u)) {
            std::string value = "v" + std::to_string(step);
            Fill(n, value);
            if (present) {
                EXPECT_EQ(MessageOf([&] { file->DataAdd(*record); }),
                          "Key \"A:" + key + "\" already exists in file");
            } else {
                model[key] = value;
                EXPECT_EQ(file->DataAdd(*record), Rank(key));
            }
        } else if (choice < 8) {
            Fill(n, "");
            if (present) {
                int32_t rank = Rank(key);
                EXPECT_EQ(file->DataRemove(*record, old.get()), rank);
                EXPECT_EQ(Text(*old, 1), model[key]);
                model.erase(key);
            } else {
                EXPECT_EQ(MessageOf([&] { file->DataRemove(*record, old.get()); }),
                          "Key \"A:" + key + "\" does not exist in file; cannot be deleted");
            }
        } else if (choice < 9) {
            int32_t position = static_cast<int32_t>(random() % (model.size() + 2));
            if (position >= 1 && position <= static_cast<int32_t>(model.size())) {
                auto it = std::next(model.begin(), position - 1);
                file->DataDelete(position, old.get());
                EXPECT_EQ(Text(*old, 0), it->first);
                model.erase(it);
            } else {
                EXPECT_NE(MessageOf([&] { file->DataDelete(position, old.get()); }),
                          "(nothing raised)");
            }
        } else {
            Fill(n, "");
            int32_t found = file->GotoRecordByPrimaryKeys(*record, old.get());
            EXPECT_EQ(found, present ? Rank(key) : 0);
            if (present) {
                EXPECT_EQ(Text(*old, 1), model[key]);
            }
        }
        if (HasFailure())
            return;
        EXPECT_EQ(file->GetNumRecords(), static_cast<int32_t>(model.size()));
        (void)before;
        maxHeight = std::max(maxHeight, file->GetBTreeIndex()->GetHeight());
        // The tree's shape every step, every record after failing steps and
        // every few others.
        KqBTreeIndex &index = *file->GetBTreeIndex();
        EXPECT_EQ(CheckNode(index, *file->GetLeafStore(), index.GetRoot(), index.GetHeight(), true),
                  static_cast<int32_t>(model.size()));
        if (step % 5 == 0 || before == file->GetNumRecords())
            CheckEverything();
        if (HasFailure())
            return;
    }
    // The tree grew at least three levels of nodes above its leaves.
    EXPECT_GE(maxHeight, 2);
    CheckEverything();
    Reopen();
    CheckEverything();
    // Without its index the file is rebuilt from the leaves.
    file.reset();
    std::filesystem::remove(dir / "tree.kqx");
    Reopen();
    CheckEverything();
}

} // namespace
