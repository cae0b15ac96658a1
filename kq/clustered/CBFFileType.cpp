#include "kq/clustered/CBFFileType.h"

#include "kq/clustered/CBFFile.h"
#include "kq/file/KqFieldType.h"

#include <memory>

CBFFileType &CBFFileType::GetInstance()
{
    static CBFFileType type;
    return type;
}

CBFFileType::~CBFFileType() = default;

KqFileType *CBFFileType::Clone() const { return new CBFFileType; }

void CBFFileType::GetSupportedFieldTypes(KqVector<const KqFieldType *> &types) const
{
    for (char letter : {'A', 'Y', 'I', 'N', 'S', 'U', 'W'})
        types.push_back(KqFieldType::Find(letter));
}

const char *CBFFileType::GetDescription() const { return "Vorn Compressed Binary File"; }
const char *CBFFileType::GetExtension() const { return CBFFile::kExtension; }
bool CBFFileType::GetPropertyA() const { return true; }
bool CBFFileType::GetPropertyB() const { return true; }
KqFile *CBFFileType::Instantiate() const { return new CBFFile(nullptr, KQIO_READ); }

KqFile *CBFFileType::InstantiateFromStream(KqInputStreamInterface &stream) const
{
    auto file = std::make_unique<CBFFile>(nullptr, KQIO_READ);
    file->Read(stream);
    return file.release();
}
