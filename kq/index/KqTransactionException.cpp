/*
 * Defines the exception's constructor and destructor out of line, both defaulted.
 */
#include "kq/index/KqTransactionException.h"

KqTransactionException::KqTransactionException() = default;

KqTransactionException::~KqTransactionException() = default;
