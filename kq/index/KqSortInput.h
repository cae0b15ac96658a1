// The records a sort reads.
#pragma once

class KqSortInput
{
public:
    KqSortInput() = default;
    KqSortInput(const KqSortInput &) = default;
    KqSortInput &operator=(const KqSortInput &) = default;
    virtual ~KqSortInput();
};
