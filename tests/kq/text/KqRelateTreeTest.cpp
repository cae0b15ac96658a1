/*
 * Checks how a relate tree names, numbers, finds, removes and copies its nodes, and how paths and
 * record sets are carried through it. The fixture writes small tables into a scratch directory and
 * opens a TXDFile on each; trees and nodes are built from raw pointers to those files. Several
 * tests start from the same four-node tree, whose one-letter names let node order and paths be
 * compared as plain strings.
 */
#include "kq/text/KqRelateTree.h"

#include "SearchTestFiles.h"

#include "kq/core/KqNullProgress.h"
#include "kq/text/KqRelate.h"
#include "kq/text/KqRelateNode.h"
#include "kq/text/KqRelateNodeNotFound.h"
#include "kq/text/KqRelationalFileNotLoaded.h"

#include "tests/support/KqMessage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using searchtest::Column;

namespace {

class KqRelateTreeTest : public ::testing::Test
{
protected:
    std::unique_ptr<TXDFile> Open(const std::string &name)
    {
        // Three rows give records 1 to 3, which matches the sets of size 3 used where a file is
        // related to itself.
        std::string path =
            searchtest::WriteTable(scratch, name, {{"k", 'I', 3}}, {{"1"}, {"2"}, {"3"}});
        return std::make_unique<TXDFile>(path.c_str());
    }
    KqRelateNode Named(TXDFile &file, const char *name)
    {
        KqRelateNode node(&file);
        node.SetName(name);
        return node;
    }
    // R with children A and B; A with child C.
    std::unique_ptr<KqRelateTree> FourNodes()
    {
        // The fixture's members own the files because the nodes hold on to raw pointers; local
        // owners would close the files when this method returns.
        r = Open("r"), a = Open("a"), b = Open("b"), c = Open("c");
        auto tree = std::make_unique<KqRelateTree>(r.get());
        tree->GetRoot().SetName("R");
        tree->AddNode("R", Named(*a, "A"));
        tree->AddNode("R", Named(*b, "B"));
        tree->AddNode("A", Named(*c, "C"));
        return tree;
    }
    static std::string Path(KqRelateTree &tree, const char *from, const char *to)
    {
        KqVector<KqRelateNode *> path;
        tree.GetPath(from, to, path);
        std::string text;
        // Joining the one-letter names shows the order and the turning point at once: from C to B
        // the path reads CARB.
        for (KqRelateNode *node : path)
            text += node->GetName();
        return text;
    }

