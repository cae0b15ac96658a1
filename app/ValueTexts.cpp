/*
 * Turns a whole count into text through AddCommas, which is given a double.
 */
#include "app/ValueTexts.h"

#include "database/OutputFormat.h"

AnsiString CountWithCommas(int64_t Count)
{
    return AddCommas(static_cast<double>(Count)).GetCString();
}
