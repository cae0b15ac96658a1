// The search engine: runs a parsed statement over the files of a relate tree
// and leaves the matches in their record sets. Three passes: each leaf that
// can answers from its field's index (and a decided leaf spares its sibling
// the records that cannot change their parent); each file is read once, in
// record order, at the records some leaf of it has still to decide; the
// interior nodes join the leaf results.
#pragma once

#include "kq/text/KqSearchBase.h"

#include <vector>

class KqFile;
class KqSearchLeaf;
class KqSearchNode;

class KqSearch : public KqSearchBase
{
public:
    // The relate-node list names the nodes whose record sets receive the
    // result, "|"-separated; empty means every node.
    KqSearch(KqRelateTree &tree, const char *relateNodeList, const char *dateFormat);
    ~KqSearch() override;

    // Parses the statement; within the current set, the result is ANDed into
    // the record sets, otherwise it replaces them.
    void PrepareStatement(const char *statement, bool withinCurrentSet);
    void Search() override;
    void Search(KqProgressInterface &progress) override;

    KqSearchNode *GetRoot() const { return m_root; }

private:
    void Run(KqProgressInterface &progress, bool report);
    void ClearRelateNodeSets();
    void RapidLeafSearch(KqProgressInterface &progress);
    void ShortCircuit(KqSearchLeaf &leaf);
    void PlainLeafSearch(KqProgressInterface &progress, bool report);
    // The record pass of a statement whose leaves all test one file of a
    // one-file tree: each record is read once and the statement decided on
    // it from left to right, a subtree left untested once its sibling has
    // decided their parent. False, doing nothing, for any other statement.
    bool StatementPass(KqProgressInterface &progress, bool report);
    void LoadSystemSetsOfInterestString(KqProgressInterface &progress);

    KqSearchNode *m_root = nullptr;
    std::vector<KqSearchLeaf *> *m_leaves = nullptr;
    bool m_ran = false;
    bool m_withinCurrentSet = false;
};

// Searches one file: the matching records become its record set (ANDed into
// it within the current set). Exceptions reach the caller.
void KqSearchFile(KqFile &file, const char *statement, bool withinCurrentSet,
                  KqProgressInterface &progress);
