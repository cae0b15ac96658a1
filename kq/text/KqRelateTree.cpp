/*
 * Owns a tree of nodes through its root and finds, adds, removes and counts nodes by walking down
 * from there. Lookups by name and by number share one pre-order walk, with the counter passed by
 * reference through the recursion. The named operations resolve their nodes through the throwing
 * GetNode, which rests on FindNode. A new root is accepted only while the tree is empty; Copy
 * instead replaces the old one.
 */
#include "kq/text/KqRelateTree.h"

#include "kq/core/KqException.h"
#include "kq/text/KqRelateNode.h"
#include "kq/text/KqRelateNodeNotFound.h"
#include "kq/text/KqRelationalFileNotLoaded.h"

#include <cstring>

namespace {
constexpr const char *kClassName = "KqRelateTree";
}

KqRelateTree::KqRelateTree(KqFile *file)
{
    KqWithCallpath("Constructor", kClassName, [&] {
        // AddNode stores a clone, so this local node may go out of scope.
        KqRelateNode node(file);
        AddNode(nullptr, node);
    });
}

KqRelateTree::KqRelateTree(const KqRelateTree &other)
{
    KqWithCallpath("Constructor", kClassName, [&] { Copy(other); });
}

KqRelateTree::~KqRelateTree() { delete m_root; }

KqRelateTree *KqRelateTree::Clone() const { return new KqRelateTree(*this); }

void KqRelateTree::Copy(const KqRelateTree &other)
{
    KqWithCallpath("Copy()", kClassName, [&] {
        // Cloning before the old root is deleted means an empty source throws with this tree
        // unchanged, and copying a tree onto itself works.
        KqRelateNode *copy = other.GetRoot().Clone();
        copy->DetachFromParent();
        delete m_root;
        m_root = copy;
        m_text = other.m_text;
    });
}

KqRelateNode &KqRelateTree::GetRoot() const
{
    if (m_root == nullptr) {
        KqRelateNodeNotFound error("[root]");
        error.AddCallpath("GetRoot()", kClassName);
        throw error;
    }
    return *m_root;
}

void KqRelateTree::AddNode(const char *parentName, const KqRelateNode &node)
{
    KqWithCallpath("AddNode()", kClassName, [&] {
        if (parentName != nullptr && *parentName != '\0') {
            GetNode(parentName).AddChild(node);
            return;
        }
        // Overwriting the pointer would lose the old subtree, so a second root is refused.
        if (m_root != nullptr)
            KqThrowException("Invalid (null) parameter", kClassName);
        m_root = node.Clone();
        m_root->DetachFromParent();
    });
}

void KqRelateTree::PutNode(const char *parentName, KqRelateNode *node)
{
    KqWithCallpath("PutNode()", kClassName, [&] {
        if (parentName != nullptr && *parentName != '\0') {
            GetNode(parentName).PutChild(node);
            return;
        }
        if (m_root != nullptr)
            KqThrowException("Invalid (null) parameter", kClassName);
        m_root = node;
    });
}

void KqRelateTree::RemoveNode(const char *name)
{
    KqWithCallpath("RemoveNode()", kClassName, [&] {
        KqRelateNode &node = GetNode(name);
        // The root has no parent to search, so it must be handled first.
        if (&node == m_root) {
            RemoveAllNodes();
            return;
        }
        KqRelateNode *parent = node.GetParent();
        for (int32_t i = 0; i < parent->GetNumChildren(); ++i)
            if (&parent->GetChild(i) == &node) {
                parent->RemoveChild(i);
                return;
            }
    });
}

void KqRelateTree::RemoveAllNodes()
{
    delete m_root;
    // Null marks the tree as empty, so AddNode can set a new root and the destructor does not
    // delete the old one again.
    m_root = nullptr;
}

// Only nodes that fail to match are counted, so a match leaves its own number: with root, B, B's
// child D and then C, finding C leaves 3.
KqRelateNode *KqRelateTree::GetNode(int32_t &counted, const char *name, KqRelateNode *node)
{
    if (node->Matches(name))
        return node;
    ++counted;
    for (int32_t i = 0; i < node->GetNumChildren(); ++i)
        if (KqRelateNode *found = GetNode(counted, name, &node->GetChild(i)))
            return found;
    return nullptr;
}

KqRelateNode *KqRelateTree::GetNode(int32_t &counted, int32_t wanted, KqRelateNode *node)
{
    if (counted == wanted)
        return node;
    ++counted;
    for (int32_t i = 0; i < node->GetNumChildren(); ++i)
        if (KqRelateNode *found = GetNode(counted, wanted, &node->GetChild(i)))
            return found;
    return nullptr;
}

