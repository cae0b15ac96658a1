#include "kq/core/KqFileException.h"

#include <cstring>
#include <new>

namespace {

// Plain heap, like the other texts of an exception; null is the empty name.
char *CopyName(const char *name)
{
    if (name == nullptr || *name == '\0')
        return nullptr;
    size_t length = std::strlen(name);
    char *copy = new (std::nothrow) char[length + 1];
    if (copy != nullptr)
        std::memcpy(copy, name, length + 1);
    return copy;
}

} // namespace

KqFileException::KqFileException(const char *fileName)
    : KqException(), m_pFileName(CopyName(fileName))
{
}

KqFileException::KqFileException(const KqFileException &other)
    : KqException(other), m_pFileName(CopyName(other.m_pFileName))
{
}

KqFileException &KqFileException::operator=(const KqFileException &other)
{
    if (this != &other) {
        KqException::operator=(other);
        SetFileName(other.m_pFileName);
    }
    return *this;
}

KqFileException::~KqFileException() { delete[] m_pFileName; }

void KqFileException::SetFileName(const char *fileName)
{
    char *copy = CopyName(fileName);
    if (copy == nullptr && fileName != nullptr && *fileName != '\0')
        return; // out of memory: keep the old name
    delete[] m_pFileName;
    m_pFileName = copy;
}
