/*
 * Empty bodies, defined out of line, let a derived listener override just the notifications it
 * needs.
 */
#include "kq/index/KqTransactionListener.h"

KqTransactionListener::~KqTransactionListener() = default;

void KqTransactionListener::TLTransactionBegun(KqTransaction &) {}

void KqTransactionListener::TLFileEntered(KqTransaction &, KqFile &) {}

void KqTransactionListener::TLFileLeft(KqTransaction &, KqFile &, bool) {}

void KqTransactionListener::TLTransactionEnded(KqTransaction &) {}
