// The interior node of a search tree: combines its two children's results
// with AND or OR, one result set per relate node of interest, carrying a
// child's result to another file of the relate tree when needed. It drops
// the result of a file that changes, so the next search evaluates again.
#pragma once

#include "kq/core/KqSet.h"
#include "kq/core/KqVector.h"
#include "kq/file/KqFileListener.h"
#include "kq/text/KqSearchNode.h"

#include <memory>
#include <vector>

class KqFile;

class KqSearchInteriorNode : public KqSearchNode, public KqFileListener
{
public:
    // The relate-node list names the nodes of interest, "|"-separated; null
    // or empty means every node of the tree.
    KqSearchInteriorNode(KqRelateTree &tree, bool isAnd, KqSearchNode *left, KqSearchNode *right,
                         const char *relateNodeList);
    ~KqSearchInteriorNode() override;

    void Evaluate(KqProgressInterface &progress) override;
    int16_t GetNumResults() override { return static_cast<int16_t>(m_nodes.size()); }
    KqSet *GetResult(int16_t index) override;
    KqRelateNode *GetResultNode(int16_t index) override;
    bool GetEvaluationCompleted() override;
    KqSearchNode *GetLeftChild() override { return m_left; }
    KqSearchNode *GetParent() override { return m_parent; }
    KqSearchNode *GetRightChild() override { return m_right; }
    void Invert() override;
    void LoadSetFromResult(KqRelateTree &tree, KqRelateNode &node, KqSet *target, bool restrict,
                           KqProgressInterface &progress) override;
    void SetLeftChild(KqSearchNode *node) override;
    void SetParent(KqSearchNode *node) override;
    void SetRightChild(KqSearchNode *node) override;

    void FLClose(KqFile &file) override;
    void FLRecordAdded(KqFile &file, int32_t recordNumber, KqFileRecord &record) override;
    void FLRecordChanged(KqFile &file, int32_t oldNumber, KqFileRecord &oldRecord,
                         int32_t newNumber, KqFileRecord &newRecord) override;
    void FLRecordRemoved(KqFile &file, int32_t recordNumber, KqFileRecord &record) override;
    void FLRefresh(KqFile &file) override;

    bool GetIsAnd() const { return m_isAnd; }
    // The first relate node whose file is the file; the node count if none.
    int32_t FindFile(KqFile &file);

private:
    void ParseList(const char *relateNodeList);
    void LoadNodeSetsFromLeftChild(KqProgressInterface &progress);
    void LoadRelateSetsFromRightChild(KqProgressInterface &progress);
    void DropResult(KqFile &file);
    void Unsubscribe(KqFile &file);

    KqVector<KqRelateNode *> m_nodes;
    std::vector<std::unique_ptr<KqSet>> m_results;
    KqSearchNode *m_parent = nullptr;
    KqSearchNode *m_left = nullptr;
    KqSearchNode *m_right = nullptr;
    KqRelateTree &m_tree;
    bool m_isAnd;
};
