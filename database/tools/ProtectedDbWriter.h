// Writes the protected database that ships with the program from its source
// table: a CSV of counts by population, period, site, sex and age group
// (one line per age group). The result is a descriptor "protected.des" with
// one database whose cohort variables are Sex and Site, and an incidence and
// a mortality fixed-column text file with their structure files, Sex and
// Site indexed. The same table always gives the same bytes.
#pragma once

#include "kq/core/KqString.h"

class ProtectedDbWriter
{
public:
    // Reads the CSV and writes the database's files into the directory,
    // which must exist. Raises when the table lacks a column or holds a
    // value that is not a whole number.
    static void Write(const char *csvPath, const char *directory);
};
