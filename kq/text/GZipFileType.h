// The type object of gzip-compressed text files.
#pragma once

#include "kq/file/KqFileTypeOf.h"

class GZipFileType : public KqFileTypeOf<GZipFileType>
{
public:
    static const KqFileTypeFacts kFacts;

    KqFile *Instantiate() const override;
};
