// Random edit sequences through the raw-data grid and the save, beside a
// plain model of the rows: after saving, the rows the database reads back
// are the model's and the database loads afresh, in both modes and with
// each dependent column; a sequence that leaves a row the load would refuse
// saves nothing.
#include "DbuiFixtures.h"
#include "dbui/CohortEdits.h"
#include "dbui/RawDataGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace dbuitest;

namespace {

// One row as the model keeps it: the numbers the user can reach.
struct ModelRow
{
    double Incidence, Cancer, Other, All; // rates, or counts (other = all - cancer)
    long Population;
};

// Judges the model's rows by what the save must accept, and one bad row fails the set. Rates must
// each lie from 0 to 1. Counts must not be negative, the population must be above zero and cover
// both the incidence and all deaths, and all deaths must cover the cancer deaths. That last rule
// also keeps the derived other deaths from going below zero.
bool Valid(const std::vector<ModelRow> &Rows, bool Rates)
{
    for (const ModelRow &R : Rows) {
        if (Rates) {
            for (double V : {R.Incidence, R.Cancer, R.Other, R.All})
                if (!(V >= 0 && V <= 1))
                    return false;
        } else if (R.Incidence < 0 || R.Cancer < 0 || R.All < 0 || R.Population <= 0 ||
                   R.Population < R.Incidence || R.Population < R.All || R.All < R.Cancer) {
            return false;
        }
    }
    return true;
}

} // namespace

