// One distinct value of a value index with the records that hold it, kept as
// a list of record numbers or as a record set.
#pragma once

#include "kq/core/KqArrayPointerObject.h"

class KqSet;

class KqIndexKey : public KqArrayPointerObject
{
public:
    KqIndexKey();
    KqIndexKey(const KqIndexKey &other);
    KqIndexKey &operator=(const KqIndexKey &) = delete;
    ~KqIndexKey() override;

    // Sets the key's value from the raw bytes of a field value.
    void SetValue(const void *value);
    bool GetIsEqual(const KqIndexKey &other) const;
    // ORs the key's records into the set.
    void GetSet(KqSet &set) const;
};
