/*
 * Keeps one program-wide pointer to the current sink, never null, so callers of Current need no
 * check.
 */
#include "engine/ProgressSink.h"

namespace {

ProgressSink g_silentSink;
ProgressSink *g_pCurrentSink = &g_silentSink;

} // namespace

ProgressSink &ProgressSink::Current() { return *g_pCurrentSink; }

ProgressSink *ProgressSink::Install(ProgressSink *sink)
{
    ProgressSink *previous = g_pCurrentSink;
    g_pCurrentSink = sink ? sink : &g_silentSink;
    return previous;
}
