// The kinds of database the program keeps, each with its own directory and
// descriptor file. The numbers are what sessions, settings and export files
// store and they index the manager's list of kinds, so they never change.
#pragma once

#include <cstdint>

enum DbKind : int16_t {
    kDbNoKind = -1, // no database is current
    kDbProtected = 0,
    kDbUserDefined = 1,
    kDbSensitivityAnalysis = 2,
};

// How many kinds there are; the kinds run from 0 to one less.
constexpr int16_t kDbKindCount = 3;
