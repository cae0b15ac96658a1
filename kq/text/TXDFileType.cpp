#include "kq/text/TXDFileType.h"

#include "kq/core/KqException.h"
#include "kq/file/KqFieldType.h"
#include "kq/text/TXDFile.h"

#include <memory>

TXDFileType &TXDFileType::GetInstance()
{
    static TXDFileType type;
    return type;
}

TXDFileType::~TXDFileType() = default;

KqFileType *TXDFileType::Clone() const { return new TXDFileType; }

void TXDFileType::GetSupportedFieldTypes(KqVector<const KqFieldType *> &types) const
{
    // Binary is listed, though the record refuses binary values.
    for (char letter : {'A', 'Y', 'B', 'L', 'D', 'I', 'N', 'S', '@', 'T', 'U', 'W'})
        types.push_back(KqFieldType::Find(letter));
}

const char *TXDFileType::GetDescription() const { return "Flat (column based) ASCII Text File"; }

const char *TXDFileType::GetExtension() const { return TXDFile::kExtension; }

bool TXDFileType::GetPropertyA() const { return true; }

bool TXDFileType::GetPropertyB() const { return false; }

KqFile *TXDFileType::Instantiate() const
{
    return new TXDFile(nullptr, KQIO_READ, nullptr, nullptr);
}

KqFile *TXDFileType::InstantiateFromStream(KqInputStreamInterface &stream) const
{
    auto file = std::make_unique<TXDFile>(nullptr, KQIO_READ, nullptr, nullptr);
    file->Read(stream);
    return file.release();
}
