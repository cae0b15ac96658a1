// Where a sort writes the records in order.
#pragma once

class KqSortOutput
{
public:
    KqSortOutput() = default;
    KqSortOutput(const KqSortOutput &) = default;
    KqSortOutput &operator=(const KqSortOutput &) = default;
    virtual ~KqSortOutput();
};
