// The type object of variable-line text files.
#pragma once

#include "kq/file/KqFileTypeOf.h"

class TXVFileType : public KqFileTypeOf<TXVFileType>
{
public:
    static const KqFileTypeFacts kFacts;

    KqFile *Instantiate() const override;
};
