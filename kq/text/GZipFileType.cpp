/*
 * Ties the gzip text file type's facts to a factory that returns a new, unnamed GZipFile.
 */
#include "kq/text/GZipFileType.h"

#include "kq/text/GZipFile.h"

const KqFileTypeFacts GZipFileType::kFacts = {"Compress UNIX Text File", GZipFile::kExtension, true,
                                              false, "AYBLDINS@TUW"};

KqFile *GZipFileType::Instantiate() const { return new GZipFile; }
