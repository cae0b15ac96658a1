/*
 * Implements a height-balanced (AVL) binary tree whose nodes define their own ordering, plus the
 * path stack and the 1-based list that serve it. Insertion walks down once, remembers the deepest
 * node that could tip over, and rotates at most there. Removal instead records the whole path on
 * the set's PathStack and walks back up it, since several levels may need a rotation. Balance is
 * the right height minus the left, kept within -1 to 1. Because PathStack is shared by the set, a
 * removal must finish before another one starts.
 */
#include "grid/support/TtsCustomSet.h"

#include <memory>

// ---- TtsSetNode ----------------------------------------------------------

TtsSetNode::TtsSetNode(const void *) {}

TtsSetNode::~TtsSetNode() = default;

// Takes over the balance but not the links, which would otherwise point into the source tree. The
// balance is valid because CopyNodes rebuilds the same shape beneath the copy.
void TtsSetNode::Assign(const TtsSetNode &other)
{
    LeftChild = nullptr;
    RightChild = nullptr;
    Balance = other.Balance;
}

// The node deletes itself, so it must come from new, as NewNode provides.
void *TtsSetNode::Release(bool)
{
    delete this;
    return nullptr;
}

TtsSetOrder TtsSetNode::Compare(TtsCustomSet *, const void *) const { return ordEqual; }

// Insertion orders by Compare, lookup and removal by CompareKey. A descendant may accept a
// different key form here, but both must agree on the order.
TtsSetOrder TtsSetNode::CompareKey(TtsCustomSet *set, const void *key) const
{
    return Compare(set, key);
}

void *TtsSetNode::Value() const { return nullptr; }

// ---- TtsNodeStack --------------------------------------------------------

int32_t TtsNodeStack::Push(TtsSetNode *node, int8_t direction)
{
    // Position Top is the newest entry and positions count from 1, so the slot index is always one
    // less.
    if (StackTop == StackCapacity) {
        StackCapacity += 10;
        StackEntries.resize(static_cast<size_t>(StackCapacity));
    }
    StackEntries[static_cast<size_t>(StackTop)] = {node, direction};
    return ++StackTop;
}

TtsNodeStackElement TtsNodeStack::Pop()
{
    if (StackTop == 0)
        return {};
    return StackEntries[static_cast<size_t>(--StackTop)];
}

void TtsNodeStack::Replace(int32_t position, TtsSetNode *node, int8_t direction)
{
    if (position >= 1 && position <= StackTop)
        StackEntries[static_cast<size_t>(position - 1)] = {node, direction};
}

// A position outside the stack gives an empty entry. DeleteNode and RemoveRebalance rely on that:
// a null Node at Top 0 tells them that the link to change is TreeRoot.
TtsNodeStackElement TtsNodeStack::GetItem(int32_t position) const
{
    if (position < 1 || position > StackTop)
        return {};
    return StackEntries[static_cast<size_t>(position - 1)];
}

// ---- TtsSetList ----------------------------------------------------------

TtsSetList::TtsSetList(int32_t count)
    : Count(count < 0 ? 0 : count), ItemArray(static_cast<size_t>(Count), nullptr)
{
}

void *TtsSetList::GetItems(int32_t i) const
{
    if (i < 1 || i > Count)
        return nullptr;
    return ItemArray[static_cast<size_t>(i - 1)];
}

void TtsSetList::SetItems(int32_t i, void *p)
{
    if (i >= 1 && i <= Count)
        ItemArray[static_cast<size_t>(i - 1)] = p;
}

// ---- Rotations -----------------------------------------------------------

