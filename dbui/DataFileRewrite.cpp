#include "dbui/DataFileRewrite.h"

#include "kq/core/KqException.h"
#include "kq/core/KqFileName.h"
#include "kq/core/KqIO.h"
#include "kq/core/KqIniFile.h"
#include "kq/core/KqIniSection.h"
#include "kq/core/KqNullProgress.h"
#include "kq/core/KqWriteBeside.h"
#include "kq/file/KqField.h"
#include "kq/text/KqSearch.h"
#include "kq/text/TXDFile.h"
#include "platform/os/Os.h"
#include "platform/os/OsFile.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
#include <thread>
#include <unordered_map>

namespace {

constexpr const char *kClassName = "DataFileRewrite";
constexpr int kMostDecimals = 8;
// How long a save waits for another copy's save of the same file.
constexpr auto kLockPatience = std::chrono::seconds(30);
constexpr auto kLockRetry = std::chrono::milliseconds(10);

// The number a field's text reads as, and whether it reads as one.
bool ReadNumber(std::string_view Text, double &Value)
{
    // Most fields hold a plain whole number between blanks: read without
    // strtod, to the same value.
    size_t At = Text.find_first_not_of(' ');
    if (At != std::string_view::npos) {
        const bool Negative = Text[At] == '-';
        At += Negative ? 1 : 0;
        size_t Digits = 0;
        int64_t Whole = 0;
        while (At < Text.size() && Text[At] >= '0' && Text[At] <= '9' && Digits < 15) {
            Whole = Whole * 10 + (Text[At++] - '0');
            ++Digits;
        }
        if (Digits > 0 &&
            (At == Text.size() || Text.find_first_not_of(' ', At) == std::string_view::npos)) {
            Value = Negative ? -static_cast<double>(Whole) : static_cast<double>(Whole);
            return true;
        }
    }
    // strtod reads up to a NUL, which a field's bytes lack.
    const std::string Copy(Text);
    const char *Start = Copy.c_str();
    char *End = nullptr;
    Value = std::strtod(Start, &End);
    if (End == Start)
        return false;
    while (*End == ' ')
        ++End;
    return *End == '\0';
}

// The characters of a bare value where a statement is cut into terms:
// those the database writes a value code bare with. A value of any other
// character is quoted, or the statement is searched whole.
bool IsBareValueCharacter(char C)
{
    return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '.' ||
           C == '_';
}

// The blanks a statement's tokens are apart by.
bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

// The terms of a statement that is a chain of "{field}=value" joined by
// AND between blanks, each value bare or quoted; false for any other
// statement. A term searched alone reads its field and value as the
// statement does: reading a value looks no further than the next "{", and
// a term is followed by none but blanks and AND.
bool CutIntoTerms(std::string_view Statement, std::vector<std::string_view> &Terms)
{
    constexpr std::string_view kAnd = "AND";
    const auto SkipBlanks = [&](size_t At) {
        while (At < Statement.size() && IsBlank(Statement[At]))
            ++At;
        return At;
    };
    Terms.clear();
    size_t At = SkipBlanks(0);
    for (;;) {
        const size_t Start = At;
        if (At >= Statement.size() || Statement[At] != '{')
            return false;
        const size_t Close = Statement.find('}', At + 1);
        if (Close == std::string_view::npos || Close + 2 >= Statement.size() ||
            Statement[Close + 1] != '=')
            return false;
        At = Close + 2;
        const char First = Statement[At];
        if (First == '"' || First == '\'') {
            const size_t End = Statement.find(First, At + 1);
            if (End == std::string_view::npos)
                return false;
            At = End + 1;
        } else {
            while (At < Statement.size() && IsBareValueCharacter(Statement[At]))
                ++At;
            if (At == Close + 2)
                return false;
        }
        Terms.push_back(Statement.substr(Start, At - Start));
        At = SkipBlanks(At);
        if (At == Statement.size())
            return true;
        if (Statement.substr(At, kAnd.size()) != kAnd)
            return false;
        At = SkipBlanks(At + kAnd.size());
    }
}

} // namespace

