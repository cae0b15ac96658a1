#include "dbui/UserDbFile.h"

#include "database/RawRowCheck.h"

#include "kq/core/KqException.h"
#include "kq/core/KqIO.h"
#include "kq/core/KqIniFile.h"
#include "kq/core/KqIniSection.h"
#include "kq/core/KqString.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <map>
#include <numeric>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace {

constexpr const char *kClassName = "TfrmDefineDatabaseFromFile";
// A UTF-8 byte-order mark, which some editors put in front of a file.
constexpr const char kByteOrderMark[] = "\xEF\xBB\xBF";
// Start and end of a column that no line has measured yet.
constexpr int32_t kUnmeasured = 1 << 30;

bool IsBlank(char C) { return static_cast<unsigned char>(C) <= 32; }

// Reads a text file line by line in large pieces, the byte-order mark of
// its first line dropped; lines end in LF or CR LF and may be of any
// length. A CR not followed by LF is refused, as the library's line reading
// refuses it.
class LineReader
{
public:
    explicit LineReader(const std::string &Path) : FIn(Path.c_str(), KQIO_READ), FBuffer(kPiece) {}
    bool Next(std::string &Line)
    {
        Line.clear();
        bool Any = false;
        for (;;) {
            if (FAt == FEnd && !Fill())
                break;
            Any = true;
            const char *B = FBuffer.data() + FAt;
            const void *Found = std::memchr(B, '\n', FEnd - FAt);
            const size_t Stop =
                Found ? static_cast<size_t>(static_cast<const char *>(Found) - B) : FEnd - FAt;
            Line.append(B, Stop);
            FAt += Stop;
            if (Found) {
                ++FAt;
                if (!Line.empty() && Line.back() == '\r')
                    Line.pop_back();
                break;
            }
        }
        if (!Any)
            return false;
        // A CR inside the line, or at the end of a line that the file
        // ends without LF, follows no LF.
        if (Line.find('\r') != std::string::npos)
            KqGenerateException(
                "Return character not followed by newline; unknown end of line type",
                "KqInputStreamInterface");
        if (FNumber++ == 0 && Line.compare(0, 3, kByteOrderMark) == 0)
            Line.erase(0, 3);
        return true;
    }
    int32_t Number() const { return FNumber; }

private:
    static constexpr size_t kPiece = 1 << 16;
    bool Fill()
    {
        FAt = 0;
        FEnd = FIn.Read(FBuffer.data(), static_cast<uint32_t>(FBuffer.size()), false);
        return FEnd > 0;
    }

    KqIO FIn;
    std::vector<char> FBuffer;
    size_t FAt = 0, FEnd = 0;
    int32_t FNumber = 0;
};

void RefuseLongLine(const std::string &Line, int32_t Number, const std::string &Path)
{
    if (Line.size() > static_cast<size_t>(kMaxUserRecordLength))
        KqGenerateException("Line %d of \"%s\" is longer than %d characters.", kClassName,
                            static_cast<int>(Number), Path.c_str(),
                            static_cast<int>(kMaxUserRecordLength));
}