namespace {

// Child B (on heavy side d of A) takes A's place. Answers the new top.
TtsSetNode *RotateSingle(TtsSetNode *a, TtsSetNode *b, int d)
{
    ChildOn(a, d) = ChildOn(b, -d);
    ChildOn(b, -d) = a;
    if (b->Balance != 0) {
        a->Balance = 0;
        b->Balance = 0;
    } else {
        // Only a removal leaves B level: the subtree keeps its height.
        a->Balance = static_cast<int8_t>(d);
        b->Balance = static_cast<int8_t>(-d);
    }
    return b;
}

// Grandchild C (B's child away from the heavy side d) takes A's place.
TtsSetNode *RotateDouble(TtsSetNode *a, TtsSetNode *b, int d)
{
    // Example with d = 1: A = 1, B = 3 and C = 2 become C on top with A left and B right. C's own
    // two subtrees are handed out, one to each.
    TtsSetNode *c = ChildOn(b, -d);
    ChildOn(b, -d) = ChildOn(c, d);
    ChildOn(c, d) = b;
    ChildOn(a, d) = ChildOn(c, -d);
    ChildOn(c, -d) = a;
    // Whichever of A and B receives C's shorter subtree ends up leaning away from it; if C was
    // level, both become level.
    if (c->Balance == -d) {
        a->Balance = 0;
        b->Balance = static_cast<int8_t>(d);
    } else {
        a->Balance = c->Balance == d ? static_cast<int8_t>(-d) : 0;
        b->Balance = 0;
    }
    c->Balance = 0;
    return c;
}

} // namespace

// ---- TtsCustomSet --------------------------------------------------------

TtsCustomSet::TtsCustomSet() : PathStack(std::make_unique<TtsNodeStack>()) {}

TtsCustomSet::~TtsCustomSet() { DestroyNodes(TreeRoot); }

TtsSetNode *TtsCustomSet::NewNode(const void *key) { return new TtsSetNode(key); }

TtsSetNode *TtsCustomSet::GetNewNode(const void *key)
{
    TtsSetNode *node = NewNode(key);
    node->Balance = 0;
    ++NodeCount;
    return node;
}

TtsSetNode *TtsCustomSet::CopyNodes(const TtsSetNode *node)
{
    if (!node)
        return nullptr;
    TtsSetNode *copy = GetNewNode(node->Value());
    try {
        // Assign also clears the copy's links, so if a child copy throws, DestroyNodes frees just
        // what was built so far and brings NodeCount back down.
        copy->Assign(*node);
        copy->LeftChild = CopyNodes(node->LeftChild);
        copy->RightChild = CopyNodes(node->RightChild);
    } catch (...) {
        DestroyNodes(copy);
        throw;
    }
    return copy;
}

void TtsCustomSet::Assign(const TtsCustomSet &other)
{
    // Callers assign into an empty set; a leftover tree would be lost.
    if (TreeRoot)
        Clear();
    ++AssigningDepth;
    try {
        // If copying throws, TreeRoot is still null and the set stays empty; the depth counter is
        // restored on both ways out.
        TreeRoot = CopyNodes(other.TreeRoot);
    } catch (...) {
        --AssigningDepth;
        throw;
    }
    --AssigningDepth;
}

void TtsCustomSet::Clear()
{
    DestroyNodes(TreeRoot);
    TreeRoot = nullptr;
    NodeCount = 0;
    PathStack->Reset();
}

// Children go before their parent, because Release may delete the node whose links are still
// needed.
void TtsCustomSet::DestroyNodes(TtsSetNode *node)
{
    if (!node)
        return;
    DestroyNodes(node->LeftChild);
    DestroyNodes(node->RightChild);
    node->Release(true);
    --NodeCount;
}

// Needs a non-empty tree; AddNode handles the empty one. A missing key gets its node linked in
// right here, before any balance is updated, and criticalParent stays null when the critical node
// is the root.
TtsSetNode *TtsCustomSet::SearchNode(const void *key, TtsSetNode *&critical,
                                     TtsSetNode *&criticalParent, bool &found)
{
    // The critical node is the deepest one on the path whose balance is
    // not level: only there can the insertion unbalance the tree.
    critical = TreeRoot;
    criticalParent = nullptr;
    TtsSetNode *node = TreeRoot;
    for (;;) {
        TtsSetOrder order = node->Compare(this, key);
        if (order == ordEqual) {
            found = true;
            return node;
        }
        // A reference to the link itself, so that assigning the new node below hangs it into the
        // tree.
        TtsSetNode *&next = order == ordSmaller ? node->LeftChild : node->RightChild;
        if (!next) {
            next = GetNewNode(key);
            found = false;
            return next;
        }
        if (next->Balance != 0) {
            critical = next;
            criticalParent = node;
        }
        node = next;
    }
}

