#include "kq/text/TXDFileType.h"

#include "kq/text/TXDFile.h"

const KqFileTypeFacts TXDFileType::kFacts = {
    "Flat (column based) ASCII Text File", TXDFile::kExtension, true, false,
    // Binary is listed, though the record refuses binary values.
    "AYBLDINS@TUW"};

KqFile *TXDFileType::Instantiate() const
{
    return new TXDFile(nullptr, KQIO_READ, nullptr, nullptr);
}