// A text file holds no control characters but tabs, the ends of lines, form
// feeds and an end-of-file mark: a file with others (a session, a program,
// a compressed file) is not a table of age groups.
void RefuseBinary(const std::string &Line, int32_t Number, const std::string &Path)
{
    for (const char C : Line) {
        const unsigned char Byte = static_cast<unsigned char>(C);
        if (Byte < 32 && Byte != '\t' && Byte != '\f' && Byte != 26)
            KqGenerateException("Line %d of \"%s\" holds the control character %d, which a text "
                                "file does not hold.",
                                kClassName, static_cast<int>(Number), Path.c_str(),
                                static_cast<int>(Byte));
    }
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

// A delimited line without the blanks after its last field, as a view; a
// trailing empty field stays when its delimiter is itself a blank (a tab).
std::string_view TrimDelimitedView(std::string_view Line, char Delimiter)
{
    while (!Line.empty() && IsBlank(Line.back()) && Line.back() != Delimiter)
        Line.remove_suffix(1);
    return Line;
}

std::string_view TrimRightView(std::string_view Line)
{
    while (!Line.empty() && IsBlank(Line.back()))
        Line.remove_suffix(1);
    return Line;
}

// What the values of a column must be, by the variable it holds.
enum class Expected : uint8_t {
    Nothing, // not assigned, or the dummy
    Text,    // a cohort variable's value: the code of one, a whole number
    Age,     // a number
    Whole,   // a count or population: a whole number of zero or more
    Number,  // a rate
};

Expected ExpectedOf(const UserColumns &Columns, size_t Column)
{
    if (Column >= Columns.Types.size())
        return Expected::Nothing;
    const int16_t Type = Columns.Types[Column];
    if (Type == kUnassignedType || Type == kDummyType)
        return Expected::Nothing;
    if (Type == 0)
        return Expected::Age;
    if (Type < kCohortType)
        return Columns.Rates ? Expected::Number : Expected::Whole;
    return Expected::Text;
}

// A decimal number, with a sign, a point and an exponent as it may have.
bool IsNumber(std::string_view V)
{
    if (!V.empty() && (V.front() == '+' || V.front() == '-'))
        V.remove_prefix(1);
    if (V.empty() || !(std::isdigit(static_cast<unsigned char>(V.front())) || V.front() == '.'))
        return false;
    double Value = 0;
    const auto [End, Error] = std::from_chars(V.data(), V.data() + V.size(), Value);
    return Error == std::errc() && End == V.data() + V.size() && std::isfinite(Value);
}

// Whether an age reads as the number 0.
bool IsAgeZero(std::string_view V)
{
    if (!IsNumber(V))
        return false;
    if (V.front() == '+' || V.front() == '-')
        V.remove_prefix(1);
    double Value = 1;
    std::from_chars(V.data(), V.data() + V.size(), Value);
    return Value == 0;
}

// The faults of a rate outside 0..1, which the data windows tell in their
// own words.
constexpr const char *kRateNegative = "is negative";
constexpr const char *kRateAboveOne = "is greater than 1";

// Whether the reader of a file takes a column's values: a column of
// incidence is not read from a file that holds mortality alone, nor one of
// mortality from a file of incidence. The shared population serves both.
bool IsReadFrom(const UserColumns &Columns, size_t Column, ColumnsRead Read)
{
    if (Read == ColumnsRead::All || static_cast<int32_t>(Column) == Columns.SharedColumn ||
        Column >= Columns.Names.size())
        return true;
    const std::string &Name = Columns.Names[Column];
    const char *Other = Read == ColumnsRead::Mortality ? "Incidence" : "Mortality";
    return Name.find(Other) == std::string::npos;
}

// Why a trimmed value does not fit its column; null when it does.
const char *ValueFault(std::string_view V, Expected Kind)
{
    if (V.empty())
        return "is blank";
    switch (Kind) {
    case Expected::Nothing:
        return nullptr;
    case Expected::Text: {
        // The data file holds the code as a short whole number, and a
        // search reads it by its leading digits: "1x" would pass for 1.
        int16_t Code = 0;
        const std::string_view Digits = V.substr(V.front() == '+' ? 1 : 0);
        const auto [End, Error] =
            std::from_chars(Digits.data(), Digits.data() + Digits.size(), Code);
        return Error == std::errc() && End == Digits.data() + Digits.size() ? nullptr
                                                                            : "is not a code";
    }
    case Expected::Age:
        if (!IsNumber(V))
            return "is not a number";
        return V.front() == '-' && !IsAgeZero(V) ? "is below zero" : nullptr;
    case Expected::Number: {
        if (!IsNumber(V))
            return "is not a number";
        double Rate = 0;
        std::from_chars(V.data() + (V.front() == '+' ? 1 : 0), V.data() + V.size(), Rate);
        return Rate < 0 ? kRateNegative : Rate > 1 ? kRateAboveOne : nullptr;
    }
    case Expected::Whole:
        break;
    }
    const bool Negative = V.front() == '-';
    if (Negative || V.front() == '+')
        V.remove_prefix(1);
    // A whole number may be written with a fraction of zeros: 11.0 is 11,
    // and the database reads it so.
    if (const size_t Point = V.find('.'); Point != std::string_view::npos) {
        if (V.find_first_not_of('0', Point + 1) != std::string_view::npos)
            return "is not a whole number";
        if (Point == 0 && V.size() == 1)
            return "is not a whole number";
        V = Point == 0 ? std::string_view("0") : V.substr(0, Point);
    }
    if (V.empty())
        return "is not a whole number";
    uint64_t Value = 0;
    for (const char C : V) {
        const unsigned Digit = static_cast<unsigned char>(C) - static_cast<unsigned>('0');
        if (Digit > 9)
            return "is not a whole number";
        Value = std::min<uint64_t>(Value * 10 + Digit, uint64_t{1} << 40);
    }
    if (Negative && Value > 0)
        return "is below zero";
    if (Value > static_cast<uint64_t>(kMaxUserCount))
        return "is too large";
    return nullptr;
}

// What a column's values must be, told after a refused value.
const char *ValueRule(Expected Kind, const char *Fault)
{
    switch (Kind) {
    case Expected::Age:
        return "The age column holds the age at which each age group begins, as a number "
               "from 0 up.";
    case Expected::Text:
        if (std::strcmp(Fault, "is blank") != 0)
            return "A cohort variable's column holds the codes of its values, whole numbers.";
        return "Every age group needs a value for each variable.";
    case Expected::Whole:
        return "Counts and populations must be whole numbers from 0 to 2147483647.";
    case Expected::Number:
        if (Fault == kRateNegative || Fault == kRateAboveOne)
            return "Some rates are either negative or greater than 1.";
        return "Rates must be numbers, such as 0.00012 or 1.2e-4.";
    default:
        return "Every age group needs a value for each variable.";
    }
}

// "column E (Mortality Population)": a column as the user knows it, by
// its variable or by the value it holds (a shared population holds two).
std::string ColumnName(const UserColumns &Columns, size_t Column, const char *Value = nullptr)
{
    std::string Name = "column " + std::string(1, static_cast<char>('A' + Column));
    if (Value)
        Name += std::string(" (") + Value + ")";
    else if (Column < Columns.Names.size() && !Columns.Names[Column].empty())
        Name += " (" + Columns.Names[Column] + ")";
    return Name;
}

[[noreturn]] void RefuseValue(const std::string &Path, int32_t Line, const UserColumns &Columns,
                              size_t Column, std::string_view Value, const char *Fault,
                              Expected Kind)
{
    const std::string Where =
        "Line " + std::to_string(Line) + " of \"" + Path + "\", " + ColumnName(Columns, Column);
    const std::string Found =
        Value.empty() ? std::string(Fault) : "holds \"" + std::string(Value) + "\", which " + Fault;
    KqGenerateException("%s", kClassName,
                        (Where + ", " + Found + ".\r\n\r\n" + ValueRule(Kind, Fault) +
                         "  Correct the file, and define your database again.")
                            .c_str());
}

// The number a value that passed ValueFault stands for: a count written
// 11.0 is 11, a sign may lead.
double NumberOf(std::string_view V)
{
    if (!V.empty() && V.front() == '+')
        V.remove_prefix(1);
    // Most are plain digits, which fit: a count or a population.
    if (!V.empty() && V.size() < 10 &&
        std::all_of(V.begin(), V.end(), [](char C) { return C >= '0' && C <= '9'; })) {
        int32_t Whole = 0;
        for (const char C : V)
            Whole = Whole * 10 + (C - '0');
        return Whole;
    }
    double Value = 0;
    std::from_chars(V.data(), V.data() + V.size(), Value);
    return Value + 0.0;
}

// A cohort variable's value as the database tells its cohorts apart: by the
// code it reads, so that "01" and "+1" are the cohort of "1". A value that
// is no code stays as it is written.
std::string CohortCode(std::string_view V)
{
    int16_t Code = 0;
    const std::string_view Digits = V.substr(!V.empty() && V.front() == '+' ? 1 : 0);
    const auto [End, Error] = std::from_chars(Digits.data(), Digits.data() + Digits.size(), Code);
    if (Error == std::errc() && End == Digits.data() + Digits.size() && !Digits.empty())
        return std::to_string(Code);
    return std::string(V);
}

// What each column holds of an age group, for the checks the database makes
// when it is opened: found by the variables' names, which are the data
// file's field names. The column of a shared population holds both.
struct RowColumns
{
    // The column of each value; -1 for none read.
    int32_t Of[static_cast<size_t>(RawField::AllMortalityRate) + 1];
    bool Mortality = false;
    bool Incidence = false;

    int32_t Column(RawField F) const { return Of[static_cast<size_t>(F)]; }

    RowColumns(const UserColumns &Columns, const std::vector<Expected> &Kinds)
    {
        std::fill(std::begin(Of), std::end(Of), -1);
        for (size_t C = 0; C < Kinds.size() && C < Columns.Names.size(); ++C) {
            if (Kinds[C] != Expected::Whole && Kinds[C] != Expected::Number)
                continue;
            for (size_t F = 1; F < std::size(Of); ++F)
                if (Columns.Names[C] == RawFieldName(static_cast<RawField>(F)))
                    Of[F] = static_cast<int32_t>(C);
        }
        const int32_t Shared = Columns.SharedColumn;
        if (Shared >= 0 && Shared < static_cast<int32_t>(Kinds.size()))
            for (const RawField F : {RawField::IncidencePopulation, RawField::MortalityPopulation})
                if (Column(F) < 0 && (Column(RawField::IncidencePopulation) == Shared ||
                                      Column(RawField::MortalityPopulation) == Shared))
                    Of[static_cast<size_t>(F)] = Shared;
        const auto All = [&](std::initializer_list<RawField> Fields) {
            return std::all_of(Fields.begin(), Fields.end(),
                               [&](RawField F) { return Column(F) >= 0; });
        };
        using F = RawField;
        Mortality =
            Columns.Rates
                ? All({F::CancerMortalityRate, F::AllMortalityRate})
                : All({F::CancerMortalityCount, F::AllMortalityCount, F::MortalityPopulation});
        Incidence = Columns.Rates ? All({F::IncidenceRate})
                                  : All({F::IncidenceCount, F::IncidencePopulation});
    }

    // The age group of a line, from the values of its columns.
    template <typename ValueAt> RawDataStruct Row(const ValueAt &Value) const
    {
        RawDataStruct R;
        const auto Get = [&](RawField F) {
            return Column(F) < 0 ? 0.0 : NumberOf(Value(static_cast<size_t>(Column(F))));
        };
        const auto Whole = [&](RawField F) { return static_cast<int32_t>(Get(F)); };
        R.incidenceCount = Whole(RawField::IncidenceCount);
        R.incidencePopulation = Whole(RawField::IncidencePopulation);
        R.cancerMortalityCount = Whole(RawField::CancerMortalityCount);
        R.allMortalityCount = Whole(RawField::AllMortalityCount);
        R.mortalityPopulation = Whole(RawField::MortalityPopulation);
        R.incidenceRate = Get(RawField::IncidenceRate);
        R.cancerMortalityRate = Get(RawField::CancerMortalityRate);
        R.allMortalityRate = Get(RawField::AllMortalityRate);
        return R;
    }
};

// Refuses a line whose age group the database would refuse when opened,
// naming the values at fault.
template <typename ValueAt>
void RefuseRow(const std::string &Path, int32_t Line, const UserColumns &Columns,
               const RowColumns &Roles, const RawRowFault &Fault, const ValueAt &Value)
{
    std::string Text = "Line " + std::to_string(Line) + " of \"" + Path + "\", ";
    bool First = true;
    for (const RawField F : {Fault.First, Fault.Second}) {
        if (F == RawField::None)
            continue;
        const size_t C = static_cast<size_t>(Roles.Column(F));
        Text += (First ? "" : " and ") + ColumnName(Columns, C, RawFieldName(F)) + " holds \"" +
                std::string(Value(C)) + "\"";
        First = false;
    }
    KqGenerateException(
        "%s", kClassName,
        (Text + ".\r\n\r\n" + Fault.Reason + "  Correct the file, and define your database again.")
            .c_str());
}

// A line of words without a single number: column headings.
bool IsHeadingLine(std::string_view Line)
{
    const std::vector<std::string> Tokens = BlankSeparated(std::string(Line));
    return !Tokens.empty() && std::none_of(Tokens.begin(), Tokens.end(),
                                           [](const std::string &T) { return IsNumber(T); });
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
    // The trail names the window's operation, as the user knows it.
    return KqWithCallpath("CalculateColumnWidthsFromFile()", kClassName, [&] {
        Measure M;
        std::vector<std::string_view> Views;
        LineReader In(Path);
        bool First = true;
        for (std::string Raw; In.Next(Raw);) {
            RefuseLongLine(Raw, In.Number(), Path);
            RefuseBinary(Raw, In.Number(), Path);
            const std::string_view Line =
                Delimited ? TrimDelimitedView(Raw, Delimiter) : TrimRightView(Raw);
            // A first line of headings says nothing of where the values
            // stand: every data line holds its age as a number, a heading
            // line no number at all. Its words would set the columns.
            if (!Delimited && std::exchange(First, false) && IsHeadingLine(Line))
                continue;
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
            const std::string Fixed(Line);
            const std::vector<std::string> Tokens = BlankSeparated(Fixed);
            if (Tokens.empty())
                continue;
            if (Tokens.size() != M.Start.size()) {
                if (M.Start.size() > 1)
                    continue;
                M.Start.assign(Tokens.size(), kUnmeasured);
                M.End.assign(Tokens.size(), -kUnmeasured);
            }
            MeasureFixed(M, Tokens, Fixed);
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
    std::vector<std::string> Lines;
    LineReader In(Path);
    for (std::string Line; static_cast<int32_t>(Lines.size()) < Count && In.Next(Line);)
        Lines.push_back(Line);
    return Lines;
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
                     void (*Write)(void *Context, const std::string &Line), void *Context,
                     ColumnsRead Read)
{
    // The trail names the window's conversion of the user's file to a data
    // file, as the user knows it.
    KqWithCallpath("CreateTXD(char *, char *)", kClassName, [&] {
        const int32_t FileColumns = Columns.FileColumns();
        std::vector<int32_t> Offsets(Columns.Widths.size() + 1, 0);
        for (size_t C = 0; C < Columns.Widths.size(); ++C)
            Offsets[C + 1] = Offsets[C] + Columns.Widths[C];
        const int32_t FileLength = Offsets[static_cast<size_t>(FileColumns)];
        std::vector<Expected> Kinds(static_cast<size_t>(FileColumns));
        for (size_t C = 0; C < Kinds.size(); ++C)
            Kinds[C] = IsReadFrom(Columns, C, Read) ? ExpectedOf(Columns, C) : Expected::Nothing;
        const auto AgeAt = std::find(Columns.Types.begin(), Columns.Types.end(), 0);
        const size_t Age = static_cast<size_t>(AgeAt - Columns.Types.begin());
        const bool HasAge = static_cast<int32_t>(Age) < FileColumns;
        // The value of a column in a fixed-width line, trimmed.
        const auto FixedValue = [&](std::string_view Line, size_t C) {
            const size_t At = static_cast<size_t>(Offsets[C]);
            return At < Line.size()
                       ? TrimView(Line.substr(At, static_cast<size_t>(Columns.Widths[C])))
                       : std::string_view();
        };
        // Headings name the columns: the age of such a line is no number.
        const auto IsHeading = [](std::string_view AgeText) {
            return !AgeText.empty() && !IsNumber(AgeText);
        };
        bool AgeZero = false;
        // The database checks each age group, and wants each cohort to
        // begin at age zero, when it is opened: what it would refuse is
        // refused here, where the line can be named.
        const RowColumns Roles(Columns, Kinds);
        std::vector<size_t> CohortColumns;
        // The labelled codes of each, by its place in CohortColumns, and
        // whether it takes every code.
        std::vector<std::set<std::string>> Codes;
        std::vector<bool> AllCodes;
        for (size_t C = 0; C < Kinds.size(); ++C) {
            if (Kinds[C] != Expected::Text)
                continue;
            CohortColumns.push_back(C);
            const auto Labelled = Columns.LabelledCodes.find(static_cast<int32_t>(C));
            AllCodes.push_back(Labelled == Columns.LabelledCodes.end());
            Codes.emplace_back();
            if (!AllCodes.back())
                for (const std::string &Code : Labelled->second)
                    Codes.back().insert(CohortCode(TrimView(Code)));
        }
        // Each cohort's first line, and whether it holds age zero.
        std::unordered_map<std::string, std::pair<int32_t, bool>> Cohorts;
        std::pair<int32_t, bool> *Last = nullptr;
        std::string Key, LastKey;
        const auto CheckLine = [&](int32_t Number, std::string_view AgeText, const auto &Value) {
            // A line of no cohort the database selects is never read.
            Key.clear();
            for (size_t I = 0; I < CohortColumns.size(); ++I) {
                const std::string Code = CohortCode(Value(CohortColumns[I]));
                if (!AllCodes[I] && Codes[I].count(Code) == 0)
                    return;
                Key += Code;
                Key += '\0';
            }
            if (Roles.Mortality || Roles.Incidence) {
                const RawRowFault Fault = FindRawRowFault(Roles.Row(Value), Columns.Rates,
                                                          Roles.Mortality, Roles.Incidence);
                if (Fault.Reason)
                    RefuseRow(Input, Number, Columns, Roles, Fault, Value);
            }
            if (!HasAge)
                return;
            // The lines of a cohort mostly follow each other.
            if (!Last || Key != LastKey) {
                Last = &Cohorts.try_emplace(Key, Number, false).first->second;
                LastKey = Key;
            }
            Last->second = Last->second || IsAgeZero(AgeText);
        };
        LineReader In(Input);
        std::string Out;
        std::vector<std::string_view> Fields;
        for (std::string Raw; In.Next(Raw);) {
            if (TrimView(Raw).empty())
                break;
            RefuseLongLine(Raw, In.Number(), Input);
            const int32_t Number = In.Number();
            std::string_view AgeText;
            Out.clear();
            if (Columns.Delimited) {
                SplitInto(TrimDelimitedView(Raw, Columns.Delimiter), Columns.Delimiter, Fields);
                if (HasAge)
                    AgeText = Age < Fields.size() ? Fields[Age] : std::string_view();
                if (Number == 1 && IsHeading(AgeText))
                    continue;
                if (static_cast<int32_t>(Fields.size()) > FileColumns)
                    KqGenerateException(
                        "Line %d of \"%s\" has %d fields, more than the %d columns defined.",
                        kClassName, static_cast<int>(Number), Input.c_str(),
                        static_cast<int>(Fields.size()), static_cast<int>(FileColumns));
                for (int32_t C = 0; C < FileColumns; ++C) {
                    const size_t K = static_cast<size_t>(C);
                    const std::string_view Field =
                        K < Fields.size() ? Fields[K] : std::string_view();
                    const int32_t Width = Columns.Widths[K];
                    if (static_cast<int32_t>(Field.size()) > Width)
                        KqGenerateException(
                            "Field %d on line %d of \"%s\" is %d characters "
                            "wide; its column holds %d.",
                            kClassName, static_cast<int>(C + 1), static_cast<int>(Number),
                            Input.c_str(), static_cast<int>(Field.size()), static_cast<int>(Width));
                    if (Kinds[K] != Expected::Nothing)
                        if (const char *Fault = ValueFault(Field, Kinds[K]))
                            RefuseValue(Input, Number, Columns, K, Field, Fault, Kinds[K]);
                    Out.append(static_cast<size_t>(Width) - Field.size(), ' ');
                    Out += Field;
                }
                CheckLine(Number, AgeText, [&](size_t C) {
                    return C < Fields.size() ? Fields[C] : std::string_view();
                });
            } else {
                const std::string_view Line = TrimRightView(Raw);
                if (HasAge)
                    AgeText = FixedValue(Line, Age);
                if (Number == 1 && (IsHeading(AgeText) || IsHeadingLine(Line)))
                    continue;
                if (static_cast<int32_t>(Line.size()) > FileLength)
                    KqGenerateException(
                        "Line %d of \"%s\" is %d characters long; its columns hold %d.", kClassName,
                        static_cast<int>(Number), Input.c_str(), static_cast<int>(Line.size()),
                        static_cast<int>(FileLength));
                for (size_t K = 0; K < Kinds.size(); ++K) {
                    if (Kinds[K] == Expected::Nothing)
                        continue;
                    const std::string_view Value = FixedValue(Line, K);
                    if (const char *Fault = ValueFault(Value, Kinds[K]))
                        RefuseValue(Input, Number, Columns, K, Value, Fault, Kinds[K]);
                }
                CheckLine(Number, AgeText, [&](size_t C) { return FixedValue(Line, C); });
                Out.assign(Line);
                Out.resize(static_cast<size_t>(FileLength), ' ');
            }
            if (HasAge && IsAgeZero(AgeText))
                AgeZero = true;
            if (Columns.Dummy)
                Out += kDummyText;
            if (Columns.SharedColumn >= 0) {
                const size_t S = static_cast<size_t>(Columns.SharedColumn);
                Out.append(Out, static_cast<size_t>(Offsets[S]),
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
        // The cohort without it that comes first in the file.
        auto Missing = Cohorts.end();
        for (auto It = Cohorts.begin(); It != Cohorts.end(); ++It)
            if (!It->second.second &&
                (Missing == Cohorts.end() || It->second.first < Missing->second.first))
                Missing = It;
        if (Missing == Cohorts.end())
            return;
        // The values of the cohort, as the database reads them.
        std::string Which;
        size_t At = 0;
        for (size_t I = 0; I < CohortColumns.size(); ++I) {
            const size_t End = Missing->first.find('\0', At);
            Which += (I == 0 ? " whose " : " and ") + ColumnName(Columns, CohortColumns[I]) +
                     " holds " + Missing->first.substr(At, End - At);
            At = End + 1;
        }
        KqGenerateException(
            "%s", kClassName,
            ("The lines of \"" + Input + "\"" + Which + ", from line " +
             std::to_string(Missing->second.first) +
             " on, do not have data defined for the age group beginning at age zero: each "
             "cohort needs it.\r\n\r\nThis data is required for Perlix to calculate accurate "
             "risk estimates.  Add data for the age group beginning at age zero, and define "
             "your database again.")
                .c_str());
    });
}

AgeTwice FindAgeDefinedTwice(const std::string &Input, const UserColumns &Columns)
{
    return KqWithCallpath("FindAgeDefinedTwice()", kClassName, [&] {
        AgeTwice Found;
        const size_t FileColumns = static_cast<size_t>(std::max(0, Columns.FileColumns()));
        std::vector<int32_t> Offsets(FileColumns + 1, 0);
        for (size_t C = 0; C < FileColumns; ++C)
            Offsets[C + 1] = Offsets[C] + Columns.Widths[C];
        size_t Age = FileColumns;
        std::vector<size_t> Cohort;
        for (size_t C = 0; C < FileColumns && C < Columns.Types.size(); ++C) {
            const int16_t Type = Columns.Types[C];
            if (Type == 0 && Age == FileColumns)
                Age = C;
            else if (Type >= kCohortType && Type != kDummyType)
                Cohort.push_back(C);
        }
        if (Age == FileColumns)
            return Found;
        // The first line of each age in each cohort; a cohort is known by
        // the values of its variables' columns.
        std::map<std::pair<std::string, double>, int32_t> Seen;
        LineReader In(Input);
        std::vector<std::string_view> Fields;
        std::string Key;
        for (std::string Raw; In.Next(Raw);) {
            if (TrimView(Raw).empty())
                break;
            const int32_t Number = In.Number();
            const auto Value = [&](size_t C) -> std::string_view {
                if (Columns.Delimited)
                    return C < Fields.size() ? Fields[C] : std::string_view();
                const std::string_view Line = TrimRightView(Raw);
                const size_t At = static_cast<size_t>(Offsets[C]);
                return At < Line.size()
                           ? TrimView(Line.substr(At, static_cast<size_t>(Columns.Widths[C])))
                           : std::string_view();
            };
            if (Columns.Delimited)
                SplitInto(TrimDelimitedView(Raw, Columns.Delimiter), Columns.Delimiter, Fields);
            const std::string_view AgeText = Value(Age);
            // Headings, and values that the conversion refuses, are no age.
            if (!IsNumber(AgeText))
                continue;
            double AgeValue = 0;
            std::from_chars(AgeText.data() + (AgeText.front() == '+' ? 1 : 0),
                            AgeText.data() + AgeText.size(), AgeValue);
            Key.clear();
            for (const size_t C : Cohort) {
                Key += CohortCode(Value(C));
                Key += '\0';
            }
            const auto [At, New] = Seen.emplace(std::make_pair(Key, AgeValue + 0.0), Number);
            if (!New) {
                Found.FirstLine = At->second;
                Found.Line = Number;
                Found.Age = std::string(AgeText);
                return Found;
            }
        }
        return Found;
    });
}

StructureColumns ReadStructureColumns(const std::string &Path)
{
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
}
