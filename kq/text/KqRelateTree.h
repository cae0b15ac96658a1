// A relate tree: data files arranged as nodes, each child joined to its
// parent through named fields. Nodes are found by name (node name, file
// path or file title) or by their pre-order number, the root being 0; the
// path between two nodes runs up to their nearest common ancestor and down.
#pragma once

#include "kq/core/KqString.h"
#include "kq/core/KqVector.h"

#include <cstdint>

class KqFile;
class KqRelateNode;

class KqRelateTree
{
public:
    // A tree of one node over the file.
    explicit KqRelateTree(KqFile *file);
    KqRelateTree(const KqRelateTree &other);
    KqRelateTree &operator=(const KqRelateTree &) = delete;

    // Recursive steps of the lookups: counted holds the nodes passed so far.
    virtual KqRelateNode *GetNode(int32_t &counted, const char *name, KqRelateNode *node);
    virtual KqRelateNode *GetNode(int32_t &counted, int32_t wanted, KqRelateNode *node);
    virtual int32_t GetNumNodes(KqRelateNode *node);
    virtual ~KqRelateTree();
    // With no parent name the node's copy becomes the root of an empty tree.
    virtual void AddNode(const char *parentName, const KqRelateNode &node);
    virtual KqRelateTree *Clone() const;
    virtual bool NeedOuterJoin(KqRelateNode &node, const KqVector<KqString> &names);
    // As AddNode, but the tree takes the node itself.
    virtual void PutNode(const char *parentName, KqRelateNode *node);
    virtual void RemoveNode(const char *name);
    virtual void RemoveAllNodes();

    void Copy(const KqRelateTree &other);
    KqRelateNode &GetRoot() const;
    // Null when no node matches; number receives the node's pre-order number.
    KqRelateNode *FindNode(const char *name, int32_t *number = nullptr);
    KqRelateNode &GetNode(const char *name);
    KqRelateNode &GetNode(int32_t number);
    int32_t GetNumNodes();
    void GetPath(const char *fromName, const char *toName, KqVector<KqRelateNode *> &path);
    void ShortenPath(KqVector<KqRelateNode *> &path);

protected:
    KqRelateTree() = default;
    KqRelateNode *GetRootPointer() const { return m_root; }

private:
    KqRelateNode *m_root = nullptr;
    KqString m_text;
};
