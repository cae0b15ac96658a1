/*
 * Evaluates a subtree bottom-up and keeps one combined set per listed relate node. Evaluation runs
 * the left child, takes its sets into the results, then runs the right child and puts its sets
 * into the relate nodes' own sets, which serve as the second operand of the AND or OR. Those
 * relate-node sets are shared across the tree, so the left side must be stored before the right
 * side runs. Results and relate nodes are matched by index throughout. After evaluation the node
 * listens to the files and drops or adjusts a result when its file changes.
 */
#include "kq/text/KqSearchInteriorNode.h"

#include "kq/core/KqException.h"
#include "kq/core/KqStringTokenizer.h"
#include "kq/file/KqFile.h"
#include "kq/text/KqRelate.h"
#include "kq/text/KqRelateNode.h"
#include "kq/text/KqRelateNodeNotFound.h"
#include "kq/text/KqRelateTree.h"
#include "kq/text/KqSearchLeaf.h"

#include <cstring>
#include <string>

namespace {
constexpr const char *kClassName = "KqSearchInteriorNode";
constexpr const char *kSameSets = "All interior nodes of a search tree must contain the same sets.";
} // namespace

// The list is parsed before the children are attached, so a failure there leaves their parent
// pointers untouched. Once constructed, the node owns both children and deletes them in its
// destructor.
KqSearchInteriorNode::KqSearchInteriorNode(KqRelateTree &tree, bool isAnd, KqSearchNode *left,
                                           KqSearchNode *right, const char *relateNodeList)
    : m_tree(tree), m_isAnd(isAnd)
{
    KqWithCallpath("Constructor", kClassName, [&] {
        ParseList(relateNodeList);
        SetLeftChild(left);
        SetRightChild(right);
    });
}

KqSearchInteriorNode::~KqSearchInteriorNode()
{
    // An exception leaving a destructor would end the program, so a KqException is swallowed here
    // and the remaining nodes are still handled.
    for (KqRelateNode *node : m_nodes) {
        try {
            if (node->HasFile())
                node->GetFile()->RemoveActionListener(*this);
        } catch (KqException &) {
        }
    }
    delete m_left;
    delete m_right;
}

void KqSearchInteriorNode::ParseList(const char *relateNodeList)
{
    KqWithCallpath("ParseList()", kClassName, [&] {
        m_nodes.clear();
        if (relateNodeList == nullptr || *relateNodeList == '\0') {
            for (int32_t i = 0; i < m_tree.GetNumNodes(); ++i)
                m_nodes.push_back(&m_tree.GetNode(i));
        } else {
            std::string list(relateNodeList);
            size_t start = 0;
            // For "A|B" the first turn takes "A" and moves start to 2; the second finds no bar,
            // takes "B" up to the end and moves start to 4, past the size of 3, which ends the
            // loop.
            while (start <= list.size()) {
                size_t bar = list.find('|', start);
                if (bar == std::string::npos)
                    bar = list.size();
                m_nodes.push_back(&m_tree.GetNode(list.substr(start, bar - start).c_str()));
                start = bar + 1;
            }
        }
        // Clearing before resizing leaves every slot null, the mark of a result not yet evaluated.
        m_results.clear();
        m_results.resize(m_nodes.size());
    });
}

KqSet *KqSearchInteriorNode::GetResult(int16_t index)
{
    return KqWithCallpath("GetResult()", kClassName, [&]() -> KqSet * {
        (void)m_nodes[index];
        // A slot is null before evaluation, after a file change dropped it, and after a parent
        // node took the set over. Reading the result of an inner node below another one therefore
        // raises once the parent has evaluated.
        KqSet *set = m_results[static_cast<size_t>(index)].get();
        if (set == nullptr)
            KqThrowException(
                "Attempt to retrieve result %hd from KqSearchInteriorNode before it's evaluation",
                kClassName, index);
        return set;
    });
}

KqRelateNode *KqSearchInteriorNode::GetResultNode(int16_t index)
{
    return KqWithCallpath("GetResultNode()", kClassName, [&] { return m_nodes[index]; });
}

bool KqSearchInteriorNode::GetEvaluationCompleted()
{
    // Without this test an empty node list would pass the loop below and count as evaluated.
    if (m_nodes.empty())
        return false;
    for (const auto &set : m_results)
        if (set == nullptr)
            return false;
    return true;
}

void KqSearchInteriorNode::SetLeftChild(KqSearchNode *node)
{
    KqWithCallpath("SetLeftChild()", kClassName, [&] {
        m_left = node;
        if (node != nullptr)
            node->SetParent(this);
    });
}

void KqSearchInteriorNode::SetRightChild(KqSearchNode *node)
{
    KqWithCallpath("SetRightChild()", kClassName, [&] {
        m_right = node;
        if (node != nullptr)
            node->SetParent(this);
    });
}

