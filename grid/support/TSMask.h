// Picture masks: a small language that restricts what may be typed into a
// cell and checks a cell's value when its edit ends, the named masks that
// carry a picture, and the non-visual component that holds them for a form.
//
// Positions are 1-based byte positions stepped by whole characters. The
// matcher is a depth-first search with backtracking run on explicit stacks
// that grow on the heap, so a long text never deepens the call stack; the
// text is changed in place and undone through a log, so a saved state is a
// handful of positions.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/AnsiString.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/TCollection.h"
#include "platform/vcl/TComponent.h"
#include "platform/vcl/TPersistent.h"

PERLIX_VCL_EXCEPTION(EtsMaskError, Exception);

enum TtsMaskCheck : uint8_t { mcOnEdit, mcOnExit };
using TtsMaskChecks = uint8_t; // bit n = member n
constexpr TtsMaskChecks MaskCheckBit(TtsMaskCheck Check) { return uint8_t(1u << Check); }
constexpr TtsMaskChecks DefaultMaskChecks = MaskCheckBit(mcOnEdit) | MaskCheckBit(mcOnExit);

enum TtsCaseType : uint8_t { cstNone, cstUpper, cstLower, cstSentence, cstTitle };

enum TtsPictureNodeType : uint8_t {
    pntNone,
    pntGroup,
    pntLiteralChars,
    pntMaskChars,
    pntCase,
    pntRange
};

enum TtsMaskOption : uint8_t {
    moNone,
    moUpper,
    moOptUpper,
    moLower,
    moOptLower,
    moFullCompare,
    moConvertInput,
    moInsertLiteral,
    moCheckUnique
};
using TtsMaskOptions = uint16_t; // bit n = member n
constexpr TtsMaskOptions MaskOptionBit(TtsMaskOption Option) { return uint16_t(1u << Option); }

class TtsPictureNode
{
public:
    virtual ~TtsPictureNode() = default;

    TtsPictureNodeType NodeType = pntNone;
    int32_t Count = 1; // -1: no upper limit
    bool IsOptional = false;
    bool Negate = false;
    int32_t StartPos = 0;
    int32_t HighPos = 0;
    int32_t Length = 0;
    std::unique_ptr<TtsPictureNode> FirstChild;
    std::unique_ptr<TtsPictureNode> NextNode;
    std::unique_ptr<TtsPictureNode> NextAlternative;
};

struct TtsPictureList
{
    std::unique_ptr<TtsPictureNode> Root;
};

// The entries of the groups and repetitions entered on the current path of
// the search; an entry's 1-based index names it, 0 is none.
class TtsParseStack
{
public:
    struct Entry
    {
        int32_t ParentIndex;
        const TtsPictureNode *Node;
        int32_t Repetition;
        int32_t PushPos;
    };

    int32_t Push(int32_t ParentIndex, const TtsPictureNode *Node, int32_t Repetition,
                 int32_t PushPos)
    {
        if (FCount == FEntries.size())
            Grow();
        Entry &E = FEntries[FCount++];
        E.ParentIndex = ParentIndex;
        E.Node = Node;
        E.Repetition = Repetition;
        E.PushPos = PushPos;
        return static_cast<int32_t>(FCount);
    }
    void Pop();
    void Reset() { FCount = 0; }
    void Truncate(int32_t Count) { FCount = std::min(FCount, static_cast<size_t>(Count)); }
    int32_t Count() const { return static_cast<int32_t>(FCount); }
    const Entry &operator[](int32_t Index) const
    {
        return FEntries[static_cast<size_t>(Index - 1)];
    }

private:
    void Grow();
    // The entries in use are the first FCount; the others stay allocated,
    // so that a push only writes its entry.
    std::vector<Entry> FEntries; // grows geometrically
    size_t FCount = 0;
};

class TtsMask;

class TtsTextCase : public TPersistent
{
public:
    explicit TtsTextCase(TtsMask *AMask) : FMask(AMask) {}
    void Assign(const TPersistent *Source) override;

    TtsCaseType CaseType() const { return FCaseType; }
    void SetCaseType(TtsCaseType Value);
    bool Optional() const { return FOptional; }
    void SetOptional(bool Value);

private:
    TtsMask *FMask;
    TtsCaseType FCaseType = cstNone;
    bool FOptional = false;
};

// The parsed form of one mask's picture, and the matcher over it.
class TtsTextMask : public TPersistent
{
public:
    explicit TtsTextMask(TtsMask *AMask);
    ~TtsTextMask() override;

