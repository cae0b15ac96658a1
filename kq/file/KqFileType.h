// The type of a data file format: one static object per format that names
// the format and makes file objects of it.
#pragma once

#include "kq/core/KqVector.h"

class KqFieldType;
class KqFile;
class KqInputStreamInterface;

class KqFileType
{
public:
    KqFileType() = default;
    KqFileType(const KqFileType &) = default;
    KqFileType &operator=(const KqFileType &) = default;
    virtual ~KqFileType();
    virtual KqFileType *Clone() const = 0;
    // Appends the field types the format supports, in the format's order.
    virtual void GetSupportedFieldTypes(KqVector<const KqFieldType *> &types) const = 0;
    virtual const char *GetDescription() const = 0;
    // The data file's extension with its dot.
    virtual const char *GetExtension() const = 0;
    virtual bool GetPropertyA() const = 0;
    virtual bool GetPropertyB() const = 0;
    // A new, unopened file of the format; the caller owns it.
    virtual KqFile *Instantiate() const = 0;
    virtual KqFile *InstantiateFromStream(KqInputStreamInterface &stream) const = 0;
};
