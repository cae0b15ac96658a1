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
#include "kq/text/TXDFile.h"
#include "kq/text/TXDRec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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
// A leaf of a statement laid out for the record pass, leaves in statement
// order: its outcome on a record (negation applied) leads to the next leaf
// to test, or past the last one when the statement is decided. A leaf
// passed over cannot change the statement's outcome on that record.
struct Test
{
    KqSearchLeaf *leaf = nullptr;
    KqSet *candidates = nullptr;
    KqSet *result = nullptr;
    bool negated = false;
    size_t onTrue = 0;
    size_t onFalse = 0;
    // Decided on the line's bytes, without the record.
    bool onLine = false;
    KqSearchLineTest line;
    // Over the records read last: every one is a candidate; none is in the
    // result yet.
    bool allCandidates = false;
    bool noResults = false;
    // The first record from those on that is no candidate, and the first in
    // the result: the pass changes neither set ahead of the record it is at.
    int32_t nextGap = 0;
    int32_t nextResult = 0;
};

constexpr size_t kDecided = SIZE_MAX;

// Keeps next, the first record from first on that a search of the set
// finds, up to date as first moves forward; none found is INT32_MAX.
void Advance(int32_t &next, int32_t first, KqSet &set, int32_t (KqSet::*find)(int32_t))
{
    if (next >= first)
        return;
    next = (set.*find)(first - 1);
    if (next == 0)
        next = INT32_MAX;
}

size_t CountLeaves(KqSearchNode *node)
{
    if (node == nullptr)
        return 0;
    if (dynamic_cast<KqSearchLeaf *>(node) != nullptr)
        return 1;
    return CountLeaves(node->GetLeftChild()) + CountLeaves(node->GetRightChild());
}

// Appends the node's leaves; the node's own outcome leads to onTrue or
// onFalse. Under AND a true left side leads to the right side's first leaf
// and a false one decides the node; under OR the other way round.
bool Compile(KqSearchNode *node, size_t onTrue, size_t onFalse, std::vector<Test> &tests)
{
    if (auto *leaf = dynamic_cast<KqSearchLeaf *>(node)) {
        Test test;
        test.leaf = leaf;
        test.candidates = &leaf->GetCandidateSet();
        test.result = &leaf->GetResultSet();
        test.negated = leaf->GetNegated();
        test.onTrue = onTrue;
        test.onFalse = onFalse;
        tests.push_back(test);
        return true;
    }
    auto *interior = dynamic_cast<KqSearchInteriorNode *>(node);
    if (interior == nullptr)
        return false;
    size_t right = tests.size() + CountLeaves(interior->GetLeftChild());
    bool left = interior->GetIsAnd() ? Compile(interior->GetLeftChild(), right, onFalse, tests)
                                     : Compile(interior->GetLeftChild(), onTrue, right, tests);
    return left && Compile(interior->GetRightChild(), onTrue, onFalse, tests);
}

// The record pass's bookkeeping: progress and the cancel test between
// records, and the candidates taken out once decided. A leaf's candidates
// are all within the records the pass visits, and every leaf of the
// statement is decided or passed over at each of them, so a record
// decided leaves no leaf with it as a candidate.
class RecordPass
{
public:
    RecordPass(std::vector<Test> &tests, KqProgressInterface &progress, bool report, int32_t total)
        : m_tests(tests), m_progress(progress), m_report(report), m_total(total)
    {
    }

    // Before record n is decided; the records before it are decided.
    void Reach(int32_t recordNumber)
    {
        if (recordNumber >= m_checkpoint)
            Checkpoint(recordNumber);
    }

    // Looks at the leaves' sets over the records about to be decided, so
    // that the common case, each a candidate still, reads no set per record.
    void Survey(int32_t first, int32_t last)
    {
        for (Test &test : m_tests) {
            Advance(test.nextGap, first, *test.candidates, &KqSet::GetNextNotInSet);
            Advance(test.nextResult, first, *test.result, &KqSet::GetNextInSet);
            test.allCandidates = test.nextGap > last;
            test.noResults = test.nextResult > last;
        }
    }

    // True when the first leaf is decided on the line and its failing
    // decides the statement, with nothing to record: every record read
    // last is a candidate of it and none is in its result.
    bool FirstFailingDecides() const
    {
        const Test &test = m_tests.front();
        return test.onLine && test.allCandidates && test.noResults &&
               (test.negated ? test.onTrue : test.onFalse) == kDecided;
    }

    const KqSearchLineTest &FirstLineTest() const { return m_tests.front().line; }

    // Decides the record; other decides a leaf that needs the record.
    template <class Other> void Decide(int32_t recordNumber, const char *line, Other &&other)
    {
        m_reached = recordNumber;
        size_t count = m_tests.size();
        for (size_t i = 0; i < count;) {
            Test &test = m_tests[i];
            bool passes;
            if (!test.allCandidates && !test.candidates->Holds(recordNumber)) {
                passes = test.result->Holds(recordNumber);
            } else if (test.onLine) {
                passes = test.line.Matches(line);
                if (passes || !test.noResults)
                    test.result->Put(recordNumber, passes);
            } else {
                passes = other(*test.leaf);
            }
            i = passes != test.negated ? test.onTrue : test.onFalse;
        }
    }

