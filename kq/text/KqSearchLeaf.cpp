/*
 * Decides one condition over the records of one file, moving record numbers out of the candidates
 * as they are settled and noting the matches in the result. Evaluation tries the index first and
 * then reads the records still undecided. A third set, the scope, limits the search and is what a
 * negated result is subtracted from. File events keep the three sets aligned with the record
 * numbers and set a flag that forces another evaluation.
 */
#include "kq/text/KqSearchLeaf.h"

#include "kq/core/KqException.h"
#include "kq/core/KqProgressInterface.h"
#include "kq/file/KqFile.h"
#include "kq/file/KqFileRecord.h"
#include "kq/text/KqRelate.h"
#include "kq/text/KqRelateNode.h"
#include "kq/text/KqSearchInteriorNode.h"

#include <cstring>

namespace {
constexpr const char *kClassName = "KqSearchLeaf";
// Progress and the cancel test of a leaf's own record pass.
constexpr int32_t kCheckpointStep = 1000;
} // namespace

KqSearchLeaf::KqSearchLeaf(KqRelateNode &node, uint16_t fieldNumber, char operatorCode)
    : m_fieldNumber(fieldNumber), m_node(&node), m_operator(operatorCode)
{
    KqWithCallpath("Constructor", kClassName, [&] {
        KqFile *file = node.GetFile();
        int32_t count = file->GetSystemSet().GetNumRecords();
        // A new leaf covers the whole file with nothing decided: no matches, every record a
        // candidate.
        m_result.Reset(count, false);
        m_candidates.Reset(count, true);
        m_scope.Reset(count, true);
        m_indexCount = file->FieldGetInfo(fieldNumber).GetIndexCount();
        file->AddActionListener(*this);
        m_file = file;
        m_subscribed = true;
    });
}

KqSearchLeaf::~KqSearchLeaf()
{
    if (m_subscribed) {
        try {
            m_file->RemoveActionListener(*this);
        } catch (KqException &) {
        }
    }
}

// Starts the search afresh: earlier decisions and the index pass are forgotten. Null means every
// record, counted by the size of the candidate set.
void KqSearchLeaf::SetScope(const KqSet *scope)
{
    KqWithCallpath("SetScope()", kClassName, [&] {
        if (scope != nullptr)
            m_scope = *scope;
        else
            m_scope.Reset(m_candidates.GetNumRecords(), true);
        m_candidates = m_scope;
        m_result.Reset(m_scope.GetNumRecords(), false);
        m_operandsFromIndex = false;
        m_changed = false;
    });
}

KqSet *KqSearchLeaf::GetResult(int16_t index)
{
    return KqWithCallpath("GetResult()", kClassName, [&] {
        if (index != 0)
            KqThrowException("KqSearchLeaf only contains a single result", kClassName);
        if (!m_negated)
            return &m_result;
        // With scope {1,2,4} and result {2} a negated leaf yields {1,4}; record 3, outside the
        // scope, stays out. Undecided records would count as matches here, so the leaf must be
        // evaluated first. The returned set is overwritten by the next call.
        m_effective = m_scope;
        m_effective.RemoveSet(m_result);
        return &m_effective;
    });
}

KqRelateNode *KqSearchLeaf::GetResultNode(int16_t index)
{
    return KqWithCallpath("GetResultNode()", kClassName, [&] {
        if (index != 0)
            KqThrowException("KqSearchLeaf only contains a single relate node", kClassName);
        return m_node;
    });
}

bool KqSearchLeaf::GetEvaluationCompleted()
{
    // A leaf with no candidates left is still incomplete after a file change, which makes
    // Evaluate() run once more and clear the flag.
    return !m_changed && m_candidates.GetAllRecordsClear();
}

// Raises for null as well, so a caller cannot use it to clear a child.
void KqSearchLeaf::SetLeftChild(KqSearchNode *)
{
    KqException error("KqSearchLeaf can not have a left child", kClassName, 0);
    error.AddCallpath("SetLeftChild()", kClassName);
    throw error;
}

void KqSearchLeaf::SetRightChild(KqSearchNode *)
{
    KqException error("KqSearchLeaf can not have a right child", kClassName, 0);
    error.AddCallpath("SetRightChild()", kClassName);
    throw error;
}