DataFileRewrite::DataFileRewrite(const KqString &Path) : FPath(Path)
{
    KqWithCallpath("DataFileRewrite(const KqString &)", kClassName, [&] {
        // A save holds the whole file and its searches' indexes and sets,
        // some megabytes for a large file, given back when it ends. Were
        // the heap to hand them back to the system and take them anew at
        // each save (which it does or not by what the program did before),
        // the pages' faults would cost the save several times its own work
        // on a busy machine.
        os::KeepFreedMemoryForReuse();
        TakeLock();
        FFile = std::make_unique<TXDFile>(Path.GetCString(), KQIO_READ);
        FLineLength = FFile->GetLineLength();
        FDataLength = FFile->GetRecordLength();
        FRecordLength = FFile->GetRecordLength();
        const int EolBytes = FLineLength - FDataLength;
        FEol = FFile->GetEOLKind() == 1 ? "\r" : FFile->GetEOLKind() == 2 ? "\n" : "\r\n";
        if (EolBytes != static_cast<int>(FEol.size()))
            FDataLength = FLineLength - static_cast<int32_t>(FEol.size());
        const int32_t Records = FFile->GetNumRecords();
        FBytes.resize(static_cast<size_t>(Records) * static_cast<size_t>(FLineLength));
        // In one read, as the file's records read: a last line that ends in
        // a ^Z comes with its end of line. A line of another length moves
        // every line after it off its place, and the save would write them
        // back so, cut or shifted: the first line read out of place refuses
        // the file, naming the line that differs and the structure file's
        // record length.
        if (!FBytes.empty())
            FFile->ReadLines(1, Records, FBytes.data());
    });
}

DataFileRewrite::~DataFileRewrite()
{
    try {
        Finished();
    } catch (...) {
        // Closing releases the lock in any case.
    }
}

// A save renames a new file over the name; a copy that waited on the lock
// of the file it replaced holds a file no longer named, and opens the name
// again. The file held open cannot give its inode to another.
void DataFileRewrite::TakeLock()
{
    const auto GiveUp = std::chrono::steady_clock::now() + kLockPatience;
    for (;;) {
        const os::FileStamp Before = os::PathStamp(FPath.GetCString());
        FLock = std::make_unique<KqIO>(FPath.GetCString(), KQIO_READ | KQIO_WRITE);
        while (!FLock->TryLock(KQLOCK_WRITE, 0, 0)) {
            if (std::chrono::steady_clock::now() > GiveUp) {
                FLock.reset();
                KqGenerateException("The data file %s is being saved by another copy of "
                                    "Perlix. Please try again in a moment.",
                                    kClassName, FPath.GetCString());
            }
            std::this_thread::sleep_for(kLockRetry);
        }
        const os::FileStamp After = os::PathStamp(FPath.GetCString());
        if (After.device == Before.device && After.inode == Before.inode)
            return;
        FLock.reset();
    }
}

void DataFileRewrite::Finished()
{
    FStructure.reset();
    if (FFile) {
        FFile->ForgetIndexes();
        FFile->Close();
        FFile.reset();
    }
    FLock.reset();
}

int32_t DataFileRewrite::RecordCount() const
{
    return FLineLength > 0 ? static_cast<int32_t>(FBytes.size() / static_cast<size_t>(FLineLength))
                           : 0;
}

std::vector<int32_t> DataFileRewrite::Select(const KqString &Statement)
{
    return KqWithCallpath("Select(const KqString &)", kClassName, [&] {
        // The search reads the file's lines by its fields as they are now;
        // a file whose fields moved holds its lines in memory alone.
        if (Widened())
            KqGenerateException("The data file %s cannot be searched once a field was widened.",
                                kClassName, FPath.GetCString());
        KqNullProgress Progress;
        // With one statement, a pass over the records costs less than
        // building the indexes it would use. With more, the indexes of the
        // fields they name are read or built once, in memory: the file is
        // held locked, so an index file newer than it indexes these lines.
        if (!FIndexed) {
            if (FStatements <= 1) {
                for (uint16_t N = 0; N < FFile->GetNumFields(); ++N)
                    FFile->FieldGetInfo(N).SetIndexCount(0);
            }
            FIndexed = true;
        }
        // Until a line changes, the lines read into memory are the file's:
        // the search reads them there instead of reading the file again.
        if (!FChanged)
            FFile->ReadLinesFrom(FBytes.data(), FBytes.size());
        try {
            KqSearchFile(*FFile, Statement.GetCString(), false, Progress);
        } catch (...) {
            FFile->ReadLinesFrom(nullptr, 0);
            throw;
        }
        FFile->ReadLinesFrom(nullptr, 0);
        std::vector<int32_t> Records;
        FFile->GetSystemSet().AppendMembers(Records);
        return Records;
    });
}

