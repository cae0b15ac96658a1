// The data library's start-up and shut-down: the process-wide registries
// (format library, file types, the standard field flags, the operating
// system's capabilities, the record-action readers, the filters) are built
// once before the program uses the library and taken down at its end.
//
// The file-type registry holds, in order: fixed-column text, variable-line
// text, compressed binary, gzip-compressed text, clustered; a type whose
// format is not part of the build stays null.
#pragma once

#include "kq/core/KqVector.h"

class KqFileType;

void KqStartUp();
void KqShutDown();

// The file-type registry; null before start-up and after shut-down.
KqVector<KqFileType *> *KqGetFileTypeRegistry();

// Called last by start-up and by shut-down; each does nothing unless
// replaced.
using KqLibraryHook = void (*)();
extern KqLibraryHook KqStartUpHook;
extern KqLibraryHook KqShutDownHook;
