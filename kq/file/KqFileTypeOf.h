// What every format's type object does the same way: one object per format,
// clones, the facts that name the format, and a file read from a stream. A
// format's type derives from KqFileTypeOf<itself>, gives its facts as
// kFacts and makes its unopened file objects in Instantiate.
#pragma once

#include "kq/file/KqFieldType.h"
#include "kq/file/KqFile.h"
#include "kq/file/KqFileType.h"

#include <memory>

struct KqFileTypeFacts
{
    const char *description;
    // The data file's extension with its dot.
    const char *extension;
    bool propertyA;
    bool propertyB;
    // The letters of the field types the format supports, in its order.
    const char *fieldLetters;
};

template <class Type> class KqFileTypeOf : public KqFileType
{
public:
    // The one type object of the format, built when first asked for.
    static Type &GetInstance()
    {
        static Type type;
        return type;
    }

    KqFileType *Clone() const override { return new Type; }

    void GetSupportedFieldTypes(KqVector<const KqFieldType *> &types) const override
    {
        for (const char *letter = Type::kFacts.fieldLetters; *letter != '\0'; ++letter)
            types.push_back(KqFieldType::Find(*letter));
    }

    const char *GetDescription() const override { return Type::kFacts.description; }
    const char *GetExtension() const override { return Type::kFacts.extension; }
    bool GetPropertyA() const override { return Type::kFacts.propertyA; }
    bool GetPropertyB() const override { return Type::kFacts.propertyB; }

    KqFile *InstantiateFromStream(KqInputStreamInterface &stream) const override
    {
        std::unique_ptr<KqFile> file(Instantiate());
        file->Read(stream);
        return file.release();
    }
};
