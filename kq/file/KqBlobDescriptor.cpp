/*
 * Turns table entries into their four stored words and back, and passes ownership of a blob held
 * in memory in and out. TakeBlob and ReleaseBlob move only the blob: the words are public, and the
 * caller must bring offset and length into line itself.
 */
#include "kq/file/KqBlobDescriptor.h"

#include "kq/core/KqException.h"
#include "kq/core/KqOutputStreamInterface.h"
#include "kq/file/KqBlob.h"
#include "platform/os/LittleEndian.h"

#include <utility>

namespace {
constexpr const char *kClassName = "KqBlobDescriptor";
} // namespace

// Defined here, where KqBlob is a complete type, as the unique_ptr needs in order to delete it.
KqBlobDescriptor::KqBlobDescriptor(KqBlobDescriptor &&) noexcept = default;
KqBlobDescriptor &KqBlobDescriptor::operator=(KqBlobDescriptor &&) noexcept = default;
KqBlobDescriptor::~KqBlobDescriptor() = default;

void KqBlobDescriptor::MakeUnused()
{
    m_blob.reset();
    m_countOrNext = m_offset = m_length = m_diskSpace = -1;
    m_releasesAhead = 0;
    m_diskCount = 0;
}

void KqBlobDescriptor::TakeBlob(std::unique_ptr<KqBlob> blob) { m_blob = std::move(blob); }

std::unique_ptr<KqBlob> KqBlobDescriptor::ReleaseBlob() { return std::move(m_blob); }

// Lists run through m_countOrNext, so linking an entry in use would overwrite its reference count.
void KqBlobDescriptor::CheckLinkable() const
{
    if (GetIsInUse())
        KqThrowException("Attempt to link allocated KqBlobDescriptor into KqBlobFile free/unused "
                         "list.",
                         kClassName);
}

void KqBlobDescriptor::Read(const uint8_t *bytes)
{
    m_countOrNext = static_cast<int32_t>(os::LoadLittleEndian32(bytes));
    m_offset = static_cast<int32_t>(os::LoadLittleEndian32(bytes + 4));
    m_length = static_cast<int32_t>(os::LoadLittleEndian32(bytes + 8));
    m_diskSpace = static_cast<int32_t>(os::LoadLittleEndian32(bytes + 12));
}

void KqBlobDescriptor::Write(KqOutputStreamInterface &stream) const
{
    KqWithCallpath("Write()", kClassName, [&] {
        // StoredWords runs once, before the first word goes out, so a refused entry writes
        // nothing.
        for (int32_t word : StoredWords())
            stream.WriteLong(word);
    });
}

std::array<int32_t, 4> KqBlobDescriptor::StoredWords() const
{
    return KqWithCallpath("Write()", kClassName, [&] {
        if (GetIsInUse() && m_offset < 0)
            KqThrowException("Memory blobs must be allocated disk space before they can be saved",
                             kClassName);
        // A count of 2 with 1 release ahead is stored as 3; in a free or unused entry the word is
        // a link and goes out unchanged.
        return std::array<int32_t, 4>{GetIsInUse() ? m_countOrNext + m_releasesAhead
                                                   : m_countOrNext,
                                      m_offset, m_length, m_diskSpace};
    });
}
