// Hand-made result matrices: what only a calculation, the database or a
// session file's record sets otherwise, set directly so that a test can
// show a report or a file any cells, rows and flags it needs.
#pragma once

#include "engine/TResultMatrix.h"

#include <string>

struct TResultMatrixEdit
{
    static KqVector<RawDataStruct> &Rows(TResultMatrix &m) { return m.m_rows; }
    static KqVector<KqVector<TResult>> &Results(TResultMatrix &m) { return m.m_results; }
    static void SetDataFound(TResultMatrix &m, bool found) { m.m_dataFound = found; }
    static void SetSearchString(TResultMatrix &m, const std::string &search)
    {
        m.m_searchString = search.c_str();
    }
    static void SetDbIncludesIncidence(TResultMatrix &m, bool includes)
    {
        m.m_dbIncludesIncidence = includes;
    }
    static void SetLastIntervalOpen(TResultMatrix &m, bool open) { m.m_lastIntervalOpen = open; }
    static void SetCohortNumber(TResultMatrix &m, int16_t cohort) { m.m_cohortNumber = cohort; }
};
