// A text that the tokenizer cannot split: a group without its end delimiter.
#pragma once

#include "kq/core/KqException.h"

KQ_EXCEPTION_CLASS(KqStringTokenizerException, virtual KqException);
