// One change to the records of a data file: it applies itself to a file,
// gives the action that undoes it, writes itself to a stream and describes
// itself in words. Transactions are made of them.
//
// Stream form: one byte, the type letter (the null action's is 0), then the
// action's data as WriteData writes it.
//
// Each change is applied in two stages: the format's data operation, then
// the file's bookkeeping (indexes, record sets, listeners). When the second
// stage fails, the first is taken back and a KqCommitFailure is raised;
// when taking it back fails too, a KqRollbackFailure.
#pragma once

#include <cstdint>

class KqException;
class KqFile;
class KqFileRecord;
class KqInputStreamInterface;
class KqOutputStreamInterface;
class KqString;

class KqRecordAction
{
public:
    using Reader = KqRecordAction *(*)(KqFile &file, KqInputStreamInterface &stream);

    KqRecordAction() = default;
    KqRecordAction(const KqRecordAction &) = default;
    KqRecordAction &operator=(const KqRecordAction &) = delete;

    virtual void WriteData(KqOutputStreamInterface &stream) = 0;
    virtual ~KqRecordAction();
    virtual bool GetIsApplicable(KqFile &file) = 0;
    virtual KqRecordAction *Clone() = 0;
    // Applies the action and answers a new action that undoes it.
    virtual KqRecordAction *Commit(KqFile &file) = 0;
    // A new action that would undo this one, without applying anything.
    virtual KqRecordAction *GenerateInverse(KqFile &file) = 0;
    // Applies the action for good.
    virtual void PermanentCommit(KqFile &file) = 0;
    virtual KqString &AppendDescription(KqString &text) = 0;
    virtual char GetType() = 0;

    // The registry of readers by type letter, filled once per process.
    static void RegisterAction(char type, Reader reader);
    static bool GetIsRegistered(char type);
    static KqRecordAction *Read(KqFile &file, KqInputStreamInterface &stream);
    void Write(KqOutputStreamInterface &stream);

    // The two-stage changes; those that change one record answer its number.
    static void AtomicAdd(KqFile &file, KqFileRecord &record);
    static int32_t AtomicAppend(KqFile &file, KqFileRecord &record);
    static void AtomicDelete(KqFile &file, int32_t position, KqFileRecord *oldImage);
    static int32_t AtomicInsert(KqFile &file, int32_t position, KqFileRecord &record);
    static int32_t AtomicModify(KqFile &file, int32_t position, KqFileRecord &record,
                                KqFileRecord *oldImage);
    static int32_t AtomicRemove(KqFile &file, KqFileRecord &key, KqFileRecord *oldImage);
    static void AtomicReplace(KqFile &file, KqFileRecord &remove, KqFileRecord &add);
    static int32_t AtomicUpdate(KqFile &file, KqFileRecord &record, KqFileRecord *oldImage);
    // The bookkeeping of a record that a modification moved.
    static void OutOfPlaceModify(KqFile &file, int32_t oldPosition, KqFileRecord &oldRecord,
                                 int32_t newPosition, KqFileRecord &newRecord);

    // Take an applied change back when its inverse cannot be made; they
    // never raise, but note their own failures on the error's message.
    static void UndoAdd(KqFile &file, KqException &error, KqFileRecord &record);
    static void UndoAppend(KqFile &file, KqException &error, int32_t position);
    static void UndoDelete(KqFile &file, KqException &error, int32_t position,
                           KqFileRecord &record);
    static void UndoInsert(KqFile &file, KqException &error, int32_t position);
    static void UndoModify(KqFile &file, KqException &error, KqFileRecord &oldRecord,
                           int32_t position, KqFileRecord &newRecord);
    static void UndoRemove(KqFile &file, KqException &error, KqFileRecord &record);
    static void UndoReplace(KqFile &file, KqException &error, KqFileRecord &removed,
                            KqFileRecord &added);
    static void UndoUpdate(KqFile &file, KqException &error, KqFileRecord &oldRecord,
                           KqFileRecord &newRecord);
};
