#include "grid/support/TSMask.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "grid/support/Tsmbcs.h"
#include "platform/vcl/SysUtils.h"

namespace {

bool IsMaskChar(char C) { return C == '#' || C == '?' || C == '&' || C == '@' || C == '!'; }

bool IsSpecial(char C) { return std::strchr("!#&*,<>?@[]^{}", C) != nullptr && C != '\0'; }

bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '\0'; }

// Bytes of the character at the 1-based position, at least 1 inside the
// text. S is a whole string's contents, so a NUL byte follows it.
int32_t CharLen(std::string_view S, int32_t Pos)
{
    if (Pos < 1 || Pos > static_cast<int32_t>(S.size()))
        return 0;
    return std::max<int32_t>(1, CharLengthAt(S.data(), Pos - 1));
}

// Letters and their cases: ASCII and the Latin-1 letters. A conversion that
// would change a character's byte length is not made.
uint32_t Decode(const std::string &Ch)
{
    const auto *B = reinterpret_cast<const unsigned char *>(Ch.data());
    if (Ch.size() == 1)
        return B[0];
    if (Ch.size() == 2 && (B[0] & 0xE0) == 0xC0)
        return ((B[0] & 0x1Fu) << 6) | (B[1] & 0x3Fu);
    return 0xFFFFFFFF;
}

std::string Encode(uint32_t Code)
{
    if (Code < 0x80)
        return std::string(1, static_cast<char>(Code));
    return {static_cast<char>(0xC0 | (Code >> 6)), static_cast<char>(0x80 | (Code & 0x3F))};
}

bool IsUpperCode(uint32_t C)
{
    return (C >= 'A' && C <= 'Z') || (C >= 0xC0 && C <= 0xDE && C != 0xD7);
}
bool IsLowerCode(uint32_t C)
{
    return (C >= 'a' && C <= 'z') || (C >= 0xDF && C <= 0xFF && C != 0xF7);
}

bool IsLetter(const std::string &Ch)
{
    const uint32_t C = Decode(Ch);
    return IsUpperCode(C) || IsLowerCode(C);
}

std::string ToUpperChar(const std::string &Ch)
{
    const uint32_t C = Decode(Ch);
    if (!IsLowerCode(C) || C == 0xDF || C == 0xFF)
        return Ch;
    return Encode(C - 0x20);
}

std::string ToLowerChar(const std::string &Ch)
{
    const uint32_t C = Decode(Ch);
    if (!IsUpperCode(C))
        return Ch;
    return Encode(C + 0x20);
}

bool EqualIgnoringCase(const std::string &A, const std::string &B)
{
    if (A.size() != B.size())
        return false;
    size_t I = 0;
    while (I < A.size()) {
        const int32_t N = std::max<int32_t>(1, CharLengthAt(A.c_str(), static_cast<int32_t>(I)));
        const std::string CA = A.substr(I, static_cast<size_t>(N));
        const std::string CB = B.substr(I, static_cast<size_t>(N));
        if (CA != CB && ToUpperChar(CA) != ToUpperChar(CB))
            return false;
        I += static_cast<size_t>(N);
    }
    return true;
}

constexpr TtsMaskOptions CaseOptions = MaskOptionBit(moUpper) | MaskOptionBit(moOptUpper) |
                                       MaskOptionBit(moLower) | MaskOptionBit(moOptLower);

enum class TCaseRule { None, StrictUpper, StrictLower, TypedUpper, TypedLower };

// A hash table for the search's memo: open addressing in one array, emptied
// in constant time by moving to a new generation, so that checking many
// short texts one after another neither allocates nor frees per entry and
// a long text's capacity is kept for the next check.
template <class Key, class Value, class Hash> class TFlatTable
{
public:
    void Clear()
    {
        FUsed = 0;
        if (++FGeneration == 0) {
            for (Slot &S : FSlots)
                S.Generation = 0;
            FGeneration = 1;
        }
    }
    bool Empty() const { return FUsed == 0; }
    size_t Size() const { return FUsed; }

    // The value under the key, stored as Value first when there was none.
    Value &TryEmplace(const Key &K, const Value &V)
    {
        if ((FUsed + 1) * 2 > FSlots.size())
            Grow();
        Slot &S = FSlots[Probe(K)];
        if (S.Generation != FGeneration) {
            S = {K, V, FGeneration};
            ++FUsed;
        }
        return S.Val;
    }
    bool Contains(const Key &K) const
    {
        return !FSlots.empty() && FSlots[Probe(K)].Generation == FGeneration;
    }

private:
    struct Slot
    {
        Key K;
        Value Val;
        uint32_t Generation;
    };
    // The slot holding the key, or the empty one where it would go.
    size_t Probe(const Key &K) const
    {
        const size_t Mask = FSlots.size() - 1;
        size_t I = static_cast<size_t>((Hash()(K) * 0x9E3779B97F4A7C15ull) >> 32) & Mask;
        while (FSlots[I].Generation == FGeneration && !(FSlots[I].K == K))
            I = (I + 1) & Mask;
        return I;
    }
    void Grow()
    {
        std::vector<Slot> Old;
        Old.swap(FSlots);
        FSlots.assign(std::max<size_t>(16, Old.size() * 2), Slot{Key{}, Value{}, 0});
        const uint32_t OldGeneration = FGeneration;
        FGeneration = 1;
        for (const Slot &S : Old)
            if (S.Generation == OldGeneration)
                FSlots[Probe(S.K)] = {S.K, S.Val, FGeneration};
    }

    std::vector<Slot> FSlots; // a power of two in size, at most half full
    size_t FUsed = 0;
    uint32_t FGeneration = 1;
};

} // namespace

// --- parse stack -----------------------------------------------------------

void TtsParseStack::Grow() { FEntries.resize(std::max<size_t>(16, FEntries.size() * 2)); }

void TtsParseStack::Pop()
{
    if (FCount > 0)
        --FCount;
}

// --- case settings ---------------------------------------------------------

void TtsTextCase::Assign(const TPersistent *Source)
{
    if (const auto *Other = dynamic_cast<const TtsTextCase *>(Source)) {
        FCaseType = Other->FCaseType;
        FOptional = Other->FOptional;
        if (FMask)
            FMask->Changed();
        return;
    }
    TPersistent::Assign(Source);
}

void TtsTextCase::SetCaseType(TtsCaseType Value)
{
    if (Value == FCaseType)
        return;
    FCaseType = Value;
    if (FMask)
        FMask->Changed();
}

void TtsTextCase::SetOptional(bool Value)
{
    if (Value == FOptional)
        return;
    FOptional = Value;
    if (FMask)
        FMask->Changed();
}

// --- parsing ---------------------------------------------------------------

int32_t TtsTextMask::CharCount(int32_t Pos) const
{
    return std::max<int32_t>(1, CharLen(FParsed, Pos));
}

void TtsTextMask::InvalidChar(int32_t Pos) const
{
    const AnsiString Name = FMask ? FMask->GetName() : AnsiString();
    const AnsiString Msg = Format(
        "Error in mask %s, invalid character '%s' at position %d", Name.c_str(),
        FParsed.substr(static_cast<size_t>(Pos - 1), static_cast<size_t>(CharCount(Pos))).c_str(),
        Pos);
    if (FMask)
        FMask->InvalidOp(Msg);
    throw EtsMaskError(Msg);
}

