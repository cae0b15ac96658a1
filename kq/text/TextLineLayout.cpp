#include "kq/text/TextLineLayout.h"

#include "kq/core/KqException.h"
#include "kq/core/KqIniSection.h"
#include "kq/file/KqField.h"
#include "kq/text/TXDRec.h"

#include <algorithm>
#include <string>

namespace {

bool FlagIsYes(KqIniSection &section, const char *key)
{
    return section.GetString(key, "")[0] == 'Y';
}

} // namespace

TextLineLayout ReadTextLineLayout(KqIniSection &info, KqPointerVector<KqField> &fields,
                                  int32_t maxRecordLength, const char *className)
{
    TextLineLayout layout;
    layout.fieldCount = static_cast<int16_t>(info.GetInt("NumberOfFields", 0));
    int32_t recordLength = info.GetInt("RecordLength", 0);
    if (recordLength < 1 || recordLength > maxRecordLength)
        KqThrowException("Record length (value=%d) is out of range [1..%d]", className,
                         static_cast<int>(recordLength), static_cast<int>(maxRecordLength));
    layout.recordLength = static_cast<int16_t>(recordLength);
    if (FlagIsYes(info, "Use CR"))
        layout.eolKind = static_cast<int16_t>(layout.eolKind + TXDRec::kEolCR);
    if (FlagIsYes(info, "Use LF"))
        layout.eolKind = static_cast<int16_t>(layout.eolKind + TXDRec::kEolLF);
    int32_t startingColumn = info.GetInt("StartingCol", 0);
    if (startingColumn != 0) {
        for (KqField *field : fields)
            field->SetByteOffset(static_cast<int16_t>(field->GetByteOffset() - startingColumn));
    }
    // Every field lies inside the record: its columns are cut from each line
    // read, and its index is sized by its length.
    int32_t end = 0;
    for (size_t n = 0; n < fields.size(); ++n) {
        const KqField &field = *fields[static_cast<int32_t>(n)];
        const int32_t offset = field.GetByteOffset(), length = field.GetLength();
        if (offset < 0 || length < 0)
            KqThrowException("Field %d (\"%s\") starts at %d and is %d long: it lies outside "
                             "every record",
                             className, static_cast<int>(n), field.GetName(),
                             static_cast<int>(offset), static_cast<int>(length));
        end = std::max(end, offset + length);
    }
    if (end > recordLength) {
        // "TXD" for TXDFile: the kind of file, as its own messages name it.
        std::string kind(className);
        if (kind.size() > 4 && kind.compare(kind.size() - 4, 4, "File") == 0)
            kind.resize(kind.size() - 4);
        KqThrowException("%s record length is %d, but last field ends on %d", className,
                         kind.c_str(), static_cast<int>(recordLength), static_cast<int>(end));
    }
    return layout;
}

void WriteTextLineLayout(KqIniSection &info, const TextLineLayout &layout,
                         const int32_t *numberOfRecords)
{
    info.SetInt("NumberOfFields", layout.fieldCount);
    if (numberOfRecords != nullptr)
        info.SetInt("NumberOfRecords", *numberOfRecords);
    info.SetInt("StartingCol", 0);
    info.SetInt("RecordLength", layout.recordLength);
    if (TXDRec::EolBytes(layout.eolKind) != 0) {
        info.SetString("Use CR", layout.eolKind != TXDRec::kEolLF ? "Y" : "N");
        info.SetString("Use LF", layout.eolKind != TXDRec::kEolCR ? "Y" : "N");
    }
}
