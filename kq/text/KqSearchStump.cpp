/*
 * Keeps a relate tree at one node: lookups and the count ignore their arguments, and calls that
 * would add or remove nodes throw, except the AddNode that sets the root.
 */
#include "kq/text/KqSearchStump.h"

#include "kq/core/KqException.h"
#include "kq/text/KqRelateNode.h"

namespace {
constexpr const char *kClassName = "KqSearchStump";
}

KqSearchStump::~KqSearchStump() = default;

// The counter is left unchanged, and an unknown name still yields the root, so the result cannot
// show whether a name exists.
KqRelateNode *KqSearchStump::GetNode(int32_t &, const char *, KqRelateNode *) { return &GetRoot(); }

KqRelateNode *KqSearchStump::GetNode(int32_t &, int32_t, KqRelateNode *) { return &GetRoot(); }

int32_t KqSearchStump::GetNumNodes(KqRelateNode *) { return 1; }

// Once a root is set, even an empty parentName throws.
void KqSearchStump::AddNode(const char *parentName, const KqRelateNode &node)
{
    // The tree's own constructor adds the one root.
    if (GetRootPointer() == nullptr && (parentName == nullptr || *parentName == '\0')) {
        KqRelateTree::AddNode(parentName, node);
        return;
    }
    KqException error("Cannot AddNodes to a stump.", kClassName, 0);
    error.AddCallpath("AddNode()", kClassName);
    throw error;
}

// The name is not looked at, so the root's own name is refused too.
void KqSearchStump::RemoveNode(const char *)
{
    KqException error("Cannot RemoveNodes from a stump.", kClassName, 0);
    error.AddCallpath("RemoveNode()", kClassName);
    throw error;
}

void KqSearchStump::RemoveAllNodes()
{
    KqException error("Cannot RemoveAllNodes from a stump.", kClassName, 0);
    error.AddCallpath("RemoveAllNodes()", kClassName);
    throw error;
}
