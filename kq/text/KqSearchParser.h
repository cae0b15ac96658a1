// The table-driven LR parser of search statements: checks the order of the
// tokenizer's tokens and builds the AND / OR tree above the leaves. AND binds
// tighter than OR; both group from the left; NOT negates one primary.
//
// Statements are stored in sessions and may be long; a tree deeper than
// kMaxDepth levels is refused, so that walking it can never exhaust the
// stack.
#pragma once

#include "kq/core/KqString.h"

#include <cstdint>
#include <vector>

class KqRelateTree;
class KqSearchLeaf;
class KqSearchNode;

class KqSearchParser
{
public:
    static constexpr int32_t kMaxDepth = 1000;

    KqSearchParser(KqRelateTree &tree, const char *relateNodeList, const char *dateFormat);
    KqSearchParser(const KqSearchParser &) = delete;
    KqSearchParser &operator=(const KqSearchParser &) = delete;
    ~KqSearchParser();

    // The root of the new tree; the caller owns it.
    KqSearchNode *ParseStatement(const char *statement);
    // Every leaf of the last tree, by relate-node name, then field number.
    std::vector<KqSearchLeaf *> &GetLeaves() { return m_leaves; }
    KqRelateTree &GetTree() { return m_tree; }
    const char *GetRelateNodeList() const { return m_relateNodeList; }

private:
    void SemanticAction(int32_t state, KqSearchNode *&node);
    void Combine(bool isAnd);
    void DiscardNodes();

    std::vector<int32_t> m_stack;
    std::vector<KqSearchNode *> m_nodes;
    // The depth of each subtree on the node stack.
    std::vector<int32_t> m_depths;
    std::vector<KqSearchLeaf *> m_leaves;
    KqRelateTree &m_tree;
    KqString m_relateNodeList;
    KqString m_dateFormat;
};
