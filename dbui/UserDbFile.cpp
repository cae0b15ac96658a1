#include "dbui/UserDbFile.h"

#include "kq/core/KqException.h"
#include "kq/core/KqIO.h"
#include "kq/core/KqIniFile.h"
#include "kq/core/KqIniSection.h"
#include "kq/core/KqString.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <string_view>

namespace {

constexpr const char *kClassName = "TfrmDefineDatabaseFromFile";
// A UTF-8 byte-order mark, which some editors put in front of a file.
constexpr const char kByteOrderMark[] = "\xEF\xBB\xBF";
// Start and end of a column that no line has measured yet.
constexpr int32_t kUnmeasured = 1 << 30;

bool IsBlank(char C) { return static_cast<unsigned char>(C) <= 32; }

std::string TrimRight(std::string S)
{
    while (!S.empty() && IsBlank(S.back()))
        S.pop_back();
    return S;
}

std::string Trim(const std::string &S)
{
    size_t B = 0;
    while (B < S.size() && IsBlank(S[B]))
        ++B;
    return TrimRight(S.substr(B));
}

// Reads a text file line by line, the byte-order mark of its first line
// dropped; lines may be of any length.
class LineReader
{
public:
    explicit LineReader(const std::string &Path) : FIn(Path.c_str(), KQIO_READ) {}
    bool Next(std::string &Line)
    {
        KqString Text;
        if (FIn.ReadLine(Text) == 0)
            return false;
        Line.assign(Text.GetCString(), static_cast<size_t>(Text.GetLength()));
        if (FNumber++ == 0 && Line.compare(0, 3, kByteOrderMark) == 0)
            Line.erase(0, 3);
        return true;
    }
    int32_t Number() const { return FNumber; }

private:
    KqIO FIn;
    int32_t FNumber = 0;
};

void RefuseLongLine(const std::string &Line, int32_t Number, const std::string &Path)
{
    if (Line.size() > static_cast<size_t>(kMaxUserRecordLength))
        KqGenerateException("Line %d of \"%s\" is longer than %d characters.", kClassName,
                            static_cast<int>(Number), Path.c_str(),
                            static_cast<int>(kMaxUserRecordLength));
}

std::string_view TrimView(std::string_view S)
{
    while (!S.empty() && IsBlank(S.front()))
        S.remove_prefix(1);
    while (!S.empty() && IsBlank(S.back()))
        S.remove_suffix(1);
    return S;
}

// The trimmed fields of a delimited line as views into it, in a vector
// kept from line to line; a blank delimiter takes a run of blanks as one.
void SplitInto(std::string_view Line, char Delimiter, std::vector<std::string_view> &Fields)
{
    Fields.clear();
    if (Delimiter == ' ') {
        size_t I = 0;
        while (I < Line.size()) {
            while (I < Line.size() && IsBlank(Line[I]))
                ++I;
            const size_t B = I;
            while (I < Line.size() && !IsBlank(Line[I]))
                ++I;
            if (I > B)
                Fields.push_back(Line.substr(B, I - B));
        }
        return;
    }
    size_t Start = 0;
    for (size_t At; (At = Line.find(Delimiter, Start)) != std::string_view::npos; Start = At + 1)
        Fields.push_back(TrimView(Line.substr(Start, At - Start)));
    Fields.push_back(TrimView(Line.substr(Start)));
}

// The values of a fixed-width line: the runs of non-blank characters.
std::vector<std::string> BlankSeparated(const std::string &Line)
{
    std::vector<std::string> Tokens;
    size_t I = 0;
    while (I < Line.size()) {
        while (I < Line.size() && IsBlank(Line[I]))
            ++I;
        const size_t B = I;
        while (I < Line.size() && !IsBlank(Line[I]))
            ++I;
        if (I > B)
            Tokens.push_back(Line.substr(B, I - B));
    }
    return Tokens;
}

// A delimited line without the blanks after its last field; a trailing
// empty field stays when its delimiter is itself a blank (a tab).
std::string TrimDelimitedLine(std::string Line, char Delimiter)
{
    while (!Line.empty() && IsBlank(Line.back()) && Line.back() != Delimiter)
        Line.pop_back();
    return Line;
}

// Whether an Age field reads as the whole number 0.
bool IsAgeZero(const std::string &Field)
{
    const std::string T = Trim(Field);
    if (T.empty())
        return false;
    char *End = nullptr;
    const long V = std::strtol(T.c_str(), &End, 10);
    return End != T.c_str() && V == 0;
}

struct Measure
{
    std::vector<int32_t> Start{0}, End{0};
    int32_t MaxLength = 0;
};

void MeasureFixed(Measure &M, const std::vector<std::string> &Tokens, const std::string &Line)
{
    std::string Remainder = Line;
    int32_t Position = 0;
    M.Start[0] = 0;
    for (size_t K = 0; K < Tokens.size(); ++K) {
        const int32_t Length = static_cast<int32_t>(Tokens[K].size());
        const int32_t H = static_cast<int32_t>(Remainder.find(Tokens[K]));
        const int32_t S = Position + H;
        M.Start[K] = std::min(M.Start[K], S);
        M.End[K] = std::max(M.End[K], S + Length);
        if (K + 1 < Tokens.size())
            M.Start[K + 1] = M.End[K] + 1;
        Position += H + Length + 1;
        Remainder.erase(0, static_cast<size_t>(H + Length));
    }
    for (size_t L = 1; L < M.Start.size(); ++L) {
        if (M.End[L] < M.Start[L - 1])
            KqGenerateException(
                "Overlapping start (%d) and end (%d) column markers.  Check your dataset.",
                kClassName, static_cast<int>(M.Start[L - 1]), static_cast<int>(M.End[L]));
        if (M.End[L - 1] < M.Start[L])
            M.Start[L] = M.End[L - 1] + 1;
    }
}

} // namespace

