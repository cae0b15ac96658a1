#include "kq/text/GZipRec.h"

#include "kq/core/KqException.h"

namespace {
constexpr const char *kClassName = "GZipRec";
}

GZipRec::GZipRec(KqPointerVector<KqField> &fields, int32_t lineLength, int16_t eolKind)
    : TXDRec(fields, nullptr, lineLength, eolKind)
{
}

GZipRec::~GZipRec() = default;

void GZipRec::ReadZipRecord(gzFile stream)
{
    KqWithCallpath("ReadZipRecord()", kClassName, [&] {
        const int32_t length = GetLineLength();
        if (length <= 0)
            return;
        // The line in one call: zlib copies from its window, where a call
        // per byte costs more than the byte.
        if (gzread(stream, GetLine(), static_cast<unsigned>(length)) != length)
            KqThrowException("GZIPEOF: End of file encountered", kClassName);
    });
}

void GZipRec::WriteZipRecord(gzFile stream)
{
    KqWithCallpath("WriteZipRecord()", kClassName, [&] {
        const int32_t length = GetLineLength();
        if (length > 0 && gzwrite(stream, GetLine(), static_cast<unsigned>(length)) != length)
            KqThrowException("Unable to write to the compressed stream", kClassName);
    });
}
