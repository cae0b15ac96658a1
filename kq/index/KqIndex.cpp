#include "kq/index/KqIndex.h"

#include "kq/core/KqException.h"

namespace {
constexpr const char *kClassName = "KqIndex";

[[noreturn]] void ThrowNotImplemented(const char *method)
{
    KqWithCallpath(method, kClassName, [] {
        KqThrowNotImplementedError("Value indexes are not implemented", kClassName);
    });
    __builtin_unreachable();
}
} // namespace

KqIndex::KqIndex(KqFile &, uint16_t, KqProgressInterface &) { ThrowNotImplemented("Constructor"); }

KqIndex::KqIndex(char, int32_t, int32_t) { ThrowNotImplemented("Constructor"); }

KqIndex::~KqIndex() = default;

void KqIndex::MaskedSearch(const void *, const void *, KqSet &)
{
    ThrowNotImplemented("MaskedSearch()");
}

void KqIndex::Search(const void *, const void *, KqSet &, bool) { ThrowNotImplemented("Search()"); }

void KqIndex::SetRecord(int32_t, const void *) { ThrowNotImplemented("SetRecord()"); }

void KqIndex::Read(KqInputStreamInterface &, bool) { ThrowNotImplemented("Read()"); }

void KqIndex::Write(KqOutputStreamInterface &, int16_t) { ThrowNotImplemented("Write()"); }

void KqIndex::InsertRecord(int32_t, const void *) { ThrowNotImplemented("InsertRecord()"); }

void KqIndex::DeleteRecord(int32_t) { ThrowNotImplemented("DeleteRecord()"); }

void KqIndex::UpdateRecord(int32_t, const void *) { ThrowNotImplemented("UpdateRecord()"); }

void KqIndex::BuildInverseIndex(KqProgressInterface &)
{
    ThrowNotImplemented("BuildInverseIndex()");
}
