/*
 * Brackets the derived class's plain Commit() with a single progress step; if that commit throws,
 * the position is not moved to 1.
 */
#include "kq/index/KqTransaction.h"

#include "kq/core/KqException.h"
#include "kq/core/KqProgressInterface.h"

KqTransaction::~KqTransaction() = default;

void KqTransaction::Commit(KqProgressInterface &progress)
{
    KqWithCallpath("Commit()", "KqTransaction", [&] {
        progress.SetRange(0, 1);
        progress.SetSubRange(0, 1);
        progress.SetSubEnabled(true);
        progress.SetPosition(0);
        Commit();
        progress.SetPosition(1);
    });
}