void TtsTextMask::Expected(char Closing, int32_t Pos) const
{
    const AnsiString Name = FMask ? FMask->GetName() : AnsiString();
    const AnsiString Msg =
        Format("Error in mask %s, expected '%c' at position %d", Name.c_str(), Closing, Pos);
    if (FMask)
        FMask->InvalidOp(Msg);
    throw EtsMaskError(Msg);
}

void TtsTextMask::UnexpectedEnd() const
{
    const AnsiString Name = FMask ? FMask->GetName() : AnsiString();
    const AnsiString Msg = Format("Error in mask %s, unexpected end of picture", Name.c_str());
    if (FMask)
        FMask->InvalidOp(Msg);
    throw EtsMaskError(Msg);
}

std::unique_ptr<TtsPictureNode> TtsTextMask::NewNode(TtsPictureNodeType Type) const
{
    auto Node = std::make_unique<TtsPictureNode>();
    Node->NodeType = Type;
    Node->StartPos = FPos;
    return Node;
}

void TtsTextMask::ParsePicture(bool Build)
{
    FPictureValid = true;
    FParsed = FPicture.empty() && Build ? AnsiString("[*@]") : FPicture;
    FPictureLength = static_cast<int32_t>(FParsed.size());
    if (FParsed.empty())
        return;
    FBuildTree = Build;
    FPos = 1;
    try {
        auto First = GetNextAlternative('\0');
        if (Build) {
            auto Root = std::make_unique<TtsPictureNode>();
            Root->NodeType = pntGroup;
            Root->StartPos = 1;
            Root->Length = FPictureLength;
            Root->FirstChild = std::move(First);
            FList.Root = std::move(Root);
        }
    } catch (...) {
        FPictureValid = false;
        throw;
    }
}

std::unique_ptr<TtsPictureNode> TtsTextMask::GetNextAlternative(char Closing)
{
    std::unique_ptr<TtsPictureNode> First;
    TtsPictureNode *Last = nullptr;
    while (FPos <= FPictureLength && FParsed[FPos - 1] != Closing && FParsed[FPos - 1] != ',') {
        auto Item = GetNextItem();
        TtsPictureNode *Raw = Item.get();
        if (Last)
            Last->NextNode = std::move(Item);
        else
            First = std::move(Item);
        Last = Raw;
    }
    if (FPos <= FPictureLength && FParsed[FPos - 1] == ',')
        ++FPos;
    return First;
}

std::unique_ptr<TtsPictureNode> TtsTextMask::GetNextItem()
{
    int32_t Count = 1;
    bool Counted = false;
    if (FParsed[FPos - 1] == '*') {
        Counted = true;
        const int32_t DigitsStart = ++FPos;
        while (FPos <= FPictureLength && FParsed[FPos - 1] >= '0' && FParsed[FPos - 1] <= '9')
            ++FPos;
        Count = FPos == DigitsStart
                    ? -1
                    : StrToInt(FParsed.substr(static_cast<size_t>(DigitsStart - 1),
                                              static_cast<size_t>(FPos - DigitsStart)));
        if (FPos > FPictureLength)
            UnexpectedEnd();
    }
    const char C = FParsed[FPos - 1];
    std::unique_ptr<TtsPictureNode> Node;
    if (C == ';') {
        if (FPos >= FPictureLength)
            UnexpectedEnd();
        Node = NewNode(pntLiteralChars);
        Node->Length = 1 + CharCount(FPos + 1);
    } else if (!IsSpecial(C)) {
        Node = NewNode(pntLiteralChars);
        Node->Length = CharCount(FPos);
    } else if (IsMaskChar(C)) {
        Node = NewNode(pntMaskChars);
        Node->Length = 1;
        if (!Counted)
            while (FPos + Node->Length <= FPictureLength &&
                   IsMaskChar(FParsed[FPos + Node->Length - 1]))
                ++Node->Length;
    } else if (C == '[' || C == '{') {
        Node = GetGroup(Count);
        Node->Count = Count;
        return Node;
    } else if ((C == '<' || C == '>') && !Counted) {
        Node = NewNode(pntCase);
        const char Next = FPos < FPictureLength ? FParsed[FPos] : '\0';
        Node->Length =
            (C == '<' && (Next == '<' || Next == '>')) || (C == '>' && Next == '>') ? 2 : 1;
    } else {
        InvalidChar(FPos);
    }
    FPos += Node->Length;
    Node->Count = Count;
    return Node;
}

bool TtsTextMask::IsRange(int32_t &Low, int32_t &High, bool &Negate) const
{
    int32_t P = FPos;
    const char Closing = FParsed[FPos - 2] == '[' ? ']' : '}';
    auto Literal = [&](int32_t &At) {
        if (P > FPictureLength)
            return false;
        if (FParsed[P - 1] == ';') {
            if (P >= FPictureLength)
                return false;
            At = P + 1;
            P += 1 + CharCount(P + 1);
            return true;
        }
        if (IsSpecial(FParsed[P - 1]))
            return false;
        At = P;
        P += CharCount(P);
        return true;
    };
    Negate = P <= FPictureLength && FParsed[P - 1] == '^';
    if (Negate)
        ++P;
    if (!Literal(Low) || P > FPictureLength || FParsed[P - 1] != '-')
        return false;
    ++P;
    if (!Literal(High))
        return false;
    return P <= FPictureLength && FParsed[P - 1] == Closing;
}

std::unique_ptr<TtsPictureNode> TtsTextMask::GetGroup(int32_t Count)
{
    auto Group = NewNode(pntGroup);
    const char Opening = FParsed[FPos - 1];
    const char Closing = Opening == '[' ? ']' : '}';
    Group->IsOptional = Opening == '[';
    Group->Count = 1;
    ++FPos;
    int32_t Low = 0, High = 0;
    bool Negate = false;
    if (FPos <= FPictureLength && IsRange(Low, High, Negate)) {
        auto Range = NewNode(pntRange);
        Range->Negate = Negate;
        Range->StartPos = Low;
        Range->HighPos = High;
        Range->Length = High + CharCount(High) - FPos;
        FPos += Range->Length;
        Group->FirstChild = std::move(Range);
    } else {
        TtsPictureNode *LastAlternative = nullptr;
        while (FPos <= FPictureLength && FParsed[FPos - 1] != Closing) {
            auto Alternative = GetNextAlternative(Closing);
            if (!Alternative)
                continue;
            TtsPictureNode *Raw = Alternative.get();
            if (LastAlternative)
                LastAlternative->NextAlternative = std::move(Alternative);
            else
                Group->FirstChild = std::move(Alternative);
            LastAlternative = Raw;
        }
    }
    if (FPos > FPictureLength || FParsed[FPos - 1] != Closing)
        Expected(Closing, FPos);
    ++FPos;
    Group->Length = FPos - Group->StartPos;
    (void)Count;
    return Group;
}

void TtsTextMask::SetPicture(const AnsiString &Value)
{
    if (Value == FPicture)
        return;
    FList.Root.reset();
    FTreeBuilt = false;
    FPicture = Value;
    ParsePicture(false);
}

// --- matching --------------------------------------------------------------

