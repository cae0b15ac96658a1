#include "dbui/CohortEdits.h"

#include "database/TLMDatabase.h"
#include "dbui/DataFileRewrite.h"
#include "dbui/RawDataGrid.h"
#include "kq/core/KqException.h"
#include "platform/vcl/DialogScript.h"
#include "platform/vcl/TApplication.h"

#include <algorithm>
#include <array>

namespace {

constexpr const char *kLineLimitReason =
    "A line of the data file can hold at most 32767 characters: this number would make its "
    "column wider than that.";

// The numbers of a file's count and rate fields, each looked up by its
// name at its first use (a file lacks the fields its database does not
// store) and then kept: a save puts several into every record.
class NumberFields
{
public:
    enum Kind {
        IncidenceCount,
        IncidencePopulation,
        IncidenceRate,
        CancerCount,
        AllCount,
        MortalityPopulation,
        CancerRate,
        AllRate,
        Kinds
    };

    explicit NumberFields(DataFileRewrite &File) : FFile(File) { FNumbers.fill(-1); }
    DataFileRewrite &File() { return FFile; }
    uint16_t operator()(Kind Which)
    {
        static constexpr const char *kNames[Kinds] = {
            "Cancer Incidence Count", "Incidence Population",       "Cancer Incidence Rate",
            "Cancer Mortality Count", "All Causes Mortality Count", "Mortality Population",
            "Cancer Mortality Rate",  "All Causes Mortality Rate"};
        int32_t &Number = FNumbers[Which];
        if (Number < 0)
            Number = FFile.Field(kNames[Which]);
        return static_cast<uint16_t>(Number);
    }

private:
    DataFileRewrite &FFile;
    std::array<int32_t, Kinds> FNumbers;
};

// One value of a row bound for its field.
struct RowValue
{
    NumberFields::Kind Kind;
    RawField Field;
    double Number;
    bool Whole;
};

// The values of a row that a save writes: its incidence, its mortality or
// both.
std::vector<RowValue> RowValues(const RawDataStruct &Row, bool Rates, bool Incidence,
                                bool Mortality)
{
    using F = NumberFields;
    std::vector<RowValue> Values;
    if (Incidence && Rates)
        Values.push_back({F::IncidenceRate, RawField::IncidenceRate, Row.incidenceRate, false});
    if (Incidence && !Rates) {
        Values.push_back(
            {F::IncidenceCount, RawField::IncidenceCount, double(Row.incidenceCount), true});
        Values.push_back({F::IncidencePopulation, RawField::IncidencePopulation,
                          double(Row.incidencePopulation), true});
    }
    if (Mortality && Rates) {
        Values.push_back(
            {F::CancerRate, RawField::CancerMortalityRate, Row.cancerMortalityRate, false});
        Values.push_back({F::AllRate, RawField::AllMortalityRate, Row.allMortalityRate, false});
    }
    if (Mortality && !Rates) {
        Values.push_back({F::CancerCount, RawField::CancerMortalityCount,
                          double(Row.cancerMortalityCount), true});
        Values.push_back(
            {F::AllCount, RawField::AllMortalityCount, double(Row.allMortalityCount), true});
        Values.push_back({F::MortalityPopulation, RawField::MortalityPopulation,
                          double(Row.mortalityPopulation), true});
    }
    return Values;
}

// Puts a row's values into a record, widening their fields as they need;
// the value no field could hold, before any is put, or None.
RawField PutRow(NumberFields &Fields, int32_t Record, const RawDataStruct &Row, bool Rates,
                bool Incidence, bool Mortality)
{
    DataFileRewrite &File = Fields.File();
    const std::vector<RowValue> Values = RowValues(Row, Rates, Incidence, Mortality);
    for (const RowValue &V : Values) {
        if (!File.Holds(Fields(V.Kind), V.Number, V.Whole))
            return V.Field;
    }
    for (const RowValue &V : Values)
        File.PutNumber(Record, Fields(V.Kind), V.Number, V.Whole);
    return RawField::None;
}

// A new record of a cohort without records: its values of the cohort
// variables, its start age and its numbers; the value no field could
// hold, or None.
RawField AppendRow(NumberFields &Fields, TLMDatabase &Db, const TEditData &Edit,
                   const RawDataStruct &Row, bool Rates, bool Incidence, bool Mortality)
{
    DataFileRewrite &File = Fields.File();
    const int32_t Record = File.Append();
    for (int16_t V = 0; V < Db.GetNumCohortVariables(); ++V) {
        const KqString Code = Db.GetVariableKey(V, Edit.positions.at(static_cast<size_t>(V)));
        File.PutText(Record, File.Field(Db.GetVariableName(V).GetCString()), Code.GetCString());
    }
    File.PutText(Record, File.Field("Age"), File.FieldText(File.Field("Age"), Row.age, false));
    return PutRow(Fields, Record, Row, Rates, Incidence, Mortality);
}

// The cohorts a save writes: those read, then changed, that may be edited.
bool WillBeSaved(const TEditData &E) { return E.loaded && E.changed && !E.readOnly && E.rows; }

} // namespace

