// The type object of compressed binary files.
#pragma once

#include "kq/file/KqFileType.h"

class CBFFileType : public KqFileType
{
public:
    static CBFFileType &GetInstance();
    ~CBFFileType() override;
    KqFileType *Clone() const override;
    void GetSupportedFieldTypes(KqVector<const KqFieldType *> &types) const override;
    const char *GetDescription() const override;
    const char *GetExtension() const override;
    bool GetPropertyA() const override;
    bool GetPropertyB() const override;
    KqFile *Instantiate() const override;
    KqFile *InstantiateFromStream(KqInputStreamInterface &stream) const override;
};
