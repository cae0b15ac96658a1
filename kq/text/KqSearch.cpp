#include "kq/text/KqSearch.h"

#include "kq/core/KqException.h"
#include "kq/core/KqNullProgress.h"
#include "kq/core/KqProgressInterface.h"
#include "kq/core/KqSet.h"
#include "kq/file/KqFile.h"
#include "kq/file/KqFileRecord.h"
#include "kq/text/KqRelateNode.h"
#include "kq/text/KqRelateTree.h"
#include "kq/text/KqSearchCanceledException.h"
#include "kq/text/KqSearchInteriorNode.h"
#include "kq/text/KqSearchLeaf.h"
#include "kq/text/KqSearchStump.h"

#include <cstring>
#include <string>

namespace {
constexpr const char *kClassName = "KqSearch";
constexpr const char *kBaseClassName = "KqSearchBase";
// Progress and the cancel test of the record pass.
constexpr int32_t kCheckpointStep = 1000;
} // namespace

KqSearchBase::~KqSearchBase() = default;

KqSearch::KqSearch(KqRelateTree &tree, const char *relateNodeList, const char *dateFormat)
    : KqSearchBase(tree, relateNodeList, dateFormat)
{
}

KqSearch::~KqSearch() { delete m_root; }

void KqSearch::PrepareStatement(const char *statement, bool withinCurrentSet)
{
    KqWithCallpath("PrepareStatement()", kClassName, [&] {
        delete m_root;
        m_root = nullptr;
        m_leaves = nullptr;
        m_root = m_parser.ParseStatement(statement);
        m_leaves = &m_parser.GetLeaves();
        if (m_leaves->empty())
            KqThrowException("Search must have at least one leaf.", kClassName);
        m_withinCurrentSet = withinCurrentSet;
        m_ran = false;
        for (KqSearchLeaf *leaf : *m_leaves)
            leaf->SetScope(withinCurrentSet ? &leaf->GetFile().GetSystemSet() : nullptr);
        ClearRelateNodeSets();
    });
}

void KqSearch::ClearRelateNodeSets()
{
    KqWithCallpath("ClearRelateNodeSets()", kBaseClassName, [&] {
        KqRelateTree &tree = m_parser.GetTree();
        for (int32_t i = 0; i < tree.GetNumNodes(); ++i)
            tree.GetNode(i).GetSet().ClearAllRecords();
    });
}

void KqSearch::Search() { Run(KqGlobalNullProgress, false); }

void KqSearch::Search(KqProgressInterface &progress) { Run(progress, true); }

void KqSearch::Run(KqProgressInterface &progress, bool report)
{
    KqWithCallpath("Search()", kClassName, [&] {
        if (m_root == nullptr)
            KqThrowException("ParseStatement() must be called first.", kClassName);
        // A search that has not run yet is never complete: a leaf over a
        // file without records has no candidates from the start, and the
        // nodes of interest must still receive its empty result.
        if (m_ran && m_root->GetEvaluationCompleted())
            return;
        RapidLeafSearch(progress);
        PlainLeafSearch(progress, report);
        progress.SetPercent(100);
        progress.SetStatus("Combining results...", 0);
        m_root->Evaluate(progress);
        progress.SetStatus("Saving results...", 0);
        LoadSystemSetsOfInterestString(progress);
        m_ran = true;
        progress.SetStatus("Done.", 0);
    });
}

void KqSearch::RapidLeafSearch(KqProgressInterface &progress)
{
    KqWithCallpath("RapidLeafSearch()", kBaseClassName, [&] {
        progress.SetStatus("Performing indexed searches...", 0);
        progress.SetPercent(0);
        size_t count = m_leaves->size();
        for (size_t i = 0; i < count; ++i) {
            progress.SetPercent(static_cast<int16_t>(i * 100 / count));
            KqSearchLeaf *leaf = (*m_leaves)[i];
            if (leaf->ExecuteRapidSearch())
                ShortCircuit(*leaf);
        }
        progress.SetPercent(100);
    });
}

