// The pages a print of one cohort's chosen reports gives, worked out from
// the report manager and the pagination directly: the cover page, then each
// report's non-empty tiles, band by band.
#pragma once

#include "kq/core/KqVector.h"
#include "reports/ReportStruct.h"

#include <string>
#include <vector>

class ReportMgr;
class TPrinter;

std::vector<std::string> PaginatedTiles(ReportMgr &Reports, TPrinter &Printer,
                                        const KqVector<ReportStruct> &List);