void KqSearchLeaf::SetParent(KqSearchNode *node)
{
    KqWithCallpath("SetParent()", kClassName, [&] {
        m_parent = dynamic_cast<KqSearchInteriorNode *>(node);
        if (node != nullptr && m_parent == nullptr)
            KqThrowException("Parent of KqSearchLeaf must be a KqSearchInteriorNode",
                             "KqSearchInteriorNode");
    });
}

bool KqSearchLeaf::BeginVerify(int32_t recordNumber)
{
    if (recordNumber < 1 || recordNumber > m_candidates.GetNumRecords())
        KqThrowException("Set record value of %ld not valid for set with %ld records.", "KqSet",
                         static_cast<long>(recordNumber),
                         static_cast<long>(m_candidates.GetNumRecords()));
    // A membership test by search: with candidates {3,7}, record 7 asks for the next after 6 and
    // gets 7, so it is a candidate; record 5 asks for the next after 4, gets 7, and is not.
    return m_candidates.GetNextInSet(recordNumber - 1) == recordNumber;
}

void KqSearchLeaf::EndVerify(int32_t recordNumber, bool matches)
{
    // The outcome is written for a mismatch too, so that a record tested again after a change
    // loses its old match.
    m_result.SelectRecord(recordNumber, matches);
    m_candidates.SelectRecord(recordNumber, false);
}

void KqSearchLeaf::PrepareRecordPass()
{
    m_candidates.PrivateExpand();
    m_result.PrivateExpand();
}

// A record decided earlier, for instance by the index, is answered from the result without a test.
// The negation is not applied; the caller has to do that.
bool KqSearchLeaf::DecideRecord(KqRecord &record, int32_t recordNumber)
{
    if (m_candidates.Holds(recordNumber))
        SingleRecordVerify(record, recordNumber);
    return m_result.Holds(recordNumber);
}

bool KqSearchLeaf::GetLineTest(KqRecord &, const char *, KqSearchLineTest &) { return false; }

void KqSearchLeaf::FinishRapidSearch(bool referencedFieldsRemain)
{
    // Matches from the index need no further test, but the others may still match through a
    // referenced field: candidates {1,2,3,4,5} and result {2,4} leave {1,3,5}. Without referenced
    // fields the index has settled everything.
    if (referencedFieldsRemain)
        m_candidates.RemoveSet(m_result);
    else
        m_candidates.ClearAllRecords();
    m_operandsFromIndex = true;
}

void KqSearchLeaf::Evaluate(KqProgressInterface &progress)
{
    KqWithCallpath("Evaluate()", kClassName, [&] {
        if (GetEvaluationCompleted())
            return;
        int32_t count = m_file->GetNumRecords();
        progress.SetMinimum(1);
        progress.SetMaximum(count);
        progress.SetPosition(1);
        progress.SetCaption("Searching...");
        KqSetProgressDetail(progress, 64, "\"%s\"", m_file->GetTableName());
        // The return value can be ignored: when the index cannot help, the candidates are
        // unchanged and the loop below tests them.
        ExecuteRapidSearch();
        int32_t checkpoint = kCheckpointStep;
        // Record numbers start at 1, so 0 serves both as the starting point and as the end mark.
        for (int32_t r = m_candidates.GetNextInSet(0); r != 0;) {
            m_file->GotoRecord(r, m_file->GetCurrentRecord());
            SingleRecordVerify(*m_file->GetCurrentRecord(), r);
            r = m_candidates.GetNextInSet(r);
            // With candidates 400, 1700, 1900 and 2800, progress is reported at 1700, which moves
            // the checkpoint to 2700, and next at 2800. Cancelling is noticed only at these
            // points.
            if (r != 0 && r >= checkpoint) {
                progress.SetPosition(r);
                checkpoint = r + kCheckpointStep;
                // Stopping raises nothing. The untested records remain candidates, so the leaf
                // stays incomplete and a later call goes on with them.
                if (!progress.GetContinue())
                    break;
            }
        }
        progress.SetPosition(count);
        m_changed = false;
    });
}

