// The relate tree of a search over one file: one node, which every lookup by
// name or number finds.
#pragma once

#include "kq/text/KqRelateTree.h"

class KqSearchStump : public KqRelateTree
{
public:
    explicit KqSearchStump(KqFile *file) : KqRelateTree(file) {}
    ~KqSearchStump() override;

    KqRelateNode *GetNode(int32_t &counted, const char *name, KqRelateNode *node) override;
    KqRelateNode *GetNode(int32_t &counted, int32_t wanted, KqRelateNode *node) override;
    int32_t GetNumNodes(KqRelateNode *node) override;
    void AddNode(const char *parentName, const KqRelateNode &node) override;
    void RemoveNode(const char *name) override;
    void RemoveAllNodes() override;

    using KqRelateTree::GetNode;
    using KqRelateTree::GetNumNodes;
};
