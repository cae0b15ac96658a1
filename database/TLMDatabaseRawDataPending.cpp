// Stands in for the rows of a cohort until the data library's search is in
// the build.
#include "database/TLMDatabase.h"

#include "kq/core/KqNotImplementedError.h"

void TLMDatabase::GetRawData(const KqString &, bool *dataFound, KqVector<RawDataStruct> *, int16_t)
{
    *dataFound = false;
    KqThrowNotImplementedError("GetRawData needs the search of the data library", "TLMDatabase");
}

void TLMDatabase::GetRawRows(const KqString &, bool *dataFound, KqVector<RawDataStruct> *, int16_t)
{
    *dataFound = false;
    KqThrowNotImplementedError("GetRawRows needs the search of the data library", "TLMDatabase");
}