void KqSearchLeaf::LoadSetFromResult(KqRelateTree &tree, KqRelateNode &node, KqSet *target,
                                     bool restrict, KqProgressInterface &progress)
{
    KqWithCallpath("LoadSetFromResult()", kClassName, [&] {
        KqSet &to = target != nullptr ? *target : node.GetFile()->GetSystemSet();
        KqSet &result = *GetResult(0);
        if (std::strcmp(node.GetName(), m_node->GetName()) == 0) {
            if (restrict)
                to.AndSet(result);
            else
                to = result;
            return;
        }
        // Relating to another file without restrict starts from an empty target; with restrict the
        // old contents are needed for narrowing.
        if (!restrict)
            to.ClearAllRecords();
        KqRelate relate(tree);
        relate.Relate(*m_file, *node.GetFile(), &result, &to, 0, restrict, progress);
    });
}

// The index pass did not see the record's new contents, so the leaf's own operands must be tested
// too. The flag is restored on both paths because the remaining candidates still rely on it.
void KqSearchLeaf::VerifyChangedRecord(KqFileRecord &record, int32_t recordNumber)
{
    bool fromIndex = m_operandsFromIndex;
    m_operandsFromIndex = false;
    try {
        SingleRecordVerify(record, recordNumber);
    } catch (...) {
        m_operandsFromIndex = fromIndex;
        throw;
    }
    m_operandsFromIndex = fromIndex;
}

void KqSearchLeaf::FLClose(KqFile &file)
{
    KqWithCallpath("FLClose()", kClassName, [&] {
        file.RemoveActionListener(*this);
        // Clearing the flag keeps the destructor from calling a file that has closed.
        if (&file == m_file)
            m_subscribed = false;
    });
}

void KqSearchLeaf::FLRecordAdded(KqFile &, int32_t recordNumber, KqFileRecord &record)
{
    KqWithCallpath("FLRecordAdded()", kClassName, [&] {
        m_changed = true;
        // The sets must take in the new number before the test: BeginVerify() raises for a number
        // beyond the set and passes over a record that is not a candidate.
        m_result.AddToSet(recordNumber, false);
        m_candidates.AddToSet(recordNumber, true);
        // A record added after the search was prepared is one of the
        // records it covers.
        m_scope.AddToSet(recordNumber, true);
        VerifyChangedRecord(record, recordNumber);
    });
}

void KqSearchLeaf::FLRecordChanged(KqFile &, int32_t oldNumber, KqFileRecord &, int32_t newNumber,
                                   KqFileRecord &record)
{
    KqWithCallpath("FLRecordChanged()", kClassName, [&] {
        m_changed = true;
        // Read before the shifts below, which overwrite the old position.
        bool inScope = m_scope.GetNextInSet(oldNumber - 1) == oldNumber;
        // A change can move a record to another number. From 3 to 6, entries 4 to 6 move down to 3
        // to 5 and free 6; from 6 to 3, entries 3 to 5 move up to 4 to 6 and free 3.
        for (KqSet *set : {&m_result, &m_candidates, &m_scope}) {
            if (oldNumber < newNumber)
                set->LeftShiftBlock(oldNumber + 1, newNumber, 1);
            else if (newNumber < oldNumber)
                set->RightShiftBlock(newNumber, oldNumber - 1, 1);
        }
        m_scope.SelectRecord(newNumber, inScope);
        // A record outside the scope stays undecided on purpose: neither a match nor a candidate,
        // so no pass reads it.
        if (!inScope) {
            m_result.SelectRecord(newNumber, false);
            m_candidates.SelectRecord(newNumber, false);
            return;
        }
        // The record may have been decided before; without making it a candidate again the test
        // would skip it.
        m_candidates.SelectRecord(newNumber, true);
        VerifyChangedRecord(record, newNumber);
    });
}

void KqSearchLeaf::FLRecordRemoved(KqFile &, int32_t recordNumber, KqFileRecord &)
{
    // All three sets must lose the entry together, or their numbers would no longer mean the same
    // records.
    KqWithCallpath("FLRecordRemoved()", kClassName, [&] {
        m_changed = true;
        m_result.DeleteFromSet(recordNumber);
        m_candidates.DeleteFromSet(recordNumber);
        m_scope.DeleteFromSet(recordNumber);
    });
}

// Old record numbers no longer hold, so every decision is dropped and the scope becomes the whole
// file, even where SetScope() had narrowed it.
void KqSearchLeaf::FLRefresh(KqFile &file)
{
    KqWithCallpath("FLRefresh()", kClassName, [&] {
        m_changed = true;
        int32_t count = file.GetNumRecords();
        m_candidates.Reset(count, true);
        m_result.Reset(count, false);
        m_scope.Reset(count, true);
        m_operandsFromIndex = false;
    });
}
