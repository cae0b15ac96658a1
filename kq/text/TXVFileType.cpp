#include "kq/text/TXVFileType.h"

#include "kq/text/TXVFile.h"

const KqFileTypeFacts TXVFileType::kFacts = {
    "Flat ASCII Text File (variable-length lines)", TXVFile::kExtension, true, false,
    // No blob fields: a line holds no blob store's numbers.
    "AYLDINS@TUW"};

KqFile *TXVFileType::Instantiate() const { return new TXVFile; }