// One search of a text against the tree. The two operations of the search,
// matching a node at a repetition and continuing after a stack entry, call
// each other once per matched item; they run here as frames on a heap
// vector so that the depth of the search is bounded by memory, not by the
// thread's stack. A frame saves the record as positions: the text position
// is the entry's, the text's in-place changes are undone through a log and
// the literal fill is cut back to its saved length.
struct TtsTextMask::Search
{
    explicit Search(const AnsiString &APicture) : Picture(APicture) {}

    // Back to the state of a new search, keeping the containers' capacity.
    void Reset(TtsCaseType ACaseType, bool ACaseOptional)
    {
        CaseType = ACaseType;
        CaseOptional = ACaseOptional;
        Budget = 0;
        Steps = 0;
        Exhausted = false;
        if (Chains.Size() > MaxKeptChains)
            ForgetChains();
        // Entry 0's chain stays 0; the others are set when pushed.
        Failed.Clear();
        Successes = 0;
        Text = {};
        OwnText.clear();
        Pos = 1;
        InputStart = 0;
        InputLength = 0;
        FillLiterals.clear();
        ResultLiterals.clear();
        CommonLiterals.clear();
        ResultInput.clear();
        Counter = 0;
        UndoLog.clear();
        Stack.Reset();
        FrameCount = 0;
    }

    const AnsiString &Picture;
    TtsCaseType CaseType = cstNone;
    bool CaseOptional = false;

    // Backtracking over nested repetitions can take exponential time on a
    // crafted picture, and a picture comes from a stored layout. Every step
    // of the search and every character copied or compared on its behalf is
    // counted; a search that uses up its allowance is refused.
    int64_t Budget = 0;
    mutable int64_t Steps = 0;
    bool Exhausted = false;
    void Charge(size_t Work) const { Steps += static_cast<int64_t>(Work); }

    // Matching a node at a repetition under an entry, with all that comes
    // after it, depends only on the node, the repetition, the entries above,
    // the text position, the options and whether the match counter is below
    // 2: the text from the position on is as given, and what a path changed
    // before it (case, literals overwritten with the picture's case) does
    // not change what is a blank or a period. An entry's start position is
    // only ever compared with the current position, which is never before
    // it, and start positions do not fall going inwards; so of the entries
    // above, only which innermost ones started where their parent did
    // matters. A match that failed without reaching a success fails again in
    // the same state, and is not searched twice. Entries with equal chains
    // above them share one chain number.
    struct ChainKey
    {
        int64_t Parent;
        const TtsPictureNode *Node;
        int32_t Repetition;
        bool SameStartAsParent;
        bool operator==(const ChainKey &) const = default;
    };
    struct ChainHash
    {
        size_t operator()(const ChainKey &K) const
        {
            size_t H = std::hash<const void *>()(K.Node);
            H = H * 1000003u ^ std::hash<int64_t>()(K.Parent);
            H = H * 1000003u ^ std::hash<int32_t>()(K.Repetition);
            return H * 2 + K.SameStartAsParent;
        }
    };
    struct FailKey
    {
        int64_t Chain;
        int32_t Pos;
        uint32_t OptsAndCounter;
        bool operator==(const FailKey &) const = default;
    };
    struct FailHash
    {
        size_t operator()(const FailKey &K) const
        {
            size_t H = std::hash<int64_t>()(K.Chain);
            H = H * 1000003u ^ std::hash<int32_t>()(K.Pos);
            return H * 1000003u ^ std::hash<uint32_t>()(K.OptsAndCounter);
        }
    };
    // Chain numbers only ever meet within one check, but a chain keeps its
    // number from one check to the next, so that checks of a picture in a
    // row find the numbers of its chains instead of hashing them anew; the
    // numbers are forgotten when the tree changes or when they grow many.
    TFlatTable<ChainKey, int64_t, ChainHash> Chains;
    static constexpr size_t MaxKeptChains = 1 << 14;
    // By entry index, the chain last numbered there: an entry pushed again
    // in the same place, as repetitions and the next check's entries are,
    // is mostly the same chain.
    struct LastChain
    {
        ChainKey Key;
        int64_t Chain;
        uint32_t Epoch;
    };
    std::vector<LastChain> LastChains;
    uint32_t ChainEpoch = 1;
    void ForgetChains()
    {
        Chains.Clear();
        if (++ChainEpoch == 0) {
            for (LastChain &L : LastChains)
                L.Epoch = 0;
            ChainEpoch = 1;
        }
    }
    std::vector<int64_t> EntryChain{0}; // by entry index; entry 0 is none; kept in size
    TFlatTable<FailKey, bool, FailHash> Failed;
    int64_t Successes = 0;

    // An entry's chain number is worked out when a failure is remembered or
    // looked up, never for searches that remember none: -1 until then.
    int32_t PushEntry(int32_t Parent, const TtsPictureNode *Node, int32_t Rep)
    {
        const int32_t E = Stack.Push(Parent, Node, Rep, Pos);
        if (EntryChain.size() <= static_cast<size_t>(E))
            EntryChain.resize(static_cast<size_t>(E) + 1);
        EntryChain[static_cast<size_t>(E)] = -1;
        return E;
    }

    // Worked out from the outermost entry still unknown inwards, without
    // recursion: a picture's groups may nest deeply.
    int64_t ChainOf(int32_t E)
    {
        if (EntryChain[static_cast<size_t>(E)] >= 0)
            return EntryChain[static_cast<size_t>(E)];
        // Mostly only the entry itself is new, and the same chain as was
        // last numbered at its index.
        if (EntryChain[static_cast<size_t>(Stack[E].ParentIndex)] >= 0) {
            if (static_cast<size_t>(E) < LastChains.size()) {
                const LastChain &Last = LastChains[static_cast<size_t>(E)];
                if (Last.Epoch == ChainEpoch && IsChainOf(Last.Key, E))
                    return EntryChain[static_cast<size_t>(E)] = Last.Chain;
            }
            return EntryChain[static_cast<size_t>(E)] = ChainNumber(E);
        }
        Unknown.clear();
        for (int32_t At = E; At != 0 && EntryChain[static_cast<size_t>(At)] < 0;
             At = Stack[At].ParentIndex)
            Unknown.push_back(At);
        for (auto It = Unknown.rbegin(); It != Unknown.rend(); ++It)
            EntryChain[static_cast<size_t>(*It)] = ChainNumber(*It);
        return EntryChain[static_cast<size_t>(E)];
    }
    std::vector<int32_t> Unknown;

    // What names the chain of an entry whose parent's chain is known.
    ChainKey ChainKeyOf(int32_t E) const
    {
        const TtsParseStack::Entry &Entry = Stack[E];
        const int32_t Parent = Entry.ParentIndex;
        // Past the first, repetitions without an upper limit differ only in
        // whether there were any.
        const int32_t Key =
            Entry.Node->Count == -1 ? std::min(Entry.Repetition, 1) : Entry.Repetition;
        return {EntryChain[static_cast<size_t>(Parent)], Entry.Node, Key,
                Parent != 0 && Stack[Parent].PushPos == Entry.PushPos};
    }

    // ChainKeyOf(E) == Key, compared field by field where the entry is.
    bool IsChainOf(const ChainKey &Key, int32_t E) const
    {
        const TtsParseStack::Entry &Entry = Stack[E];
        const int32_t Parent = Entry.ParentIndex;
        return Key.Node == Entry.Node &&
               Key.Repetition ==
                   (Entry.Node->Count == -1 ? std::min(Entry.Repetition, 1) : Entry.Repetition) &&
               Key.Parent == EntryChain[static_cast<size_t>(Parent)] &&
               Key.SameStartAsParent == (Parent != 0 && Stack[Parent].PushPos == Entry.PushPos);
    }

