#include "kq/index/KqRecordKey.h"

KqRecordKey::~KqRecordKey() = default;
