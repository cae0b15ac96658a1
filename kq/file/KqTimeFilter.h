// A timestamp filter for time fields: the same filter under its own class
// name and type.
#pragma once

#include "kq/file/KqTimestampFilter.h"

class KqTimeFilter : public KqTimestampFilter
{
public:
    explicit KqTimeFilter(const char *format = nullptr);
    KqTimeFilter(const KqTimeFilter &other) = default;
    ~KqTimeFilter() override;
    std::unique_ptr<KqFilter> Clone() const override;
    const char *GetClassnameCString() const override;
};
