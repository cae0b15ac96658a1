/*
 * Holds one file of a relate tree with its child nodes and the field pairs that join it to its
 * parent. A node may own its file or merely refer to it, and listens to it either way, so that
 * m_set follows the file's record count and a destroyed file is forgotten. KqRelateKey takes the
 * file, the set and the field pairs from here. Copying a node clones the whole subtree beneath it
 * but shares the files.
 */
#include "kq/text/KqRelateNode.h"

#include "kq/core/KqException.h"
#include "kq/file/KqFile.h"
#include "kq/text/KqRelateNodeNotFound.h"
#include "kq/text/KqRelationalFileNotLoaded.h"

#include <cstring>

namespace {
constexpr const char *kClassName = "KqRelateNode";
}

KqRelateNode::KqRelateNode(KqFile *file)
{
    KqWithCallpath("Constructor", kClassName, [&] { SetFile(file, false); });
}

KqRelateNode::KqRelateNode(const KqRelateNode &other) : KqFileListener()
{
    KqWithCallpath("Constructor", kClassName, [&] {
        for (KqRelateNode *child : other.m_children) {
            KqRelateNode *copy = child->Clone();
            copy->m_parent = this;
            m_children.push_back(copy);
        }
        m_relateFields = other.m_relateFields;
        m_parentFields = other.m_parentFields;
        // Copy also takes over the parent pointer, yet that parent does not list the new node;
        // AddChild sets the parent again when it hangs the copy in a tree.
        Copy(other);
    });
}

KqRelateNode::~KqRelateNode()
{
    ClearRelations();
    try {
        DropFile();
    } catch (KqException &) {
    }
}

KqRelateNode *KqRelateNode::Clone() const { return new KqRelateNode(*this); }

void KqRelateNode::DropFile()
{
    if (m_file == nullptr)
        return;
    KqFile *old = m_file;
    m_file = nullptr;
    // A removal that raises must not keep an owned file from being deleted.
    try {
        old->RemoveActionListener(*this);
    } catch (KqException &) {
    }
    if (m_fileOwned)
        delete old;
    m_fileOwned = false;
}

void KqRelateNode::SetFile(KqFile *file, bool owned)
{
    KqWithCallpath("SetFile()", kClassName, [&] {
        // Setting the same file again changes only who deletes it; the set and its selection stay.
        if (file == m_file) {
            m_fileOwned = owned;
            return;
        }
        DropFile();
        m_file = file;
        m_fileOwned = owned;
        if (file == nullptr)
            return;
        file->AddActionListener(*this);
        m_set.Reset(file->GetNumRecords(), false);
        if (m_name.GetIsEmpty())
            m_name = file->GetTitle();
    });
}

KqFile *KqRelateNode::GetFile()
{
    if (m_file == nullptr) {
        KqRelationalFileNotLoaded error(m_name);
        error.AddCallpath("GetFile()", kClassName);
        throw error;
    }
    return m_file;
}

KqSet &KqRelateNode::GetSet()
{
    if (m_file == nullptr) {
        KqRelationalFileNotLoaded error(m_name);
        error.AddCallpath("GetSet()", kClassName);
        throw error;
    }
    return m_set;
}

// Letter case counts. A node without a file answers to its own name alone; name must not be null,
// which GetChildNumber checks first.
bool KqRelateNode::Matches(const char *name)
{
    if (std::strcmp(m_name, name) == 0)
        return true;
    if (m_file == nullptr)
        return false;
    return std::strcmp(m_file->GetFileName(), name) == 0 ||
           std::strcmp(m_file->GetTitle(), name) == 0;
}

KqRelateNode &KqRelateNode::GetChild(int32_t i)
{
    return KqWithCallpath("GetChild()", kClassName,
                          [&]() -> KqRelateNode & { return *m_children[i]; });
}

void KqRelateNode::AddChild(const KqRelateNode &node)
{
    KqWithCallpath("AddChild()", kClassName, [&] {
        KqRelateNode *copy = node.Clone();
        copy->m_parent = this;
        try {
            m_children.push_back(copy);
        } catch (...) {
            delete copy;
            throw;
        }
    });
}

