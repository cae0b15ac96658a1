/*
 * Reads and writes the fixed start of the index's header page: magic, type name and version.
 * ReadHeader checks them in that order and then gives the rest of the page to ReadDerivedHeader;
 * StoreHeader lays out the same sequence for StoreDerivedHeader.
 */
#include "kq/clustered/KqPrimaryIndex.h"

#include "kq/clustered/KqBTreeNode.h"
#include "kq/core/KqException.h"

#include <cstring>

namespace {
constexpr const char *kClassName = "KqPrimaryIndex";
constexpr const char kMagic[] = "Quorvale";
constexpr int32_t kMagicLength = 8;
} // namespace

KqPrimaryIndex::~KqPrimaryIndex() = default;

void KqPrimaryIndex::ReadHeader(const char *page, const char *fileName)
{
    KqWithCallpath("ReadHeader()", kClassName, [&] {
        if (std::memcmp(page, kMagic, kMagicLength) != 0)
            KqThrowFileException("Header not found; this is not a primary index", kClassName,
                                 fileName);
        const char *name = page + kMagicLength;
        size_t length = strnlen(name, kPageSize - kMagicLength);
        // This also catches a name without its NUL: strnlen then returns 4088, and 8 + 4088 + 5
        // exceeds 4096. It must come before strcmp, which would otherwise run past the page.
        if (kMagicLength + length + 5 > static_cast<size_t>(kPageSize))
            KqThrowFileException("Header not found; this is not a primary index", kClassName,
                                 fileName);
        if (std::strcmp(name, GetTypeName()) != 0)
            KqThrowFileException("Header is for a \"%s\" index, but we are loading a \"%s\" index",
                                 kClassName, fileName, name, GetTypeName());
        const char *at = name + length + 1;
        int32_t version = kqbtree::LoadInt(at);
        // An older version is let through, and ReadDerivedHeader learns which one it was.
        if (GetVersion() < version)
            KqThrowFileException("Header is for a version %d index, but we need a version %d index",
                                 kClassName, fileName, static_cast<int>(version),
                                 static_cast<int>(GetVersion()));
        at += 4;
        // The derived fields get what is left of the page: after a name of 5 characters they start
        // at byte 18 and have 4078 bytes.
        ReadDerivedHeader(version, at, static_cast<int32_t>(page + kPageSize - at));
    });
}

void KqPrimaryIndex::StoreHeader(char *page)
{
    KqWithCallpath("StoreHeader()", kClassName, [&] {
        std::memcpy(page, kMagic, kMagicLength);
        char *at = page + kMagicLength;
        size_t length = std::strlen(GetTypeName()) + 1;
        std::memcpy(at, GetTypeName(), length);
        at += length;
        kqbtree::StoreInt(at, GetVersion());
        at += 4;
        StoreDerivedHeader(at, static_cast<int32_t>(page + kPageSize - at));
    });
}
