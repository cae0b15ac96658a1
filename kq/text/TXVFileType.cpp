#include "kq/text/TXVFileType.h"

#include "kq/file/KqFieldType.h"
#include "kq/text/TXVFile.h"

#include <memory>

TXVFileType &TXVFileType::GetInstance()
{
    static TXVFileType type;
    return type;
}

TXVFileType::~TXVFileType() = default;

KqFileType *TXVFileType::Clone() const { return new TXVFileType; }

void TXVFileType::GetSupportedFieldTypes(KqVector<const KqFieldType *> &types) const
{
    // No blob fields: a line holds no blob store's numbers.
    for (char letter : {'A', 'Y', 'L', 'D', 'I', 'N', 'S', '@', 'T', 'U', 'W'})
        types.push_back(KqFieldType::Find(letter));
}

const char *TXVFileType::GetDescription() const
{
    return "Flat ASCII Text File (variable-length lines)";
}

const char *TXVFileType::GetExtension() const { return TXVFile::kExtension; }

bool TXVFileType::GetPropertyA() const { return true; }

bool TXVFileType::GetPropertyB() const { return false; }

KqFile *TXVFileType::Instantiate() const { return new TXVFile; }

KqFile *TXVFileType::InstantiateFromStream(KqInputStreamInterface &stream) const
{
    auto file = std::make_unique<TXVFile>();
    file->Read(stream);
    return file.release();
}
