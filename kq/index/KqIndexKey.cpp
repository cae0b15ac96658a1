#include "kq/index/KqIndexKey.h"

#include "kq/core/KqException.h"

namespace {
constexpr const char *kClassName = "KqIndexKey";
} // namespace

KqIndexKey::KqIndexKey() = default;

KqIndexKey::KqIndexKey(const KqIndexKey &other) : KqArrayPointerObject(other)
{
    KqThrowNotImplementedError("Index keys are not implemented", kClassName);
}

KqIndexKey::~KqIndexKey() = default;

void KqIndexKey::SetValue(const void *)
{
    KqThrowNotImplementedError("Index keys are not implemented", kClassName);
}

bool KqIndexKey::GetIsEqual(const KqIndexKey &) const
{
    KqThrowNotImplementedError("Index keys are not implemented", kClassName);
}

void KqIndexKey::GetSet(KqSet &) const
{
    KqThrowNotImplementedError("Index keys are not implemented", kClassName);
}
