/*
 * Builds the tokenizer's exception on a default KqException and destroys it by default.
 */
#include "kq/core/KqStringTokenizerException.h"

KqStringTokenizerException::KqStringTokenizerException() : KqException() {}

KqStringTokenizerException::~KqStringTokenizerException() = default;
