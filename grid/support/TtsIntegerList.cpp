/*
 * Keeps integers directly in TList's pointer slots, so a slot must never be dereferenced or freed.
 */
#include "grid/support/TtsIntegerList.h"

namespace {

// Widening keeps the sign, so -1 survives the round trip; 0 becomes a null slot.
void *ToSlot(int32_t value) { return reinterpret_cast<void *>(static_cast<intptr_t>(value)); }

int32_t FromSlot(void *slot) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(slot)); }

} // namespace

int32_t TtsIntegerList::AddItem(int32_t value) { return Add(ToSlot(value)); }

int32_t TtsIntegerList::GetItem(int32_t index) const { return FromSlot(Get(index)); }

void TtsIntegerList::SetItem(int32_t index, int32_t value) { Put(index, ToSlot(value)); }

int32_t TtsIntegerList::Remove(int32_t value) { return TList::Remove(ToSlot(value)); }