    // The chain number of an entry whose parent's is known.
    int64_t ChainNumber(int32_t E)
    {
        const ChainKey Chain = ChainKeyOf(E);
        if (LastChains.size() <= static_cast<size_t>(E))
            LastChains.resize(static_cast<size_t>(E) + 1, LastChain{ChainKey{}, 0, 0});
        LastChain &Last = LastChains[static_cast<size_t>(E)];
        if (Last.Epoch != ChainEpoch || !(Last.Key == Chain))
            Last = {Chain, Chains.TryEmplace(Chain, static_cast<int64_t>(Chains.Size()) + 1),
                    ChainEpoch};
        return Last.Chain;
    }

    // Matching a node at a repetition (without the alternatives after it)
    // is keyed by the entry it pushes and the position it starts from.
    FailKey FailKeyOf(int32_t E, TtsMaskOptions Opts)
    {
        return {ChainOf(E), Stack[E].PushPos, uint32_t(Opts) << 2 | uint32_t(std::min(Counter, 2))};
    }

    // The text searched: the caller's own while nothing is typed, since only
    // typed characters are ever converted, else OwnText, which conversions
    // change in place. Either is a whole string's contents.
    std::string_view Text;
    std::string OwnText;
    int32_t Pos = 1;
    int32_t InputStart = 0;
    int32_t InputLength = 0;
    std::string FillLiterals;
    std::string ResultLiterals, CommonLiterals, ResultInput;
    int32_t Counter = 0;

    struct Undo
    {
        int32_t At;
        std::string Old;
    };
    std::vector<Undo> UndoLog;
    TtsParseStack Stack;

    enum TKind : uint8_t { kMatch, kNext };
    enum TStage : uint8_t { sAfterCall, sAfterLiteral };
    struct Frame
    {
        TKind Kind;
        TStage Stage;
        TtsMaskOptions Opts;
        int32_t E;
        int32_t UndoLength;
        int32_t FillLength;
        int32_t CounterBefore;
        bool FromText;
        bool FirstEntry; // entered as the start of an alternative, not as a repetition
        int64_t SuccessesBefore;
        int64_t StepsBefore;
        size_t FailedBefore;
    };
    // The frames in use are the first FrameCount; the others are kept
    // constructed, so that pushing a frame only writes it.
    std::vector<Frame> Frames;
    size_t FrameCount = 0;
    Frame &TopFrame() { return Frames[FrameCount - 1]; }
    void PopFrame() { --FrameCount; }

    // Written field by field in place: a frame built aside and copied in
    // is read back in wider pieces than it was written, which stalls.
    void PushFrame(TKind Kind, TtsMaskOptions Opts, int32_t E, bool FirstEntry)
    {
        if (FrameCount == Frames.size())
            Frames.resize(std::max<size_t>(16, Frames.size() * 2));
        Frame &F = Frames[FrameCount++];
        F.Kind = Kind;
        F.Stage = sAfterCall;
        F.Opts = Opts;
        F.E = E;
        F.UndoLength = static_cast<int32_t>(UndoLog.size());
        F.FillLength = static_cast<int32_t>(FillLiterals.size());
        F.CounterBefore = Counter;
        F.FromText = false;
        F.FirstEntry = FirstEntry;
        F.SuccessesBefore = Successes;
        F.StepsBefore = Steps;
        F.FailedBefore = Failed.Size();
    }

    // Going on after an entry that must repeat tries its next repetition
    // first, and when everything after failed, tries that repetition again.
    // A try that remembered no failure and reached no success left nothing
    // behind: the text, the literals, the stack and the memo are as they
    // were, so a second try from the same state would walk the same steps
    // to the same failure.
    bool SameTryFailedBefore(const Frame &F, const TtsParseStack::Entry &Entry) const
    {
        return !Entry.Node->IsOptional && Entry.Repetition < Entry.Node->Count &&
               Successes == F.SuccessesBefore && Failed.Size() == F.FailedBefore;
    }

    int32_t Length() const { return static_cast<int32_t>(Text.size()); }
    bool Typed(int32_t At) const
    {
        return InputStart > 0 && At >= InputStart && At < InputStart + InputLength;
    }

    void Replace(int32_t At, const std::string &New)
    {
        const std::string Old(Text.substr(static_cast<size_t>(At - 1), New.size()));
        if (Old == New)
            return;
        UndoLog.push_back({At, Old});
        OwnText.replace(static_cast<size_t>(At - 1), New.size(), New);
        Text = OwnText;
    }

    void Restore(const Frame &F)
    {
        if (!UndoLog.empty() || FillLiterals.size() != static_cast<size_t>(F.FillLength))
            RestoreText(F);
        Pos = Stack[F.E].PushPos;
    }
    void RestoreText(const Frame &F)
    {
        if (!UndoLog.empty())
            UndoTo(F.UndoLength);
        FillLiterals.resize(static_cast<size_t>(F.FillLength));
    }
    void UndoTo(int32_t Length)
    {
        while (static_cast<int32_t>(UndoLog.size()) > Length) {
            const Undo &U = UndoLog.back();
            OwnText.replace(static_cast<size_t>(U.At - 1), U.Old.size(), U.Old);
            UndoLog.pop_back();
        }
        Text = OwnText;
    }

    TCaseRule GetCaseType(TtsMaskOptions Opts, TCaseRule Default) const
    {
        if (Opts & MaskOptionBit(moUpper))
            return TCaseRule::StrictUpper;
        if (Opts & MaskOptionBit(moLower))
            return TCaseRule::StrictLower;
        if (Opts & MaskOptionBit(moOptUpper))
            return TCaseRule::TypedUpper;
        if (Opts & MaskOptionBit(moOptLower))
            return TCaseRule::TypedLower;
        const TCaseRule Upper = CaseOptional ? TCaseRule::TypedUpper : TCaseRule::StrictUpper;
        switch (CaseType) {
        case cstUpper:
            return Upper;
        case cstLower:
            return CaseOptional ? TCaseRule::TypedLower : TCaseRule::StrictLower;
        case cstSentence:
            return SentenceStart() ? Upper : Default;
        case cstTitle:
            return Pos == 1 || IsBlank(Text[static_cast<size_t>(Pos - 2)]) ? Upper : Default;
        default:
            return Default;
        }
    }

    bool SentenceStart() const
    {
        if (Pos == 1)
            return true;
        for (int32_t I = Pos - 1; I >= 1; --I, Charge(1))
            if (!IsBlank(Text[static_cast<size_t>(I - 1)]))
                return Text[static_cast<size_t>(I - 1)] == '.';
        return false;
    }

    bool CanConvertCase(TtsMaskOptions Opts, TCaseRule Rule) const
    {
        return Typed(Pos) && Rule != TCaseRule::None && (Opts & MaskOptionBit(moConvertInput));
    }

