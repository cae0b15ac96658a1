#include "kq/text/GZipFileType.h"

#include "kq/file/KqFieldType.h"
#include "kq/text/GZipFile.h"

#include <memory>

GZipFileType &GZipFileType::GetInstance()
{
    static GZipFileType type;
    return type;
}

GZipFileType::~GZipFileType() = default;

KqFileType *GZipFileType::Clone() const { return new GZipFileType; }

void GZipFileType::GetSupportedFieldTypes(KqVector<const KqFieldType *> &types) const
{
    for (char letter : {'A', 'Y', 'B', 'L', 'D', 'I', 'N', 'S', '@', 'T', 'U', 'W'})
        types.push_back(KqFieldType::Find(letter));
}

const char *GZipFileType::GetDescription() const { return "Compress UNIX Text File"; }

const char *GZipFileType::GetExtension() const { return GZipFile::kExtension; }

bool GZipFileType::GetPropertyA() const { return true; }

bool GZipFileType::GetPropertyB() const { return false; }

KqFile *GZipFileType::Instantiate() const { return new GZipFile; }

KqFile *GZipFileType::InstantiateFromStream(KqInputStreamInterface &stream) const
{
    auto file = std::make_unique<GZipFile>();
    file->Read(stream);
    return file.release();
}
