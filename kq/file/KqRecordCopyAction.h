// What the record actions that carry a copy of one record share: the copy
// they own, their stream data (the record's raw bytes, then the position
// for those that name one), cloning, the type letter and the description.
// Each action says how it applies the record and what undoes it.
//
// An action derives from KqRecordCopyAction<itself> (or
// KqPositionedRecordAction<itself>) and names kClassName, kType and kVerb;
// it befriends its base, which builds it empty when reading a stream.
#pragma once

#include "kq/core/KqException.h"
#include "kq/core/KqInputStreamInterface.h"
#include "kq/core/KqOutputStreamInterface.h"
#include "kq/core/KqString.h"
#include "kq/file/KqFile.h"
#include "kq/file/KqFileRecord.h"
#include "kq/file/KqRecordAction.h"

#include <cstdint>
#include <memory>
#include <string>

template <class Action> class KqRecordCopyAction : public KqRecordAction
{
public:
    explicit KqRecordCopyAction(KqFileRecord &record)
    {
        KqWithCallpath(Action::kClassName, Action::kClassName,
                       [&] { m_record.reset(static_cast<KqFileRecord *>(record.Clone())); });
    }

    KqRecordCopyAction(const KqRecordCopyAction &other)
        : KqRecordAction(other), m_record(static_cast<KqFileRecord *>(other.m_record->Clone()))
    {
    }

    // Builds the action from its stream data, with records of the file.
    static KqRecordAction *ReadData(KqFile &file, KqInputStreamInterface &stream)
    {
        return KqWithCallpath("ReadData()", Action::kClassName, [&]() -> KqRecordAction * {
            std::unique_ptr<Action> action(new Action());
            // The stream constructor's trail line: the class name and "()".
            static const std::string constructor = std::string(Action::kClassName) + "()";
            KqWithCallpath(constructor.c_str(), Action::kClassName, [&] {
                action->m_record.reset(file.GetNewRecord());
                action->m_record->RawSerialRead(stream);
                action->ReadMore(stream);
            });
            return action.release();
        });
    }

    void WriteData(KqOutputStreamInterface &stream) override
    {
        KqWithCallpath("WriteData()", Action::kClassName, [&] {
            m_record->RawSerialWrite(stream);
            static_cast<Action &>(*this).WriteMore(stream);
        });
    }

    KqRecordAction *Clone() override { return new Action(static_cast<Action &>(*this)); }

    KqString &AppendDescription(KqString &text) override
    {
        text << Action::kVerb << " the record " << *m_record;
        return text;
    }

    char GetType() override { return Action::kType; }

protected:
    KqRecordCopyAction() = default;

    // What the stream data holds after the record.
    void ReadMore(KqInputStreamInterface &) {}
    void WriteMore(KqOutputStreamInterface &) {}

    std::unique_ptr<KqFileRecord> m_record;
};

// An action on the record at a position.
template <class Action> class KqPositionedRecordAction : public KqRecordCopyAction<Action>
{
public:
    KqPositionedRecordAction(uint32_t position, KqFileRecord &record)
        : KqRecordCopyAction<Action>(record), m_position(position)
    {
    }

protected:
    friend class KqRecordCopyAction<Action>;

    KqPositionedRecordAction() = default;

    void ReadMore(KqInputStreamInterface &stream) { m_position = stream.ReadUnsignedLong(); }
    void WriteMore(KqOutputStreamInterface &stream) { stream.WriteUnsignedLong(m_position); }

    uint32_t m_position = 0;
};
