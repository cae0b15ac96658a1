// The type object of gzip-compressed text files.
#pragma once

#include "kq/file/KqFileType.h"

class GZipFileType : public KqFileType
{
public:
    // The one type object of the format, built before any caller needs it.
    static GZipFileType &GetInstance();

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
