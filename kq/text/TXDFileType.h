// The type object of fixed-column text files: names the format and makes
// unopened file objects of it.
#pragma once

#include "kq/file/KqFileType.h"

// The type object of fixed-column text files.
class TXDFileType : public KqFileType
{
public:
    // The one type object of the format, built before any caller needs it.
    static TXDFileType &GetInstance();

    ~TXDFileType() override;
    KqFileType *Clone() const override;
    void GetSupportedFieldTypes(KqVector<const KqFieldType *> &types) const override;
    const char *GetDescription() const override;
    const char *GetExtension() const override;
    bool GetPropertyA() const override;
    bool GetPropertyB() const override;
    KqFile *Instantiate() const override;
    KqFile *InstantiateFromStream(KqInputStreamInterface &stream) const override;
};
