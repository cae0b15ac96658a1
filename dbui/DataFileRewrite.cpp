#include "dbui/DataFileRewrite.h"

#include "kq/core/KqException.h"
#include "kq/core/KqFileName.h"
#include "kq/core/KqIO.h"
#include "kq/core/KqNullProgress.h"
#include "kq/core/KqWriteBeside.h"
#include "kq/file/KqField.h"
#include "kq/text/KqSearch.h"
#include "kq/text/TXDFile.h"
#include "platform/os/OsFile.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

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

} // namespace

DataFileRewrite::DataFileRewrite(const KqString &Path) : FPath(Path)
{
    KqWithCallpath("DataFileRewrite(const KqString &)", kClassName, [&] {
        TakeLock();
        FFile = std::make_unique<TXDFile>(Path.GetCString(), KQIO_READ);
        FLineLength = FFile->GetLineLength();
        FDataLength = FFile->GetRecordLength();
        const int EolBytes = FLineLength - FDataLength;
        FEol = FFile->GetEOLKind() == 1 ? "\r" : FFile->GetEOLKind() == 2 ? "\n" : "\r\n";
        if (EolBytes != static_cast<int>(FEol.size()))
            FDataLength = FLineLength - static_cast<int32_t>(FEol.size());
        const int32_t Records = FFile->GetNumRecords();
        FBytes.resize(static_cast<size_t>(Records) * static_cast<size_t>(FLineLength));
        // In one read, past the lock's small buffer.
        if (!FBytes.empty())
            FLock->ReadFrom(0, FBytes.data(), static_cast<uint32_t>(FBytes.size()), true);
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
    KqField &Info = FFile->FieldGetInfo(Field);
    if (!std::isfinite(Value))
        KqGenerateException("A value of the field \"%s\" is not a number.", kClassName,
                            Info.GetName());
    char Buffer[512];
    const double Truncated = std::trunc(Value);
    if (Whole && std::fabs(Truncated) < 1e15) {
        // The digits "%.0f" gives, without the formatting machinery.
        const auto End =
            std::to_chars(Buffer, Buffer + sizeof Buffer - 1, static_cast<int64_t>(Truncated));
        *End.ptr = '\0';
    } else if (Whole) {
        std::snprintf(Buffer, sizeof Buffer, "%.0f", Truncated);
    } else {
        const int Precision = Info.GetPrecision();
        std::snprintf(Buffer, sizeof Buffer, "%.*f", Precision > 0 ? Precision : kMostDecimals,
                      Value);
        if (Precision <= 0 && std::strchr(Buffer, '.')) {
            size_t End = std::strlen(Buffer);
            while (Buffer[End - 1] == '0')
                --End;
            if (Buffer[End - 1] == '.')
                --End;
            Buffer[End] = '\0';
        }
    }
    std::string Text = Buffer;
    if (Text == "-0")
        Text = "0";
    if (static_cast<int>(Text.size()) > Info.GetLength() ||
        Info.GetByteOffset() + Info.GetLength() > FDataLength)
        KqGenerateException("The value %s does not fit the field \"%s\", which holds %d "
                            "characters.",
                            kClassName, Text.c_str(), Info.GetName(),
                            static_cast<int>(Info.GetLength()));
    return Text;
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
        const std::string Text = FieldText(Field, Value, Whole);
        // FieldText made sure that the field lies within the line.
        KqField &Info = FFile->FieldGetInfo(Field);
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
