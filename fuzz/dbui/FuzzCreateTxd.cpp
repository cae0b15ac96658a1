// Converts untrusted text as a user's file into the lines of a data file:
// the first byte chooses fixed width or a delimiter and whether the dummy
// and a shared population column are added, the rest is the file. The
// conversion either raises a library exception or writes every line
// exactly as long as a record.
#include "dbui/UserDbFile.h"
#include "kq/core/KqException.h"

#include "tests/support/ScratchDir.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct Output
{
    size_t Length;
    size_t Lines = 0;
};

void Check(void *Context, const std::string &Line)
{
    auto *Out = static_cast<Output *>(Context);
    if (Line.size() != Out->Length + 2 || Line.compare(Line.size() - 2, 2, "\r\n") != 0)
        std::abort();
    ++Out->Lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static ScratchDir scratch("perlix-fuzz-txd");
    const uint8_t choice = data[0];
    const char delimiters[] = {' ', ',', ';', '\t'};
    UserColumns columns;
    columns.Delimited = (choice & 4) != 0;
    columns.Delimiter = delimiters[choice & 3];
    const std::string input =
        scratch.Write("input.txt", std::string(reinterpret_cast<const char *>(data) + 1, size - 1));
    try {
        columns.Widths = CalculateColumnWidths(input, columns.Delimited, columns.Delimiter);
        for (int32_t width : columns.Widths)
            if (width < 0 || width > kMaxUserRecordLength)
                std::abort();
        for (size_t c = 0; c < columns.Widths.size(); ++c)
            columns.Types.push_back(static_cast<int16_t>(c == 0 ? 0 : kCohortType + c));
        if ((choice & 8) != 0) {
            columns.Dummy = true;
            columns.Widths.push_back(2);
            columns.Types.push_back(kDummyType);
        }
        if ((choice & 16) != 0 && columns.FileColumns() > 1) {
            columns.SharedColumn = columns.FileColumns() - 1;
            columns.SharedCopyType = 2;
        }
        Output out{static_cast<size_t>(columns.RecordLength())};
        ConvertUserFile(input, columns, &Check, &out);
        StructureText(columns, std::vector<std::string>(columns.DataTypes().size(), "F"));
    } catch (const KqException &) {
    }
    return 0;
}
