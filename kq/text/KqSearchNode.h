// A node of a search tree: an interior node that joins two subtrees with AND
// or OR, or a leaf that tests one field. A node holds one result set per
// relate node it answers for.
#pragma once

#include <cstdint>

class KqProgressInterface;
class KqRelateNode;
class KqRelateTree;
class KqSet;

class KqSearchNode
{
public:
    KqSearchNode() = default;
    KqSearchNode(const KqSearchNode &) = delete;
    KqSearchNode &operator=(const KqSearchNode &) = delete;
    virtual ~KqSearchNode() = default;

    virtual void Evaluate(KqProgressInterface &progress) = 0;
    virtual int16_t GetNumResults() = 0;
    virtual KqSet *GetResult(int16_t index) = 0;
    virtual KqRelateNode *GetResultNode(int16_t index) = 0;
    virtual bool GetEvaluationCompleted() = 0;
    virtual KqSearchNode *GetLeftChild() = 0;
    virtual KqSearchNode *GetParent() = 0;
    virtual KqSearchNode *GetRightChild() = 0;
    virtual void Invert() = 0;
    // Puts the result for the node into the target (its file's record set
    // when null): ANDed with restrict, copied otherwise.
    virtual void LoadSetFromResult(KqRelateTree &tree, KqRelateNode &node, KqSet *target,
                                   bool restrict, KqProgressInterface &progress) = 0;
    virtual void SetLeftChild(KqSearchNode *node) = 0;
    virtual void SetParent(KqSearchNode *node) = 0;
    virtual void SetRightChild(KqSearchNode *node) = 0;
};
