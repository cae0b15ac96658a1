// The comparison by which a sort orders its records (byte strings of the
// sort's record length).
#pragma once

class KqSortCriterion
{
public:
    KqSortCriterion() = default;
    KqSortCriterion(const KqSortCriterion &) = default;
    KqSortCriterion &operator=(const KqSortCriterion &) = default;
    virtual ~KqSortCriterion();
    virtual bool IsEqualTo(const void *a, const void *b) const = 0;
    virtual bool IsLessThan(const void *a, const void *b) const = 0;
    virtual bool IsGreaterThan(const void *a, const void *b) const = 0;
    virtual KqSortCriterion *Clone() const = 0;
};