std::vector<std::vector<int32_t>>
DataFileRewrite::SelectEach(const std::vector<KqString> &Statements)
{
    FStatements = Statements.size();
    std::vector<std::vector<int32_t>> Found(Statements.size());
    if (Statements.size() <= 1) {
        for (size_t S = 0; S < Statements.size(); ++S)
            Found[S] = Select(Statements[S]);
        return Found;
    }
    // The distinct terms, and each statement's terms by number, sorted; a
    // statement searched whole has none.
    std::unordered_map<std::string_view, int32_t> Numbers;
    std::vector<std::string_view> Terms;
    std::vector<std::vector<int32_t>> TermsOf(Statements.size());
    std::vector<std::string_view> Cut;
    for (size_t S = 0; S < Statements.size(); ++S) {
        if (!CutIntoTerms(Statements[S].GetCString(), Cut)) {
            Found[S] = Select(Statements[S]);
            continue;
        }
        for (std::string_view Term : Cut) {
            const auto [At, Added] = Numbers.try_emplace(Term, static_cast<int32_t>(Terms.size()));
            if (Added)
                Terms.push_back(Term);
            TermsOf[S].push_back(At->second);
        }
        std::sort(TermsOf[S].begin(), TermsOf[S].end());
        TermsOf[S].erase(std::unique(TermsOf[S].begin(), TermsOf[S].end()), TermsOf[S].end());
    }
    MatchTerms(Terms, TermsOf, Found);
    return Found;
}

void DataFileRewrite::MatchTerms(const std::vector<std::string_view> &Terms,
                                 const std::vector<std::vector<int32_t>> &TermsOf,
                                 std::vector<std::vector<int32_t>> &Found)
{
    // Each term's records, then per record the terms it matches, in order
    // of their numbers (record R's from Starts[R - 1] to Starts[R]).
    std::vector<std::vector<int32_t>> Matching(Terms.size());
    for (size_t T = 0; T < Terms.size(); ++T)
        Matching[T] = Select(KqString(std::string(Terms[T]).c_str()));
    const auto Records = static_cast<size_t>(RecordCount());
    std::vector<uint32_t> Starts(Records + 1, 0);
    for (const std::vector<int32_t> &Members : Matching) {
        for (int32_t R : Members)
            ++Starts[static_cast<size_t>(R)];
    }
    for (size_t R = 1; R <= Records; ++R)
        Starts[R] += Starts[R - 1];
    std::vector<int32_t> Matched(Starts[Records]);
    std::vector<uint32_t> Next(Starts.begin(), Starts.end() - 1);
    for (size_t T = 0; T < Terms.size(); ++T) {
        for (int32_t R : Matching[T])
            Matched[Next[static_cast<size_t>(R) - 1]++] = static_cast<int32_t>(T);
    }
    // A statement is visited at the records of its rarest term alone.
    std::vector<std::vector<size_t>> Rarest(Terms.size());
    for (size_t S = 0; S < TermsOf.size(); ++S) {
        if (TermsOf[S].empty())
            continue;
        const int32_t Key =
            *std::min_element(TermsOf[S].begin(), TermsOf[S].end(), [&](int32_t A, int32_t B) {
                return Matching[static_cast<size_t>(A)].size() <
                       Matching[static_cast<size_t>(B)].size();
            });
        Rarest[static_cast<size_t>(Key)].push_back(S);
        Found[S].reserve(Matching[static_cast<size_t>(Key)].size());
    }
    for (size_t R = 1; R <= Records; ++R) {
        const auto First = Matched.begin() + Starts[R - 1], Last = Matched.begin() + Starts[R];
        for (auto Term = First; Term != Last; ++Term) {
            for (size_t S : Rarest[static_cast<size_t>(*Term)]) {
                if (std::includes(First, Last, TermsOf[S].begin(), TermsOf[S].end()))
                    Found[S].push_back(static_cast<int32_t>(R));
            }
        }
    }
}

