// The leaf of a search tree: tests one field of one file. A leaf keeps two
// sets over the file's records: the candidates, still to be decided, and the
// result, the decided records that satisfy the leaf's positive condition.
// A negated leaf keeps the same positive sets; its negation is applied only
// when its result is read, over the records the search covers (the current
// set or the whole file), so a search may run again after its files change
// without inverting anything twice.
//
// A derived leaf supplies the index pass (ExecuteRapidSearch) and the test
// of one record (SingleRecordVerify). When the index pass has decided the
// leaf's own operands, the record test tries only the referenced fields.
#pragma once

#include "kq/core/KqCaseFold.h"
#include "kq/core/KqSet.h"
#include "kq/core/KqString.h"
#include "kq/core/KqVector.h"
#include "kq/file/KqFileListener.h"
#include "kq/text/KqSearchNode.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class KqFile;
class KqFileRecord;
class KqRecord;

// A leaf's positive condition decided on the bytes of a line of fixed
// layout: the field's text is the width bytes from offset, trailing blanks
// dropped, and it passes when it equals one of the singles or lies within
// one of the ranges (low and high in turn), without letter case; the
// operands are folded already. A leaf that reads its field's bytes another
// way (a number) gives its own decision instead, called with the field's
// bytes and the leaf.
struct KqSearchLineTest
{
    int32_t offset = 0;
    int32_t width = 0;
    const std::vector<std::string> *singles = nullptr;
    const std::vector<std::string> *ranges = nullptr;
    // The operand of a leaf with one single and no range, else null.
    const char *only = nullptr;
    size_t onlySize = 0;
    bool (*decide)(const void *leaf, const char *bytes) = nullptr;
    const void *leaf = nullptr;

    bool Matches(const char *line) const
    {
        if (decide != nullptr)
            return decide(leaf, line + offset);
        return only != nullptr ? EqualsOnly(line + offset) : MatchesAny(line);
    }

private:
    // The field's text is the operand when the field begins with it, a
    // NUL or only blanks follow, and the operand does not end in a blank
    // that the text would have lost.
    bool EqualsOnly(const char *bytes) const
    {
        auto length = static_cast<size_t>(width);
        if (onlySize > length)
            return false;
        for (size_t i = 0; i < onlySize; ++i)
            if (KqFoldByte(static_cast<unsigned char>(bytes[i])) !=
                static_cast<unsigned char>(only[i]))
                return false;
        if (onlySize < length && bytes[onlySize] == '\0')
            return true;
        if (onlySize > 0 && only[onlySize - 1] == ' ')
            return false;
        for (size_t i = onlySize; i < length; ++i)
            if (bytes[i] != ' ')
                return false;
        return true;
    }
    bool MatchesAny(const char *line) const;
};

class KqSearchLeaf : public KqSearchNode, public KqFileListener
{
public:
    // Generality of a leaf's positive condition.
    enum Generality : char { kRealTest = 0, kAlwaysTrue = 1, kAlwaysFalse = 2 };

    KqSearchLeaf(KqRelateNode &node, uint16_t fieldNumber, char operatorCode);
    ~KqSearchLeaf() override;

    void Evaluate(KqProgressInterface &progress) override;
    int16_t GetNumResults() override { return 1; }
    // The result with the negation applied.
    KqSet *GetResult(int16_t index) override;
    KqRelateNode *GetResultNode(int16_t index) override;
    bool GetEvaluationCompleted() override;
    KqSearchNode *GetLeftChild() override { return nullptr; }
    KqSearchNode *GetParent() override { return m_parent; }
    KqSearchNode *GetRightChild() override { return nullptr; }
    void Invert() override { m_negated = !m_negated; }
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

    virtual char CheckLeafForGenerality() = 0;
    // The index pass: false, changing nothing, when the index cannot help.
    virtual bool ExecuteRapidSearch() = 0;
    virtual void GetRangeValues(KqVector<std::pair<KqString, KqString>> &values) = 0;
    virtual void GetSingleValues(KqVector<KqString> &values) = 0;
    // Decides record n, already read into the record, when it is a candidate.
    virtual void SingleRecordVerify(KqRecord &record, int32_t recordNumber) = 0;

    // The pass that reads each record once and decides the whole statement
    // on it. Prepare before the pass; Decide tests record n when it is still
    // a candidate and answers the leaf's positive outcome for n.
    void PrepareRecordPass();
    virtual bool DecideRecord(KqRecord &record, int32_t recordNumber);
    // For that pass over a file whose records are lines of one layout, read
    // many at a time: fills in a test of a line's bytes that decides the
    // leaf as DecideRecord does, given a record of the file and where the
    // record's line begins. False when the leaf needs the record itself.
    virtual bool GetLineTest(KqRecord &record, const char *line, KqSearchLineTest &test);

    uint16_t GetFieldNumber() const { return m_fieldNumber; }
    KqRelateNode &GetRelateNode() const { return *m_node; }
    char GetOperator() const { return m_operator; }
    bool GetNegated() const { return m_negated; }
    int16_t GetIndexCount() const { return m_indexCount; }
    KqFile &GetFile() const { return *m_file; }
    // The positive result and the candidates.
    KqSet &GetResultSet() { return m_result; }
    KqSet &GetCandidateSet() { return m_candidates; }
    // The records the search covers: the current set, or every record.
    void SetScope(const KqSet *scope);

protected:
    // The contract's first steps: false when n is not a candidate; a number
    // outside the file raises.
    bool BeginVerify(int32_t recordNumber);
    // Records the outcome for n and takes n out of the candidates.
    void EndVerify(int32_t recordNumber, bool matches);
    // True when the index pass has decided the leaf's own operands.
    bool OperandsFromIndex() const { return m_operandsFromIndex; }
    // The common end of an index pass.
    void FinishRapidSearch(bool referencedFieldsRemain);
    KqSet &Candidates() { return m_candidates; }
    KqSet &Result() { return m_result; }

private:
    // Decides a record the file has just added or changed, own operands
    // included, whatever the index pass decided before.
    void VerifyChangedRecord(KqFileRecord &record, int32_t recordNumber);

    uint16_t m_fieldNumber;
    KqRelateNode *m_node;
    char m_operator;
    bool m_negated = false;
    KqSearchNode *m_parent = nullptr;
    int16_t m_indexCount = 0;
    KqSet m_result;
    KqSet m_candidates;
    KqSet m_scope;
    KqSet m_effective;
    KqFile *m_file = nullptr;
    // Listening to the file, from construction until the file closes.
    bool m_subscribed = false;
    bool m_operandsFromIndex = false;
    // The file changed since the leaf was last evaluated: its result must
    // be passed on again, even when every record is decided.
    bool m_changed = false;
};
