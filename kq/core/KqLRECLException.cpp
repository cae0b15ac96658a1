/*
 * Hands the file name to KqFileException and keeps the record length.
 */
#include "kq/core/KqLRECLException.h"

KqLRECLException::KqLRECLException(const char *fileName, int32_t recordLength)
    : KqException(), KqFileException(fileName), m_recordLength(recordLength)
{
}

KqLRECLException::~KqLRECLException() = default;