void KqSearch::ShortCircuit(KqSearchLeaf &leaf)
{
    KqWithCallpath("ShortCircuit()", kClassName, [&] {
        auto *parent = dynamic_cast<KqSearchInteriorNode *>(leaf.GetParent());
        if (parent == nullptr)
            return;
        KqSearchNode *other =
            parent->GetLeftChild() == &leaf ? parent->GetRightChild() : parent->GetLeftChild();
        auto *sibling = dynamic_cast<KqSearchLeaf *>(other);
        if (sibling == nullptr ||
            std::strcmp(sibling->GetRelateNode().GetName(), leaf.GetRelateNode().GetName()) != 0)
            return;
        // The records on which the leaf alone decides the parent: under AND
        // those that fail it, under OR those that pass it.
        KqSet decided(leaf.GetResultSet());
        bool isAnd = parent->GetIsAnd();
        if ((!isAnd && !leaf.GetNegated()) || (isAnd && leaf.GetNegated()))
            decided.NotSet();
        decided.OrSet(leaf.GetCandidateSet());
        decided.NotSet();
        // The sibling keeps its positive result; whatever it holds for these
        // records, the parent's outcome is the leaf's.
        sibling->GetCandidateSet().RemoveSet(decided);
    });
}

namespace {
// A node of a statement laid out in order, parent before its subtrees:
// an interior node's left subtree starts right after it, its right one at
// the left's end.
struct Step
{
    KqSearchLeaf *leaf;
    bool isAnd;
    size_t end;
};

bool Flatten(KqSearchNode *node, std::vector<Step> &steps)
{
    size_t at = steps.size();
    if (auto *leaf = dynamic_cast<KqSearchLeaf *>(node)) {
        steps.push_back({leaf, false, at + 1});
        return true;
    }
    auto *interior = dynamic_cast<KqSearchInteriorNode *>(node);
    if (interior == nullptr)
        return false;
    steps.push_back({nullptr, interior->GetIsAnd(), 0});
    if (!Flatten(interior->GetLeftChild(), steps) || !Flatten(interior->GetRightChild(), steps))
        return false;
    steps[at].end = steps.size();
    return true;
}

// The statement's outcome for record n; a skipped subtree cannot change it.
bool Decide(const std::vector<Step> &steps, size_t at, KqRecord &record, int32_t recordNumber)
{
    const Step &step = steps[at];
    if (step.leaf != nullptr)
        return step.leaf->DecideRecord(record, recordNumber) != step.leaf->GetNegated();
    size_t right = steps[at + 1].end;
    bool left = Decide(steps, at + 1, record, recordNumber);
    if (left == step.isAnd)
        return Decide(steps, right, record, recordNumber);
    for (size_t i = right; i < step.end; ++i)
        if (steps[i].leaf != nullptr)
            steps[i].leaf->SkipRecord(recordNumber);
    return left;
}
} // namespace

bool KqSearch::StatementPass(KqProgressInterface &progress, bool report)
{
    std::vector<KqSearchLeaf *> &leaves = *m_leaves;
    if (m_parser.GetTree().GetNumNodes() != 1)
        return false;
    for (KqSearchLeaf *leaf : leaves)
        if (&leaf->GetRelateNode() != &leaves.front()->GetRelateNode())
            return false;
    std::vector<Step> steps;
    if (!Flatten(m_root, steps))
        return false;
    KqFile &file = *leaves.front()->GetRelateNode().GetFile();
    KqSet undecided(leaves.front()->GetCandidateSet().GetNumRecords(), false);
    for (KqSearchLeaf *leaf : leaves) {
        undecided.OrSet(leaf->GetCandidateSet());
        leaf->PrepareRecordPass();
    }
    KqSetProgressCaption(progress, 64, "Searching file %d of %d...", 1, 1);
    KqSetProgressDetail(progress, 64, "\"%s\"", file.GetTableName());
    progress.SetPercent(0);
    int32_t total = undecided.GetCount();
    int32_t last = undecided.GetNumRecords();
    undecided.PrivateExpand();
    int32_t checkpoint = kCheckpointStep;
    KqFileRecord *record = file.GetCurrentRecord();
    for (int32_t r = undecided.GetNextInSet(0); r != 0;) {
        file.GotoRecord(r, record);
        Decide(steps, 0, *record, r);
        r = r < last && undecided.Holds(r + 1) ? r + 1 : undecided.GetNextInSet(r);
        if (r != 0 && r >= checkpoint) {
            checkpoint = r + kCheckpointStep;
            progress.SetPercent(
                static_cast<int16_t>(static_cast<int64_t>(r) * 100 / std::max(total, 1)));
            if (report && !progress.GetContinue())
                throw KqSearchCanceledException();
        }
    }
    progress.SetPercent(100);
    return true;
}

