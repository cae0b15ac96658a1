/*
 * Raises the range error for every KqVector element type from one non-template function.
 */
#include "kq/core/KqVector.h"

void KqThrowVectorIndexError(int32_t index, int32_t lowerBound, size_t count)
{
    // The last index is summed in 64 bits; an empty vector with lower bound 0 reports "0 to -1".
    KqGenerateException("Index %d out of range; array is from %d to %d", "KqVector", index,
                        lowerBound,
                        static_cast<int32_t>(lowerBound + static_cast<int64_t>(count) - 1));
}
