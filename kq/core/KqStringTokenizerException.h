// A text that the tokenizer cannot split: a group without its end delimiter.
#pragma once

#include "kq/core/KqException.h"

class KqStringTokenizerException : public virtual KqException
{
public:
    KqStringTokenizerException();
    KqStringTokenizerException(const KqStringTokenizerException &other) = default;
    ~KqStringTokenizerException() override;
};