int32_t UserColumns::FileColumns() const
{
    return static_cast<int32_t>(Widths.size()) - (Dummy ? 1 : 0);
}

std::vector<int32_t> UserColumns::DataWidths() const
{
    std::vector<int32_t> W = Widths;
    if (SharedColumn >= 0)
        W.push_back(Widths.at(static_cast<size_t>(SharedColumn)));
    return W;
}

std::vector<int16_t> UserColumns::DataTypes() const
{
    std::vector<int16_t> T = Types;
    T.resize(Widths.size(), kUnassignedType);
    if (SharedColumn >= 0)
        T.push_back(SharedCopyType);
    return T;
}

int32_t UserColumns::RecordLength() const
{
    const std::vector<int32_t> W = DataWidths();
    return std::accumulate(W.begin(), W.end(), 0);
}

std::vector<std::string> SplitDelimited(const std::string &Line, char Delimiter)
{
    std::vector<std::string_view> Views;
    SplitInto(Line, Delimiter, Views);
    return std::vector<std::string>(Views.begin(), Views.end());
}

std::vector<int32_t> CalculateColumnWidths(const std::string &Path, bool Delimited, char Delimiter)
{
    return KqWithCallpath("CalculateColumnWidthsFromFile()", kClassName, [&] {
        Measure M;
        std::vector<std::string_view> Views;
        LineReader In(Path);
        for (std::string Raw; In.Next(Raw);) {
            RefuseLongLine(Raw, In.Number(), Path);
            const std::string Line = Delimited ? TrimDelimitedLine(Raw, Delimiter) : TrimRight(Raw);
            M.MaxLength = std::max(M.MaxLength, static_cast<int32_t>(Line.size()));
            if (TrimView(Line).empty())
                continue;
            if (Delimited) {
                SplitInto(Line, Delimiter, Views);
                if (Views.size() != M.Start.size()) {
                    if (M.Start.size() > 1)
                        continue;
                    M.Start.assign(Views.size(), 0);
                    M.End.assign(Views.size(), -kUnmeasured);
                }
                for (size_t K = 0; K < Views.size(); ++K) {
                    M.Start[K] = 0;
                    M.End[K] = std::max(M.End[K], static_cast<int32_t>(Views[K].size()));
                }
                continue;
            }
            const std::vector<std::string> Tokens = BlankSeparated(Line);
            if (Tokens.empty())
                continue;
            if (Tokens.size() != M.Start.size()) {
                if (M.Start.size() > 1)
                    continue;
                M.Start.assign(Tokens.size(), kUnmeasured);
                M.End.assign(Tokens.size(), -kUnmeasured);
            }
            MeasureFixed(M, Tokens, Line);
        }
        std::vector<int32_t> Widths(M.Start.size());
        for (size_t K = 0; K < Widths.size(); ++K)
            Widths[K] = M.Start[K] == kUnmeasured ? 0 : M.End[K] - M.Start[K];
        if (!Delimited && std::accumulate(Widths.begin(), Widths.end(), 0) != M.MaxLength)
            Widths.back() = M.MaxLength - M.Start.back();
        // Markers the measuring left crossed would make a column of a
        // negative width.
        for (size_t K = 0; K < Widths.size(); ++K)
            if (Widths[K] < 0)
                KqGenerateException(
                    "Overlapping start (%d) and end (%d) column markers.  Check your dataset.",
                    kClassName, static_cast<int>(M.Start[K]),
                    static_cast<int>(M.Start[K] + Widths[K]));
        return Widths;
    });
}