    // A letter under a case rule; converts it in place when allowed.
    bool ApplyRule(TtsMaskOptions Opts, TCaseRule Rule, const std::string &Ch)
    {
        const bool Upper = Rule == TCaseRule::StrictUpper || Rule == TCaseRule::TypedUpper;
        if (CanConvertCase(Opts, Rule)) {
            const std::string New = Upper ? ToUpperChar(Ch) : ToLowerChar(Ch);
            if (New.size() == Ch.size())
                Replace(Pos, New);
            return true;
        }
        if (Rule == TCaseRule::None)
            return true;
        const bool InCase = (Upper ? ToUpperChar(Ch) : ToLowerChar(Ch)) == Ch;
        if (Rule == TCaseRule::StrictUpper || Rule == TCaseRule::StrictLower)
            return InCase;
        return !Typed(Pos) || InCase;
    }

    bool UpperOnly(TtsMaskOptions Opts, TCaseRule Rule, const std::string &Ch)
    {
        if (CanConvertCase(Opts, Rule)) {
            const std::string New = ToUpperChar(Ch);
            if (New.size() == Ch.size())
                Replace(Pos, New);
            return ToUpperChar(std::string(Text.substr(static_cast<size_t>(Pos - 1), Ch.size()))) ==
                   Text.substr(static_cast<size_t>(Pos - 1), Ch.size());
        }
        return ToUpperChar(Ch) == Ch;
    }

    // The mask characters for letters; CheckItem checks digits itself.
    bool CheckMaskChar(char M, TtsMaskOptions Opts)
    {
        if (Pos > Length())
            return false;
        const int32_t N = CharLen(Text, Pos);
        const std::string Ch(Text.substr(static_cast<size_t>(Pos - 1), static_cast<size_t>(N)));
        bool Ok = false;
        switch (M) {
        case '?':
            Ok = IsLetter(Ch) && ApplyRule(Opts, GetCaseType(Opts, TCaseRule::None), Ch);
            break;
        case '@':
            Ok = !IsLetter(Ch) || ApplyRule(Opts, GetCaseType(Opts, TCaseRule::None), Ch);
            break;
        case '&':
            Ok = IsLetter(Ch) && UpperOnly(Opts, GetCaseType(Opts, TCaseRule::StrictUpper), Ch);
            break;
        case '!':
            Ok = !IsLetter(Ch) || UpperOnly(Opts, GetCaseType(Opts, TCaseRule::None), Ch);
            break;
        default:
            break;
        }
        if (Ok)
            Pos += N;
        return Ok;
    }

    std::string PictureChar(int32_t At) const
    {
        return Picture.substr(static_cast<size_t>(At - 1),
                              static_cast<size_t>(CharLen(Picture, At)));
    }

    bool CheckRange(const TtsPictureNode *Node, TtsMaskOptions Opts)
    {
        if (Pos > Length())
            return false;
        const int32_t N = CharLen(Text, Pos);
        std::string Ch(Text.substr(static_cast<size_t>(Pos - 1), static_cast<size_t>(N)));
        const std::string Low = PictureChar(Node->StartPos), High = PictureChar(Node->HighPos);
        auto InRange = [&](const std::string &C) {
            if (C.size() == 1 && Low.size() == 1 && High.size() == 1) {
                const auto B = static_cast<unsigned char>(C[0]);
                return B >= static_cast<unsigned char>(Low[0]) &&
                       B <= static_cast<unsigned char>(High[0]);
            }
            return C.compare(Low) >= 0 && C.compare(High) <= 0;
        };
        bool In = InRange(Ch);
        if (!In && Typed(Pos) && (Opts & MaskOptionBit(moConvertInput)) && IsLetter(Ch) &&
            !Node->Negate) {
            const std::string Flipped = ToUpperChar(Ch) == Ch ? ToLowerChar(Ch) : ToUpperChar(Ch);
            if (Flipped.size() == Ch.size() && InRange(Flipped)) {
                Replace(Pos, Flipped);
                In = true;
            }
        }
        const bool Ok = In != Node->Negate;
        if (Ok)
            Pos += N;
        return Ok;
    }

    bool CheckItem(const TtsPictureNode *Node, TtsMaskOptions Opts)
    {
        const bool Full = Opts & MaskOptionBit(moFullCompare);
        if (Pos > Length() && !Full)
            return true;
        if (Node->NodeType == pntRange)
            return CheckRange(Node, Opts);
        for (int32_t I = 0; I < Node->Length; ++I) {
            if (Pos > Length() && !Full)
                return true;
            const char M = Picture[static_cast<size_t>(Node->StartPos - 1 + I)];
            // A digit byte is never part of a longer character: the
            // commonest mask character is checked here, without a call.
            if (M == '#') {
                if (Pos > Length())
                    return false;
                const char C = Text[static_cast<size_t>(Pos - 1)];
                if (C < '0' || C > '9')
                    return false;
                ++Pos;
            } else if (!CheckMaskChar(M, Opts)) {
                return false;
            }
        }
        return true;
    }

    bool CanInsertLiteral(TtsMaskOptions Opts, int32_t At) const
    {
        return At == InputStart && (Opts & MaskOptionBit(moInsertLiteral));
    }

    bool CheckLiterals(const TtsPictureNode *Node, TtsMaskOptions Opts, bool Force, bool &FromText)
    {
        FromText = false;
        if (Pos > Length() && !(Opts & MaskOptionBit(moFullCompare)))
            return true;
        const bool Escaped = Picture[static_cast<size_t>(Node->StartPos - 1)] == ';';
        const std::string_view L =
            std::string_view(Picture).substr(static_cast<size_t>(Node->StartPos - 1 + Escaped),
                                             static_cast<size_t>(Node->Length - Escaped));
        const int32_t LLength = static_cast<int32_t>(L.size());
        if (!Force && Length() - Pos + 1 >= LLength) {
            const std::string_view Seg = Text.substr(static_cast<size_t>(Pos - 1), L.size());
            if (Typed(Pos) && (Opts & MaskOptionBit(moConvertInput))) {
                const std::string Literal(L);
                if (EqualIgnoringCase(std::string(Seg), Literal)) {
                    Replace(Pos, Literal);
                    Pos += LLength;
                    FromText = true;
                    return true;
                }
            } else if (LLength == 1 ? Seg[0] == L[0] : Seg == L) {
                // The text already holds the literal as written: nothing to
                // overwrite. A literal of one byte, the commonest, is
                // compared without a call.
                Pos += LLength;
                FromText = true;
                return true;
            }
        }
        if (CanInsertLiteral(Opts, Pos)) {
            FillLiterals += L;
            return true;
        }
        return false;
    }

    std::string TypedRange() const
    {
        if (InputStart < 1)
            return {};
        return std::string(
            Text.substr(static_cast<size_t>(InputStart - 1), static_cast<size_t>(InputLength)));
    }

