#include "app/ValueTexts.h"

#include "database/OutputFormat.h"

AnsiString OutputFormatName(int32_t Format)
{
    return GetOutputFormatName(static_cast<int16_t>(Format)).GetCString();
}

AnsiString CountWithCommas(int64_t Count)
{
    return AddCommas(static_cast<double>(Count)).GetCString();
}