// Runs twelve sequences: two modes, three dependent columns, two seeds. Each edit goes through the
// grid into the cohort's rows and, by separate arithmetic, into the model; only the save at the
// end of a sequence touches the database.
TEST(EditDifferential, RandomEditsSaveWhatAPlainModelHolds)
{
    DialogScript::Install();
    const int16_t Cohorts[3][2] = {{0, 0}, {2, 1}, {1, 0}};
    int Saved = 0, Refused = 0;
    for (bool Rates : {false, true}) {
        for (int Dependent : {kCancerColumn, kOtherColumn, kAllColumn}) {
            for (uint32_t Seed = 1; Seed <= 2; ++Seed) {
                SCOPED_TRACE(std::string(Rates ? "rates" : "counts") + " dependent " +
                             std::to_string(Dependent) + " seed " + std::to_string(Seed));
                // A fixed seed for each combination makes a failure repeatable. The draws below
                // use % on the raw generator because the standard fixes its output, while the
                // library distributions may differ between platforms.
                std::mt19937 Random(Seed * 31 + static_cast<uint32_t>(Dependent) +
                                    (Rates ? 1000 : 0));
                UserDatabase Db(Rates, true);
                TLMDatabase *D = Db.Db();
                const std::string Before = Db.Data();
                std::vector<TEditData> Edits(12);
                // The model is indexed by the cohort's place in Cohorts, whereas Edits is indexed
                // by its positions: positions 2 and 1 give slot 2 + 3 * 1 = 5.
                std::vector<std::vector<ModelRow>> Model(3);
                TtsGrid Grid(nullptr);
                Grid.SetStoreData(true);
                for (int C = 0; C < 3; ++C) {
                    const KqVector<int16_t> P = Positions(Cohorts[C][0], Cohorts[C][1]);
                    TEditData &E = Edits[static_cast<size_t>(P[0] + 3 * P[1])];
                    E.rows = std::make_unique<KqVector<RawDataStruct>>();
                    E.selection = D->GetSearchString(P);
                    E.positions = P;
                    bool Found = false;
                    D->GetRawData(E.selection, &Found, E.rows.get(), 0);
                    E.loaded = true;
                    // Other deaths are derived by subtraction in both modes. With rates the
                    // population stays 0, since neither Valid nor the comparison looks at it
                    // there.
                    for (const RawDataStruct &R : *E.rows)
                        Model[C].push_back(
                            Rates
                                ? ModelRow{R.incidenceRate, R.cancerMortalityRate,
                                           R.allMortalityRate - R.cancerMortalityRate,
                                           R.allMortalityRate, 0}
                                : ModelRow{double(R.incidenceCount), double(R.cancerMortalityCount),
                                           double(R.allMortalityCount - R.cancerMortalityCount),
                                           double(R.allMortalityCount), R.mortalityPopulation});
                }
                const int Steps = 1 + static_cast<int>(Random() % 8);
                for (int S = 0; S < Steps; ++S) {
                    const int C = static_cast<int>(Random() % 3);
                    const KqVector<int16_t> P = Positions(Cohorts[C][0], Cohorts[C][1]);
                    TEditData &E = Edits[static_cast<size_t>(P[0] + 3 * P[1])];
                    // One grid serves all three cohorts, so it is refilled before each step.
                    // Earlier edits of the cohort come back with it because every step ends by
                    // writing its row to memory.
                    FillTsGrid(&Grid, Dependent, *E.rows, -1, true, Rates, true);
                    // Relies on each cohort having three rows. The grid counts them from 1, the
                    // model from 0.
                    const int Row = 1 + static_cast<int>(Random() % 3);
                    std::vector<int> Columns{2, 3, 4, 5, 6};
                    if (Rates)
                        Columns.pop_back();
                    // The dependent column is computed, so it is never typed into. It must be in
                    // the list, as erasing the end iterator is undefined.
                    Columns.erase(std::find(Columns.begin(), Columns.end(), Dependent));
                    const int Col = Columns[Random() % Columns.size()];
                    ModelRow &M = Model[static_cast<size_t>(C)][static_cast<size_t>(Row - 1)];
                    std::string Text;
                    double Value = 0;
                    if (Rates) {
                        // Rates run from 0 to 0.1999 in steps of 0.0001. A refusal can come from a
                        // difference: all 0.05 less cancer 0.12 leaves -0.07 for the others.
                        Value = static_cast<double>(Random() % 2000) / 10000.0;
                        Text = RateText(Value);
                    } else {
                        // The ranges overlap so that both outcomes can occur: a population of 150
                        // beside 200 cases is refused, as is a population of 0.
                        Value = static_cast<double>(Random() % (Col == 6 ? 9000 : 300));
                        Text = std::to_string(static_cast<long>(Value));
                    }
                    Grid.SetCellValue(Col, Row, Variant(AnsiString(Text)));
                    switch (Col) {
                    case 2:
                        M.Incidence = Value;
                        break;
                    case kCancerColumn:
                        M.Cancer = Value;
                        break;
                    case kOtherColumn:
                        M.Other = Value;
                        break;
                    case kAllColumn:
                        M.All = Value;
                        break;
                    default:
                        M.Population = static_cast<long>(Value);
                    }
                    // Recomputed after every edit, whichever column was typed. With all deaths
                    // dependent, cancer 120 and other 40 give 160.
                    if (Dependent == kCancerColumn)
                        M.Cancer = M.All - M.Other;
                    else if (Dependent == kOtherColumn)
                        M.Other = M.All - M.Cancer;
                    else
                        M.All = M.Cancer + M.Other;
                    // With counts the other deaths are what the two give.
                    if (!Rates)
                        M.Other = M.All - M.Cancer;
                    // The dependent cell comes first, because the whole grid row is then written
                    // to memory and would otherwise carry its old value.
                    UpdateDependentTsCell(&Grid, Dependent, Row, Rates);
                    WriteTsRowToMemory(*E.rows, &Grid, Row, Rates, true);
                    E.changed = true;
                }
                // Judged only after the last step, so a bad value that a later edit corrects does
                // no harm. The cohorts stand or fall together: one bad row also holds back the
                // good edits of the others.
                bool AllValid = true;
                for (const auto &Rows : Model)
                    AllValid = AllValid && Valid(Rows, Rates);
                ASSERT_EQ(SaveCohortEdits(*D, Edits), AllValid);
                if (!AllValid) {
                    EXPECT_EQ(Db.Data(), Before);
                    ++Refused;
                    continue;
                }
                ++Saved;
                {
                    // A second manager reads the folder itself, so nothing held in memory by the
                    // first can hide a bad file.
                    DbMgr Fresh;
                    Fresh.SetDbDir(1, (Db.Scratch.Path().string() + "/").c_str());
                    EXPECT_NO_THROW(Fresh.LoadDatabase(1, 1, false));
                }
                // Cohorts that no step touched are compared as well, which catches a save that
                // writes into the wrong one.
                for (int C = 0; C < 3; ++C) {
                    KqVector<RawDataStruct> Back;
                    bool Found = false;
                    D->GetRawData(D->GetSearchString(Positions(Cohorts[C][0], Cohorts[C][1])),
                                  &Found, &Back, 0);
                    // Stops here on a wrong count, since the loop below indexes three rows.
                    ASSERT_EQ(Back.size(), 3u);
                    for (size_t R = 0; R < 3; ++R) {
                        const ModelRow &M = Model[static_cast<size_t>(C)][R];
                        if (Rates) {
                            // Rates pass through text and subtraction, so they are compared within
                            // a tolerance far below the 0.0001 step of the typed values.
                            EXPECT_NEAR(Back[R].incidenceRate, M.Incidence, 1e-9);
                            EXPECT_NEAR(Back[R].cancerMortalityRate, M.Cancer, 1e-9);
                            EXPECT_NEAR(Back[R].allMortalityRate, M.All, 1e-9);
                        } else {
                            EXPECT_EQ(Back[R].incidenceCount, static_cast<int32_t>(M.Incidence));
                            EXPECT_EQ(Back[R].cancerMortalityCount, static_cast<int32_t>(M.Cancer));
                            EXPECT_EQ(Back[R].allMortalityCount, static_cast<int32_t>(M.All));
                            EXPECT_EQ(Back[R].mortalityPopulation, M.Population);
                            // The model holds one population for both fields, so even an unedited
                            // row must have the two equal.
                            EXPECT_EQ(Back[R].incidencePopulation, M.Population);
                        }
                    }
                }
            }
        }
    }
    // Both outcomes were reached.
    EXPECT_GT(Saved, 0);
    // Counted over all twelve sequences, so a single mode or dependent column may have met only
    // one outcome. Changed seeds or ranges must still reach both.
    EXPECT_GT(Refused, 0);
    DialogScript::Remove();
}