    // The result bookkeeping of a successful match: answers whether the
    // success stands (ending the search) or the search goes on.
    bool Bookkeeping(TtsMaskOptions Opts)
    {
        ++Successes;
        if (!(Opts & MaskOptionBit(moCheckUnique))) {
            if (Counter == 0) {
                Charge(FillLiterals.size() + static_cast<size_t>(InputLength));
                Counter = 1;
                ResultLiterals = FillLiterals;
                ResultInput = TypedRange();
            }
            return true;
        }
        if (Counter > 1 && CommonLiterals.empty())
            return true;
        Charge(FillLiterals.size() + CommonLiterals.size() + ResultLiterals.size());
        if (Counter == 0) {
            Charge(static_cast<size_t>(InputLength));
            Counter = 1;
            ResultLiterals = CommonLiterals = FillLiterals;
            ResultInput = TypedRange();
            return false;
        }
        if (FillLiterals == CommonLiterals) {
            Counter = 1;
            ResultLiterals = FillLiterals;
            return false;
        }
        size_t K = 0;
        while (K < CommonLiterals.size() && K < FillLiterals.size() &&
               CommonLiterals[K] == FillLiterals[K])
            ++K;
        while (K > 0 && K < CommonLiterals.size() &&
               IsTrailByte(static_cast<unsigned char>(CommonLiterals[K])))
            --K;
        if (K == 0) {
            ++Counter;
            CommonLiterals.clear();
            return true;
        }
        if (ResultLiterals != CommonLiterals)
            ++Counter;
        CommonLiterals.resize(K);
        if (FillLiterals == CommonLiterals) {
            Counter = 1;
            ResultLiterals = FillLiterals;
        }
        return false;
    }

    static TtsMaskOptions CaseTokenOptions(const AnsiString &Picture, const TtsPictureNode *Node,
                                           TtsMaskOptions Opts)
    {
        Opts &= static_cast<TtsMaskOptions>(~CaseOptions);
        const std::string Token = Picture.substr(static_cast<size_t>(Node->StartPos - 1),
                                                 static_cast<size_t>(Node->Length));
        if (Token == ">")
            Opts |= MaskOptionBit(moOptUpper);
        else if (Token == ">>")
            Opts |= MaskOptionBit(moUpper);
        else if (Token == "<")
            Opts |= MaskOptionBit(moOptLower);
        else if (Token == "<<")
            Opts |= MaskOptionBit(moLower);
        return Opts;
    }

    // Once a search that looks for any match has found one, every frame
    // left returns the success, one step each, and the search then ends in
    // one more step: those steps are counted, not taken.
    bool CountUnwinding()
    {
        const auto Left = static_cast<int64_t>(FrameCount);
        if (Steps + Left > Budget) {
            Steps = Budget + 1;
            Exhausted = true;
            Counter = 0;
            return false;
        }
        Steps += Left;
        return true;
    }

    bool Run(const TtsPictureNode *Root, TtsMaskOptions PassOptions)
    {
        enum { aMatch, aNext, aReturn } Action = aMatch;
        const TtsPictureNode *Node = Root;
        int32_t Rep = 0, Parent = 0, E = 0;
        TtsMaskOptions Opts = PassOptions;
        bool Ret = false;
        const bool Full = PassOptions & MaskOptionBit(moFullCompare);
        FrameCount = 0;
        Stack.Reset();
        for (;;) {
            if (++Steps > Budget) {
                Exhausted = true;
                Counter = 0;
                return false;
            }
            if (Action == aMatch) {
                const bool FirstEntry = Rep == 0;
                if (Node && Rep == 0 && !Node->IsOptional)
                    Rep = 1;
                if (!Node || (Node->Count != -1 && Node->Count < Rep)) {
                    Ret = false;
                    Action = aReturn;
                    continue;
                }
                E = PushEntry(Parent, Node, Rep);
                if (!Failed.Empty() && Failed.Contains(FailKeyOf(E, Opts))) {
                    Stack.Truncate(E - 1);
                    if (FirstEntry && Node->NextAlternative) {
                        Node = Node->NextAlternative.get();
                        Rep = 0;
                    } else {
                        Ret = false;
                        Action = aReturn;
                    }
                    continue;
                }
                PushFrame(kMatch, Opts, E, FirstEntry);
                if (Rep == 0) {
                    Action = aNext;
                    continue;
                }
                switch (Node->NodeType) {
                case pntCase:
                    Opts = CaseTokenOptions(Picture, Node, Opts);
                    Action = aNext;
                    break;
                case pntGroup:
                    Node = Node->FirstChild.get();
                    Rep = 0;
                    Parent = E;
                    Action = aMatch;
                    break;
                case pntLiteralChars: {
                    bool FromText = false;
                    const bool Ok = CheckLiterals(Node, Opts, false, FromText);
                    TopFrame().FromText = FromText;
                    if (Ok && (Pos <= Length() || Full)) {
                        TopFrame().Stage = sAfterLiteral;
                        Action = aNext;
                    } else {
                        Ret = Ok;
                        Action = aReturn;
                    }
                    break;
                }
                default: {
                    const bool Ok = CheckItem(Node, Opts);
                    if (Ok && (Pos <= Length() || Full))
                        Action = aNext;
                    else {
                        Ret = Ok;
                        Action = aReturn;
                    }
                    break;
                }
                }
                continue;
            }
            if (Action == aNext) {
                if (E == 0) {
                    Ret = Pos > Length();
                    Action = aReturn;
                    continue;
                }
                const TtsParseStack::Entry &Entry = Stack[E];
                const TtsPictureNode *N = Entry.Node;
                if (N->IsOptional && Entry.Repetition > 0 && Entry.PushPos == Pos) {
                    Ret = false;
                    Action = aReturn;
                    continue;
                }
                PushFrame(kNext, Opts, E, false);
                Parent = Entry.ParentIndex;
                if (!N->IsOptional && Entry.Repetition < N->Count) {
                    Node = N;
                    Rep = Entry.Repetition + 1;
                    Action = aMatch;
                } else if (N->NextNode) {
                    Node = N->NextNode.get();
                    Rep = 0;
                    Action = aMatch;
                } else {
                    E = Parent;
                    Action = aNext;
                }
                continue;
            }
            // Returning Ret to the frame on top.
            if (FrameCount == 0)
                return Ret;
            if (Ret && Counter == 1 && !(PassOptions & MaskOptionBit(moCheckUnique)))
                return CountUnwinding();
            Frame &F = TopFrame();
            const TtsParseStack::Entry &Entry = Stack[F.E];
            if (F.Kind == kNext) {
                const bool More =
                    !Ret && Counter < 2 &&
                    (Entry.Repetition == 0 || Counter != F.CounterBefore || Entry.PushPos < Pos);
                Opts = F.Opts;
                if (More && SameTryFailedBefore(F, Entry)) {
                    // Trying that repetition again would take the same
                    // steps to the same failure: they are counted, not
                    // taken.
                    const int64_t Replay = Steps - 1 - F.StepsBefore;
                    if (Steps + Replay > Budget) {
                        Steps = Budget + 1;
                        Exhausted = true;
                        Counter = 0;
                        return false;
                    }
                    Steps += Replay;
                    PopFrame();
                    continue;
                }
                PopFrame();
                if (More) {
                    Node = Entry.Node;
                    Rep = Entry.Repetition + 1;
                    Parent = Entry.ParentIndex;
                    Action = aMatch;
                }
                continue;
            }
            if (F.Stage == sAfterLiteral) {
                F.Stage = sAfterCall;
                if (!Ret && F.FromText && Counter == F.CounterBefore &&
                    CanInsertLiteral(F.Opts, Entry.PushPos)) {
                    Restore(F);
                    bool FromText = false;
                    const bool Ok = CheckLiterals(Entry.Node, F.Opts, true, FromText);
                    if (Ok && (Pos <= Length() || Full)) {
                        E = F.E;
                        Opts = F.Opts;
                        Action = aNext;
                    } else
                        Ret = Ok;
                    continue;
                }
            }
            if (Ret && Bookkeeping(PassOptions)) {
                PopFrame();
                continue;
            }
            Ret = false;
            Restore(F);
            // Only failures that took some work are worth remembering.
            if (Successes == F.SuccessesBefore && Steps - F.StepsBefore > 16)
                Failed.TryEmplace(FailKeyOf(F.E, F.Opts), true);
            const TtsPictureNode *Tried = Entry.Node;
            const int32_t TriedParent = Entry.ParentIndex;
            Stack.Truncate(F.E - 1);
            Opts = F.Opts;
            const bool FirstEntry = F.FirstEntry;
            PopFrame();
            // The other alternatives of a group are tried where the group's
            // content starts, never after repetitions of an alternative's
            // first item: "a" is no beginning of "{*2a,b}".
            if (FirstEntry && Tried->NextAlternative) {
                Node = Tried->NextAlternative.get();
                Rep = 0;
                Parent = TriedParent;
                Action = aMatch;
            }
        }
    }
};

