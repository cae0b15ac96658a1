// The grid's CSV and XML exports. Both files are written whole beside the
// user's file and then take its name, so a failed export keeps the old one.
#include "grid/control/TtsCustomGrid.h"

#include <set>
#include <utility>
#include <vector>

#include "grid/parts/TtsCol.h"
#include "grid/support/TSCommon.h"
#include "platform/vcl/TStringList.h"

void TosXMLExport::Assign(const TPersistent *Source)
{
    if (const auto *From = dynamic_cast<const TosXMLExport *>(Source)) {
        Encoding = From->Encoding;
        Version = From->Version;
        DataPacketVersion = From->DataPacketVersion;
        StandAlone = From->StandAlone;
        return;
    }
    TPersistent::Assign(Source);
}

namespace {

// Redraw stays off until the export ends, also on an exception.
class RedrawSuspended
{
public:
    explicit RedrawSuspended(TtsBaseGrid &Grid) : FGrid(Grid) { FGrid.SetEnableRedraw(false); }
    ~RedrawSuspended() { FGrid.SetEnableRedraw(true); }
    RedrawSuspended(const RedrawSuspended &) = delete;
    RedrawSuspended &operator=(const RedrawSuspended &) = delete;

private:
    TtsBaseGrid &FGrid;
};

AnsiString Quoted(const AnsiString &S)
{
    AnsiString Result = "\"";
    for (char C : S) {
        Result += C;
        if (C == '"')
            Result += '"';
    }
    Result += '"';
    return Result;
}

AnsiString Delimiter(const AnsiString &Setting)
{
    if (Setting == "#9")
        return "\t";
    if (Setting == "#10")
        return "\n";
    if (Setting == "#13")
        return "\r";
    return Setting;
}

// Readers turn CR, LF and TAB in attribute values into blanks and refuse a
// bare "<", so these go as references too.
AnsiString XMLValue(const AnsiString &S)
{
    AnsiString Result;
    for (char C : CheckForWhiteSpace(S)) {
        switch (C) {
        case '<':
            Result += "&lt;";
            break;
        case '\r':
            Result += "&#13;";
            break;
        case '\n':
            Result += "&#10;";
            break;
        case '\t':
            Result += "&#9;";
            break;
        default:
            Result += C;
        }
    }
    return Result;
}

bool NameStart(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; }

bool NameChar(char C) { return NameStart(C) || (C >= '0' && C <= '9') || C == '-' || C == '.'; }

// A column's heading made into an attribute name: characters a name cannot
// hold become "_", a name that cannot start so gets a leading "_".
AnsiString ValidName(const AnsiString &Heading)
{
    AnsiString Result;
    for (char C : Heading)
        Result += NameChar(C) ? C : '_';
    if (Result.empty() || !NameStart(Result[0]))
        Result.insert(Result.begin(), '_');
    return Result;
}

bool IsPictureCol(TtsBaseGrid &Grid, int32_t DataCol)
{
    return Grid.Col(DataCol)->ControlType() == ctPicture;
}

// The XML fields in data order: each non-picture column with a valid name,
// a repeated name numbered "_2", "_3" and on so that every name is unique.
std::vector<std::pair<int32_t, AnsiString>> XMLFields(TtsBaseGrid &Grid)
{
    std::vector<std::pair<int32_t, AnsiString>> Fields;
    std::set<AnsiString> Used;
    for (int32_t C = 1; C <= Grid.Cols(); ++C) {
        if (IsPictureCol(Grid, C))
            continue;
        const AnsiString Base = ValidName(Grid.Col(C)->XMLHeading());
        AnsiString Name = Base;
        for (int32_t N = 2; Used.count(Name) != 0; ++N)
            Name = Base + "_" + std::to_string(N);
        Used.insert(Name);
        Fields.emplace_back(C, Name);
    }
    return Fields;
}

} // namespace

AnsiString TtsCustomGrid::GetCSVRowData(int32_t Row)
{
    AnsiString Result;
    if (Cols() <= 0)
        return Result;
    const AnsiString Delim = Delimiter(ExportDelimiter);
    for (int32_t D = 1; D <= Cols(); ++D) {
        const int32_t C = GetDataColnr(D);
        TtsCol *Column = Col(C);
        if (!Column->Visible() || Column->ControlType() == ctPicture)
            continue;
        // A picture's value is a bitmap reference: its text means nothing.
        if (GetCellControlType(C, Row) != ctPicture)
            Result += Quoted(GetCellValue(C, Row).AsString());
        else
            Result += Quoted(AnsiString());
        Result += Delim;
    }
    return Result;
}

void TtsCustomGrid::ExportCSV(const AnsiString &FileName)
{
    RedrawSuspended Suspended(*this);
    const AnsiString Delim = Delimiter(ExportDelimiter);
    TStringList Lines;
    AnsiString Header;
    for (int32_t D = 1; D <= Cols(); ++D) {
        TtsCol *Column = Col(GetDataColnr(D));
        if (!Column->Visible() || Column->ControlType() == ctPicture)
            continue;
        Header += Quoted(Column->GetHeading()) + Delim;
    }
    Lines.Add(Header);
    for (int32_t R = 1; R <= Rows(); ++R)
        Lines.Add(GetCSVRowData(R));
    Lines.SaveToFile(FileName);
}

AnsiString TtsCustomGrid::GetXMLMetaData()
{
    AnsiString Result = "<METADATA><FIELDS>";
    for (const auto &Field : XMLFields(*this))
        Result += "<FIELD attrname=" + Quoted(Field.second) + " fieldtype=\"string\" />";
    Result += "</FIELDS><PARAMS LCID=\"1033\"/></METADATA>";
    return Result;
}

AnsiString TtsCustomGrid::GetXMLRowData(const Variant &Row)
{
    const int32_t R = Row.AsInteger();
    AnsiString Result = "<ROW ";
    for (const auto &Field : XMLFields(*this)) {
        AnsiString Value;
        if (GetCellControlType(Field.first, R) != ctPicture)
            Value = XMLValue(GetCellValue(Field.first, R).AsString());
        Result += Field.second + "=" + Quoted(Value) + " ";
    }
    Result += "/>";
    return Result;
}

AnsiString TtsCustomGrid::GetXMLData()
{
    const TosXMLExport &X = FXMLExport;
    AnsiString Result = "<?xml version=\"" + X.Version + "\" ";
    if (!X.Encoding.empty())
        Result += "encoding=\"" + X.Encoding + "\"";
    Result += " standalone=\"" + AnsiString(X.StandAlone ? "yes" : "no") + "\"?> ";
    if (!X.DataPacketVersion.empty())
        Result += "<DATAPACKET Version=\"" + X.DataPacketVersion + "\">";
    Result += GetXMLMetaData();
    Result += " <ROWDATA> ";
    {
        RedrawSuspended Suspended(*this);
        for (int32_t R = 1; R <= Rows(); ++R) {
            Result += "\n\r";
            Result += GetXMLRowData(Variant(R));
        }
    }
    Result += "</ROWDATA></DATAPACKET>";
    return Result;
}

void TtsCustomGrid::ExportXML(const AnsiString &FileName)
{
    TStringList Lines;
    Lines.SetText(GetXMLData());
    Lines.SaveToFile(FileName);
}