void KqSearchInteriorNode::SetParent(KqSearchNode *node)
{
    KqWithCallpath("SetParent()", kClassName, [&] {
        // Null detaches the node. For a node of another type the cast gives null, which the test
        // below tells apart from a deliberate detach.
        m_parent = dynamic_cast<KqSearchInteriorNode *>(node);
        if (node != nullptr && m_parent == nullptr)
            KqThrowException("Parent of KqSearchInteriorNode must be a KqSearchInteriorNode",
                             kClassName);
    });
}

// Applies De Morgan's rule: NOT (a AND b) becomes (NOT a) OR (NOT b), and the reverse for OR. Both
// children must be set. Sets already held in the results are not recomputed, so inversion belongs
// before Evaluate().
void KqSearchInteriorNode::Invert()
{
    KqWithCallpath("Invert()", kClassName, [&] {
        m_left->Invert();
        m_right->Invert();
        m_isAnd = !m_isAnd;
    });
}

int32_t KqSearchInteriorNode::FindFile(KqFile &file)
{
    return KqWithCallpath("FindFile()", kClassName, [&] {
        for (size_t i = 0; i < m_nodes.size(); ++i) {
            KqRelateNode *node = m_nodes[static_cast<int32_t>(i)];
            if (node->HasFile() && node->GetFile() == &file)
                return static_cast<int32_t>(i);
        }
        return static_cast<int32_t>(m_nodes.size());
    });
}

// The children are evaluated on every call; a leaf that is already decided returns at once, so a
// repeated search mainly costs the joining. Both children must be present.
void KqSearchInteriorNode::Evaluate(KqProgressInterface &progress)
{
    KqWithCallpath("Evaluate()", kClassName, [&] {
        m_left->Evaluate(progress);
        LoadNodeSetsFromLeftChild(progress);
        m_right->Evaluate(progress);
        LoadRelateSetsFromRightChild(progress);
        for (size_t i = 0; i < m_nodes.size(); ++i) {
            KqRelateNode *node = m_nodes[static_cast<int32_t>(i)];
            // With left {1,2,3} and right {2,3,5}, AND leaves {2,3} and OR leaves {1,2,3,5}.
            if (m_isAnd)
                m_results[i]->AndSet(node->GetSet());
            else
                m_results[i]->OrSet(node->GetSet());
            // Listening starts once there is a result to protect; DropResult() ends it again, and
            // the next evaluation renews it.
            node->GetFile()->AddActionListener(*this);
        }
    });
}

void KqSearchInteriorNode::LoadNodeSetsFromLeftChild(KqProgressInterface &progress)
{
    KqWithCallpath("LoadNodeSetsFromLeftChild()", kClassName, [&] {
        if (auto *interior = dynamic_cast<KqSearchInteriorNode *>(m_left)) {
            // Sets are handed over by index, so the child must list the same relate nodes in the
            // same order; the counts are what is compared here.
            if (interior->m_nodes.size() != m_nodes.size())
                KqThrowException(kSameSets, kClassName);
            for (size_t i = 0; i < m_nodes.size(); ++i) {
                // The set is moved, not copied. The child then has nothing left to keep up to date
                // for this file and stops listening to it.
                m_results[i] = std::move(interior->m_results[i]);
                interior->Unsubscribe(*m_nodes[static_cast<int32_t>(i)]->GetFile());
            }
            return;
        }
        // A leaf holds one set over its own file, so it has to be carried to the file of each
        // listed node. GetResult(0) already has the leaf's negation applied.
        KqSearchLeaf &leaf = dynamic_cast<KqSearchLeaf &>(*m_left);
        KqSet &result = *leaf.GetResult(0);
        KqFile &from = leaf.GetFile();
        KqRelate relate(m_tree);
        for (size_t i = 0; i < m_nodes.size(); ++i) {
            KqFile &to = *m_nodes[static_cast<int32_t>(i)]->GetFile();
            // A set left from an earlier evaluation is emptied and used again; otherwise its old
            // matches would mix with the new ones.
            if (m_results[i] != nullptr)
                m_results[i]->ClearAllRecords();
            else
                m_results[i] = std::make_unique<KqSet>(to.GetSystemSet().GetNumRecords(), false);
            relate.Relate(from, to, &result, m_results[i].get(), 0, false, progress);
        }
    });
}

