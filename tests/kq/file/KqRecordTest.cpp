/*
 * Tests how a record held in memory gives out its fields as other types. The fixture makes the
 * fields, a test stores a value as text under a type letter, and a getter then converts it by
 * field index or throws with an exact message. Exchange through KqFieldValue is stricter, as the
 * type of the value must be that of the field. A field never set is blank, and a blank field has
 * rules of its own in both ways of reading.
 */
#include "MemoryFile.h"

#include "kq/file/KqFieldValue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using memoryfile::FieldDef;
using memoryfile::MakeFields;
using memoryfile::MemoryRecord;

// One field of each convertible type and a few others.
class KqRecordTest : public ::testing::Test
{
protected:
    // The comma expression runs MakeFields first, so that fields is filled from defs before the
    // record is built on it.
    KqRecordTest() : record((MakeFields(fields, defs), fields), nullptr) {}

    // Gives 0 for a type that is not in defs, which is also the index of the 'N' field, so callers
    // must ask only for types listed there.
    uint16_t Field(char type)
    {
        for (uint16_t i = 0; i < defs.size(); ++i) {
            if (defs[i].type == type)
                return i;
        }
        return 0;
    }
    void Set(char type, const char *text) { record.values[Field(type)] = text; }

    // The order fixes the field indexes, and some expected messages quote them: 'I' is field 2,
    // and the last field is 8. Adding or moving an entry changes those texts.
    std::vector<FieldDef> defs = {{"n", 'N', 8}, {"a", 'A', 10}, {"i", 'I', 4},
                                  {"s", 'S', 2}, {"u", 'U', 2},  {"w", 'W', 4},
                                  {"l", 'L', 1}, {"d", 'D', 8},  {"c", '$', 8}};
    KqPointerVector<KqField> fields;
    // Members are initialized in the order of their declaration, so the record has to stay below
    // defs and fields, which its construction uses.
    MemoryRecord record;
};

TEST_F(KqRecordTest, BlankFieldsConvertToTheBlankValues)
{
    // Runs over the date field too, which the number getters refuse once it holds a value. A blank
    // field is therefore answered before its type is looked at. Signed targets get their lowest
    // value, unsigned ones get 0.
    for (uint16_t i = 0; i < defs.size(); ++i) {
        EXPECT_EQ(record.GetFieldAsLong(i), INT32_MIN) << i;
        EXPECT_EQ(record.GetFieldAsNumber(i), -1e30) << i;
        EXPECT_EQ(record.GetFieldAsShort(i), INT16_MIN) << i;
        EXPECT_EQ(record.GetFieldAsUnsignedLong(i), 0u) << i;
        EXPECT_EQ(record.GetFieldAsUnsignedShort(i), 0u) << i;
        EXPECT_FALSE(record.GetFieldAsBoolean(i)) << i;
    }
}

// A value in a field of one type converted to a target; an empty message
// means it converts to the value given.
struct ConversionCase
{
    char type;
    const char *text;
    char target;
    // A double holds every 32-bit integer exactly, so one column can serve all the targets.
    double value;
    const char *message;
};

TEST_F(KqRecordTest, ConvertsWithRangeTests)
{
    // Alpha text is read up to the first character that is no digit, so "12abc" gives 12 and "abc"
    // gives 0; only a value out of range is refused. Numbers are cut towards zero, -2.9 becoming
    // -2, but the range is tested before the cut: 2147483647.5 fails although its whole part would
    // fit.
    const ConversionCase cases[] = {
        {'A', "12abc", 'I', 12, ""},
        {'A', "abc", 'I', 0, ""},
        {'A', "70000", 'S', 0, "Alpha field has value of \"70000\"; does not fit in a SHORT"},
        {'A', "70000", 'I', 70000, ""},
        {'N', "2147483647.5", 'I', 0,
         "Number field has value of 2.147484e+09; does not fit in a LONG"},
        {'N', "2147483647", 'I', 2147483647, ""},
        {'N', "-2.9", 'I', -2, ""},
        {'N', "-2.9", 'W', 0,
         "Number field has value of -2.900000e+00; does not fit in an UNSIGNED LONG"},
        {'$', "65535", 'U', 65535, ""},
        {'U', "40000", 'S', 0, "Unsigned Short field has value of 40000; too large for a SHORT"},
        {'U', "40000", 'I', 40000, ""},
        {'U', "40000", 'N', 40000, ""},
        {'U', "40000", 'W', 40000, ""},
        {'U', "40000", 'U', 40000, ""},
        {'I', "-1", 'W', 0, "Long field has value of -1; does not fit in an UNSIGNED LONG"},
        {'I', "70000", 'U', 0, "Long field has value of 70000; does not fit in an UNSIGNED SHORT"},
        {'S', "-5", 'U', 0, "Short field has value of -5; does not fit in an UNSIGNED SHORT"},
        {'W', "3000000000", 'I', 0,
         "Unsigned Long field has value of 3000000000; too large for a LONG"},
        {'W', "70000", 'U', 0,
         "Unsigned Long field has value of 70000; too large for an UNSIGNED SHORT"},
        {'L', "1", 'I', 0, "Cannot convert field of type 'L' to a LONG"},
        {'D', "20240229000000000", 'N', 0, "Cannot convert field of type 'D' to a NUMBER"},
        {'D', "20240229000000000", 'U', 0, "Cannot convert field of type 'D' to an UNSIGNED SHORT"},
    };
    for (const ConversionCase &c : cases) {
        // Blanks what the row before has set, so each row sees a single filled field.
        record.Clear();
        Set(c.type, c.text);
        uint16_t n = Field(c.type);
        std::string label = std::string(1, c.type) + " " + c.text + " -> " + c.target;
        try {
            double got = 0;
            switch (c.target) {
            case 'I':
                got = record.GetFieldAsLong(n);
                break;
            case 'S':
                got = record.GetFieldAsShort(n);
                break;
            case 'U':
                got = record.GetFieldAsUnsignedShort(n);
                break;
            case 'W':
                got = record.GetFieldAsUnsignedLong(n);
                break;
            // Serves the target 'N'.
            default:
                got = record.GetFieldAsNumber(n);
                break;
            }
            // Reached only when nothing was thrown, so a row that expects a message fails here. A
            // row that expects a value but throws fails in the handler, where its message is
            // empty.
            EXPECT_STREQ(c.message, "") << label;
            EXPECT_EQ(got, c.value) << label;
        } catch (KqException &error) {
            EXPECT_STREQ(error.GetMessage(), c.message) << label;
            EXPECT_STREQ(error.GetClassName(), "KqRecord") << label;
        }
    }
}

