// The comparison by which a sort orders its records.
#pragma once

class KqSortCriterion
{
public:
    KqSortCriterion() = default;
    KqSortCriterion(const KqSortCriterion &) = default;
    KqSortCriterion &operator=(const KqSortCriterion &) = default;
    virtual ~KqSortCriterion();
};
