// The type object of compressed binary files.
#pragma once

#include "kq/file/KqFileTypeOf.h"

class CBFFileType : public KqFileTypeOf<CBFFileType>
{
public:
    static const KqFileTypeFacts kFacts;

    KqFile *Instantiate() const override;
};
