#include "dbui/DataFileRewrite.h"

#include "kq/core/KqException.h"
#include "kq/core/KqFileName.h"
#include "kq/core/KqIO.h"
#include "kq/core/KqNullProgress.h"
#include "kq/file/KqField.h"
#include "kq/text/KqSearch.h"
#include "kq/text/TXDFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char *kClassName = "DataFileRewrite";
constexpr int16_t kIndexVersion = 510;
constexpr int kMostDecimals = 8;

// The number a field's text reads as, and whether it reads as one.
bool ReadNumber(const std::string &Text, double &Value)
{
    const char *Start = Text.c_str();
    char *End = nullptr;
    Value = std::strtod(Start, &End);
    if (End == Start)
        return false;
    while (*End == ' ')
        ++End;
    return *End == '\0';
}

std::string Trimmed(const std::string &Text)
{
    size_t First = Text.find_first_not_of(' ');
    if (First == std::string::npos)
        return std::string();
    return Text.substr(First, Text.find_last_not_of(' ') - First + 1);
}

} // namespace

DataFileRewrite::DataFileRewrite(const KqString &Path) : FPath(Path)
{
    KqWithCallpath("DataFileRewrite(const KqString &)", kClassName, [&] {
        FFile = std::make_unique<TXDFile>(Path.GetCString(), KQIO_READ);
        FLineLength = FFile->GetLineLength();
        FDataLength = FFile->GetRecordLength();
        const int EolBytes = FLineLength - FDataLength;
        FEol = FFile->GetEOLKind() == 1 ? "\r" : FFile->GetEOLKind() == 2 ? "\n" : "\r\n";
        if (EolBytes != static_cast<int>(FEol.size()))
            FDataLength = FLineLength - static_cast<int32_t>(FEol.size());
        const int32_t Records = FFile->GetNumRecords();
        FBytes.resize(static_cast<size_t>(Records) * static_cast<size_t>(FLineLength));
        KqIO In(Path.GetCString(), KQIO_READ);
        if (!FBytes.empty())
            In.Read(FBytes.data(), static_cast<uint32_t>(FBytes.size()), true);
        In.Close();
    });
}

DataFileRewrite::~DataFileRewrite() { Discard(); }

int32_t DataFileRewrite::RecordCount() const
{
    return FLineLength > 0 ? static_cast<int32_t>(FBytes.size() / static_cast<size_t>(FLineLength))
                           : 0;
}

std::vector<int32_t> DataFileRewrite::Select(const KqString &Statement)
{
    return KqWithCallpath("Select(const KqString &)", kClassName, [&] {
        KqNullProgress Progress;
        // Indexes built for other data would select other records: they
        // are built anew once for the lines read.
        if (!FIndexed) {
            FFile->ClearIndexes(true);
            FFile->VerifyIndexExists(false, Progress, kIndexVersion);
            FIndexed = true;
        }
        KqSearchFile(*FFile, Statement.GetCString(), false, Progress);
        std::vector<int32_t> Records;
        KqSet &Selected = FFile->GetSystemSet();
        for (int32_t R = Selected.GetNextInSet(0); R != 0; R = Selected.GetNextInSet(R))
            Records.push_back(R);
        return Records;
    });
}

uint16_t DataFileRewrite::Field(const char *Name) const
{
    for (uint16_t N = 0; N < FFile->GetNumFields(); ++N) {
        if (strcasecmp(FFile->FieldGetInfo(N).GetName(), Name) == 0)
            return N;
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
    if (Whole) {
        std::snprintf(Buffer, sizeof Buffer, "%.0f", std::trunc(Value));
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
    char *Start = Line(Record) + Info.GetByteOffset();
    std::memset(Start, ' ', static_cast<size_t>(Info.GetLength()));
    std::memcpy(Start, Text.data(), Text.size());
}

void DataFileRewrite::PutNumber(int32_t Record, uint16_t Field, double Value, bool Whole)
{
    KqWithCallpath("PutNumber(int, unsigned short, double, bool)", kClassName, [&] {
        const std::string Text = FieldText(Field, Value, Whole);
        const std::string Old = GetText(Record, Field);
        double OldValue = 0.0, NewValue = 0.0;
        if (ReadNumber(Old, OldValue) && ReadNumber(Text, NewValue) && OldValue == NewValue)
            return;
        KqField &Info = FFile->FieldGetInfo(Field);
        const bool RightAligned = !Trimmed(Old).empty() && Old[0] == ' ';
        std::string Padded(static_cast<size_t>(Info.GetLength()), ' ');
        Padded.replace(RightAligned ? Padded.size() - Text.size() : 0, Text.size(), Text);
        char *Start = Line(Record) + Info.GetByteOffset();
        std::memcpy(Start, Padded.data(), Padded.size());
    });
}

int32_t DataFileRewrite::Append()
{
    std::string Blank(static_cast<size_t>(FDataLength), ' ');
    Blank += FEol;
    FLineLength = static_cast<int32_t>(Blank.size());
    FBytes += Blank;
    return RecordCount();
}

void DataFileRewrite::Empty() { FBytes.clear(); }

void DataFileRewrite::WriteBeside()
{
    KqWithCallpath("WriteBeside()", kClassName, [&] {
        KqFileName Name(FPath.GetCString());
        KqString Directory(Name.GetLocation());
        KqString Beside;
        KqIOInterface::GetTempFileName(Beside, Directory.GetCString(), "sav");
        FBeside = Beside;
        KqIO Out(Beside.GetCString(), KQIO_WRITE | KQIO_CREATE | KQIO_TRUNCATE);
        if (!FBytes.empty())
            Out.Write(FBytes.data(), static_cast<uint32_t>(FBytes.size()));
        Out.Flush();
        Out.Close();
    });
}

void DataFileRewrite::PutInPlace()
{
    KqWithCallpath("PutInPlace()", kClassName, [&] {
        // The old lines' indexes go with them; the next reader builds anew.
        FFile->ClearIndexes(true);
        FFile->Close();
        KqIOInterface::PutInPlace(FPath.GetCString(), FBeside.GetCString());
        FBeside = "";
    });
}

void DataFileRewrite::Commit()
{
    WriteBeside();
    PutInPlace();
}

void DataFileRewrite::Discard()
{
    if (FBeside.GetIsEmpty())
        return;
    try {
        if (KqIOInterface::Exists(FBeside.GetCString()))
            KqIOInterface::Delete(FBeside.GetCString());
    } catch (const KqException &) {
        // A scratch file that cannot go stays beside; the data file is whole.
    }
    FBeside = "";
}
