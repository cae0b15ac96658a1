/*
 * Keeps a list's head offset beside its file and checks the header of an open file before
 * construction completes.
 */
#include "kq/core/KqIOListOfLists.h"

#include "kq/core/KqException.h"

namespace {

const char kClass[] = "KqIOListOfLists<void,void>";

} // namespace

KqIOListOfLists<void, void>::KqIOListOfLists(KqIOInterface &file, nativeint head)
    : KqIOListBase(file), m_head(head)
{
    KqWithCallpath("KqIOListOfLists()", kClass, [&] { CheckFile(file, kClass); });
}

KqIOListOfLists<void, void>::~KqIOListOfLists() = default;
