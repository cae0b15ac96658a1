#include "kq/core/KqSubProgress.h"

#include "kq/core/KqException.h"

KqSubProgress::KqSubProgress(KqProgressInterface &parent, int32_t start, int32_t end)
    : m_sub(nullptr), m_parent(&parent)
{
    KqWithCallpath("constructor(KqProgressInterface &, int, int)", "KqSubProgress", [&] {
        parent.SetSubRange(start, end);
        m_sub = &parent.GetSubProgress();
    });
}

KqSubProgress::~KqSubProgress()
{
    // A destructor runs while an operation's own failure may be unwinding;
    // letting a second exception out would end the program, so a failure to
    // give the sub-range back is dropped.
    try {
        m_parent->ReleaseSubProgress(*m_sub);
    } catch (...) {
    }
}
