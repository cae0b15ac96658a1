#include "kq/file/KqDateFilter.h"

#include "kq/core/KqException.h"

KqDateFilter::KqDateFilter(const char *format) : KqTimestampFilter(format, kDateFilter) {}

KqDateFilter::~KqDateFilter() = default;

KqFilter *KqDateFilter::Clone() const
{
    return KqWithStdCallpath("Clone()", "KqDateFilter", [&] { return new KqDateFilter(*this); });
}

const char *KqDateFilter::GetClassnameCString() const { return "KqDateFilter"; }
