// A list of a list file whose elements carry lists of their own (each
// hanging from the element's payload block).
#pragma once

#include "kq/core/KqIOListBase.h"

template <class T, class U> class KqIOListOfLists;

template <> class KqIOListOfLists<void, void> : public KqIOListBase
{
public:
    // A file that is open must be a list file; one that is not is not
    // examined.
    KqIOListOfLists(KqIOInterface &file, nativeint head);
    ~KqIOListOfLists() override;

    nativeint GetHead() const { return m_head; }

private:
    nativeint m_head;
};
