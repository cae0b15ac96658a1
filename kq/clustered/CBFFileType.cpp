/*
 * Holds the facts that describe the compressed binary file type and creates CBFFile objects with
 * KQIO_READ.
 */
#include "kq/clustered/CBFFileType.h"

#include "kq/clustered/CBFFile.h"

const KqFileTypeFacts CBFFileType::kFacts = {"Vorn Compressed Binary File", CBFFile::kExtension,
                                             true, true, "AYINSUW"};

KqFile *CBFFileType::Instantiate() const { return new CBFFile(nullptr, KQIO_READ); }
