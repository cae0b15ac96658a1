/*
 * Settles leaves whose answer is fixed in advance, without looking at field contents. The rapid
 * search moves the whole candidate set into or out of the result in one step, and record
 * verification passes a constant outcome to EndVerify.
 */
#include "kq/text/KqSearchLeafTautology.h"

#include "kq/core/KqException.h"

KqSearchLeafTautologyTrue::KqSearchLeafTautologyTrue(KqRelateNode &node, uint16_t fieldNumber,
                                                     char operatorCode)
    : KqSearchLeaf(node, fieldNumber, operatorCode)
{
}

bool KqSearchLeafTautologyTrue::ExecuteRapidSearch()
{
    // The candidates must be merged before they are cleared, or they would be lost. Clearing them
    // leaves no record undecided.
    Result().OrSet(Candidates());
    Candidates().ClearAllRecords();
    return true;
}

void KqSearchLeafTautologyTrue::GetRangeValues(KqVector<std::pair<KqString, KqString>> &values)
{
    values.clear();
}

void KqSearchLeafTautologyTrue::GetSingleValues(KqVector<KqString> &values) { values.clear(); }

void KqSearchLeafTautologyTrue::SingleRecordVerify(KqRecord &, int32_t recordNumber)
{
    KqWithCallpath("SingleRecordVerify()", "KqSearchLeafTautologyTrue", [&] {
        if (BeginVerify(recordNumber))
            EndVerify(recordNumber, true);
    });
}

KqSearchLeafTautologyFalse::KqSearchLeafTautologyFalse(KqRelateNode &node, uint16_t fieldNumber,
                                                       char operatorCode)
    : KqSearchLeaf(node, fieldNumber, operatorCode)
{
}

bool KqSearchLeafTautologyFalse::ExecuteRapidSearch()
{
    // Candidates are taken out of the result and other records in it stay as they are. Here too
    // the clearing has to come last, as the removal reads the set.
    Result().RemoveSet(Candidates());
    Candidates().ClearAllRecords();
    return true;
}

void KqSearchLeafTautologyFalse::GetRangeValues(KqVector<std::pair<KqString, KqString>> &values)
{
    values.clear();
}

void KqSearchLeafTautologyFalse::GetSingleValues(KqVector<KqString> &values) { values.clear(); }

void KqSearchLeafTautologyFalse::SingleRecordVerify(KqRecord &, int32_t recordNumber)
{
    KqWithCallpath("SingleRecordVerify()", "KqSearchLeafTautologyFalse", [&] {
        // EndVerify is still called for a failed test, so that the record's outcome is reported
        // just as in the True leaf.
        if (BeginVerify(recordNumber))
            EndVerify(recordNumber, false);
    });
}