    // The candidates of the records decided: every one once the pass is
    // through, those before the record reached when it stopped part way.
    void Settle(bool through)
    {
        for (Test &test : m_tests) {
            if (through) {
                test.candidates->ClearAllRecords();
                continue;
            }
            for (int32_t r = 1; r < m_reached; ++r)
                test.candidates->Put(r, false);
        }
    }

private:
    void Checkpoint(int32_t recordNumber)
    {
        m_reached = recordNumber;
        // The first record reached reports nothing.
        if (!m_started) {
            m_started = true;
            m_checkpoint = kCheckpointStep;
            return;
        }
        m_checkpoint = recordNumber + kCheckpointStep;
        m_progress.SetPercent(
            static_cast<int16_t>(static_cast<int64_t>(recordNumber) * 100 / std::max(m_total, 1)));
        if (m_report && !m_progress.GetContinue())
            throw KqSearchCanceledException();
    }

    std::vector<Test> &m_tests;
    KqProgressInterface &m_progress;
    bool m_report;
    int32_t m_total;
    int32_t m_checkpoint = INT32_MIN;
    int32_t m_reached = 1;
    bool m_started = false;
};

// The pass over lines read many at a time, each record decided on its line
// where it lies; a leaf that needs the record has the line copied into it.
// False, deciding nothing, when the file cannot hand out its lines. The
// record is left holding the last line decided, as reading record by
// record leaves it.
bool PassOverLines(RecordPass &pass, KqSet &undecided, TXDFile &file, TXDRec &record)
{
    const int32_t lineLength = file.GetLineLength();
    // No more lines than the file holds: a small file's search must not
    // clear and touch a whole buffer's worth of memory. The lines are read
    // over before they are looked at, so they need no clearing.
    const int32_t perRead = std::clamp<int32_t>(TXDFile::kBufferSize / lineLength, 1,
                                                std::max<int32_t>(1, undecided.GetNumRecords()));
    const auto lines = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(perRead) *
                                                              static_cast<size_t>(lineLength));
    int32_t lastRead = 0;
    int32_t nextGap = 0;
    for (int32_t first = undecided.GetNextInSet(0); first != 0;
         first = undecided.GetNextInSet(lastRead)) {
        int64_t end =
            std::min<int64_t>(static_cast<int64_t>(first) + perRead - 1, undecided.GetNumRecords());
        int32_t last = undecided.GetPreviousInSet(static_cast<int32_t>(end + 1));
        if (!file.ReadLines(first, last - first + 1, lines.get())) {
            if (lastRead != 0)
                KqThrowException("\"%s\" stopped handing out its lines", kClassName,
                                 file.GetFileName());
            return false;
        }
        pass.Survey(first, last);
        Advance(nextGap, first, undecided, &KqSet::GetNextNotInSet);
        bool every = nextGap > last;
        auto decide = [&](int32_t r, const char *line) {
            bool loaded = false;
            pass.Decide(r, line, [&](KqSearchLeaf &leaf) {
                if (!loaded) {
                    std::memcpy(record.GetLine(), line, static_cast<size_t>(lineLength));
                    loaded = true;
                }
                return leaf.DecideRecord(record, r);
            });
        };
        const char *line = lines.get();
        if (every && pass.FirstFailingDecides()) {
            // Most records fail the first leaf: they are told apart here,
            // with its test held in place.
            const KqSearchLineTest leading = pass.FirstLineTest();
            for (int32_t r = first; r <= last; ++r, line += lineLength) {
                pass.Reach(r);
                if (leading.Matches(line))
                    decide(r, line);
            }
        } else {
            for (int32_t r = first; r <= last; ++r, line += lineLength) {
                if (!every && !undecided.Holds(r))
                    continue;
                pass.Reach(r);
                decide(r, line);
            }
        }
        lastRead = last;
    }
    if (lastRead != 0)
        file.GotoRecord(lastRead, &record);
    return true;
}

void PassOverRecords(RecordPass &pass, KqSet &undecided, KqFile &file, KqFileRecord &record)
{
    int32_t last = undecided.GetNumRecords();
    for (int32_t r = undecided.GetNextInSet(0); r != 0;) {
        pass.Reach(r);
        file.GotoRecord(r, &record);
        pass.Decide(r, nullptr, [&](KqSearchLeaf &leaf) { return leaf.DecideRecord(record, r); });
        r = r < last && undecided.Holds(r + 1) ? r + 1 : undecided.GetNextInSet(r);
    }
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
    std::vector<Test> tests;
    if (!Compile(m_root, kDecided, kDecided, tests))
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
    undecided.PrivateExpand();
    KqFileRecord *record = file.GetCurrentRecord();
    auto *lineFile = dynamic_cast<TXDFile *>(&file);
    auto *lineRecord = dynamic_cast<TXDRec *>(record);
    bool byLines = lineFile != nullptr && lineRecord != nullptr &&
                   lineRecord->GetLineLength() == lineFile->GetLineLength();
    for (Test &test : tests)
        test.onLine = byLines &&
                      test.leaf->GetLineTest(*record, lineRecord->GetLine(), test.line) &&
                      test.line.offset >= 0 && test.line.width >= 0 &&
                      test.line.offset + test.line.width <= lineRecord->GetLineLength();
    RecordPass pass(tests, progress, report, total);
    try {
        if (!byLines || !PassOverLines(pass, undecided, *lineFile, *lineRecord)) {
            for (Test &test : tests)
                test.onLine = false;
            PassOverRecords(pass, undecided, file, *record);
        }
    } catch (...) {
        pass.Settle(false);
        throw;
    }
    pass.Settle(true);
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
