/*
 * Keeps both forms of the alignment in step: a change to Alignment or Align recomputes
 * HorzAlignment from the two, and a change to HorzAlignment sets the pair.
 */
#include "grid/parts/TtsLook.h"

bool TtsLook::SetAlignment(TAlignment Value)
{
    if (!ChangeField(Alignment, Value))
        return false;
    HorzAlignment = AlignmentToHorzAlignment(Alignment, Align);
    return true;
}

bool TtsLook::SetAlign(bool Value)
{
    if (!ChangeField(Align, Value))
        return false;
    HorzAlignment = AlignmentToHorzAlignment(Alignment, Align);
    return true;
}

bool TtsLook::SetHorzAlignment(TtsHorzAlignment Value)
{
    if (!ChangeField(HorzAlignment, Value))
        return false;
    Alignment = HorzAlignmentToAlignment(Value);
    Align = HorzAlignmentToAlign(Value);
    return true;
}