// The node must come from new: from here on it belongs to this one, and RemoveChild deletes it.
// AddChild leaves the caller's node alone and takes a clone.
void KqRelateNode::PutChild(KqRelateNode *node)
{
    KqWithCallpath("PutChild()", kClassName, [&] {
        node->m_parent = this;
        m_children.push_back(node);
    });
}

int32_t KqRelateNode::GetChildNumber(const char *name)
{
    return KqWithCallpath("GetChildNumber()", kClassName, [&]() -> int32_t {
        if (name == nullptr)
            KqThrowException("Invalid parameter (null)", kClassName);
        for (size_t i = 0; i < m_children.size(); ++i)
            if (m_children[static_cast<int32_t>(i)]->Matches(name))
                return static_cast<int32_t>(i);
        throw KqRelateNodeNotFound(name);
    });
}

void KqRelateNode::RemoveChild(int32_t i)
{
    KqWithCallpath("RemoveChild()", kClassName, [&] {
        KqRelateNode *child = m_children[i];
        // Out of the list first, so that no deleted node is ever found in it.
        m_children.erase(m_children.begin() + i);
        delete child;
    });
}

void KqRelateNode::RemoveChild(const char *name)
{
    KqWithCallpath("RemoveChild()", kClassName, [&] {
        // The range error of an empty list comes before the name lookup.
        (void)m_children[0];
        RemoveChild(GetChildNumber(name));
    });
}

bool KqRelateNode::GetIsAncestorOf(const KqRelateNode *node) const
{
    if (node == nullptr) {
        KqException error("All nodes are descendants of NULL", kClassName, 0);
        error.AddCallpath("GetIsAncestorOf()", kClassName);
        throw error;
    }
    // Starts at the parent, so a node is not its own ancestor.
    for (const KqRelateNode *up = node->m_parent; up != nullptr; up = up->m_parent)
        if (up == this)
            return true;
    return false;
}

// The two lists run in step: entry i of one joins entry i of the other.
void KqRelateNode::AddRelation(const char *relateField, const char *parentField)
{
    m_relateFields.push_back(KqString(relateField));
    m_parentFields.push_back(KqString(parentField));
}

void KqRelateNode::ClearRelations()
{
    m_relateFields.clear();
    m_parentFields.clear();
}

void KqRelateNode::Copy(const KqRelateNode &other)
{
    KqWithCallpath("Copy()", kClassName, [&] {
        m_parent = other.m_parent;
        m_name = other.m_name;
        m_flags = other.m_flags;
        m_relationshipType = other.m_relationshipType;
        m_primarySibling = other.m_primarySibling;
        m_emptyResult = other.m_emptyResult;
        // Set after the name, so that a copied name is kept over the file's title; the file stays
        // with its owner, and the set starts anew at the file's size.
        SetFile(other.m_file, false);
    });
}

// With m_file null, DropFile returns at once and does not delete an owned file a second time.
void KqRelateNode::FLDestroy(KqFile &) { m_file = nullptr; }

void KqRelateNode::FLOpen(KqFile &file)
{
    // The size must stay equal to the file's record count, or KqRelateKey's constructor refuses
    // the set.
    KqWithCallpath("FLOpen()", kClassName, [&] { m_set.Reset(file.GetNumRecords(), false); });
}

void KqRelateNode::FLRefresh(KqFile &file)
{
    KqWithCallpath("FLRefresh()", kClassName, [&] { m_set.Reset(file.GetNumRecords(), false); });
}

void KqRelateNode::FLRecordRemoved(KqFile &, int32_t recordNumber, KqFileRecord &)
{
    KqWithCallpath("FLRecordRemoved()", kClassName, [&] { m_set.DeleteFromSet(recordNumber); });
}

void KqRelateNode::FLRecordAdded(KqFile &, int32_t recordNumber, KqFileRecord &)
{
    KqWithCallpath("FLRecordAdded()", kClassName, [&] { m_set.AddToSet(recordNumber, false); });
}

void KqRelateNode::FLRecordChanged(KqFile &, int32_t oldNumber, KqFileRecord &, int32_t newNumber,
                                   KqFileRecord &)
{
    KqWithCallpath("FLRecordChanged()", kClassName, [&] {
        m_set.SelectRecord(oldNumber, false);
        m_set.SelectRecord(newNumber, false);
    });
}