const TtsPictureNode *TtsTextMask::GetPictureList()
{
    if (!FTreeBuilt && FPictureValid) {
        ParsePicture(true);
        FTreeBuilt = true;
        if (FSearch)
            FSearch->ForgetChains();
        FNodeCount = 0;
        std::vector<const TtsPictureNode *> Pending{FList.Root.get()};
        while (!Pending.empty()) {
            const TtsPictureNode *Node = Pending.back();
            Pending.pop_back();
            if (!Node)
                continue;
            ++FNodeCount;
            Pending.push_back(Node->FirstChild.get());
            Pending.push_back(Node->NextNode.get());
            Pending.push_back(Node->NextAlternative.get());
        }
    }
    return FPictureValid ? FList.Root.get() : nullptr;
}

TtsTextMask::TtsTextMask(TtsMask *AMask) : FMask(AMask) {}

TtsTextMask::~TtsTextMask() = default;

TtsTextMask::Search &TtsTextMask::FreshSearch()
{
    if (!FSearch)
        FSearch = std::make_unique<Search>(FParsed);
    const TtsTextCase *Case = FMask ? FMask->GetTextCase() : nullptr;
    FSearch->Reset(Case ? Case->CaseType() : cstNone, Case && Case->Optional());
    return *FSearch;
}

int64_t TtsTextMask::WorkAllowance(size_t TextLength) const
{
    return BaseWorkAllowance +
           WorkPerCharAndNode * (static_cast<int64_t>(TextLength) + 1) * (FNodeCount + 1);
}

bool TtsTextMask::ValidText(const AnsiString &Text, bool FullCompare)
{
    FExhausted = false;
    const TtsPictureNode *Root = GetPictureList();
    if (!Root)
        return true;
    Search &S = FreshSearch();
    // Nothing is typed, so nothing in the text is converted: the search
    // reads it where it is.
    S.Text = Text;
    S.Budget = WorkAllowance(Text.size());
    const bool Valid = S.Run(Root, FullCompare ? MaskOptionBit(moFullCompare) : 0);
    S.Text = {};
    FExhausted = S.Exhausted;
    return Valid;
}

bool TtsTextMask::ValidInput(const AnsiString &Text, AnsiString &Insert, int32_t InsertPos,
                             bool FullCompare, bool AutoFill)
{
    FExhausted = false;
    const TtsPictureNode *Root = GetPictureList();
    if (!Root)
        return true;
    const int32_t Length = static_cast<int32_t>(Text.size());
    InsertPos = std::clamp<int32_t>(InsertPos, 1, Length + 1);
    const std::string Work = Text.substr(0, static_cast<size_t>(InsertPos - 1)) + Insert;
    const TtsMaskOptions Base = FullCompare ? MaskOptionBit(moFullCompare) : 0;
    const TtsMaskOptions Fill = MaskOptionBit(moInsertLiteral) | MaskOptionBit(moCheckUnique);
    const TtsMaskOptions Passes[4] = {Base, TtsMaskOptions(Base | MaskOptionBit(moConvertInput)),
                                      TtsMaskOptions(Base | Fill),
                                      TtsMaskOptions(Base | MaskOptionBit(moConvertInput) | Fill)};
    // One allowance serves all the passes, so that a refused insertion
    // costs no more than one search may.
    int64_t Left = WorkAllowance(Work.size());
    for (int I = 0; I < (AutoFill ? 4 : 2); ++I) {
        Search &S = FreshSearch();
        S.OwnText = Work;
        S.Text = S.OwnText;
        S.InputStart = InsertPos;
        S.InputLength = static_cast<int32_t>(Insert.size());
        S.Budget = Left;
        S.Run(Root, Passes[I]);
        Left -= S.Steps;
        if (S.Exhausted) {
            FExhausted = true;
            return false;
        }
        if (S.Counter == 1) {
            Insert = S.ResultLiterals + S.ResultInput;
            return true;
        }
    }
    return false;
}

// --- named masks -----------------------------------------------------------

TtsMask::TtsMask(TCollection *ACollection)
    : TtsMaskItem(ACollection), FTextMask(std::make_unique<TtsTextMask>(this)),
      FTextCase(std::make_unique<TtsTextCase>(this))
{
    if (auto *Masks = dynamic_cast<TtsMaskCollection *>(ACollection))
        if (TtsMaskDefs *Defs = Masks->GetOwner())
            FOnParseError = [Defs](TObject *Sender, const AnsiString &Msg, bool &RaiseError) {
                Defs->DoParseError(Sender, Msg, RaiseError);
            };
}

TtsMask::~TtsMask() = default;

void TtsMask::SetAutoFill(TtsMaskChecks Value)
{
    if (Value == FAutoFill)
        return;
    FAutoFill = Value;
    Changed();
}

void TtsMask::SetEvaluate(TtsMaskChecks Value)
{
    if (Value == FEvaluate)
        return;
    FEvaluate = Value;
    Changed();
}

void TtsMask::SetName(const AnsiString &Value)
{
    if (Value == FName)
        return;
    if (auto *Masks = dynamic_cast<TtsMaskCollection *>(Collection())) {
        for (int32_t I = 0; I < Masks->Count(); ++I) {
            TtsMask *Other = Masks->Items(I);
            if (Other != this && SameText(Other->FName, Value))
                InvalidOp(
                    Format("Mask '%s' already exists. Mask names must be unique", Value.c_str()));
        }
    }
    FName = Value;
    Changed();
}

void TtsMask::SetPicture(const AnsiString &Value)
{
    struct StoreBack
    {
        TtsMask &Mask;
        ~StoreBack()
        {
            Mask.FPicture = Mask.FTextMask->Picture();
            Mask.Changed();
        }
    } Store{*this};
    try {
        FTextMask->SetPicture(Value);
    } catch (const EtsMaskError &Error) {
        bool RaiseError = true;
        DoParseError(Error.Message(), RaiseError);
        TtsMaskDefsComponent *Defs = ParentComponent();
        const bool DesignReading = Defs && Defs->InState(csReading) && Defs->InState(csDesigning);
        if (RaiseError && !DesignReading)
            throw;
    }
}

