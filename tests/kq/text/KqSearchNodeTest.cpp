/*
 * Tests the nodes of a search tree by calling them directly: what a leaf refuses, how a tree is
 * negated, when an interior node can be evaluated, and how finished results follow changes in the
 * file. The trees come from statements parsed over a ten-record table. Only the last test runs a
 * complete search, because it needs nodes that already hold results.
 */
#include "kq/text/KqSearchInteriorNode.h"

#include "SearchTestFiles.h"

#include "kq/core/KqNullProgress.h"
#include "kq/text/KqRelateNode.h"
#include "kq/text/KqSearch.h"
#include "kq/text/KqSearchParser.h"
#include "kq/text/KqSearchStump.h"

#include "tests/support/KqMessage.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class KqSearchNodeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::vector<std::vector<std::string>> rows;
        for (int i = 1; i <= 10; ++i)
            rows.push_back({std::to_string(i), std::to_string(i % 2)});
        path = searchtest::WriteTable(scratch, "nodes", {{"a", 'I', 2}, {"b", 'I', 1}}, rows);
        file = std::make_unique<searchtest::CountingFile>(path);
        stump = std::make_unique<KqSearchStump>(file.get());
    }
    // The caller owns the returned tree. The parser ends with this call, so the tree has to work
    // without it.
    KqSearchNode *Parse(const char *statement)
    {
        KqSearchParser parser(*stump, "", "");
        return parser.ParseStatement(statement);
    }

    ScratchDir scratch;
    std::string path;
    std::unique_ptr<searchtest::CountingFile> file;
    std::unique_ptr<KqSearchStump> stump;
};

TEST_F(KqSearchNodeTest, LeafRefusesWhatOnlyInteriorNodesDo)
{
    // A leaf holds a single result, so index 1 is already out of range, and it takes no child, not
    // even null.
    std::unique_ptr<KqSearchNode> leaf(Parse("{a}=1"));
    EXPECT_EQ(MessageOf([&] { leaf->GetResult(1); }), "KqSearchLeaf only contains a single result");
    EXPECT_EQ(MessageOf([&] { leaf->GetResultNode(1); }),
              "KqSearchLeaf only contains a single relate node");
    EXPECT_EQ(MessageOf([&] { leaf->SetLeftChild(nullptr); }),
              "KqSearchLeaf can not have a left child");
    EXPECT_EQ(MessageOf([&] { leaf->SetRightChild(nullptr); }),
              "KqSearchLeaf can not have a right child");
    std::unique_ptr<KqSearchNode> other(Parse("{b}=1"));
    EXPECT_EQ(MessageOf([&] { leaf->SetParent(other.get()); }),
              "Parent of KqSearchLeaf must be a KqSearchInteriorNode");
}

TEST_F(KqSearchNodeTest, InvertingFollowsDeMorgan)
{
    std::unique_ptr<KqSearchNode> root(Parse("{a}=1 AND NOT {b}=1"));
    // The negation moves down to the leaves: AND turns into OR, {a}=1 gains a negation and {b}=1
    // loses the one it had.
    root->Invert();
    EXPECT_EQ(searchtest::Print(root.get(), *file), "OR(!a=[1],b=[1])");
}

TEST_F(KqSearchNodeTest, InteriorNodesMustHoldTheSameSets)
{
    std::string otherPath = searchtest::WriteTable(scratch, "other", {{"a", 'I', 2}}, {{"1"}});
    TXDFile other(otherPath.c_str());
    KqRelateTree tree(file.get());
    tree.GetRoot().SetName("R");
    KqRelateNode child(&other);
    child.SetName("S");
    tree.AddNode("R", child);
    KqSearchParser inner(tree, "R", "");
    KqSearchNode *left = inner.ParseStatement("{R.a}=1 AND {R.b}=1");
    KqSearchParser outer(tree, "", "");
    KqSearchNode *right = outer.ParseStatement("{R.a}=2");
    // left was parsed for R alone, while top, given no name, holds a result for both R and S. Such
    // a node can be built; the mismatch comes out when it is evaluated.
    KqSearchInteriorNode top(tree, true, left, right, "");
    EXPECT_EQ(top.GetNumResults(), 2);
    EXPECT_EQ(MessageOf([&] { top.Evaluate(KqGlobalNullProgress); }),
              "All interior nodes of a search tree must contain the same sets.");
    KqSearchInteriorNode fresh(tree, true, nullptr, nullptr, "S");
    EXPECT_FALSE(fresh.GetEvaluationCompleted());
    EXPECT_EQ(MessageOf([&] { fresh.GetResult(0); }),
              "Attempt to retrieve result 0 from KqSearchInteriorNode before it's evaluation");
}

TEST_F(KqSearchNodeTest, ChangesToTheFileReachTheNodes)
{
    KqSearch search(*stump, "", "");
    search.PrepareStatement("{a}<=5 OR {b}=0", false);
    search.Search();
    KqSearchNode *root = search.GetRoot();
    EXPECT_TRUE(root->GetEvaluationCompleted());
    std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
    file->GotoRecord(5, record.get());
    // The notice is sent by hand through the listeners, without a delete in the file.
    file->GetListeners().FLRecordRemoved(*file, 5, *record);
    // Removing a record shortens every set; the result stays valid.
    EXPECT_TRUE(root->GetEvaluationCompleted());
    EXPECT_EQ(root->GetResult(0)->GetNumRecords(), 9);
    KqSearchLeaf *leaf = dynamic_cast<KqSearchLeaf *>(root->GetLeftChild());
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->GetResultSet().GetNumRecords(), 9);
    EXPECT_EQ(leaf->GetCandidateSet().GetNumRecords(), 9);
    // old records 6..10 are 5..9: record 6 (b = 0) is now 5.
    EXPECT_EQ(root->GetResult(0)->GetNextInSet(4), 5);
    // An added record has not been tested against the conditions, so the result no longer counts
    // as complete.
    file->GetListeners().FLRecordAdded(*file, 10, *record);
    EXPECT_FALSE(root->GetEvaluationCompleted());
}

} // namespace
