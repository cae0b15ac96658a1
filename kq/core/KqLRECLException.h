// A record whose length does not fit its file: carries the file's name and
// the record length.
#pragma once

#include "kq/core/KqFileException.h"

#include <cstdint>

class KqLRECLException : public virtual KqFileException
{
public:
    explicit KqLRECLException(const char *fileName = nullptr, int32_t recordLength = 0);
    KqLRECLException(const KqLRECLException &other) = default;
    ~KqLRECLException() override;

    int32_t GetRecordLength() const { return m_recordLength; }

private:
    int32_t m_recordLength;
};
