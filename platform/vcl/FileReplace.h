#pragma once
// Writing a whole file so that readers never see half of it: the bytes go to
// a new file beside the target, which then takes the target's name. A failed
// write leaves the old file as it was.
#include <string>

#include "platform/vcl/AnsiString.h"
#include "platform/vcl/TStream.h"

PERLIX_VCL_EXCEPTION(EFCreateError, EStreamError);
PERLIX_VCL_EXCEPTION(EFOpenError, EStreamError);

// Raises EFCreateError when the file cannot be written or renamed.
void ReplaceFileContents(const AnsiString &FileName, const std::string &Bytes);

// The whole file. Raises EFOpenError "Cannot open file "<name>". <reason>"
// when it cannot be opened or read.
std::string ReadFileContents(const AnsiString &FileName);
