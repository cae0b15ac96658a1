/*
 * Binds a list to the offset of its head and checks the header of an open file.
 */
#include "kq/core/KqIOList.h"

#include "kq/core/KqException.h"

namespace {

const char kClass[] = "KqIOList<void>";

} // namespace

KqIOList<void>::KqIOList(KqIOInterface &file, nativeint head) : KqIOListBase(file), m_head(head)
{
    KqWithCallpath("KqIOList()", kClass, [&] { CheckFile(file, kClass); });
}

KqIOList<void>::~KqIOList() = default;
