// The output ages: built for the default and range types, set for custom
// ones, handed to the engine, and fitted to each newly loaded database.
#include "AppTestSupport.h"
#include "app/OptionsSettings.h"

#include <cmath>
#include <random>

namespace {

// Runs OptionsSettings through its ways of filling OutputAges and compares the result with lists
// written by hand or computed by an independent reference. The tests set the public fields first
// and then call the builder, which reads them, so a field left unset keeps the value of the call
// before. Steps and Then compose the expected lists, in which Open, the marker of an open last
// interval, stands after the last finite age.
constexpr double Open = OptionsSettings::OpenEnd;

// Googletest constructs the fixture anew for each test, so S starts fresh there, but loops within
// one test share it.
class OutputAgesTest : public WindowTest
{
protected:
    OptionsSettings S;
};

// Both ends are included: Steps(0, 85, 5) gives 18 ages. The 1e-9 keeps the last age when repeated
// addition lands just above To. By must be positive, since a zero step would never leave the loop.
std::vector<double> Steps(double From, double To, double By)
{
    std::vector<double> Ages;
    for (double A = From; A <= To + 1e-9; A += By)
        Ages.push_back(A);
    return Ages;
}

// Ages is taken by value, so the caller's list stays as it was.
std::vector<double> Then(std::vector<double> Ages, std::initializer_list<double> More)
{
    Ages.insert(Ages.end(), More);
    return Ages;
}

TEST_F(OutputAgesTest, TheExamples)
{
    struct Case
    {
        const char *Name;
        int16_t Type;
        double Start, End, Size;
        bool OpenLast;
        bool AddZero;
        std::vector<double> Expected;
    };
    // Zero is asked for in the default cases too, where the list already begins with it and must
    // not get a second one. In the range cases 62 is off the grid of tens from 20 and becomes an
    // age of its own after 60.
    const Case Cases[] = {
        {"default, open", 0, 0, 0, 0, true, true, Then(Steps(0, 85, 5), {Open})},
        {"default, closed", 0, 0, 0, 0, false, true, Steps(0, 85, 5)},
        {"range with zero", 1, 20, 62, 10, false, true, {0, 20, 30, 40, 50, 60, 62}},
        {"range", 1, 20, 62, 10, false, false, {20, 30, 40, 50, 60, 62}},
        {"range, open", 1, 20, 60, 10, true, false, {20, 30, 40, 50, 60, Open}},
    };
    for (const Case &C : Cases) {
        S.DbLastAge = 85;
        S.LastIntervalOpen = C.OpenLast;
        S.AgeIntervalType = C.Type;
        S.RangeStart = C.Start;
        S.RangeEnd = C.End;
        S.RangeInterval = C.Size;
        S.BuildOutputAges(C.AddZero);
        EXPECT_EQ(S.OutputAges, C.Expected) << C.Name;
    }
    EXPECT_EQ(Then(Steps(0, 85, 5), {Open}).size(), 19u);
}

// The list as a person would write it down: the regular ages, the end when
// it is not on the grid, the open end, and a zero in front when asked.
std::vector<double> BruteForce(double Start, double End, double Size, bool OpenLast, bool AddZero)
{
    std::vector<double> Ages;
    if (AddZero && Start != 0)
        Ages.push_back(0);
    // For 20 to 62 by 10 this is trunc(4.2) = 4, giving 20 to 60; the 42 years exceed 4 * 10, so
    // 62 follows. With Start equal to End it is 0 and the list holds that one age.
    const double Whole = std::trunc((End - Start) / Size);
    for (int K = 0; K <= Whole; ++K)
        Ages.push_back(Start + K * Size);
    // Strictly greater, so that an end on the grid is not listed twice.
    if (End - Start > Whole * Size)
        Ages.push_back(End);
    if (OpenLast)
        Ages.push_back(Open);
    return Ages;
}

TEST_F(OutputAgesTest, RangesMatchABruteForceList)
{
    // The fixed seed draws the same ranges on every run, so a failing round can be repeated.
    std::mt19937 Random(20261212);
    std::uniform_int_distribution<int> Age(0, 120);
    std::uniform_int_distribution<int> Size(1, 40);
    for (int Round = 0; Round < 2000; ++Round) {
        // Every third round halves the start, and every second round below quarters the size, so
        // fractional ages are covered. The longest range, 0 to 120 by 0.25, has 481 regular ages.
        double Start = Age(Random) / (Round % 3 == 0 ? 2.0 : 1.0);
        double End = Age(Random);
        if (End < Start)
            std::swap(Start, End);
        const double Step = Size(Random) / (Round % 2 == 0 ? 4.0 : 1.0);
        const bool OpenLast = Random() % 2 == 0;
        const bool AddZero = Random() % 2 == 0;
        S.AgeIntervalType = 1;
        S.RangeStart = Start;
        S.RangeEnd = End;
        S.RangeInterval = Step;
        S.LastIntervalOpen = OpenLast;
        S.BuildOutputAges(AddZero);
        const std::vector<double> Expected = BruteForce(Start, End, Step, OpenLast, AddZero);
        // Fatal on purpose: the loop below indexes OutputAges up to the expected size.
        ASSERT_EQ(S.OutputAges.size(), Expected.size())
            << Start << " " << End << " " << Step << " " << OpenLast << AddZero;
        for (size_t I = 0; I < Expected.size(); ++I)
            EXPECT_NEAR(S.OutputAges[I], Expected[I], 1e-9) << I;
    }
}

TEST_F(OutputAgesTest, SizesThatCannotBeCountedFallBackToTheDefault)
{
    struct Case
    {
        double Start, End, Size;
    };
    for (const Case &C : {Case{0, 85, 0}, Case{0, 85, -5}, Case{0, 1e9, 0.001}, Case{0, 40000, 1},
                          Case{0, NAN, 5}, Case{-INFINITY, 85, 5}}) {
        S.DbLastAge = 85;
        S.LastIntervalOpen = true;
        // Has to be set again for each case, because the fallback leaves the type at 0, as checked
        // below.
        S.AgeIntervalType = 1;
        S.RangeStart = C.Start;
        S.RangeEnd = C.End;
        S.RangeInterval = C.Size;
        S.BuildOutputAges(true);
        EXPECT_EQ(S.AgeIntervalType, 0) << C.End << " " << C.Size;
        EXPECT_EQ(S.OutputAges, Then(Steps(0, 85, 5), {Open}));
    }
    // A database whose last age would give too many default ages.
    S.DbLastAge = 1e12;
    // The type is still 0 from the last fallback, so this call takes the default ages, and
    // DbLastAge alone drives their number.
    S.BuildOutputAges(true);
    EXPECT_LE(S.OutputAges.size(), static_cast<size_t>(OptionsSettings::MaxOutputAges));
    // A range that runs backwards without a database gives no ages at all.
    S.AgeIntervalType = 1;
    S.RangeStart = 60;
    S.RangeEnd = 20;
    S.RangeInterval = 5;
    S.LastIntervalOpen = false;
    S.BuildOutputAges(false);
    EXPECT_TRUE(S.OutputAges.empty());
}

TEST_F(OutputAgesTest, CustomAgesAndTheStructForTheEngine)
{
    const std::vector<double> Custom = {10, 20, 50, Open};
    // The list given starts at 10; the second argument puts the zero in front.
    S.SetCustomIntervals(&Custom, true);
    EXPECT_EQ(S.OutputAges, (std::vector<double>{0, 10, 20, 50, Open}));
    OutputAgeStruct Out;
    S.GetOutputAgeStruct(Out);
    // The kind is 2 although the test never sets AgeIntervalType.
    EXPECT_EQ(Out.kind, 2);
    EXPECT_EQ(Out.firstAge, 0);
    // The last finite age, not the open end, which still counts among the five entries of
    // outputAges.
    EXPECT_EQ(Out.lastAge, 50);
    EXPECT_EQ(Out.outputAges.size(), 5u);

    const std::vector<double> None;
    S.SetCustomIntervals(&None, true);
    // An empty list stays empty even when a zero is asked for, and the struct then reports 0 for
    // both ages.
    S.AddZeroInterval();
    EXPECT_TRUE(S.OutputAges.empty());
    S.GetOutputAgeStruct(Out);
    EXPECT_EQ(Out.firstAge, 0);
    EXPECT_EQ(Out.lastAge, 0);
}

TEST_F(OutputAgesTest, SetRangeIntervalsKeepsInsideTheDatabase)
{
    // Needed before the call, which cuts the end of 100 down to this age.
    S.DbLastAge = 85;
    S.SetRangeIntervals(0, 100, -5);
    EXPECT_EQ(S.RangeStart, 0);
    EXPECT_EQ(S.RangeEnd, 85);
    EXPECT_EQ(S.RangeInterval, 5);
}

TEST_F(OutputAgesTest, NewDatabasesFitTheSettingsWithTheirAlerts)
{
    // The alerts are compared whole, so their line breaks and double blanks matter.
    const std::string Rates =
        "Confidence intervals cannot be calculated with this database,\nsince the database is "
        "defined in terms of rates.  Only databases defined in\nterms of counts and populations "
        "can have confidence intervals calculated.";
    const std::string FiveYears = "Estimates calculated with the selected database must\nbe "
                                  "made at five-year age intervals.  Output ages have been reset.";
    struct Case
    {
        const char *Name;
        bool UsesRates;
        bool FiveYearsOnly;
        bool OpenEnded;
        double LastAge;
        int16_t Type;
        double Start, End, Size;
        std::vector<double> Custom;
        std::vector<std::string> Messages;
        int16_t TypeAfter;
        std::vector<double> Ages;
    };
    // In the custom list 0, 2, 10 the first interval is two years, too short for a five-year
    // database. The range 10 to 90 is cut at 70 and gains a zero in front; its database is not
    // open-ended, so no Open follows. With a last age of 62.5, the ages 65 and 80 go while Open
    // stays.
    const Case Cases[] = {
        {"rates", true, false, true, 85, 0, 0, 0, 5, {}, {Rates}, 0, Then(Steps(0, 85, 5), {Open})},
        {"five years, range of 2",
         false,
         true,
         true,
         85,
         1,
         0,
         20,
         2,
         {},
         {FiveYears},
         0,
         Then(Steps(0, 85, 5), {Open})},
        {"five years, custom with a short interval",
         false,
         true,
         true,
         85,
         2,
         0,
         0,
         5,
         {0, 2, 10},
         {FiveYears},
         0,
         Then(Steps(0, 85, 5), {Open})},
        {"range out of bounds",
         false,
         false,
         false,
         70,
         1,
         10,
         90,
         10,
         {},
         {"One or more of the output age intervals is out of bounds [0, 70] in the new "
          "database.\nIntervals have been reset to comply with new database."},
         1,
         {0, 10, 20, 30, 40, 50, 60, 70}},
        {"custom out of bounds",
         false,
         false,
         true,
         62.5,
         2,
         0,
         0,
         5,
         {0, 30, 65, 80, Open},
         {"One or more of the output age intervals is out of bounds [0, 62.5]  in the new "
          "database.\nOutlying intervals have been removed to comply with new database."},
         2,
         {0, 30, Open}},
    };
    for (const Case &C : Cases) {
        // A new object per case, so that one database's adjustments don't reach the next; the
        // message log outlives it and is cleared separately.
        OptionsSettings Fresh;
        DialogScript::ClearMessages();
        Db.UsesRates = C.UsesRates;
        Db.FiveYears = C.FiveYearsOnly;
        Db.OpenEnded = C.OpenEnded;
        Db.LastAgeStart = C.LastAge;
        Db.LastAgeEnd = C.LastAge;
        // Stands for the database loaded before; the new one's last age comes from Db.
        Fresh.DbLastAge = 85;
        Fresh.AgeIntervalType = C.Type;
        Fresh.RangeStart = C.Start;
        Fresh.RangeEnd = C.End;
        Fresh.RangeInterval = C.Size;
        Fresh.OutputAges = C.Custom;
        Fresh.InitNewDatabase(*Db.CurrentFacts());
        EXPECT_EQ(ShownMessageTexts(), C.Messages) << C.Name;
        for (const TShownMessage &M : DialogScript::Messages())
            EXPECT_EQ(M.Caption, "Alert");
        EXPECT_EQ(Fresh.AgeIntervalType, C.TypeAfter) << C.Name;
        EXPECT_EQ(Fresh.OutputAges, C.Ages) << C.Name;
        // The user's choice is kept; only a database of counts computes
        // the limits.
        EXPECT_TRUE(Fresh.CalculateCI) << C.Name;
        EXPECT_EQ(Fresh.CIPossible, !C.UsesRates) << C.Name;
        // The run combines both flags: with rates it computes no limits, though CalculateCI itself
        // stays true.
        EXPECT_EQ(Fresh.PrepareRun().CalculateCI, !C.UsesRates) << C.Name;
    }
}

TEST_F(OutputAgesTest, FiveYearRangesAreWidenedWithAMessage)
{
    S.DbLastAge = 85;
    S.AgeIntervalType = 1;
    S.RangeStart = 0;
    // The last interval, 60 to 62, is only two years long, so the range is adjusted even though
    // its size is 10. The six in the sum below is the number of whole tens in 62.
    S.RangeEnd = 62;
    S.RangeInterval = 10;
    S.LastIntervalOpen = false;
    S.SetOnlyFiveYearIntervals(true);
    EXPECT_EQ(S.RangeEnd, 30); // 0 + 5 x 6: five, not the interval size
    EXPECT_EQ(ShownMessageTexts(),
              std::vector<std::string>{"Output ages have been adjusted so that "
                                       "all intervals are at least five years."});
}

} // namespace