    ScratchDir scratch;
    std::unique_ptr<TXDFile> r, a, b, c;
};

TEST_F(KqRelateTreeTest, OneFileTreeHasOneNodeNamedAfterTheFile)
{
    auto file = Open("single");
    KqRelateTree tree(file.get());
    EXPECT_EQ(tree.GetNumNodes(), 1);
    EXPECT_STREQ(tree.GetRoot().GetName(), file->GetTitle());
    // Starting at -1 proves that FindNode wrote the 0 found below.
    int32_t number = -1;
    EXPECT_EQ(tree.FindNode(file->GetFileName(), &number), &tree.GetRoot());
    EXPECT_EQ(number, 0);
    EXPECT_EQ(tree.FindNode("nothing"), nullptr);
}

TEST_F(KqRelateTreeTest, PathsRunThroughTheNearestCommonAncestor)
{
    auto tree = FourNodes();
    struct Case
    {
        const char *from;
        const char *to;
        const char *path;
    } cases[] = {
        {"A", "B", "ARB"}, {"A", "C", "AC"}, {"C", "A", "CA"}, {"C", "B", "CARB"},
        {"R", "C", "RAC"}, {"A", "A", "A"},  {"R", "R", "R"},  {"B", "C", "BRAC"},
    };
    for (const Case &x : cases)
        EXPECT_EQ(Path(*tree, x.from, x.to), x.path) << x.from << " to " << x.to;
    // Once both siblings are marked primary, the path steps straight from A to B and leaves R out,
    // so ARB becomes AB and CARB becomes CAB.
    tree->GetNode("A").SetIsPrimarySibling(true);
    tree->GetNode("B").SetIsPrimarySibling(true);
    EXPECT_EQ(Path(*tree, "A", "B"), "AB");
    EXPECT_EQ(Path(*tree, "C", "B"), "CAB");
}

TEST_F(KqRelateTreeTest, LookupsByNumberAndName)
{
    auto tree = FourNodes();
    EXPECT_EQ(tree->GetNumNodes(), 4);
    std::string order;
    for (int32_t i = 0; i < 4; ++i)
        order += tree->GetNode(i).GetName();
    // Numbers run depth first, not in the order of adding: C was added last but follows its parent
    // A, which makes B number 3.
    EXPECT_EQ(order, "RACB");
    int32_t number = -1;
    tree->FindNode("B", &number);
    EXPECT_EQ(number, 3);
    EXPECT_EQ(&tree->GetNode(c->GetFileName()), &tree->GetNode("C"));
    // A number past the last node raises with an empty message, while an unknown name is itself
    // the message.
    EXPECT_EQ(MessageOf([&] { tree->GetNode(4); }), "");
    EXPECT_EQ(MessageOf([&] { tree->GetNode("Q"); }), "Q");
    EXPECT_THROW(tree->GetNode("Q"), KqRelateNodeNotFound);
    EXPECT_EQ(MessageOf([&] { tree->FindNode(nullptr); }), "Invalid parameter (null)");
    EXPECT_EQ(MessageOf([&] { tree->AddNode(nullptr, KqRelateNode(a.get())); }),
              "Invalid (null) parameter");
    EXPECT_EQ(MessageOf([&] { tree->GetRoot().GetIsAncestorOf(nullptr); }),
              "All nodes are descendants of NULL");
    EXPECT_TRUE(tree->GetRoot().GetIsAncestorOf(&tree->GetNode("C")));
    EXPECT_FALSE(tree->GetNode("B").GetIsAncestorOf(&tree->GetNode("C")));
}

TEST_F(KqRelateTreeTest, RemovingChildren)
{
    auto tree = FourNodes();
    KqRelateNode &leafNode = tree->GetNode("C");
    // The leaf has no children and fails on the index; the root has some and reports the name as
    // not found. Only the first 21 characters, up to the semicolon, are compared.
    EXPECT_EQ(MessageOf([&] { leafNode.RemoveChild("X"); }).substr(0, 21), "Index 0 out of range;");
    EXPECT_THROW(tree->GetRoot().RemoveChild("X"), KqRelateNodeNotFound);
    // Removing A takes its child C along, so two of the four nodes remain.
    tree->RemoveNode("A");
    EXPECT_EQ(tree->GetNumNodes(), 2);
    EXPECT_EQ(tree->FindNode("C"), nullptr);
    tree->RemoveNode("R");
    EXPECT_EQ(tree->GetNumNodes(), 0);
    EXPECT_EQ(MessageOf([&] { tree->GetRoot(); }), "[root]");
}

TEST_F(KqRelateTreeTest, CopyKeepsItsOwnParents)
{
    auto tree = FourNodes();
    auto copy = std::make_unique<KqRelateTree>(*tree);
    // The original goes first, so a parent pointer that still led into it could not equal a node
    // of the copy.
    tree.reset();
    EXPECT_EQ(copy->GetNumNodes(), 4);
    EXPECT_EQ(copy->GetNode("C").GetParent(), &copy->GetNode("A"));
    EXPECT_EQ(copy->GetNode("A").GetParent(), &copy->GetRoot());
    EXPECT_EQ(Path(*copy, "C", "B"), "CARB");
}

TEST_F(KqRelateTreeTest, NodeWithoutFileIsNotLoaded)
{
    KqRelateNode node(nullptr);
    node.SetName("lonely");
    EXPECT_EQ(MessageOf([&] { node.GetFile(); }), "lonely");
    EXPECT_THROW(node.GetSet(), KqRelationalFileNotLoaded);
}

TEST_F(KqRelateTreeTest, RelatingAFileToItselfCopiesTheSet)
{
    auto file = Open("self");
    KqRelateTree tree(file.get());
    // The source set holds only record 2 and the target starts full, so a count of 1 shows that
    // relating replaces the target's content and does not add to it.
    KqSet from(3, false);
    from.SelectRecord(2, true);
    KqSet to(3, true);
    KqRelate relate(tree);
    relate.Relate(*file, *file, &from, &to, 0, true, KqGlobalNullProgress);
    EXPECT_EQ(to.GetCount(), 1);
    EXPECT_EQ(to.GetNextInSet(0), 2);
}

} // namespace