    const AnsiString &Picture() const { return FPicture; }
    // Stores the text and checks its syntax; the tree is built on the first
    // check after. Raises EtsMaskError on a syntax error, after which every
    // text and insertion passes.
    void SetPicture(const AnsiString &Value);
    bool PictureValid() const { return FPictureValid; }

    bool ValidText(const AnsiString &Text, bool FullCompare);
    bool ValidInput(const AnsiString &Text, AnsiString &Insert, int32_t InsertPos, bool FullCompare,
                    bool AutoFill);

    // A check may take at most this much work: a fixed part, and a part for
    // each character of the text with each node of the picture. Pictures
    // written for real fields use a few steps per character; a crafted one
    // that would backtrack for longer is refused, and WorkExhausted tells
    // that the last check was refused for this reason and not by the picture.
    static constexpr int64_t BaseWorkAllowance = 100000;
    static constexpr int64_t WorkPerCharAndNode = 64;
    bool WorkExhausted() const { return FExhausted; }

private:
    struct Search;

    void ParsePicture(bool Build);
    int64_t WorkAllowance(size_t TextLength) const;
    const TtsPictureNode *GetPictureList();
    std::unique_ptr<TtsPictureNode> GetNextAlternative(char Closing);
    std::unique_ptr<TtsPictureNode> GetNextItem();
    std::unique_ptr<TtsPictureNode> GetGroup(int32_t Count);
    bool IsRange(int32_t &Low, int32_t &High, bool &Negate) const;
    std::unique_ptr<TtsPictureNode> NewNode(TtsPictureNodeType Type) const;
    int32_t CharCount(int32_t Pos) const;
    [[noreturn]] void InvalidChar(int32_t Pos) const;
    [[noreturn]] void Expected(char Closing, int32_t Pos) const;
    [[noreturn]] void UnexpectedEnd() const;

    TtsMask *FMask;
    TtsPictureList FList;
    AnsiString FPicture;
    AnsiString FParsed; // the picture being parsed ("[*@]" for an empty one)
    int32_t FPictureLength = 0;
    int32_t FPos = 1;
    bool FPictureValid = true;
    bool FBuildTree = false;
    bool FTreeBuilt = false;
    bool FExhausted = false;
    int64_t FNodeCount = 0;
    // The search state of the last check, kept so that its stacks keep
    // their capacity: typing into a long text checks it on every key.
    std::unique_ptr<Search> FSearch;
    Search &FreshSearch();
};

class TtsMaskItem : public TCollectionItem
{
public:
    using TCollectionItem::TCollectionItem;

    virtual TtsMaskChecks GetAutoFill() const = 0;
    virtual void SetAutoFill(TtsMaskChecks Value) = 0;
    virtual TtsMaskChecks GetEvaluate() const = 0;
    virtual void SetEvaluate(TtsMaskChecks Value) = 0;
    virtual AnsiString GetName() const = 0;
    virtual void SetName(const AnsiString &Value) = 0;
    virtual AnsiString GetPicture() const = 0;
    virtual void SetPicture(const AnsiString &Value) = 0;
    virtual TtsTextCase *GetTextCase() const = 0;
    virtual void SetTextCase(const TtsTextCase *Value) = 0;
    virtual std::function<void(TObject *)> GetOnChange() const = 0;
    virtual void SetOnChange(std::function<void(TObject *)> Value) = 0;
    using TtsMaskErrorEvent = std::function<void(TObject *, const AnsiString &, bool &)>;
    virtual TtsMaskErrorEvent GetOnParseError() const = 0;
    virtual void SetOnParseError(TtsMaskErrorEvent Value) = 0;
    virtual bool ValidText(const AnsiString &Text, bool FullCompare) = 0;
    virtual bool ValidInput(const AnsiString &Text, AnsiString &Insert, int32_t InsertPos,
                            bool FullCompare, bool AutoFill) = 0;
};

class TtsMaskDefsComponent;

class TtsMask : public TtsMaskItem
{
public:
    explicit TtsMask(TCollection *ACollection);
    ~TtsMask() override;

    TtsMaskChecks GetAutoFill() const override { return FAutoFill; }
    void SetAutoFill(TtsMaskChecks Value) override;
    TtsMaskChecks GetEvaluate() const override { return FEvaluate; }
    void SetEvaluate(TtsMaskChecks Value) override;
    AnsiString GetName() const override { return FName; }
    void SetName(const AnsiString &Value) override;
    AnsiString GetPicture() const override { return FPicture; }
    void SetPicture(const AnsiString &Value) override;
    TtsTextCase *GetTextCase() const override { return FTextCase.get(); }
    void SetTextCase(const TtsTextCase *Value) override;
    std::function<void(TObject *)> GetOnChange() const override { return FOnChange; }
    void SetOnChange(std::function<void(TObject *)> Value) override
    {
        FOnChange = std::move(Value);
    }
    TtsMaskErrorEvent GetOnParseError() const override { return FOnParseError; }
    void SetOnParseError(TtsMaskErrorEvent Value) override { FOnParseError = std::move(Value); }
    bool ValidText(const AnsiString &Text, bool FullCompare) override;
    bool ValidInput(const AnsiString &Text, AnsiString &Insert, int32_t InsertPos, bool FullCompare,
                    bool AutoFill) override;

