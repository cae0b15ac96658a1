/*
 * Routes field access by the type of the value: type 'B' goes to the subclass's GetBLOB or
 * PutBLOB, other types to KqRecord.
 */
#include "kq/file/KqRecordVariable.h"

#include "kq/core/KqException.h"
#include "kq/file/KqFieldValue.h"

namespace {
constexpr const char *kClassName = "KqRecord";
} // namespace

KqRecordVariable::~KqRecordVariable() = default;

void KqRecordVariable::RetrieveFieldValue(uint16_t n, KqFieldValue &value)
{
    if (value.GetType() != 'B') {
        KqRecord::RetrieveFieldValue(n, value);
        return;
    }
    KqWithCallpath("RetrieveFieldValue()", kClassName, [&] {
        // The check comes first, so a retrieval it refuses by raising never reaches GetBLOB.
        CheckRetrieval(n, value);
        GetBLOB(n, value.GetBlob());
    });
}

void KqRecordVariable::PutFieldValue(uint16_t n, KqFieldValue &value)
{
    if (value.GetType() != 'B') {
        KqRecord::PutFieldValue(n, value);
        return;
    }
    KqWithCallpath("PutFieldValue()", kClassName, [&] {
        // As in retrieval, a refusal raised here keeps PutBLOB from running.
        CheckPut(n, value);
        PutBLOB(n, value.GetBlob());
    });
}
