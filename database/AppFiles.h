// The program's files: its directory, unique data file names, the section
// names and lookups of descriptor files, and the tests that tell session and
// database export files by their opening bytes.
#pragma once

#include "kq/core/KqString.h"

#include <cstdint>

class KqIniFile;
class KqIniSection;

// Magic bytes that open a database export file and a session file.
constexpr const char kDatabaseFileMagic[] = "PERLIX_DATABASE"; // 16 bytes with the NUL
constexpr const char kSessionFileMagic[] = "PERLIX";           // 7 bytes with the NUL

// The program's directory, ending in a separator.
KqString GetExeDirectory();
// directory + base + a three-digit counter (from "000"; more digits past
// 999) + extension: the first such file that does not exist. With an empty
// extension the counter is taken while either stem + ".txd" or stem + ".kqs"
// exists, and the stem is returned without an extension.
KqString GetUniqueFilename(const char *directory, const char *base, const char *extension);
// The same name as GetUniqueFilename(directory, base, "") + extension, taken
// for good: the file is made empty, and made only when no other process
// made it first (another copy of the program picking a name in the same
// folder at the same moment then goes on to the next free name). The
// caller writes the file; its structure file (stem + ".kqs") is free.
KqString ReserveUniqueFilename(const char *directory, const char *base, const char *extension);
// Whether a data file name stored in a descriptor stands for a file inside
// its database folder: not empty, no separator of either kind, not "." or
// "..", no drive and no control character. Only such names are opened for
// writing or deleted on a database's behalf.
bool IsPlainFileName(const char *name);
// Whether a text holds a line break or a NUL, which an ini value cannot
// carry: written into a descriptor it would start lines of its own.
bool HasLineBreak(const KqString &text);
// A text read from a file as a message shows it: control characters as
// \r, \n, \0 or \x.., and at most 80 characters with "..." after them.
KqString ShownText(const KqString &text);
// The first section, in file order, whose bracketed name equals the name
// exactly (brackets added when missing, letter case counts); null when none
// or when there is no ini file. Never adds a section.
KqIniSection *GetKqIniSection(KqIniFile *ini, KqString name);
// "Format=D" + number + "_" + variable: a cohort variable's value labels.
KqString GetFormatSectionName(int16_t databaseNumber, const char *variable);
// "D" + number + "_SA" + cohort: a sensitivity-analysis cohort.
KqString GetCohortSectionName(int16_t databaseNumber, int16_t cohortNumber);
// Whether the file exists and opens with the magic of its kind; a file
// shorter than the magic raises the library's read error.
bool IsPerlixDatabaseFile(const char *fileName);
// Whether the file opens with a session file's magic. Any other file, one
// too short or one that cannot be read is not a session file, and nothing
// is raised: a name given on the command line may be anything.
bool IsPerlixSessionFile(const char *fileName);
// The session file versions this program reads.
bool IsSessionVersionSupported(int16_t version);