    // Whether the last check was refused because it took too much work.
    bool WorkExhausted() const { return FTextMask->WorkExhausted(); }

    void Assign(const TPersistent *Source) override;
    AnsiString GetDisplayName() const { return FName; }
    virtual TtsMaskDefsComponent *ParentComponent() const;
    virtual void Changed();
    virtual void DoChange();

    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    // Raises EtsMaskError with the component's name in front of Msg.
    [[noreturn]] void InvalidOp(const AnsiString &Msg) const;
    void DoParseError(const AnsiString &Msg, bool &RaiseError);

private:
    std::unique_ptr<TtsTextMask> FTextMask;
    TtsMaskChecks FAutoFill = DefaultMaskChecks;
    TtsMaskChecks FEvaluate = DefaultMaskChecks;
    int32_t FUpdateCount = 0;
    AnsiString FName;
    AnsiString FPicture;
    std::unique_ptr<TtsTextCase> FTextCase;
    std::function<void(TObject *)> FOnChange;
    TtsMaskErrorEvent FOnParseError;
};

class TtsMaskDefs;

class TtsMaskCollection : public TCollection
{
public:
    explicit TtsMaskCollection(TtsMaskDefs *AOwner);

    TtsMaskDefs *GetOwner() const { return FOwner; }
    TtsMask *Add();
    void Delete(int32_t Index);
    TtsMask *Items(int32_t Index) const;
    // The first mask of that name without regard to case, -1 when none.
    int32_t NameIndex(const AnsiString &Name) const;
    TtsMask *GetMask(const AnsiString &Name) const;
    TtsMask *GetMask(int32_t Index) const; // EListError out of range
    void SetMask(const AnsiString &Name, const TtsMaskItem *Mask);
    void SetMask(int32_t Index, const TtsMaskItem *Mask);
    AnsiString FindUniqueName(const TtsMask *Item) const;
    void Update(TtsMask *Item);

private:
    TtsMaskDefs *FOwner;
};

class TtsMaskLink;

class TtsMaskDefsComponent : public TComponent
{
public:
    using TComponent::TComponent;
    virtual void RemoveLink(TtsMaskLink *Link) = 0;
    virtual void AddLink(TtsMaskLink *Link) = 0;
    virtual TtsMaskItem *GetMask(const AnsiString &Name) const = 0;
    virtual TtsMaskItem *GetMask(int32_t Index) const = 0;
    virtual void SetMask(const AnsiString &Name, const TtsMaskItem *Item) = 0;
    virtual void SetMask(int32_t Index, const TtsMaskItem *Item) = 0;
};

class TtsMaskDefs : public TtsMaskDefsComponent
{
public:
    explicit TtsMaskDefs(TComponent *AOwner);
    ~TtsMaskDefs() override;

    void RemoveLink(TtsMaskLink *Link) override;
    void AddLink(TtsMaskLink *Link) override;
    TtsMaskItem *GetMask(const AnsiString &Name) const override;
    TtsMaskItem *GetMask(int32_t Index) const override;
    void SetMask(const AnsiString &Name, const TtsMaskItem *Item) override;
    void SetMask(int32_t Index, const TtsMaskItem *Item) override;
    virtual void Changed(TtsMask *Mask);
    void DoParseError(TObject *Sender, const AnsiString &Msg, bool &RaiseError);

    TtsMaskCollection &Masks() { return *FMasks; }

private:
    std::unique_ptr<TtsMaskCollection> FMasks;
    std::vector<TtsMaskLink *> FLinks;
};

class TtsMaskLink : public TPersistent
{
public:
    ~TtsMaskLink() override;
    TtsMaskDefsComponent *MaskDefs() const { return FMaskDefs; }
    void SetMaskDefs(TtsMaskDefsComponent *Value);
    TtsMaskItem *GetMask(const AnsiString &Name) const;
    virtual void MaskChanged(TtsMask *) {}
    virtual void MaskDefsDeleted() {}

private:
    friend class TtsMaskDefs;
    TtsMaskDefsComponent *FMaskDefs = nullptr;
};
