// An index file that cannot be used: damaged, or written for another field
// type, field length or record count. Whoever meets it may delete the file
// and build the index again.
#pragma once

#include "kq/core/KqException.h"

KQ_EXCEPTION_CLASS(KqIndexFileDamaged, KqException);
