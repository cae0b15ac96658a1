// The type object of fixed-column text files: names the format and makes
// unopened file objects of it.
#pragma once

#include "kq/file/KqFileTypeOf.h"

class TXDFileType : public KqFileTypeOf<TXDFileType>
{
public:
    static const KqFileTypeFacts kFacts;

    KqFile *Instantiate() const override;
};
