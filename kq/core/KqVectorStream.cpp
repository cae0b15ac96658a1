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

void KqWriteInt32Array(KqOutputStreamInterface &stream, const int32_t *elements, size_t size,
                       int32_t lowerBound)
{
    KqWithStdCallpath("WriteAsArray()", kClass, [&] {
        // The header and a few elements go in one write: an index file
        // holds one such array for every value, most of one or two records.
        constexpr size_t kHeader = 24;
        constexpr size_t kFewElements = 32;
        unsigned char head[kHeader + kFewElements * kElementSize];
        const auto count = static_cast<int32_t>(size);
        os::StoreLittleEndian(head, static_cast<uint32_t>(static_cast<signed char>(kVectorTag)), 4);
        os::StoreLittleEndian(head + 4, static_cast<uint16_t>(kVersionWithSizes), 2);
        os::StoreLittleEndian(head + 6, static_cast<uint16_t>(kElementSize), 2);
        os::StoreLittleEndian(head + 8, static_cast<uint32_t>(kArrayMark), 4);
        os::StoreLittleEndian(head + 12, static_cast<uint32_t>(count * kElementSize), 4);
        os::StoreLittleEndian(head + 16, static_cast<uint32_t>(count), 4);
        os::StoreLittleEndian(head + 20, static_cast<uint32_t>(lowerBound), 4);
        size_t done = 0;
        size_t filled = kHeader;
        for (; done < size && done < kFewElements; ++done, filled += kElementSize)
            os::StoreLittleEndian(head + filled, static_cast<uint32_t>(elements[done]),
                                  kElementSize);
        stream.Write(head, static_cast<uint32_t>(filled));
        if (done == size)
            return;
        if constexpr (std::endian::native == std::endian::little) {
            stream.Write(elements + done, static_cast<uint32_t>((size - done) * kElementSize));
            return;
        }
        std::vector<unsigned char> piece(std::min<size_t>(size, kPieceElements) * kElementSize);
        while (done < size) {
            const size_t part = std::min<size_t>(size - done, kPieceElements);
            for (size_t e = 0; e < part; ++e)
                os::StoreLittleEndian(piece.data() + e * kElementSize,
                                      static_cast<uint32_t>(elements[done + e]), kElementSize);
            stream.Write(piece.data(), static_cast<uint32_t>(part * kElementSize));
            done += part;
        }
    });
}

template <> void KqVector<int32_t>::WriteAsArray(KqOutputStreamInterface &stream) const
{
    KqWriteInt32Array(stream, this->data(), this->size(), m_lowerBound);
}

int32_t KqReadInt32Array(KqInputStreamInterface &stream,
                         std::vector<int32_t, KqAllocator<int32_t>> &elements)
{
    return KqWithStdCallpath("Read()", kClass, [&] {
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
        elements.clear();
        std::vector<uint8_t> piece;
        for (int32_t done = 0; done < count;) {
            const int32_t n = std::min(count - done, kPieceElements);
            const auto wanted = static_cast<uint32_t>(n) * kElementSize;
            // Room grows by doubling, as far as the elements read need: an
            // exact reserve per piece would copy them all again for every
            // piece.
            const size_t first = elements.size();
            if (first + static_cast<size_t>(n) > elements.capacity())
                elements.reserve(std::max(first + static_cast<size_t>(n), 2 * elements.capacity()));
            unsigned char *into = nullptr;
            if constexpr (std::endian::native == std::endian::little) {
                // Read straight into the elements' room.
                elements.resize(first + static_cast<size_t>(n));
                into = reinterpret_cast<unsigned char *>(elements.data() + first);
            } else {
                piece.resize(wanted);
                into = piece.data();
            }
            uint32_t got = 0;
            while (got < wanted) {
                uint32_t more = stream.Read(into + got, wanted - got, false);
                if (more == 0)
                    break;
                got += more;
            }
            const size_t needed = first + got / kElementSize;
            elements.resize(needed);
            if constexpr (std::endian::native != std::endian::little) {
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
        for (int64_t skipped = static_cast<int64_t>(count) * kElementSize; skipped < byteCount;
             ++skipped) {
            char byte;
            stream.Read(&byte, 1, true);
        }
        return lowerBound;
    });
}

template <> void KqVector<int32_t>::Read(KqInputStreamInterface &stream)
{
    Base elements;
    m_lowerBound = KqReadInt32Array(stream, elements);
    this->swap(elements);
}
