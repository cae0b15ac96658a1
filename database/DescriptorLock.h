// Keeps two copies of the program apart while one changes a descriptor
// file: a write lock on a small companion file beside it (the descriptor's
// name + ".lock"), which stays put while the descriptor itself is replaced
// by every save. The lock is held per descriptor and per process: a holder
// that takes it again (a database saving inside a manager's change) only
// counts, and the last release lets the other copies in.
#pragma once

#include "kq/core/KqString.h"

class KqIniFile;

class DescriptorLock
{
public:
    // Waits until no other process holds the descriptor's lock. A folder in
    // which the companion cannot be made (a read-only one) is one no copy
    // can write to: the lock is then not taken.
    explicit DescriptorLock(const char *descriptorPath);
    ~DescriptorLock();
    DescriptorLock(const DescriptorLock &) = delete;
    DescriptorLock &operator=(const DescriptorLock &) = delete;

    static KqString LockFileName(const char *descriptorPath);

private:
    KqString m_name;
};

// While one lives, the saves that databases make of that descriptor wait:
// the holder changes the descriptor in memory step by step and writes it
// once, whole, at the end, or reads it again from its file when a step
// fails. So the file holds the old list or the new one, never a step
// between (a database gone but the later ones not yet renumbered).
class DeferredSaves
{
public:
    explicit DeferredSaves(KqIniFile *descriptor);
    ~DeferredSaves();
    DeferredSaves(const DeferredSaves &) = delete;
    DeferredSaves &operator=(const DeferredSaves &) = delete;

    // True, and counted, when a save of the descriptor is to wait.
    static bool HoldBack(const KqIniFile *descriptor);
    // Whether any save waited since this holder began: the descriptor in
    // memory then differs from its file.
    bool AnyHeldBack() const;

private:
    KqIniFile *m_descriptor;
    int m_before = 0;
};
