// A timestamp filter for date fields: the same filter under its own class
// name and type.
#pragma once

#include "kq/file/KqTimestampFilter.h"

class KqDateFilter : public KqTimestampFilter
{
public:
    explicit KqDateFilter(const char *format = nullptr);
    KqDateFilter(const KqDateFilter &other) = default;
    ~KqDateFilter() override;
    std::unique_ptr<KqFilter> Clone() const override;
    const char *GetClassnameCString() const override;
};
