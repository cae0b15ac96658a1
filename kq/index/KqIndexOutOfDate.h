// An index file written for another number of records than its data file
// holds: sound in itself, but the index of other records. A file reads it
// as one older than its data, and builds the index again.
#pragma once

#include "kq/index/KqIndexFileDamaged.h"

KQ_EXCEPTION_CLASS(KqIndexOutOfDate, KqIndexFileDamaged);
