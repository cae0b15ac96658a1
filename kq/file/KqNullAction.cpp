/*
 * Implements an action with no data and no effect: reading, committing and inverting it each yield
 * another such action, so code that handles actions needs no special case for having nothing to
 * do.
 */
#include "kq/file/KqNullAction.h"

#include "kq/core/KqException.h"
#include "kq/core/KqInputStreamInterface.h"
#include "kq/core/KqOutputStreamInterface.h"
#include "kq/core/KqString.h"
#include "kq/file/KqFile.h"
#include "kq/file/KqFileRecord.h"

#include <memory>

namespace {
constexpr const char *kClassName = "KqNullAction";
} // namespace

KqNullAction::KqNullAction() {}

KqNullAction::KqNullAction(const KqNullAction &other) : KqRecordAction(other) {}

KqNullAction::~KqNullAction() {}

// Takes nothing from the stream, which matches WriteData writing nothing. The two must stay in
// step, or whatever follows in the stream would be read from the wrong position.
KqRecordAction *KqNullAction::ReadData(KqFile &file, KqInputStreamInterface &stream)
{
    return KqWithCallpath("ReadData()", kClassName, [&]() -> KqRecordAction * {
        (void)file;
        (void)stream;
        return new KqNullAction();
    });
}

void KqNullAction::WriteData(KqOutputStreamInterface &stream)
{
    KqWithCallpath("WriteData()", kClassName, [&] { (void)stream; });
}

bool KqNullAction::GetIsApplicable(KqFile &file)
{
    (void)file;
    return true;
}

KqRecordAction *KqNullAction::Clone() { return new KqNullAction(*this); }

// Returns a new object, not this one and not null. Nothing here keeps the pointer, so releasing it
// is up to the caller.
KqRecordAction *KqNullAction::Commit(KqFile &file)
{
    return KqWithCallpath("Commit()", kClassName, [&]() -> KqRecordAction * {
        (void)file;
        return new KqNullAction();
    });
}

KqRecordAction *KqNullAction::GenerateInverse(KqFile &file)
{
    return KqWithCallpath("GenerateInverse ( KqFile &theTable )", kClassName,
                          [&]() -> KqRecordAction * {
                              (void)file;
                              return new KqNullAction();
                          });
}

void KqNullAction::PermanentCommit(KqFile &file)
{
    KqWithCallpath("PermanentCommit()", kClassName, [&] { (void)file; });
}

// Appends to what the text already holds and returns the same text.
KqString &KqNullAction::AppendDescription(KqString &text)
{
    text << "do nothing";
    return text;
}
