// Where the file layer asks whether a call that changes the disk is to fail
// as on a full disk or a read-only file system. The layer asks before each
// write, sync, rename, removal and change of size made through OsFile.h (a
// temporary file's creation counts as a write), and before each range lock
// it tries (OsRangeLock.h); the program itself never
// arms a fault, so the answer is no until a test's fault seam
// (platform/os/testing/OsFault.h) installs its hook.
#pragma once

namespace os {

enum FaultOn : unsigned {
    kFaultWrite = 1,
    kFaultSync = 2,
    kFaultRename = 4,
    kFaultAny = kFaultWrite | kFaultSync | kFaultRename,
    // A file's removal; apart from kFaultAny, for the kill sweeps of what
    // happens between the removals of a change.
    kFaultRemove = 8,
    // Asked with kFaultRename when the rename is a new link to a file, so
    // that a hook can tell the two apart.
    kFaultLink = 16,
    // A file's change of size; apart from kFaultAny, for the kill sweeps of
    // what happens between the truncations of a change.
    kFaultResize = 32,
    // A range lock tried (not a release); apart from kFaultAny, for tests of
    // what another process does between two steps that have no write
    // between them (a file found, then locked).
    kFaultLock = 64,
    // A note's setting or removal (OsFile.h's notes on a file); apart from
    // kFaultAny, so that a sweep of the writes themselves counts the same.
    kFaultNote = 128,
};

// Answers whether a call of that kind is to fail, setting errno when it is.
using FaultHook = bool (*)(FaultOn kind);

// Installs the hook the layer asks; nullptr removes it.
void SetFaultHook(FaultHook hook);

// Asked by the layer before each call of that kind: true when the call is to
// fail (errno is then set).
bool FaultNow(FaultOn kind);

} // namespace os
