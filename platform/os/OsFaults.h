// A seam for tests that prove a writer keeps its files whole when the
// device refuses it: once armed, the n-th write, resize, sync or rename made
// through this layer fails with the error given, as a full disk (ENOSPC) or
// a read-only file system (EROFS) would fail it. With sticky set, every
// later write, resize and sync fails as well, as on a disk that stays full.
// Unarmed, the calls cost one relaxed atomic load.
#pragma once

#include <cstdint>

namespace os {

void ArmFault(int64_t nth, int error, bool sticky = false);
void DisarmFault();
// How many counted calls were made since the seam was armed.
int64_t FaultCallsSeen();
// True once the armed fault has been given.
bool FaultFired();

// For the layer's own calls: true (errno set) when this call is to fail.
// rename tells a rename from a write, which sticky faults leave alone.
bool InjectedFault(bool rename);

} // namespace os
