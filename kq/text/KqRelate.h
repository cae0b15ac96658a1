// Carries a record set from one data file of a relate tree to another: the
// selected records of each file on the path select, through the join fields
// of each hop, the matching records of the next file.
#pragma once

#include <cstdint>

class KqFile;
class KqProgressInterface;
class KqRelateKey;
class KqRelateTree;
class KqSet;

class KqRelate
{
public:
    explicit KqRelate(KqRelateTree &tree) : m_tree(tree) {}
    virtual ~KqRelate();

    // A null set stands for its file's record set. The to set receives the
    // records selected in the to file: ANDed with restrict, ORed otherwise.
    void Relate(KqFile &fromFile, KqFile &toFile, KqSet *fromSet, KqSet *toSet,
                int32_t singleRecord, bool restrict, KqProgressInterface &progress);
    void RelateOneFile(KqRelateKey &source, KqRelateKey &target, int32_t singleRecord,
                       KqProgressInterface &progress);

private:
    KqRelateTree &m_tree;
};
