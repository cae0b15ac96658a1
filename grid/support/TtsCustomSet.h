// The grid's ordered set: a height-balanced binary search tree whose nodes
// compare themselves with a key, so that one tree serves strings, numbers,
// Variants and self-ordering objects alike.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class TtsCustomSet;

// How a searched key compares with a node's value.
enum TtsSetOrder : uint8_t { ordSmaller = 0, ordEqual = 1, ordLarger = 2 };

// One node of the tree. The base stores no value; typed nodes add an Item
// and compare a key of their own kind with it.
class TtsSetNode
{
public:
    TtsSetNode *LeftChild = nullptr;  // subtree of smaller values
    TtsSetNode *RightChild = nullptr; // subtree of larger values
    // Height of the right subtree minus that of the left: -1, 0 or +1 in a
    // tree built by insertions and removals.
    int8_t Balance = 0;

    explicit TtsSetNode(const void *key);
    virtual ~TtsSetNode();
    TtsSetNode(const TtsSetNode &) = delete;
    TtsSetNode &operator=(const TtsSetNode &) = delete;

    virtual void Assign(const TtsSetNode &other);
    // Frees the node. Answers what the node's payload answered on release
    // (nothing for the base).
    virtual void *Release(bool flag);
    virtual TtsSetOrder Compare(TtsCustomSet *set, const void *key) const;
    virtual TtsSetOrder CompareKey(TtsCustomSet *set, const void *key) const;
    virtual void *Value() const;
};

// The path of one removal: each node passed and the side taken from it.
struct TtsNodeStackElement
{
    TtsSetNode *Node = nullptr;
    int8_t Direction = 0; // -1 to the smaller side, +1 to the larger
};

class TtsNodeStack
{
public:
    // Pushes an entry and answers the new top position (1-based).
    int32_t Push(TtsSetNode *node, int8_t direction);
    // The top entry, taken off; (nil, 0) when empty.
    TtsNodeStackElement Pop();
    void Replace(int32_t position, TtsSetNode *node, int8_t direction);
    void Reset() { StackTop = 0; }
    // The entry at a 1-based position; (nil, 0) outside 1..StackTop.
    TtsNodeStackElement GetItem(int32_t position) const;
    int32_t Top() const { return StackTop; }
    int32_t Capacity() const { return StackCapacity; }

private:
    std::vector<TtsNodeStackElement> StackEntries;
    int32_t StackCapacity = 0;
    int32_t StackTop = 0;
};

// A snapshot of a set's values in ascending order, 1-based.
class TtsSetList
{
public:
    explicit TtsSetList(int32_t count);
    int32_t ItemCount() const { return Count; }
    // Slot i for 1 <= i <= ItemCount, else nil.
    void *GetItems(int32_t i) const;
    // Stores only for 1 <= i <= ItemCount.
    void SetItems(int32_t i, void *p);

private:
    int32_t Count;
    std::vector<void *> ItemArray;
};

class TtsCustomSet
{
public:
    TtsCustomSet();
    virtual ~TtsCustomSet();
    TtsCustomSet(const TtsCustomSet &) = delete;
    TtsCustomSet &operator=(const TtsCustomSet &) = delete;

    // The node holding the key: the existing equal one, or a new one.
    TtsSetNode *AddNode(const void *key);
    // The node equal to the key in the subtree of start, or nil.
    TtsSetNode *GetNode(TtsSetNode *start, const void *key);
    // Takes the node equal to the key out of the tree (not freed), or nil.
    TtsSetNode *RemoveNode(const void *key);

    // Copies the other set's tree; this set must be empty beforehand.
    virtual void Assign(const TtsCustomSet &other);
    // Releases every node.
    virtual void Clear();
    // True while Assign copies nodes, so that NewNode can tell a copy
    // from an addition.
    bool GetAssigning() const { return AssigningDepth != 0; }
    // A new list of every node's Value in ascending order; the caller owns it.
    TtsSetList *List() const;

    static int32_t TreeHeight(const TtsSetNode *node);
    static bool IsBalanced(const TtsSetNode *node);
    bool CheckBalance() const { return IsBalanced(TreeRoot); }
    int32_t CheckHeight() const { return TreeHeight(TreeRoot); }

    int32_t Count() const { return NodeCount; }
    TtsSetNode *Root() const { return TreeRoot; }

protected:
    virtual TtsSetNode *NewNode(const void *key);
    virtual TtsSetNode *CopyNodes(const TtsSetNode *node);
    TtsSetNode *GetNewNode(const void *key);

private:
    TtsSetNode *SearchNode(const void *key, TtsSetNode *&critical, TtsSetNode *&criticalParent,
                           bool &found);
    void InsertSetBalance(TtsSetNode *from, TtsSetNode *to, const void *key);
    void ReplaceChild(TtsSetNode *parent, TtsSetNode *oldChild, TtsSetNode *newChild);
    TtsSetNode *TraceElement(const void *key);
    void DeleteNode(TtsSetNode *node);
    void RemoveRebalance();
    void DestroyNodes(TtsSetNode *node);
    void PlaceTreeInList(TtsSetNode *node, TtsSetList &list, int32_t &index) const;

    int32_t NodeCount = 0;
    TtsSetNode *TreeRoot = nullptr;
    std::unique_ptr<TtsNodeStack> PathStack;
    int32_t AssigningDepth = 0;
};

// The child of a node on a side (-1 smaller, +1 larger).
inline TtsSetNode *&ChildOn(TtsSetNode *node, int side)
{
    return side < 0 ? node->LeftChild : node->RightChild;
}