uint16_t DataFileRewrite::Field(const char *Name) const
{
    // Asked once per record and field by a save: the names asked before
    // are answered first.
    for (const auto &[Known, Number] : FKnownFields) {
        if (std::strcmp(Known.c_str(), Name) == 0)
            return Number;
    }
    for (uint16_t N = 0; N < FFile->GetNumFields(); ++N) {
        if (strcasecmp(FFile->FieldGetInfo(N).GetName(), Name) == 0) {
            FKnownFields.emplace_back(Name, N);
            return N;
        }
    }
    KqGenerateException("The data file %s has no field \"%s\".", kClassName, FPath.GetCString(),
                        Name);
}

std::string DataFileRewrite::FieldText(uint16_t Field, double Value, bool Whole) const
{
    NumberText Text;
    int Decimals = 0;
    return std::string(FormatNumber(FFile->FieldGetInfo(Field), Value, Whole, Text, Decimals));
}

bool DataFileRewrite::Holds(uint16_t Field, double Value, bool Whole) const
{
    NumberText Text;
    int Decimals = 0;
    return HoldsText(Field,
                     FormatNumber(FFile->FieldGetInfo(Field), Value, Whole, Text, Decimals).size());
}

bool DataFileRewrite::HoldsText(uint16_t Field, size_t Length) const
{
    const KqField &Info = FFile->FieldGetInfo(Field);
    if (Length <= static_cast<size_t>(Info.GetLength()))
        return true;
    const auto Most = static_cast<size_t>(TXDFile::kMaxRecordLength);
    const size_t More = Length - static_cast<size_t>(Info.GetLength());
    return Length <= static_cast<size_t>(std::numeric_limits<int16_t>::max()) &&
           static_cast<size_t>(FRecordLength) + More <= Most &&
           static_cast<size_t>(FDataLength) + More <= Most;
}

std::string_view DataFileRewrite::FormatNumber(KqField &Info, double Value, bool Whole,
                                               NumberText &Buffer, int &Decimals) const
{
    if (!std::isfinite(Value))
        KqGenerateException("A value of the field \"%s\" is not a number.", kClassName,
                            Info.GetName());
    size_t Length = 0;
    Decimals = 0;
    const double Truncated = std::trunc(Value);
    if (Whole && std::fabs(Truncated) < 1e15) {
        // The digits "%.0f" gives, without the formatting machinery.
        const auto End = std::to_chars(Buffer.data(), Buffer.data() + Buffer.size() - 1,
                                       static_cast<int64_t>(Truncated));
        Length = static_cast<size_t>(End.ptr - Buffer.data());
    } else if (Whole) {
        std::snprintf(Buffer.data(), Buffer.size(), "%.0f", Truncated);
        Length = std::strlen(Buffer.data());
    } else {
        // The decimals the value needs, up to eight: the grid's.
        std::snprintf(Buffer.data(), Buffer.size(), "%.*f", kMostDecimals, Value);
        Length = std::strlen(Buffer.data());
        const char *Point = static_cast<const char *>(std::memchr(Buffer.data(), '.', Length));
        if (Point != nullptr) {
            while (Buffer[Length - 1] == '0')
                --Length;
            if (Buffer[Length - 1] == '.')
                --Length;
            Decimals = std::max<int>(0, static_cast<int>(Buffer.data() + Length - Point) - 1);
        }
        // A field with a precision writes as many decimals, or more where
        // the value needs them: it is widened to take them.
        const int Precision = Info.GetPrecision();
        if (Precision > 0) {
            Decimals = std::max(Decimals, static_cast<int>(Precision));
            std::snprintf(Buffer.data(), Buffer.size(), "%.*f", Decimals, Value);
            Length = std::strlen(Buffer.data());
        }
    }
    Buffer[Length] = '\0';
    if (Length == 2 && Buffer[0] == '-' && Buffer[1] == '0') {
        Buffer[0] = '0';
        Buffer[1] = '\0';
        Length = 1;
    }
    return std::string_view(Buffer.data(), Length);
}