void KqSearch::PlainLeafSearch(KqProgressInterface &progress, bool report)
{
    KqWithCallpath("PlainLeafSearch()", kClassName, [&] {
        if (StatementPass(progress, report))
            return;
        std::vector<KqSearchLeaf *> &leaves = *m_leaves;
        int32_t groups = 0;
        for (size_t i = 0; i < leaves.size(); ++i)
            if (i == 0 || std::strcmp(leaves[i]->GetRelateNode().GetName(),
                                      leaves[i - 1]->GetRelateNode().GetName()) != 0)
                ++groups;
        size_t first = 0;
        for (int32_t group = 1; first < leaves.size(); ++group) {
            size_t end = first + 1;
            while (end < leaves.size() &&
                   std::strcmp(leaves[end]->GetRelateNode().GetName(),
                               leaves[first]->GetRelateNode().GetName()) == 0)
                ++end;
            KqFile &file = *leaves[first]->GetRelateNode().GetFile();
            KqSet undecided(leaves[first]->GetCandidateSet().GetNumRecords(), false);
            KqSetProgressCaption(progress, 64, "Searching file %d of %d...", group, groups);
            KqSetProgressDetail(progress, 64, "\"%s\"", file.GetTableName());
            progress.SetPercent(0);
            int32_t checkpoint = kCheckpointStep;
            for (size_t i = first; i < end; ++i)
                undecided.OrSet(leaves[i]->GetCandidateSet());
            int32_t total = undecided.GetCount();
            KqFileRecord *record = file.GetCurrentRecord();
            for (int32_t r = undecided.GetNextInSet(0); r != 0;) {
                file.GotoRecord(r, record);
                for (size_t i = first; i < end; ++i)
                    leaves[i]->SingleRecordVerify(*record, r);
                r = undecided.GetNextInSet(r);
                if (r != 0 && r >= checkpoint) {
                    checkpoint = r + kCheckpointStep;
                    progress.SetPercent(
                        static_cast<int16_t>(static_cast<int64_t>(r) * 100 / std::max(total, 1)));
                    if (report && !progress.GetContinue())
                        throw KqSearchCanceledException();
                }
            }
            progress.SetPercent(100);
            first = end;
        }
    });
}

void KqSearch::LoadSystemSetsOfInterestString(KqProgressInterface &progress)
{
    KqWithCallpath("LoadSystemSetsOfInterestString()", kClassName, [&] {
        KqRelateTree &tree = m_parser.GetTree();
        std::vector<KqRelateNode *> nodes;
        std::string list = m_parser.GetRelateNodeList();
        if (list.empty()) {
            for (int32_t i = 0; i < tree.GetNumNodes(); ++i)
                nodes.push_back(&tree.GetNode(i));
        } else {
            size_t start = 0;
            while (start <= list.size()) {
                size_t bar = list.find('|', start);
                if (bar == std::string::npos)
                    bar = list.size();
                nodes.push_back(&tree.GetNode(list.substr(start, bar - start).c_str()));
                start = bar + 1;
            }
        }
        for (KqRelateNode *node : nodes) {
            m_root->LoadSetFromResult(tree, *node, nullptr, m_withinCurrentSet, progress);
            node->GetFile()->CheckSystemSet();
        }
    });
}

void KqSearchFile(KqFile &file, const char *statement, bool withinCurrentSet,
                  KqProgressInterface &progress)
{
    KqSearchStump stump(&file);
    KqSearch search(stump, "", "");
    search.PrepareStatement(statement, withinCurrentSet);
    search.Search(progress);
}
