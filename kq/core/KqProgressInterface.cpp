/*
 * Supplies the progress interface's default behaviour, built from its pure virtual calls, and two
 * printf-style helpers that format into a stack buffer and pass the text on.
 */
#include "kq/core/KqProgressInterface.h"

#include <cstdarg>
#include <cstdio>

void KqProgressInterface::SetRange(int32_t minimum, int32_t maximum)
{
    // Moving 0..10 to 20..30 finds 20 not below 10, so the maximum goes to 30 first; the other
    // order would leave 20..10 in between.
    if (minimum < GetMaximum()) {
        SetMinimum(minimum);
        SetMaximum(maximum);
    } else {
        SetMaximum(maximum);
        SetMinimum(minimum);
    }
}

void KqProgressInterface::SetSubEnabled(bool) {}

bool KqProgressInterface::GetCanceled() { return !GetContinue(); }

void KqProgressInterface::SetSubRange(int32_t minimum, int32_t maximum)
{
    if (minimum < GetSubMaximum()) {
        SetSubMinimum(minimum);
        SetSubMaximum(maximum);
    } else {
        SetSubMaximum(maximum);
        SetSubMinimum(minimum);
    }
}

namespace {

constexpr int32_t kProgressTextSize = 1024;

// The formatted text cut to the limit, itself cut to what the buffer holds.
void FormatProgressText(char (&buffer)[kProgressTextSize], int32_t limit, const char *format,
                        va_list args)
{
    if (limit > kProgressTextSize - 1)
        limit = kProgressTextSize - 1;
    if (limit < 0)
        limit = 0;
    // One byte more for the terminator: a limit of 5 keeps five characters, a negative one none.
    std::vsnprintf(buffer, static_cast<size_t>(limit) + 1, format, args);
}

} // namespace

void KqSetProgressCaption(KqProgressInterface &progress, int32_t limit, const char *format, ...)
{
    char buffer[kProgressTextSize];
    va_list args;
    va_start(args, format);
    FormatProgressText(buffer, limit, format, args);
    va_end(args);
    // The text lives in this stack frame, so an implementation that keeps it must copy it.
    progress.SetCaption(buffer);
}

void KqSetProgressDetail(KqProgressInterface &progress, int32_t limit, const char *format, ...)
{
    char buffer[kProgressTextSize];
    va_list args;
    va_start(args, format);
    FormatProgressText(buffer, limit, format, args);
    va_end(args);
    progress.SetDetail(buffer);
}
