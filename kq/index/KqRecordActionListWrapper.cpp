/*
 * Owns one record action together with its state and text, and moves the three to and from a
 * stream in a fixed order. Constructors clone the action they are given, while Reset takes over
 * the pointer itself; the destructor deletes whichever is held.
 */
#include "kq/index/KqRecordActionListWrapper.h"

#include "kq/core/KqException.h"
#include "kq/core/KqInputStreamInterface.h"
#include "kq/core/KqOutputStreamInterface.h"
#include "kq/file/KqNullAction.h"
#include "kq/file/KqRecordAction.h"

namespace {
constexpr const char *kClassName = "KqRecordActionListWrapper";
} // namespace

KqRecordActionListWrapper::KqRecordActionListWrapper(KqFile &file)
    : m_file(&file), m_action(new KqNullAction()), m_state('K')
{
}

KqRecordActionListWrapper::KqRecordActionListWrapper(KqFile &file, KqRecordAction &action)
    : m_file(&file), m_action(action.Clone()), m_state('K')
{
}

KqRecordActionListWrapper::KqRecordActionListWrapper(const KqRecordActionListWrapper &other)
    : m_file(other.m_file), m_action(other.m_action->Clone()), m_state(other.m_state),
      m_text(other.m_text)
{
}

KqRecordActionListWrapper::~KqRecordActionListWrapper()
{
    try {
        delete m_action;
    } catch (...) {
    }
}

// The present action is deleted first, so the argument must be a different object, and not null,
// since Write and GetAction dereference it.
void KqRecordActionListWrapper::Reset(KqRecordAction *action)
{
    delete m_action;
    m_action = action;
}

void KqRecordActionListWrapper::Read(KqInputStreamInterface &stream)
{
    KqWithCallpath("Read()", kClassName, [&] {
        char state = 0;
        stream.Read(&state, 1, true);
        // State and action are read into locals first, so a failure in either leaves the present
        // action and state in place.
        KqRecordAction *action = KqRecordAction::Read(*m_file, stream);
        Reset(action);
        m_state = state;
        stream.ReadString(m_text, '\0');
    });
}

void KqRecordActionListWrapper::Write(KqOutputStreamInterface &stream)
{
    KqWithCallpath("Write()", kClassName, [&] {
        stream.Write(&m_state, 1);
        m_action->Write(stream);
        stream.WriteString(m_text, true);
    });
}