// Unlike the left side, this writes to the relate nodes' own sets and overwrites what they held.
// Evaluate() joins them into the results straight afterwards.
void KqSearchInteriorNode::LoadRelateSetsFromRightChild(KqProgressInterface &progress)
{
    KqWithCallpath("LoadRelateSetsFromRightChild()", kClassName, [&] {
        if (auto *interior = dynamic_cast<KqSearchInteriorNode *>(m_right)) {
            if (interior->m_nodes.size() != m_nodes.size())
                KqThrowException(kSameSets, kClassName);
            for (size_t i = 0; i < m_nodes.size(); ++i) {
                m_nodes[static_cast<int32_t>(i)]->GetSet() = *interior->m_results[i];
                // The copy above is enough for the join, so the child's set is freed and the child
                // counts as unevaluated again.
                interior->m_results[i].reset();
            }
            return;
        }
        KqSearchLeaf &leaf = dynamic_cast<KqSearchLeaf &>(*m_right);
        KqSet &result = *leaf.GetResult(0);
        KqFile &from = leaf.GetFile();
        KqRelate relate(m_tree);
        for (size_t i = 0; i < m_nodes.size(); ++i) {
            KqRelateNode *node = m_nodes[static_cast<int32_t>(i)];
            node->GetSet().ClearAllRecords();
            relate.Relate(from, *node->GetFile(), &result, &node->GetSet(), 0, false, progress);
        }
    });
}

// Loads the result into the target, or into the file's system set when the target is null. With
// restrict, the target is narrowed: a target of {1,2,3} and a result of {2,3,5} give {2,3}.
// Without it the target becomes {2,3,5}.
void KqSearchInteriorNode::LoadSetFromResult(KqRelateTree &tree, KqRelateNode &node, KqSet *target,
                                             bool restrict, KqProgressInterface &progress)
{
    KqWithCallpath("LoadSetFromResult()", kClassName, [&] {
        KqSet &to = target != nullptr ? *target : node.GetFile()->GetSystemSet();
        size_t i = 0;
        while (i < m_nodes.size() && !m_nodes[static_cast<int32_t>(i)]->Matches(node.GetName()))
            ++i;
        if (i == m_nodes.size())
            throw KqRelateNodeNotFound(node.GetName());
        if (m_results[i] == nullptr)
            KqThrowException(
                "Evaluate() must be called before attempts are made to retrieve results",
                kClassName);
        KqRelateNode &own = *m_nodes[static_cast<int32_t>(i)];
        // Matches() may accept a node whose name differs. Only an equal name allows the set to be
        // used directly; otherwise it is carried over through the relate tree.
        if (std::strcmp(own.GetName(), node.GetName()) == 0) {
            if (restrict)
                to.AndSet(*m_results[i]);
            else
                to = *m_results[i];
            return;
        }
        // With restrict the old contents must survive, as they are what the relate step narrows.
        if (!restrict)
            to.ClearAllRecords();
        KqRelate relate(tree);
        relate.Relate(*own.GetFile(), *node.GetFile(), m_results[i].get(), &to, 0, restrict,
                      progress);
    });
}

// Swallows a KqException from the removal, so callers need not know whether the node is still
// listening to the file.
void KqSearchInteriorNode::Unsubscribe(KqFile &file)
{
    try {
        file.RemoveActionListener(*this);
    } catch (KqException &) {
    }
}

// Forgets the result of one file; GetEvaluationCompleted() is false from then on until the next
// Evaluate(). A file outside the node list is ignored.
void KqSearchInteriorNode::DropResult(KqFile &file)
{
    int32_t i = FindFile(file);
    if (i == static_cast<int32_t>(m_nodes.size()))
        return;
    m_results[static_cast<size_t>(i)].reset();
    Unsubscribe(file);
}

void KqSearchInteriorNode::FLClose(KqFile &file)
{
    KqWithCallpath("FLClose()", kClassName, [&] { Unsubscribe(file); });
}

// A new record might match, and this node cannot test records itself, so the result is given up.
void KqSearchInteriorNode::FLRecordAdded(KqFile &file, int32_t, KqFileRecord &)
{
    KqWithCallpath("FLRecordAdded()", kClassName, [&] { DropResult(file); });
}

void KqSearchInteriorNode::FLRecordChanged(KqFile &file, int32_t, KqFileRecord &, int32_t,
                                           KqFileRecord &)
{
    KqWithCallpath("FLRecordChanged()", kClassName, [&] { DropResult(file); });
}

void KqSearchInteriorNode::FLRecordRemoved(KqFile &file, int32_t recordNumber, KqFileRecord &)
{
    // A removal needs no new test: the record is taken out of the set and the rest stays valid, so
    // the node goes on listening. The slot may already be null.
    KqWithCallpath("FLRecordRemoved()", kClassName, [&] {
        int32_t i = FindFile(file);
        if (i < static_cast<int32_t>(m_nodes.size()) && m_results[static_cast<size_t>(i)])
            m_results[static_cast<size_t>(i)]->DeleteFromSet(recordNumber);
    });
}

void KqSearchInteriorNode::FLRefresh(KqFile &file)
{
    KqWithCallpath("FLRefresh()", kClassName, [&] { DropResult(file); });
}