TEditData::TEditData(const TEditData &Other)
    : rows(Other.rows ? std::make_unique<KqVector<RawDataStruct>>(*Other.rows) : nullptr),
      saved(Other.saved), loaded(Other.loaded), selection(Other.selection), changed(Other.changed),
      readOnly(Other.readOnly), positions(Other.positions)
{
}

TEditData &TEditData::operator=(const TEditData &Other)
{
    if (this != &Other)
        *this = TEditData(Other);
    return *this;
}

std::optional<RefusedCohortRow> FindRefusedCohortRow(TLMDatabase &Db,
                                                     const std::vector<TEditData> &Edits)
{
    const bool Rates = Db.GetUsesRates();
    // Without incidence a row's incidence is not the user's: it is neither
    // shown nor stored, and takes no part in the checks, as in the load's.
    const bool WithIncidence = Db.GetDbIncludesIncidence();
    for (size_t C = 0; C < Edits.size(); ++C) {
        const TEditData &E = Edits[C];
        if (!WillBeSaved(E))
            continue;
        for (size_t R = 0; R < E.rows->size(); ++R) {
            const RawRowFault Fault = FindRawRowFault(E.rows->at(R), Rates, true, WithIncidence);
            if (Fault.Reason)
                return RefusedCohortRow{C, R, Fault};
        }
    }
    return std::nullopt;
}

std::string RefusedCohortRowText(TLMDatabase &Db, const std::vector<TEditData> &Edits,
                                 const RefusedCohortRow &Refused)
{
    const TEditData &E = Edits.at(Refused.Cohort);
    std::string Cohort;
    for (int16_t V = 0; V < Db.GetNumCohortVariables(); ++V) {
        if (static_cast<size_t>(V) >= E.positions.size())
            break;
        Cohort += std::string(V ? ", " : "") + Db.GetVariableName(V).GetCString() + " " +
                  Db.GetVariableValue(V, E.positions.at(static_cast<size_t>(V))).GetCString();
    }
    return "In the cohort " + Cohort + ", " +
           RefusedRowText(*E.rows, Refused.Row, Refused.Fault, Db.GetLastAgeEnd(-1),
                          Db.IsOpenEnded(-1), Db.GetUsesRates(), Db.GetDbIncludesIncidence()) +
           (Refused.FileLimit ? "  The data file cannot hold this number, so nothing was saved: "
                                "correct it, and save again."
                              : "  The database would not load with these numbers, so nothing "
                                "was saved: correct them, and save again.");
}