std::vector<std::string> ReadFirstLines(const std::string &Path, int32_t Count)
{
    return KqWithCallpath("FillGrid()", kClassName, [&] {
        std::vector<std::string> Lines;
        LineReader In(Path);
        for (std::string Line; static_cast<int32_t>(Lines.size()) < Count && In.Next(Line);)
            Lines.push_back(Line);
        return Lines;
    });
}

std::string StructureText(const UserColumns &Columns, const std::vector<std::string> &Names)
{
    const std::vector<int32_t> Widths = Columns.DataWidths();
    const std::vector<int16_t> Types = Columns.DataTypes();
    const int32_t Fields = static_cast<int32_t>(
        std::count_if(Types.begin(), Types.end(), [](int16_t T) { return T != kUnassignedType; }));
    std::string S =
        "[FileInfo]\r\nFileVersionNumber=100\r\nNumberOfFields=" + std::to_string(Fields) +
        "\r\nRecordLength=" + std::to_string(Columns.RecordLength()) + "\r\n";
    int32_t Offset = 0;
    int32_t Number = 0;
    for (size_t C = 0; C < Widths.size(); ++C) {
        if (Types[C] != kUnassignedType)
            S += "[Field" + std::to_string(++Number) +
                 "]\r\nType=S\r\nByteOffset=" + std::to_string(Offset) +
                 "\r\nLength=" + std::to_string(Widths[C]) + "\r\nFieldName=" + Names.at(C) +
                 "\r\nIndex=1\r\nHidden=0\r\nRequired=0\r\n";
        Offset += Widths[C];
    }
    return S;
}