void TtsMask::SetTextCase(const TtsTextCase *Value)
{
    if (Value == FTextCase.get() || !Value)
        return;
    BeginUpdate();
    try {
        FTextCase->Assign(Value);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

bool TtsMask::ValidText(const AnsiString &Text, bool FullCompare)
{
    if (FPicture.empty() && (FTextCase->CaseType() == cstNone || FTextCase->Optional()))
        return true;
    return FTextMask->ValidText(Text, FullCompare);
}

bool TtsMask::ValidInput(const AnsiString &Text, AnsiString &Insert, int32_t InsertPos,
                         bool FullCompare, bool AutoFill)
{
    if (FPicture.empty() && FTextCase->CaseType() == cstNone)
        return true;
    return FTextMask->ValidInput(Text, Insert, InsertPos, FullCompare, AutoFill);
}

void TtsMask::Assign(const TPersistent *Source)
{
    const auto *Other = dynamic_cast<const TtsMask *>(Source);
    if (!Other) {
        TPersistent::Assign(Source);
        return;
    }
    BeginUpdate();
    try {
        SetAutoFill(Other->FAutoFill);
        SetEvaluate(Other->FEvaluate);
        SetName(Other->FName);
        SetTextCase(Other->FTextCase.get());
        SetPicture(Other->FPicture);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

TtsMaskDefsComponent *TtsMask::ParentComponent() const
{
    if (auto *Masks = dynamic_cast<TtsMaskCollection *>(Collection()))
        return Masks->GetOwner();
    return nullptr;
}

void TtsMask::Changed()
{
    if (FUpdateCount == 0)
        DoChange();
}

void TtsMask::DoChange()
{
    if (FOnChange)
        FOnChange(this);
}

void TtsMask::EndUpdate()
{
    if (FUpdateCount > 0)
        --FUpdateCount;
    Changed();
}

void TtsMask::InvalidOp(const AnsiString &Msg) const
{
    if (TtsMaskDefsComponent *Defs = ParentComponent())
        throw EtsMaskError(Defs->Name() + ": " + Msg);
    throw EtsMaskError(Msg);
}

void TtsMask::DoParseError(const AnsiString &Msg, bool &RaiseError)
{
    if (FOnParseError)
        FOnParseError(this, Msg, RaiseError);
}

// --- the collection and the component --------------------------------------

TtsMaskCollection::TtsMaskCollection(TtsMaskDefs *AOwner)
    : TCollection([](TCollection *C) { return new TtsMask(C); }), FOwner(AOwner)
{
}

TtsMask *TtsMaskCollection::Add()
{
    auto *Mask = static_cast<TtsMask *>(TCollection::Add());
    if (!FOwner || !FOwner->InState(csReading)) {
        const int32_t Index = Count() - 1;
        AnsiString Name = "Mask" + IntToStr(Index);
        if (NameIndex(Name) >= 0)
            Name = FindUniqueName(Mask);
        Mask->SetName(Name);
    }
    Update(Mask);
    return Mask;
}

void TtsMaskCollection::Delete(int32_t Index)
{
    TCollection::Delete(Index);
    Update(nullptr);
}

TtsMask *TtsMaskCollection::Items(int32_t Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(Format("List index out of bounds (%d)", Index));
    return static_cast<TtsMask *>(Item(Index));
}

int32_t TtsMaskCollection::NameIndex(const AnsiString &Name) const
{
    for (int32_t I = 0; I < Count(); ++I)
        if (SameText(Items(I)->GetName(), Name))
            return I;
    return -1;
}

TtsMask *TtsMaskCollection::GetMask(const AnsiString &Name) const
{
    const int32_t Index = NameIndex(Name);
    return Index < 0 ? nullptr : Items(Index);
}

TtsMask *TtsMaskCollection::GetMask(int32_t Index) const { return Items(Index); }

void TtsMaskCollection::SetMask(const AnsiString &Name, const TtsMaskItem *Mask)
{
    const auto *Source = dynamic_cast<const TtsMask *>(Mask);
    if (TtsMask *Target = GetMask(Name); Target && Source)
        Target->Assign(Source);
}

void TtsMaskCollection::SetMask(int32_t Index, const TtsMaskItem *Mask)
{
    if (const auto *Source = dynamic_cast<const TtsMask *>(Mask))
        Items(Index)->Assign(Source);
}

AnsiString TtsMaskCollection::FindUniqueName(const TtsMask *Item) const
{
    for (int32_t N = Item ? Item->Index() : 0;; ++N) {
        const AnsiString Name = "Mask" + IntToStr(N);
        if (NameIndex(Name) < 0)
            return Name;
    }
}

void TtsMaskCollection::Update(TtsMask *Item)
{
    if (FOwner)
        FOwner->Changed(Item);
}

TtsMaskDefs::TtsMaskDefs(TComponent *AOwner)
    : TtsMaskDefsComponent(AOwner), FMasks(std::make_unique<TtsMaskCollection>(this))
{
}

TtsMaskDefs::~TtsMaskDefs()
{
    while (!FLinks.empty()) {
        TtsMaskLink *Link = FLinks.back();
        RemoveLink(Link);
        Link->MaskDefsDeleted();
    }
}

void TtsMaskDefs::RemoveLink(TtsMaskLink *Link)
{
    Link->FMaskDefs = nullptr;
    FLinks.erase(std::remove(FLinks.begin(), FLinks.end(), Link), FLinks.end());
}

void TtsMaskDefs::AddLink(TtsMaskLink *Link)
{
    FLinks.push_back(Link);
    Link->FMaskDefs = this;
}

TtsMaskItem *TtsMaskDefs::GetMask(const AnsiString &Name) const { return FMasks->GetMask(Name); }
TtsMaskItem *TtsMaskDefs::GetMask(int32_t Index) const { return FMasks->GetMask(Index); }
void TtsMaskDefs::SetMask(const AnsiString &Name, const TtsMaskItem *Item)
{
    FMasks->SetMask(Name, Item);
}
void TtsMaskDefs::SetMask(int32_t Index, const TtsMaskItem *Item) { FMasks->SetMask(Index, Item); }

void TtsMaskDefs::Changed(TtsMask *Mask)
{
    auto Install = [this](TtsMask *M) {
        M->SetOnParseError([this](TObject *Sender, const AnsiString &Msg, bool &RaiseError) {
            DoParseError(Sender, Msg, RaiseError);
        });
    };
    if (Mask)
        Install(Mask);
    else
        for (int32_t I = 0; I < FMasks->Count(); ++I)
            Install(FMasks->Items(I));
    const std::vector<TtsMaskLink *> Links = FLinks;
    for (TtsMaskLink *Link : Links)
        Link->MaskChanged(Mask);
}

void TtsMaskDefs::DoParseError(TObject *, const AnsiString &, bool &RaiseError)
{
    // While a form is read, a bad stored picture must not stop the read; the
    // picture stays and accepts everything.
    if (InState(csReading))
        RaiseError = false;
}

TtsMaskLink::~TtsMaskLink() { SetMaskDefs(nullptr); }

void TtsMaskLink::SetMaskDefs(TtsMaskDefsComponent *Value)
{
    if (Value == FMaskDefs)
        return;
    if (FMaskDefs)
        FMaskDefs->RemoveLink(this);
    if (Value)
        Value->AddLink(this);
}

TtsMaskItem *TtsMaskLink::GetMask(const AnsiString &Name) const
{
    if (Name.empty() || !FMaskDefs)
        return nullptr;
    return FMaskDefs->GetMask(Name);
}
