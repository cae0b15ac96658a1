// One list of a list file, named by the offset of its head.
#pragma once

#include "kq/core/KqIOListBase.h"

template <class T> class KqIOList;

template <> class KqIOList<void> : public KqIOListBase
{
public:
    // A file that is open must be a list file; one that is not is not
    // examined.
    KqIOList(KqIOInterface &file, nativeint head);
    ~KqIOList() override;

    nativeint GetHead() const { return m_head; }

private:
    nativeint m_head;
};
