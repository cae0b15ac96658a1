// One node of a relate tree: a data file, the record set the search keeps
// for it, and the join fields through which it meets its parent. A node
// follows its file's changes so that its set keeps the file's size.
#pragma once

#include "kq/core/KqPointerVector.h"
#include "kq/core/KqSet.h"
#include "kq/core/KqString.h"
#include "kq/core/KqVector.h"
#include "kq/file/KqFileListener.h"

#include <cstdint>

class KqFile;

class KqRelateNode : public KqFileListener
{
public:
    explicit KqRelateNode(KqFile *file);
    // Copies the whole subtree; the copy refers to the file without owning it.
    KqRelateNode(const KqRelateNode &other);
    KqRelateNode &operator=(const KqRelateNode &) = delete;
    ~KqRelateNode() override;

    void FLDestroy(KqFile &file) override;
    void FLOpen(KqFile &file) override;
    void FLRefresh(KqFile &file) override;
    void FLRecordRemoved(KqFile &file, int32_t recordNumber, KqFileRecord &record) override;
    void FLRecordAdded(KqFile &file, int32_t recordNumber, KqFileRecord &record) override;
    void FLRecordChanged(KqFile &file, int32_t oldNumber, KqFileRecord &oldRecord,
                         int32_t newNumber, KqFileRecord &newRecord) override;
    virtual KqRelateNode *Clone() const;

    void SetFile(KqFile *file, bool owned);
    KqFile *GetFile();
    KqSet &GetSet();
    bool HasFile() const { return m_file != nullptr; }

    const char *GetName() const { return m_name; }
    void SetName(const char *name) { m_name = name; }
    // Its name, or its file's full path or title.
    bool Matches(const char *name);

    KqRelateNode *GetParent() const { return m_parent; }
    // A node that becomes a tree's root has no parent.
    void DetachFromParent() { m_parent = nullptr; }
    int32_t GetNumChildren() const { return static_cast<int32_t>(m_children.size()); }
    KqRelateNode &GetChild(int32_t i);
    // Appends a clone of the node; PutChild appends the node itself.
    void AddChild(const KqRelateNode &node);
    void PutChild(KqRelateNode *node);
    int32_t GetChildNumber(const char *name);
    void RemoveChild(int32_t i);
    void RemoveChild(const char *name);
    bool GetIsAncestorOf(const KqRelateNode *node) const;

    // Join fields: this node's relate fields meet the parent's fields of the
    // same position.
    void AddRelation(const char *relateField, const char *parentField);
    int32_t GetNumRelateFields() const { return static_cast<int32_t>(m_relateFields.size()); }
    const char *GetRelateField(int32_t i) const { return m_relateFields[i]; }
    const char *GetParentField(int32_t i) const { return m_parentFields[i]; }
    void ClearRelations();

    bool GetIsPrimarySibling() const { return m_primarySibling; }
    void SetIsPrimarySibling(bool on) { m_primarySibling = on; }
    bool GetEmptyResult() const { return m_emptyResult; }
    // Takes the other node's parent, name, attributes and file (not owned).
    void Copy(const KqRelateNode &other);

private:
    void DropFile();

    bool m_fileOwned = false;
    KqRelateNode *m_parent = nullptr;
    KqPointerVector<KqRelateNode> m_children;
    KqString m_name;
    int16_t m_flags = 0;
    int16_t m_relationshipType = 0;
    bool m_primarySibling = false;
    bool m_emptyResult = false;
    KqFile *m_file = nullptr;
    KqSet m_set;
    KqVector<KqString> m_relateFields;
    KqVector<KqString> m_parentFields;
};
