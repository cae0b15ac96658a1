/*
 * Holds the file type base's destructor, defined out of line.
 */
#include "kq/file/KqFileType.h"

KqFileType::~KqFileType() = default;
