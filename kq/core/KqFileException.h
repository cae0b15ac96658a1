// A failure that concerns one file: the exception carries the file's name.
#pragma once

#include "kq/core/KqException.h"

class KqFileException : public virtual KqException
{
public:
    explicit KqFileException(const char *fileName = nullptr);
    KqFileException(const KqFileException &other);
    KqFileException &operator=(const KqFileException &other);
    ~KqFileException() override;

    const char *GetFileName() const { return m_pFileName != nullptr ? m_pFileName : ""; }
    void SetFileName(const char *fileName);

private:
    char *m_pFileName;
};
