// The type object of gzip-compressed text files.
#pragma once

#include "kq/file/KqFileType.h"

class GZipFileType : public KqFileType
{
public:
    ~GZipFileType() override;
    KqFileType *Clone() const override;
    void GetSupportedFieldTypes(KqVector<const KqFieldType *> &types) const override;
    const char *GetDescription() const override;
    const char *GetExtension() const override;
    bool GetPropertyA() const override;
    bool GetPropertyB() const override;
    KqFile *Instantiate() const override;
    KqFile *InstantiateFromStream(KqInputStreamInterface &stream) const override;
};