void DataFileRewrite::Widen(uint16_t Field, int32_t Length, int Decimals)
{
    KqField &Info = FFile->FieldGetInfo(Field);
    const int32_t More = std::max<int32_t>(0, Length - Info.GetLength());
    const bool Precise = Info.GetPrecision() > 0 && Decimals > Info.GetPrecision();
    if (More == 0 && !Precise)
        return;
    if (!HoldsText(Field, static_cast<size_t>(Length)))
        KqGenerateException("The field \"%s\" cannot be widened to %d characters: a line of "
                            "the data file %s can hold at most %d.",
                            kClassName, Info.GetName(), static_cast<int>(Length),
                            FPath.GetCString(), static_cast<int>(TXDFile::kMaxRecordLength));
    if (Info.GetByteOffset() + Info.GetLength() > FDataLength)
        KqGenerateException("The field \"%s\" lies past the end of the lines of %s.", kClassName,
                            Info.GetName(), FPath.GetCString());
    if (!FStructure)
        FStructure = std::make_unique<KqIniFile>(
            KqFile::CompanionName(FPath.GetCString(), TXDFile::kStructureExtension), true, false,
            KQIO_READ);
    // The structure file: the field's length (and precision), the offsets
    // of the fields after it, the record length. Offsets there count from
    // the file's starting column.
    const int32_t At = Info.GetByteOffset();
    KqIniSection &FileInfo = *FStructure->GetSection("FileInfo");
    const int32_t Start = FileInfo.GetInt("StartingCol", 0);
    bool Found = false;
    for (int32_t I = 0; I < FStructure->GetNumSections(); ++I) {
        KqIniSection &Section = *FStructure->GetSection(I);
        if (std::strstr(Section.GetName(), "Field") == nullptr)
            continue;
        const int32_t Offset = Section.GetInt("ByteOffset", 0) - Start;
        if (!Found && Offset == At &&
            strcasecmp(Section.GetString("FieldName", ""), Info.GetName()) == 0) {
            Found = true;
            Section.SetInt("Length", Info.GetLength() + More);
            if (Precise)
                Section.SetInt("Precision", Decimals);
        } else if (Offset > At && More > 0) {
            Section.SetInt("ByteOffset", Section.GetInt("ByteOffset", 0) + More);
        }
    }
    if (!Found)
        KqGenerateException("The structure file of %s does not describe the field \"%s\".",
                            kClassName, FPath.GetCString(), Info.GetName());
    if (More == 0) {
        Info.SetPrecision(static_cast<int16_t>(Decimals));
        FChanged = true;
        return;
    }
    FileInfo.SetInt("RecordLength", FRecordLength + More);
    for (uint16_t N = 0; N < FFile->GetNumFields(); ++N) {
        KqField &Other = FFile->FieldGetInfo(N);
        if (N != Field && Other.GetByteOffset() > At)
            Other.SetByteOffset(Other.GetByteOffset() + More);
    }
    Info.SetLength(static_cast<int16_t>(Info.GetLength() + More));
    if (Precise)
        Info.SetPrecision(static_cast<int16_t>(Decimals));
    // Every line gets the room in front of the field's text, so that a
    // right-aligned text stays right-aligned and every other reads as it
    // did.
    const int32_t Records = RecordCount();
    const int32_t NewLength = FLineLength + More;
    std::vector<char, Uncleared<char>> Bytes(static_cast<size_t>(Records) *
                                             static_cast<size_t>(NewLength));
    for (int32_t R = 0; R < Records; ++R) {
        const char *From =
            FBytes.data() + static_cast<size_t>(R) * static_cast<size_t>(FLineLength);
        char *To = Bytes.data() + static_cast<size_t>(R) * static_cast<size_t>(NewLength);
        std::memcpy(To, From, static_cast<size_t>(At));
        std::memset(To + At, ' ', static_cast<size_t>(More));
        std::memcpy(To + At + More, From + At, static_cast<size_t>(FLineLength - At));
    }
    FBytes.swap(Bytes);
    FLineLength = NewLength;
    FDataLength += More;
    FRecordLength += More;
    FChanged = true;
}

char *DataFileRewrite::Line(int32_t Record)
{
    if (Record < 1 || Record > RecordCount())
        KqGenerateException("Record %d is not in the data file %s.", kClassName,
                            static_cast<int>(Record), FPath.GetCString());
    return FBytes.data() + static_cast<size_t>(Record - 1) * static_cast<size_t>(FLineLength);
}

const char *DataFileRewrite::Line(int32_t Record) const
{
    return const_cast<DataFileRewrite *>(this)->Line(Record);
}

std::string DataFileRewrite::GetText(int32_t Record, uint16_t Field) const
{
    KqField &Info = FFile->FieldGetInfo(Field);
    const char *Start = Line(Record) + Info.GetByteOffset();
    const int32_t Length = std::max<int32_t>(
        0, std::min<int32_t>(Info.GetLength(), FDataLength - Info.GetByteOffset()));
    return std::string(Start, static_cast<size_t>(Length));
}

