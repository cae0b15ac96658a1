// Saving a string list to a file: its text, each line followed by the line
// break, replacing the file whole.
#include "platform/vcl/FileReplace.h"
#include "platform/vcl/TStrings.h"

void TStrings::SaveToFile(const AnsiString &FileName) const
{
    ReplaceFileContents(FileName, Text());
}