void ConvertUserFile(const std::string &Input, const UserColumns &Columns,
                     void (*Write)(void *Context, const std::string &Line), void *Context)
{
    KqWithCallpath("CreateTXD(char *, char *)", kClassName, [&] {
        const int32_t FileColumns = Columns.FileColumns();
        std::vector<int32_t> Offsets(Columns.Widths.size() + 1, 0);
        for (size_t C = 0; C < Columns.Widths.size(); ++C)
            Offsets[C + 1] = Offsets[C] + Columns.Widths[C];
        const int32_t FileLength = Offsets[static_cast<size_t>(FileColumns)];
        const auto AgeAt = std::find(Columns.Types.begin(), Columns.Types.end(), 0);
        const size_t Age = static_cast<size_t>(AgeAt - Columns.Types.begin());
        bool AgeZero = false;
        LineReader In(Input);
        std::string Out;
        std::vector<std::string_view> Fields;
        for (std::string Raw; In.Next(Raw);) {
            if (TrimView(Raw).empty())
                break;
            RefuseLongLine(Raw, In.Number(), Input);
            Out.clear();
            if (Columns.Delimited) {
                const std::string Line = TrimDelimitedLine(Raw, Columns.Delimiter);
                SplitInto(Line, Columns.Delimiter, Fields);
                if (static_cast<int32_t>(Fields.size()) > FileColumns)
                    KqGenerateException(
                        "Line %d of \"%s\" has %d fields, more than the %d columns defined.",
                        kClassName, static_cast<int>(In.Number()), Input.c_str(),
                        static_cast<int>(Fields.size()), static_cast<int>(FileColumns));
                for (int32_t C = 0; C < FileColumns; ++C) {
                    const std::string_view Field = C < static_cast<int32_t>(Fields.size())
                                                       ? Fields[static_cast<size_t>(C)]
                                                       : std::string_view();
                    const int32_t Width = Columns.Widths[static_cast<size_t>(C)];
                    if (static_cast<int32_t>(Field.size()) > Width)
                        KqGenerateException(
                            "Field %d on line %d of \"%s\" is %d characters "
                            "wide; its column holds %d.",
                            kClassName, static_cast<int>(C + 1), static_cast<int>(In.Number()),
                            Input.c_str(), static_cast<int>(Field.size()), static_cast<int>(Width));
                    Out.append(static_cast<size_t>(Width) - Field.size(), ' ');
                    Out += Field;
                }
            } else {
                Out = TrimRight(Raw);
                if (static_cast<int32_t>(Out.size()) > FileLength)
                    KqGenerateException(
                        "Line %d of \"%s\" is %d characters long; its columns hold %d.", kClassName,
                        static_cast<int>(In.Number()), Input.c_str(), static_cast<int>(Out.size()),
                        static_cast<int>(FileLength));
                Out.resize(static_cast<size_t>(FileLength), ' ');
            }
            if (Age < Columns.Types.size() && static_cast<int32_t>(Age) < FileColumns &&
                IsAgeZero(Out.substr(static_cast<size_t>(Offsets[Age]),
                                     static_cast<size_t>(Columns.Widths[Age]))))
                AgeZero = true;
            if (Columns.Dummy)
                Out += kDummyText;
            if (Columns.SharedColumn >= 0) {
                const size_t S = static_cast<size_t>(Columns.SharedColumn);
                Out += Out.substr(static_cast<size_t>(Offsets[S]),
                                  static_cast<size_t>(Columns.Widths[S]));
            }
            Out += "\r\n";
            Write(Context, Out);
        }
        if (!AgeZero)
            KqGenerateException(
                "%s", kClassName,
                ("The data file \"" + Input +
                 "\" does not have data defined for the age group beginning at age "
                 "zero.\r\n\r\nThis data is required for Perlix to calculate accurate risk "
                 "estimates.  Add data for the age group beginning at age zero, and define "
                 "your database again.")
                    .c_str());
    });
}

StructureColumns ReadStructureColumns(const std::string &Path)
{
    return KqWithCallpath("LoadDatabaseLayout()", kClassName, [&] {
        StructureColumns Out;
        KqIniFile Ini(Path.c_str(), true, false, KQIO_READ);
        int32_t Position = 0;
        int32_t RecordLength = 0;
        for (int32_t I = 0; I < Ini.GetNumSections(); ++I) {
            KqIniSection *Section = Ini.GetSection(I);
            const std::string Name = Section->GetName();
            if (Name == "[FileInfo]") {
                Position = Section->GetInt("StartingColumn", 0);
                RecordLength = Section->GetInt("RecordLength", 0);
                continue;
            }
            if (Name.find("Field") == std::string::npos)
                continue;
            StructureField F;
            F.Name = Section->GetString("FieldName", "");
            F.Length = Section->GetInt("Length", 0);
            F.Offset = Section->GetInt("ByteOffset", 0);
            if (F.Length < 1 || F.Offset < Position || F.Offset > kMaxUserRecordLength ||
                F.Length > kMaxUserRecordLength - F.Offset)
                KqGenerateException("The field \"%s\" of \"%s\" overlaps the field before it or "
                                    "lies outside a record.",
                                    kClassName, F.Name.c_str(), Path.c_str());
            if (Position < F.Offset) {
                Out.Widths.push_back(F.Offset - Position);
                Out.Names.emplace_back();
                Position = F.Offset;
            }
            Out.Widths.push_back(F.Length);
            Out.Names.push_back(F.Name);
            Position += F.Length;
        }
        if (Position < RecordLength && RecordLength <= kMaxUserRecordLength) {
            Out.Widths.push_back(RecordLength - Position);
            Out.Names.emplace_back();
        }
        return Out;
    });
}