TEST_F(KqRecordTest, ConvertsToBooleans)
{
    // Whole words and "1" count as true in upper or mixed case, but the single letter "y" does
    // not.
    const std::vector<std::pair<const char *, bool>> alpha = {
        {"YES", true}, {"1", true}, {"True", true}, {"y", false}, {"0", false}};
    for (const auto &[text, expected] : alpha) {
        Set('A', text);
        EXPECT_EQ(record.GetFieldAsBoolean(Field('A')), expected) << text;
    }
    Set('L', "1");
    EXPECT_TRUE(record.GetFieldAsBoolean(Field('L')));
    Set('N', "0.5");
    // Any value but zero is true. Cutting 0.5 to an integer first would make it false.
    EXPECT_TRUE(record.GetFieldAsBoolean(Field('N')));
    Set('D', "20240229000000000");
    EXPECT_THROW(record.GetFieldAsBoolean(Field('D')), KqException);
}

TEST_F(KqRecordTest, TestsFieldNumbers)
{
    try {
        // Nine fields have the indexes 0 to 8, so 9 is the first one outside.
        record.CheckFieldIndexRange(9);
        FAIL();
    } catch (KqException &error) {
        EXPECT_STREQ(error.GetMessage(), "The field index (value=9) is not in range [0, 8].");
    }
    KqPointerVector<KqField> none;
    MemoryRecord empty(none, nullptr);
    try {
        empty.CheckFieldIndexRange(0);
        FAIL();
    } catch (KqException &error) {
        // The upper end is the field count less one. With no fields it prints as -1, so the range
        // is empty and even index 0 is refused.
        EXPECT_STREQ(error.GetMessage(), "The field index (value=0) is not in range [0, -1].");
    }
}

TEST_F(KqRecordTest, ExchangesValuesOfTheFieldsOwnType)
{
    KqFieldValue value('A');
    value.GetString() = "hello";
    record.PutFieldValue(Field('A'), value);
    // A second object, so that the text compared below can only have come out of the record.
    KqFieldValue back('A');
    record.RetrieveFieldValue(Field('A'), back);
    EXPECT_STREQ(back.GetString(), "hello");

    KqFieldValue number('N');
    try {
        record.RetrieveFieldValue(Field('A'), number);
        FAIL();
    } catch (KqException &error) {
        EXPECT_STREQ(error.GetMessage(),
                     "Cannot retrieve a field value of type KQ_NUMBER_FLD from a field of type "
                     "KQ_ALPHA_FLD.");
    }
    try {
        // The field is blank and also of another type than the value. The message speaks of the
        // blank, so that test comes before the one for the type.
        record.RetrieveFieldValue(Field('I'), number);
        FAIL();
    } catch (KqException &error) {
        EXPECT_STREQ(error.GetMessage(),
                     "Cannot retrieve a field value from a blank field (uwFieldIndex=2).");
    }
    try {
        record.PutFieldValue(Field('I'), number);
        FAIL();
    } catch (KqException &error) {
        EXPECT_STREQ(error.GetMessage(),
                     "Cannot put a field value of type KQ_NUMBER_FLD into a field of type "
                     "KQ_LONG_FLD.");
    }
    // Currency passes the type test but has no exchange of its own.
    Set('$', "2.5");
    KqFieldValue currency('$');
    try {
        record.RetrieveFieldValue(Field('$'), currency);
        FAIL();
    } catch (KqException &error) {
        EXPECT_STREQ(error.GetMessage(), "This function is not setup to handle type '$'.");
    }
}

} // namespace
