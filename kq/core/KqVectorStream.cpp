// The stream form of a KqVector of 32-bit integers:
//   library header, type 0, version 400 (version 530 lacks the next three)
//   int16  element size, 4
//   int32  128
//   int32  byte count of the elements
//   int32  element count
//   int32  lower bound
//   the elements, int32 each
#include "kq/core/KqVector.h"

#include "kq/core/KqInputStreamInterface.h"
#include "kq/core/KqOutputStreamInterface.h"
#include "platform/os/LittleEndian.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace {

const char kClass[] = "KqVector";

constexpr char kVectorTag = 0;
constexpr int16_t kVersionWithSizes = 400;
constexpr int16_t kVersionWithoutSizes = 530;
constexpr int16_t kElementSize = 4;
constexpr int32_t kArrayMark = 128;
// Elements read with one call.
constexpr int32_t kPieceElements = 16384;

} // namespace

template <> void KqVector<int32_t>::WriteAsArray(KqOutputStreamInterface &stream) const
{
    KqWithStdCallpath("WriteAsArray()", kClass, [&] {
        int32_t count = static_cast<int32_t>(this->size());
        stream.WriteKqHeader(kVectorTag, kVersionWithSizes);
        stream.WriteShort(kElementSize);
        stream.WriteInt(kArrayMark);
        stream.WriteInt(count * kElementSize);
        stream.WriteInt(count);
        stream.WriteInt(m_lowerBound);
        // The elements a piece at a time: one write per element was most of
        // the time of writing a large vector.
        std::vector<unsigned char> piece(
            static_cast<size_t>(std::min<size_t>(this->size(), kPieceElements)) * kElementSize);
        for (size_t done = 0; done < this->size();) {
            const size_t count = std::min<size_t>(this->size() - done, kPieceElements);
            if constexpr (std::endian::native == std::endian::little) {
                std::memcpy(piece.data(), this->data() + done, count * kElementSize);
            } else {
                for (size_t e = 0; e < count; ++e)
                    os::StoreLittleEndian(piece.data() + e * kElementSize,
                                          static_cast<uint32_t>(this->data()[done + e]),
                                          kElementSize);
            }
            stream.Write(piece.data(), static_cast<uint32_t>(count * kElementSize));
            done += count;
        }
    });
}

template <> void KqVector<int32_t>::Read(KqInputStreamInterface &stream)
{
    KqWithStdCallpath("Read()", kClass, [&] {
        int16_t version = stream.ReadKqHeader(kVectorTag);
        int32_t byteCount = 0;
        if (version == kVersionWithSizes) {
            stream.ReadShort();
            stream.ReadInt();
            byteCount = stream.ReadInt();
        } else if (version != kVersionWithoutSizes) {
            KqGenerateException("Unknown vector type \"%hd\"", kClass, version);
        }
        int32_t count = stream.ReadInt();
        if (count < 0)
            KqGenerateException("Stored element count %d is negative", kClass, count);
        int32_t lowerBound = stream.ReadInt();
        // The elements are read in pieces and taken as they arrive, so a
        // stored count larger than the stream holds fails at the end of the
        // stream without reserving room for it first.
        Base elements;
        std::vector<uint8_t> piece;
        for (int32_t done = 0; done < count;) {
            const int32_t n = std::min(count - done, kPieceElements);
            const auto wanted = static_cast<uint32_t>(n) * kElementSize;
            piece.resize(wanted);
            uint32_t got = 0;
            while (got < wanted) {
                uint32_t more = stream.Read(piece.data() + got, wanted - got, false);
                if (more == 0)
                    break;
                got += more;
            }
            // Room grows by doubling, as far as the elements that arrived
            // need: an exact reserve per piece would copy them all again
            // for every piece.
            const size_t needed = elements.size() + got / kElementSize;
            if (needed > elements.capacity())
                elements.reserve(std::max(needed, 2 * elements.capacity()));
            const size_t first = elements.size();
            elements.resize(needed);
            if constexpr (std::endian::native == std::endian::little) {
                // An empty vector may have no storage at all: nothing to copy.
                if (needed > first)
                    std::memcpy(elements.data() + first, piece.data(),
                                (needed - first) * kElementSize);
            } else {
                for (size_t i = first; i < needed; ++i)
                    elements[i] = static_cast<int32_t>(
                        os::LoadLittleEndian32(&piece[(i - first) * kElementSize]));
            }
            if (got < wanted) {
                // The stream ended inside the elements: the next element's
                // required read fails as it would alone.
                for (done += static_cast<int32_t>(got / kElementSize); done < count; ++done)
                    elements.push_back(stream.ReadInt());
                break;
            }
            done += n;
        }
        this->swap(elements);
        m_lowerBound = lowerBound;
        for (int64_t skipped = static_cast<int64_t>(count) * kElementSize; skipped < byteCount;
             ++skipped) {
            char byte;
            stream.Read(&byte, 1, true);
        }
    });
}
