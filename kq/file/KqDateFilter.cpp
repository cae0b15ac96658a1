/*
 * Hands the timestamp filter base the kDateFilter kind with the given format, and overrides
 * copying and naming so that clones stay date filters.
 */
#include "kq/file/KqDateFilter.h"

#include "kq/core/KqException.h"

KqDateFilter::KqDateFilter(const char *format) : KqTimestampFilter(format, kDateFilter) {}

KqDateFilter::~KqDateFilter() = default;

std::unique_ptr<KqFilter> KqDateFilter::Clone() const
{
    return KqWithStdCallpath("Clone()", "KqDateFilter", [&]() -> std::unique_ptr<KqFilter> {
        return std::make_unique<KqDateFilter>(*this);
    });
}

const char *KqDateFilter::GetClassnameCString() const { return "KqDateFilter"; }