// The nodes between the critical node and the new one were all level, so each now leans toward the
// side the key went. The new node itself stays level.
void TtsCustomSet::InsertSetBalance(TtsSetNode *from, TtsSetNode *to, const void *key)
{
    for (TtsSetNode *node = from; node != to;) {
        if (node->Compare(this, key) == ordSmaller) {
            node->Balance = -1;
            node = node->LeftChild;
        } else {
            node->Balance = 1;
            node = node->RightChild;
        }
    }
}

void TtsCustomSet::ReplaceChild(TtsSetNode *parent, TtsSetNode *oldChild, TtsSetNode *newChild)
{
    if (!parent)
        TreeRoot = newChild;
    else if (parent->LeftChild == oldChild)
        parent->LeftChild = newChild;
    else
        parent->RightChild = newChild;
}

TtsSetNode *TtsCustomSet::AddNode(const void *key)
{
    if (!TreeRoot) {
        TreeRoot = GetNewNode(key);
        return TreeRoot;
    }
    TtsSetNode *a = nullptr;
    TtsSetNode *p = nullptr;
    bool found = false;
    TtsSetNode *node = SearchNode(key, a, p, found);
    // A duplicate key changes nothing and answers the node already present.
    if (found)
        return node;

    int d = a->Compare(this, key) == ordSmaller ? -1 : 1;
    TtsSetNode *b = ChildOn(a, d);
    InsertSetBalance(b, node, key);
    // A level critical node can only be the root, and the whole tree grows by one. If it leaned
    // the other way, the insertion evens it out.
    if (a->Balance == 0) {
        a->Balance = static_cast<int8_t>(d);
    } else if (a->Balance == -d) {
        a->Balance = 0;
    } else {
        // Adding 1, 2, 3 makes 1 critical with 2 leaning the same way, so a single rotation puts 2
        // on top. Adding 1, 3, 2 makes 3 lean back, which takes the double one.
        TtsSetNode *top = b->Balance == d ? RotateSingle(a, b, d) : RotateDouble(a, b, d);
        ReplaceChild(p, a, top);
    }
    return node;
}

TtsSetNode *TtsCustomSet::GetNode(TtsSetNode *start, const void *key)
{
    TtsSetNode *node = start;
    while (node) {
        switch (node->CompareKey(this, key)) {
        case ordEqual:
            return node;
        case ordSmaller:
            node = node->LeftChild;
            break;
        case ordLarger:
            node = node->RightChild;
            break;
        default:
            return nullptr;
        }
    }
    return nullptr;
}

// Like GetNode from the root, but pushes every node passed with the side taken. The match itself
// is not pushed, so the stack top is its parent.
TtsSetNode *TtsCustomSet::TraceElement(const void *key)
{
    TtsSetNode *node = TreeRoot;
    while (node) {
        switch (node->CompareKey(this, key)) {
        case ordEqual:
            return node;
        case ordSmaller:
            PathStack->Push(node, -1);
            node = node->LeftChild;
            break;
        case ordLarger:
            PathStack->Push(node, 1);
            node = node->RightChild;
            break;
        default:
            return nullptr;
        }
    }
    return nullptr;
}

// The node must have at most one child and its parent must be on top of PathStack. It is unlinked,
// not freed.
void TtsCustomSet::DeleteNode(TtsSetNode *node)
{
    TtsSetNode *child = node->LeftChild ? node->LeftChild : node->RightChild;
    TtsNodeStackElement top = PathStack->GetItem(PathStack->Top());
    if (top.Node)
        ChildOn(top.Node, top.Direction) = child;
    else
        TreeRoot = child;
    --NodeCount;
}

