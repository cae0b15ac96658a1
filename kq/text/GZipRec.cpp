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
        char *line = GetLine();
        for (int32_t i = 0; i < GetLineLength(); ++i) {
            int c = gzgetc(stream);
            if (c == -1)
                KqThrowException("GZIPEOF: End of file encountered", kClassName);
            line[i] = static_cast<char>(c);
        }
    });
}

void GZipRec::WriteZipRecord(gzFile stream)
{
    KqWithCallpath("WriteZipRecord()", kClassName, [&] {
        const char *line = GetLine();
        for (int32_t i = 0; i < GetLineLength(); ++i)
            if (gzputc(stream, static_cast<unsigned char>(line[i])) == -1)
                KqThrowException("Unable to write to the compressed stream", kClassName);
    });
}