void DataFileRewrite::PutText(int32_t Record, uint16_t Field, const std::string &Text)
{
    KqField &Info = FFile->FieldGetInfo(Field);
    if (static_cast<int>(Text.size()) > Info.GetLength() && HoldsText(Field, Text.size()))
        Widen(Field, static_cast<int32_t>(Text.size()), 0);
    if (static_cast<int>(Text.size()) > Info.GetLength() ||
        Info.GetByteOffset() + Info.GetLength() > FDataLength)
        KqGenerateException("The value %s does not fit the field \"%s\", which holds %d "
                            "characters.",
                            kClassName, Text.c_str(), Info.GetName(),
                            static_cast<int>(Info.GetLength()));
    FChanged = true;
    char *Start = Line(Record) + Info.GetByteOffset();
    std::memset(Start, ' ', static_cast<size_t>(Info.GetLength()));
    std::memcpy(Start, Text.data(), Text.size());
}

void DataFileRewrite::PutNumber(int32_t Record, uint16_t Field, double Value, bool Whole)
{
    KqWithCallpath("PutNumber(int, unsigned short, double, bool)", kClassName, [&] {
        KqField &Info = FFile->FieldGetInfo(Field);
        NumberText Buffer;
        int Decimals = 0;
        const std::string_view Text = FormatNumber(Info, Value, Whole, Buffer, Decimals);
        Widen(Field, static_cast<int32_t>(Text.size()), Decimals);
        if (Info.GetByteOffset() + Info.GetLength() > FDataLength)
            KqGenerateException("The value %s does not fit the field \"%s\", which holds %d "
                                "characters.",
                                kClassName, Buffer.data(), Info.GetName(),
                                static_cast<int>(Info.GetLength()));
        char *Start = Line(Record) + Info.GetByteOffset();
        const auto Length = static_cast<size_t>(Info.GetLength());
        const std::string_view Old(Start, Length);
        double OldValue = 0.0, NewValue = 0.0;
        if (ReadNumber(Old, OldValue) && ReadNumber(Text, NewValue) && OldValue == NewValue)
            return;
        FChanged = true;
        const bool RightAligned =
            Old.find_first_not_of(' ') != std::string_view::npos && Old[0] == ' ';
        std::memset(Start, ' ', Length);
        std::memcpy(Start + (RightAligned ? Length - Text.size() : 0), Text.data(), Text.size());
    });
}

int32_t DataFileRewrite::Append()
{
    std::string Blank(static_cast<size_t>(FDataLength), ' ');
    Blank += FEol;
    FLineLength = static_cast<int32_t>(Blank.size());
    FChanged = true;
    FBytes.insert(FBytes.end(), Blank.begin(), Blank.end());
    return RecordCount();
}

void DataFileRewrite::Empty()
{
    FChanged = true;
    FBytes.clear();
}

void DataFileRewrite::CommitAll(const std::vector<DataFileRewrite *> &Files)
{
    KqWithCallpath("CommitAll()", kClassName, [&] {
        std::vector<KqFileToWrite> Set;
        for (DataFileRewrite *File : Files) {
            Set.push_back({File->FPath,
                           [File](KqIO &Out) {
                               // In one write, past the small buffer.
                               if (!File->FBytes.empty())
                                   Out.WriteTo(0, File->FBytes.data(),
                                               static_cast<uint32_t>(File->FBytes.size()));
                           },
                           KqString()});
            // A widened field's structure file goes with its lines.
            if (KqIniFile *Structure = File->FStructure.get())
                Set.push_back({Structure->GetName(),
                               [Structure](KqIO &Out) {
                                   for (int32_t I = 0; I < Structure->GetNumSections(); ++I)
                                       Structure->GetSection(I)->Write(Out);
                               },
                               KqString()});
        }
        KqWriteAllBeside(Set);
        for (DataFileRewrite *File : Files) {
            // The old lines' indexes go with them; the next reader builds
            // anew. One that cannot go is stale by its time and built anew
            // all the same.
            File->FFile->ForgetIndexes();
            try {
                File->FFile->ClearIndexes(true);
            } catch (const KqException &) {
            }
            File->Finished();
        }
    });
}

void DataFileRewrite::Commit() { CommitAll({this}); }