bool SaveCohortEdits(TLMDatabase &Db, std::vector<TEditData> &Edits, RefusedCohortRow *Refused)
{
    const bool Rates = Db.GetUsesRates();
    const bool WithIncidence = Db.GetDbIncludesIncidence();
    const auto Refuse = [&](const RefusedCohortRow &Row) {
        if (Refused)
            *Refused = Row;
        else
            Application->MessageBox(RefusedCohortRowText(Db, Edits, Row), "Invalid Data",
                                    MB_OK | MB_ICONWARNING);
        return false;
    };
    if (const std::optional<RefusedCohortRow> Row = FindRefusedCohortRow(Db, Edits))
        return Refuse(*Row);
    std::vector<TEditData *> Changed;
    for (TEditData &E : Edits) {
        if (WillBeSaved(E))
            Changed.push_back(&E);
    }
    if (Changed.empty())
        return true;
    // The first value the data file cannot hold; nothing is written then.
    std::optional<RefusedCohortRow> TooWide;
    const auto Held = [&](const TEditData *E, size_t Row, RawField Field) {
        if (Field == RawField::None)
            return true;
        RawRowFault Fault;
        Fault.Reason = kLineLimitReason;
        Fault.First = Field;
        TooWide = RefusedCohortRow{static_cast<size_t>(E - Edits.data()), Row, Fault, true};
        return false;
    };
    try {
        KqString MortalityPath, IncidencePath;
        Db.GetFilePath(TLMDatabase::kMortalityFile, -1, MortalityPath, true);
        if (WithIncidence)
            Db.GetFilePath(TLMDatabase::kIncidenceFile, -1, IncidencePath, true);
        DataFileRewrite Mortality(MortalityPath);
        // Incidence kept in a file of its own is written there, each
        // record to the row of its start age.
        std::unique_ptr<DataFileRewrite> Incidence;
        if (WithIncidence && IncidencePath != MortalityPath)
            Incidence = std::make_unique<DataFileRewrite>(IncidencePath);
        const bool IncidenceHere = WithIncidence && !Incidence;
        NumberFields MortalityFields(Mortality);
        std::unique_ptr<NumberFields> IncidenceFields;
        if (Incidence)
            IncidenceFields = std::make_unique<NumberFields>(*Incidence);
        // Every cohort's records are found before any is changed: the
        // searches read the lines as the file holds them, from the copy
        // already in memory.
        std::vector<KqString> Selections;
        Selections.reserve(Changed.size());
        for (const TEditData *E : Changed)
            Selections.push_back(E->selection);
        const std::vector<std::vector<int32_t>> Found = Mortality.SelectEach(Selections);
        std::vector<std::vector<int32_t>> Paired(Changed.size());
        if (Incidence)
            Paired = Incidence->SelectEach(Selections);
        for (size_t C = 0; C < Changed.size(); ++C) {
            const TEditData *E = Changed[C];
            const KqVector<RawDataStruct> &Rows = *E->rows;
            const std::vector<int32_t> &Records = Found[C];
            if (Records.empty()) {
                for (size_t K = 0; K < Rows.size() && !TooWide; ++K)
                    Held(E, K,
                         AppendRow(MortalityFields, Db, *E, Rows[K], Rates, IncidenceHere, true));
            } else {
                const size_t Count = std::min(Records.size(), Rows.size());
                for (size_t K = 0; K < Count && !TooWide; ++K)
                    Held(E, K,
                         PutRow(MortalityFields, Records[K], Rows[K], Rates, IncidenceHere, true));
            }
            if (TooWide)
                break;
            if (!Incidence)
                continue;
            const uint16_t Age = Incidence->Field("Age");
            if (Paired[C].empty()) {
                for (size_t K = 0; K < Rows.size() && !TooWide; ++K)
                    Held(E, K, AppendRow(*IncidenceFields, Db, *E, Rows[K], Rates, true, false));
            }
            for (size_t P = 0; P < Paired[C].size() && !TooWide; ++P) {
                const int32_t Record = Paired[C][P];
                const double Start = CellNumber(Incidence->GetText(Record, Age).c_str());
                for (size_t K = 0; K < Rows.size() && !TooWide; ++K) {
                    if (Rows[K].age == Start)
                        Held(E, K, PutRow(*IncidenceFields, Record, Rows[K], Rates, true, false));
                }
            }
            if (TooWide)
                break;
        }
        // The files are let go unwritten.
        if (TooWide)
            return Refuse(*TooWide);
        // Every file is whole beside its old one before any is renamed.
        std::vector<DataFileRewrite *> Files{&Mortality};
        if (Incidence)
            Files.push_back(Incidence.get());
        DataFileRewrite::CommitAll(Files);
    } catch (KqException &E) {
        E.AddToMessage("Error saving data to disk:\r\n", true);
        throw;
    }
    for (TEditData *E : Changed) {
        E->changed = false;
        E->saved = *E->rows;
    }
    return true;
}