// Each entry names a node and the side that has just become lower. The walk goes up until a
// subtree keeps its old height, as nothing above it can then have changed.
void TtsCustomSet::RemoveRebalance()
{
    while (PathStack->Top() > 0) {
        TtsNodeStackElement entry = PathStack->Pop();
        TtsSetNode *node = entry.Node;
        int dir = entry.Direction;
        if (node->Balance == 0) {
            node->Balance = static_cast<int8_t>(-dir);
            return; // the subtree kept its height
        }
        if (node->Balance == dir) {
            node->Balance = 0;
            continue; // the subtree shrank: its parent must look
        }
        // The lower side was already the light one, so the node is now two levels out. For
        // example, 2 with left 1 and right 3, where 3 has right child 4: removing 1 rotates 3 to
        // the top.
        int heavy = -dir;
        TtsSetNode *b = ChildOn(node, heavy);
        int8_t before = b->Balance;
        TtsSetNode *top = before != 0 && before != heavy ? RotateDouble(node, b, heavy)
                                                         : RotateSingle(node, b, heavy);
        // The node's own entry was popped, so the stack top is now its parent, whose link must
        // receive the new top.
        TtsNodeStackElement below = PathStack->GetItem(PathStack->Top());
        if (below.Node)
            ChildOn(below.Node, below.Direction) = top;
        else
            TreeRoot = top;
        if (before == 0)
            return; // a rotation over a level child keeps the height
    }
}

TtsSetNode *TtsCustomSet::RemoveNode(const void *key)
{
    PathStack->Reset();
    TtsSetNode *x = TraceElement(key);
    if (!x)
        return nullptr;
    // Read before the successor search pushes more entries, while the top is still the parent of
    // x.
    TtsSetNode *parent = PathStack->GetItem(PathStack->Top()).Node;

    // A node with two children is replaced by its in-order successor, which
    // has no smaller child and so can be unlinked directly.
    TtsSetNode *s = x;
    int32_t xPosition = 0;
    if (x->LeftChild && x->RightChild) {
        // Remembers where x sits on the path, since its entry must later name the successor
        // instead.
        xPosition = PathStack->Top() + 1;
        PathStack->Push(x, 1);
        s = x->RightChild;
        while (s->LeftChild) {
            PathStack->Push(s, -1);
            s = s->LeftChild;
        }
    }
    DeleteNode(s);
    if (s != x) {
        if (parent)
            ChildOn(parent, PathStack->GetItem(xPosition - 1).Direction) = s;
        else
            TreeRoot = s;
        // Copied only after DeleteNode, which may have changed x's right link when the successor
        // was its direct child. The balance goes along because s now stands in x's place.
        s->LeftChild = x->LeftChild;
        s->RightChild = x->RightChild;
        s->Balance = x->Balance;
        // Without this, rebalancing would adjust the detached x and leave s with a stale balance.
        PathStack->Replace(xPosition, s, 1);
    }
    RemoveRebalance();
    PathStack->Reset();
    // The removed node is handed back alive, with no links into the tree it left.
    x->LeftChild = nullptr;
    x->RightChild = nullptr;
    return x;
}

void TtsCustomSet::PlaceTreeInList(TtsSetNode *node, TtsSetList &list, int32_t &index) const
{
    if (!node)
        return;
    // Left, node, right: the values land in ascending order from position 1.
    PlaceTreeInList(node->LeftChild, list, index);
    list.SetItems(++index, node->Value());
    PlaceTreeInList(node->RightChild, list, index);
}

// The caller owns the list. It is sized by NodeCount, so that count must match the tree or values
// would be dropped by SetItems.
TtsSetList *TtsCustomSet::List() const
{
    auto list = std::make_unique<TtsSetList>(NodeCount);
    int32_t index = 0;
    PlaceTreeInList(TreeRoot, *list, index);
    return list.release();
}

int32_t TtsCustomSet::TreeHeight(const TtsSetNode *node)
{
    if (!node)
        return 0;
    int32_t left = TreeHeight(node->LeftChild);
    int32_t right = TreeHeight(node->RightChild);
    return 1 + (left > right ? left : right);
}

// Measures real heights at every node instead of reading Balance, so it tests the shape
// independently of the stored values, at the cost of repeated walks.
bool TtsCustomSet::IsBalanced(const TtsSetNode *node)
{
    if (!node)
        return true;
    int32_t diff = TreeHeight(node->RightChild) - TreeHeight(node->LeftChild);
    return diff > -2 && diff < 2 && IsBalanced(node->LeftChild) && IsBalanced(node->RightChild);
}
