// One logged record action: its state ('K' when logged, 'F' failed, 'R'
// undone), the action and a text (the failure's message for 'F').
//
// Stored form: the state byte, the action as KqRecordAction::Write stores
// it, the text and a NUL.
#pragma once

#include "kq/core/KqString.h"

class KqFile;
class KqInputStreamInterface;
class KqOutputStreamInterface;
class KqRecordAction;

class KqRecordActionListWrapper
{
public:
    // With no action, the do-nothing action.
    explicit KqRecordActionListWrapper(KqFile &file);
    KqRecordActionListWrapper(KqFile &file, KqRecordAction &action);
    KqRecordActionListWrapper(const KqRecordActionListWrapper &other);
    KqRecordActionListWrapper &operator=(const KqRecordActionListWrapper &) = delete;
    ~KqRecordActionListWrapper();

    void Read(KqInputStreamInterface &stream);
    void Write(KqOutputStreamInterface &stream);
    // Takes ownership of the action in place of the present one.
    void Reset(KqRecordAction *action);

    KqRecordAction &GetAction() { return *m_action; }
    char GetState() const { return m_state; }
    void SetState(char state) { m_state = state; }
    const char *GetText() const { return m_text; }
    void SetText(const char *text) { m_text = text; }

private:
    KqFile *m_file;
    KqRecordAction *m_action;
    char m_state;
    KqString m_text;
};
