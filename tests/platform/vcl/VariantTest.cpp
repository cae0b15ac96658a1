// Variant conversions and comparisons, as tables.
#include <gtest/gtest.h>

#include "platform/vcl/Exception.h"
#include "platform/vcl/Variant.h"

namespace {

// What each conversion gives; "!" marks a cast error, "overflow" an
// overflow error.
struct ConversionCase
{
    // Becomes the last part of the generated test's name, so it may hold only letters, digits and
    // underscores.
    const char *Name;
    Variant Value;
    TVarType Type;
    const char *AsString;
    // Numbers are held as text so that one column can carry either a value or an error marker.
    const char *AsInteger;
    const char *AsDouble;
    const char *AsBoolean;
};

// Runs the conversion and folds its outcome into one string, so that a row compares results and
// errors alike. An exception of another type is not caught and fails the test.
template <typename F> std::string Try(F &&Convert)
{
    try {
        return Convert();
    } catch (const EVariantOverflowError &) {
        return "overflow";
    } catch (const EVariantTypeCastError &) {
        return "!";
    }
}

class VariantConversion : public testing::TestWithParam<ConversionCase>
{};

TEST_P(VariantConversion, GivesEachForm)
{
    const ConversionCase &C = GetParam();
    EXPECT_EQ(C.Value.VarType(), C.Type);
    EXPECT_EQ(Try([&] { return C.Value.AsString(); }), C.AsString);
    EXPECT_EQ(Try([&] { return std::to_string(C.Value.AsInteger()); }), C.AsInteger);
    // Doubles are compared in their FloatToStr form, which is why the single 0.1f is expected as
    // 0.100000001490116.
    EXPECT_EQ(Try([&] { return FloatToStr(C.Value.AsDouble()); }), C.AsDouble);
    EXPECT_EQ(Try([&] { return std::string(C.Value.AsBoolean() ? "true" : "false"); }),
              C.AsBoolean);
}

// Unassigned converts to zero values while Null refuses every conversion. Fractions round to the
// nearest integer with halves going to the even one: 1.5 and 2.5 both give 2, and " 3.5 " gives 4.
// The date's time, 13:05, is 785/1440 = 0.545 of a day, so its integer form rounds up from 45351
// to 45352. 1 << 40 and 1e20 overflow because AsInteger gives 32 bits.
const ConversionCase ConversionCases[] = {
    {"Unassigned", Unassigned, varEmpty, "", "0", "0", "false"},
    {"Null", Null, varNull, "!", "!", "!", "!"},
    {"Integer", Variant(int32_t(-42)), varInteger, "-42", "-42", "-42", "true"},
    {"Zero", Variant(0), varInteger, "0", "0", "0", "false"},
    {"Smallint", Variant(int16_t(7)), varSmallint, "7", "7", "7", "true"},
    {"Byte", Variant(uint8_t(2)), varByte, "2", "2", "2", "true"},
    {"Int64", Variant(int64_t(1) << 40), varInt64, "1099511627776", "overflow", "1099511627776",
     "true"},
    {"Double", Variant(1.5), varDouble, "1.5", "2", "1.5", "true"},
    {"DoubleRoundsHalfToEven", Variant(2.5), varDouble, "2.5", "2", "2.5", "true"},
    {"NegativeDouble", Variant(-0.75), varDouble, "-0.75", "-1", "-0.75", "true"},
    {"HugeDouble", Variant(1e20), varDouble, "1E20", "overflow", "1E20", "true"},
    {"Single", Variant(0.1f), varSingle, "0.1", "0", "0.100000001490116", "true"},
    {"True", Variant(true), varBoolean, "True", "-1", "-1", "true"},
    {"False", Variant(false), varBoolean, "False", "0", "0", "false"},
    {"NumericText", Variant("12"), varString, "12", "12", "12", "true"},
    {"DecimalText", Variant(" 3.5 "), varString, " 3.5 ", "4", "3.5", "true"},
    {"WordText", Variant("abc"), varString, "abc", "!", "!", "!"},
    {"BooleanText", Variant("TRUE"), varString, "TRUE", "!", "!", "true"},
    {"EmptyText", Variant(""), varString, "", "!", "!", "!"},
    {"Date", Variant::FromDateTime(EncodeDate(2024, 2, 29) + EncodeTime(13, 5, 0, 0)), varDate,
     "2/29/2024 1:05:00 PM", "45352", "45351.5451388889", "true"},
};

// The names must be unique within the table, since GoogleTest rejects duplicate parameter names.
INSTANTIATE_TEST_SUITE_P(Variant, VariantConversion, testing::ValuesIn(ConversionCases),
                         [](const testing::TestParamInfo<ConversionCase> &I) {
                             return I.param.Name;
                         });

// Expected tells how A stands to B, so swapping the two turns vrLessThan into vrGreaterThan.
struct CompareCase
{
    const char *Name;
    Variant A;
    Variant B;
    TVariantRelationship Expected;
};

class VariantComparison : public testing::TestWithParam<CompareCase>
{};

// Checks that the operators agree with VarCompareValue. For vrNotEqual, where the values have no
// order, all four operators must give false.
TEST_P(VariantComparison, OrdersByValue)
{
    const CompareCase &C = GetParam();
    EXPECT_EQ(VarCompareValue(C.A, C.B), C.Expected);
    EXPECT_EQ(C.A == C.B, C.Expected == vrEqual);
    EXPECT_EQ(C.A < C.B, C.Expected == vrLessThan);
    EXPECT_EQ(C.A > C.B, C.Expected == vrGreaterThan);
    // Cannot be replaced by !(A > B), which would be true for an unordered pair such as Unassigned
    // and Null.
    EXPECT_EQ(C.A <= C.B, C.Expected == vrLessThan || C.Expected == vrEqual);
}

// 9007199254740993 is 2^53 + 1, which a double cannot hold, so comparing the wide integers as
// doubles would call them equal. "B" (66) sorts before "a" (97) only when case counts. "10"
// against 9 is greater as numbers but would be less as texts.
const CompareCase CompareCases[] = {
    {"EmptyEqualsEmpty", Unassigned, Unassigned, vrEqual},
    {"NullEqualsNull", Null, Null, vrEqual},
    {"EmptyAgainstNull", Unassigned, Null, vrNotEqual},
    {"EmptyAgainstNumber", Unassigned, Variant(5), vrNotEqual},
    {"NullAgainstText", Null, Variant("x"), vrNotEqual},
    {"IntegerAndDoubleByValue", Variant(1), Variant(1.0), vrEqual},
    {"IntegerBelowDouble", Variant(1), Variant(1.5), vrLessThan},
    {"WideIntegersExactly", Variant(int64_t(9007199254740993)), Variant(int64_t(9007199254740992)),
     vrGreaterThan},
    {"TextsAsBytes", Variant("B"), Variant("a"), vrLessThan},
    {"TextsEqual", Variant("abc"), Variant(AnsiString("abc")), vrEqual},
    {"TextAgainstNumberAsNumbers", Variant("10"), Variant(9), vrGreaterThan},
    {"BooleanTrueIsMinusOne", Variant(true), Variant(-1), vrEqual},
    {"ByteAndInteger", Variant(uint8_t(1)), Variant(2), vrLessThan},
    {"DatesByValue", Variant::FromDateTime(2.0), Variant::FromDateTime(1.5), vrGreaterThan},
};

INSTANTIATE_TEST_SUITE_P(Variant, VariantComparison, testing::ValuesIn(CompareCases),
                         [](const testing::TestParamInfo<CompareCase> &I) { return I.param.Name; });

TEST(Variant, TextThatIsNoNumberCannotBeComparedWithANumber)
{
    // Raises instead of giving vrNotEqual, unlike Null against a text.
    EXPECT_THROW(VarCompareValue(Variant("x"), Variant(1)), EVariantTypeCastError);
}

TEST(Variant, KindTests)
{
    EXPECT_TRUE(Variant(true).IsOrdinal());
    EXPECT_TRUE(Variant(uint8_t(1)).IsNumeric());
    EXPECT_TRUE(Variant::FromCurrency(1.23456).IsFloat());
    // Currency keeps four decimals, so 1.23456 becomes 1.2346.
    EXPECT_DOUBLE_EQ(Variant::FromCurrency(1.23456).AsDouble(), 1.2346);
    EXPECT_FALSE(Variant::FromDateTime(1).IsNumeric());
    // The test goes by the kind held, not by whether the text could be converted.
    EXPECT_FALSE(Variant("1").IsNumeric());
    // VarToStr turns Null into an empty text, where AsString raises a cast error.
    EXPECT_EQ(VarToStr(Null), "");
    Variant V = 5;
    V.Clear();
    EXPECT_TRUE(V.IsEmpty());
}

} // namespace
