#include "kq/file/KqTimeFilter.h"

#include "kq/core/KqException.h"

KqTimeFilter::KqTimeFilter(const char *format) : KqTimestampFilter(format, kTimeFilter) {}

KqTimeFilter::~KqTimeFilter() = default;

KqFilter *KqTimeFilter::Clone() const
{
    return KqWithStdCallpath("Clone()", "KqTimeFilter", [&] { return new KqTimeFilter(*this); });
}

const char *KqTimeFilter::GetClassnameCString() const { return "KqTimeFilter"; }