int32_t KqRelateTree::GetNumNodes(KqRelateNode *node)
{
    int32_t count = 1;
    for (int32_t i = 0; i < node->GetNumChildren(); ++i)
        count += GetNumNodes(&node->GetChild(i));
    return count;
}

int32_t KqRelateTree::GetNumNodes() { return m_root == nullptr ? 0 : GetNumNodes(m_root); }

KqRelateNode *KqRelateTree::FindNode(const char *name, int32_t *number)
{
    return KqWithCallpath("FindNode()", kClassName, [&]() -> KqRelateNode * {
        if (name == nullptr)
            KqThrowException("Invalid parameter (null)", kClassName);
        if (m_root == nullptr)
            return nullptr;
        int32_t counted = 0;
        KqRelateNode *found = GetNode(counted, name, m_root);
        // After a miss this is the node count, and an empty tree returns earlier without writing
        // it, so use the number only with a non-null result.
        if (number != nullptr)
            *number = counted;
        return found;
    });
}

KqRelateNode &KqRelateTree::GetNode(const char *name)
{
    return KqWithCallpath("GetNode()", kClassName, [&]() -> KqRelateNode & {
        KqRelateNode *found = FindNode(name);
        if (found == nullptr)
            throw KqRelateNodeNotFound(name);
        return *found;
    });
}

KqRelateNode &KqRelateTree::GetNode(int32_t number)
{
    return KqWithCallpath("GetNode()", kClassName, [&]() -> KqRelateNode & {
        int32_t counted = 0;
        KqRelateNode *found = m_root != nullptr ? GetNode(counted, number, m_root) : nullptr;
        if (found == nullptr)
            throw KqRelateNodeNotFound("");
        return *found;
    });
}

void KqRelateTree::GetPath(const char *fromName, const char *toName, KqVector<KqRelateNode *> &path)
{
    KqWithCallpath("GetPath()", kClassName, [&] {
        path.clear();
        for (KqRelateNode *up = &GetNode(fromName); up != nullptr; up = up->GetParent())
            path.push_back(up);
        // The second walk brings the root again, so it is dropped here. Inserting that walk at one
        // fixed spot reverses it: F under A and T under B give F, A, root, B, T.
        path.pop_back();
        size_t at = path.size();
        for (KqRelateNode *up = &GetNode(toName); up != nullptr; up = up->GetParent())
            path.insert(path.begin() + static_cast<std::ptrdiff_t>(at), up);
        ShortenPath(path);
        // The file is not used; a node without one throws here.
        for (KqRelateNode *node : path)
            node->GetFile();
    });
}

void KqRelateTree::ShortenPath(KqVector<KqRelateNode *> &path)
{
    KqWithCallpath("ShortenPath()", kClassName, [&] {
        // Cuts the detour above the nearest common ancestor: in F, A, root, A, T the repeat at 1
        // and 3 erases 1 and 2, leaving F, A, T.
        for (size_t i = 0; i < path.size(); ++i)
            for (size_t j = path.size(); j-- > i + 1;)
                if (path[static_cast<int32_t>(j)] == path[static_cast<int32_t>(i)]) {
                    path.erase(path.begin() + static_cast<std::ptrdiff_t>(i),
                               path.begin() + static_cast<std::ptrdiff_t>(j));
                    break;
                }
        // Primary siblings meet directly, so the parent between them goes: F, A, T becomes F, T.
        // The index stays put after an erase because a new pair now starts there.
        for (size_t j = 0; j + 2 < path.size();) {
            KqRelateNode *a = path[static_cast<int32_t>(j)];
            KqRelateNode *b = path[static_cast<int32_t>(j + 2)];
            if (a->GetParent() == b->GetParent() && a->GetIsPrimarySibling() &&
                b->GetIsPrimarySibling())
                path.erase(path.begin() + static_cast<std::ptrdiff_t>(j + 1));
            else
                ++j;
        }
    });
}

bool KqRelateTree::NeedOuterJoin(KqRelateNode &node, const KqVector<KqString> &names)
{
    return KqWithCallpath("NeedOuterJoin()", kClassName, [&] {
        // Without the empty result flag the answer is false and no name is looked up. Naming the
        // node itself or a descendant also makes it false and ends the loop; an unknown name
        // reached before that throws.
        bool answer = node.GetEmptyResult();
        for (size_t i = 0; answer && i < names.size(); ++i) {
            KqRelateNode &named = GetNode(names[static_cast<int32_t>(i)].GetCString());
            if (&named == &node || node.GetIsAncestorOf(&named))
                answer = false;
        }
        return answer;
    });
}
