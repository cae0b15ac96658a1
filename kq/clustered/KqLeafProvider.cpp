/*
 * Frames the leaf store's part of the index header as type name, NUL and int32 version, and leaves
 * the fields behind them to ReadDerived and StoreDerived. Read accepts what Store wrote when the
 * name matches and the version is not newer than its own.
 */
#include "kq/clustered/KqLeafProvider.h"

#include "kq/core/KqException.h"

#include <cstring>

namespace {
constexpr const char *kClassName = "KqLeafProvider";
}

KqLeafProvider::~KqLeafProvider() = default;

void KqLeafProvider::Read(const char *header, int32_t available)
{
    KqWithCallpath("Read()", kClassName, [&] {
        size_t length = strnlen(header, static_cast<size_t>(available));
        // A result equal to available means that no NUL was found. The 5 is the NUL and the
        // version: a name of 10 characters needs at least 15 bytes.
        if (length == static_cast<size_t>(available) || length + 5 > static_cast<size_t>(available))
            KqThrowException("Header holds no leaf provider", kClassName);
        if (std::strcmp(header, GetTypeName()) != 0)
            KqThrowException(
                "Header is for a \"%s\" leaf provider, but we are loading a \"%s\" leaf provider",
                kClassName, header, GetTypeName());
        int32_t version = kqbtree::LoadInt(header + length + 1);
        // An older version passes and is handed on, so that ReadDerived can choose the layout.
        if (GetVersion() < version)
            KqThrowException("Header is for a version %d \"%s\" leaf provider, but we need a "
                             "version %d \"%s\" leaf provider",
                             kClassName, static_cast<int>(version), GetTypeName(),
                             static_cast<int>(GetVersion()), GetTypeName());
        auto used = static_cast<int32_t>(length + 5);
        ReadDerived(version, header + used, available - used);
    });
}

int32_t KqLeafProvider::Store(char *header, int32_t available)
{
    return KqWithCallpath("Store()", kClassName, [&] {
        auto length = static_cast<int32_t>(std::strlen(GetTypeName()) + 1);
        std::memcpy(header, GetTypeName(), static_cast<size_t>(length));
        kqbtree::StoreInt(header + length, GetVersion());
        return length + 4 + StoreDerived(header + length + 4, available - length - 4);
    });
}
