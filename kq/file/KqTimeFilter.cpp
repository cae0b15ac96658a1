/*
 * Gives time fields a filter class of their own: it hands the time type to the timestamp filter,
 * which does the formatting, and clones as itself.
 */
#include "kq/file/KqTimeFilter.h"

#include "kq/core/KqException.h"

KqTimeFilter::KqTimeFilter(const char *format) : KqTimestampFilter(format, kTimeFilter) {}

KqTimeFilter::~KqTimeFilter() = default;

std::unique_ptr<KqFilter> KqTimeFilter::Clone() const
{
    return KqWithStdCallpath("Clone()", "KqTimeFilter", [&]() -> std::unique_ptr<KqFilter> {
        return std::make_unique<KqTimeFilter>(*this);
    });
}

const char *KqTimeFilter::GetClassnameCString() const { return "KqTimeFilter"; }
