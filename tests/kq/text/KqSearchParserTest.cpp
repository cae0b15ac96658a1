/*
 * Tests how search statements are turned into trees, and which message a malformed one gives. Most
 * parsing goes through a helper that returns text in both cases, the printed tree or the message,
 * so that valid and refused statements can share a table. In the printed form ! marks a negated
 * leaf, | separates values and .. joins the ends of a range. Later tests cover the leaf list, the
 * depth limit and a null statement.
 */
#include "kq/text/KqSearchParser.h"

#include "SearchTestFiles.h"

#include "kq/core/KqNullProgress.h"
#include "kq/file/KqFormat.h"
#include "kq/text/KqSearch.h"
#include "kq/text/KqSearchLeaf.h"
#include "kq/text/KqSearchStump.h"

#include "tests/support/KqMessage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using searchtest::Column;

namespace {

class KqSearchParserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string path = searchtest::WriteTable(scratch, "people",
                                                  {{"a", 'A', 10},
                                                   {"b", 'A', 10},
                                                   {"c", 'A', 10},
                                                   {"x", 'I', 6},
                                                   {"d", 'D', 8},
                                                   {"f", 'L', 1},
                                                   {"g", 'A', 6},
                                                   {"n", 'N', 10}},
                                                  {{"1", "2", "3", "4", "20240101", "1", "1"}});
        file = std::make_unique<TXDFile>(path.c_str());
        // Labels let a statement name a value by its text: {g}=Male is parsed as g=[1], and '0 to
        // 4' stands for the range 00..04. The format is set on the open file's field, so it must
        // be in place before the first parse.
        KqFormat sex;
        sex.SetDataType('A');
        sex.AddLine("1", "Male");
        sex.AddLine("2", "Female");
        sex.AddLine("00-04", "0 to 4");
        sex.AddLine("05", "5 to 9");
        file->FieldGetInfo("g").SetFormat(sex);
        stump = std::make_unique<KqSearchStump>(file.get());
    }

    // The printed tree, or the message of the failure.
    std::string Parse(const std::string &statement)
    {
        // The tree is owned here and printed before it is freed. Only a KqException becomes text;
        // another kind of error still fails the test.
        KqSearchParser parser(*stump, "", "");
        try {
            std::unique_ptr<KqSearchNode> root(parser.ParseStatement(statement.c_str()));
            return searchtest::Print(root.get(), *file);
        } catch (const KqException &error) {
            return error.GetMessage();
        }
    }

    ScratchDir scratch;
    std::unique_ptr<TXDFile> file;
    std::unique_ptr<KqSearchStump> stump;
};

TEST_F(KqSearchParserTest, StatementsBecomeTreesOrTheirMessages)
{
    // Negation is carried down to the leaves, and {x}<5 likewise becomes !x>=[5]. AND binds closer
    // than OR, and equal connectives group from the left. A range written backwards is turned
    // round, so 5-1 becomes 1..5. #Missing# in a list splits off into a leaf of its own, joined by
    // OR for = and by AND for !=, because a record differs from a list when it differs from each
    // entry.
    struct Case
    {
        // After <= or >= a list is reduced to one bound by position and not by size: >= keeps the
        // first value written and <= the last. So {a}>=b,a keeps b, {a}<=b,a keeps a, and
        // {x}<=3,7,10-20 keeps 20, the end of the last range.
        const char *statement;
        // A condition that cannot fail or cannot hold shrinks to TRUE or FALSE on its field:
        // 2147483647 is the largest signed 32-bit integer, so {x}<=2147483647 is TRUE and
        // {x}>2147483647 is FALSE. Likewise {f}=true,FALSE covers both values.
        const char *expected;
    } cases[] = {
        {"{a}=03\r\n AND {b}=1\r\n", "AND(a=[03],b=[1])"},
        {"{a}=1 OR {b}=2 AND {c}=3", "OR(a=[1],AND(b=[2],c=[3]))"},
        {"{a}=1 AND {b}=2 OR {c}=3", "OR(AND(a=[1],b=[2]),c=[3])"},
        {"{a}=1 and {b}=2 and {c}=3", "AND(AND(a=[1],b=[2]),c=[3])"},
        {"NOT ({a}=1 OR {b}=2)", "AND(!a=[1],!b=[2])"},
        {"{a}=1 AND NOT {b}=2", "AND(a=[1],!b=[2])"},
        {"NOT ({a}=1 AND NOT {b}=2)", "OR(!a=[1],b=[2])"},
        {"", "Search statement can not be empty."},
        {"  \r\n ", "Search statement can not be empty."},
        {"AND {a}=1", "Search string must start with a simple search."},
        {"{a}=1 {b}=2", "Simple searches must be connected with AND or OR."},
        {"NOT NOT {a}=1", "Consecutive NOTs are not permitted."},
        {"NOT AND", "Simple search expected."},
        {"({a}=1", "Mismatched parentheses."},
        {"{a}=1)", "Parse error : Final reduction, but unexpended input."},
        {"{a}=1 AND", "Unexpected end of search statement."},
        {"{a}=1 AND OR {b}=2", "AND cannot be immediately followed by a connective."},
        {"{a}=1 OR AND {b}=2", "OR cannot be immediately followed by a connective."},
        {"{a}=1 ORDER", "Invalid token; this portion of string \"DER\" unparsed."},
        {"{x}=1-5, 7", "x=[7|1..5]"},
        {"{x}=5-1", "x=[1..5]"},
        {"{x}=-5", "x=[-5]"},
        {"{x}=-9--5", "x=[-9..-5]"},
        {"{x}=1 - 5", "x=[1..5]"},
        {"{a}='x-y'", "a=[x-y]"},
        {"{a}='a b', \"c,d\", 'e-f'", "a=[a b|c,d|e-f]"},
        {"{a}='00-04' AND {b}=1", "AND(a=[00-04],b=[1])"},
        {"{a}=#Missing#", "a=#[]"},
        {"{a}!=#Missing#", "!a=#[]"},
        {"{a}='#Missing#'", "a=[#Missing#]"},
        {"{a}=1,#Missing#", "OR(a=[1],a=#[])"},
        {"{a}!=1,#Missing#", "AND(!a=[1],!a=#[])"},
        {"{a}>#Missing#", "NULL valid only in '=' expression"},
        {"{a}=", "a=[]"},
        {"{a}=[x]", "a=[[x]]"},
        {"{a}=[Select First]", "Alpha fields do not support given operator"},
        {"{x}=[Select Last]", "Numeric fields do not support given operator"},
        {"{a}||1", "Alpha fields do not support given operator"},
        {"{x}&>1", "Numeric fields do not support given operator"},
        {"{d}&1", "Date fields do not support given operator"},
        {"{f}<1", "Boolean fields do not support given operator"},
        {"{a}={b}", "a=[]"},
        {"{a}={a}", "TRUE(a)"},
        {"{a}!={a}", "FALSE(a)"},
        {"{x}<5", "!x>=[5]"},
        {"{x}>5", "!x<=[5]"},
        {"{x}<=3,7,10-20", "x<=[20]"},
        {"{x}>=3,7,10-20", "x>=[3]"},
        {"{a}<=b,a", "a<=[a]"},
        {"{a}>=b,a", "a>=[b]"},
        {"{a}<=", "a<=[]"},
        {"{x}<=2147483647", "TRUE(x)"},
        {"{x}>2147483647", "FALSE(x)"},
        {"{f}=true,FALSE", "TRUE(f)"},
        {"{f}!=yes,0", "FALSE(f)"},
        {"{f}=TRUE,yes,1", "f=[true]"},
        {"{f}=1-2", "Range values make no sense for a BOOLEAN field."},
        {"{a}&>x-y", "Cannot use range values with BeginsWith operator"},
        {"{a}&abc", "a&[ABC]"},
        {"{a}!&abc", "!a&[ABC]"},
        {"{d}=20241301", "\"20241301\", unfiltered from \"20241301\", is not a valid date!"},
        {"{d}=20240230", "\"20240230\", unfiltered from \"20240230\", is not a valid date!"},
        {"{d}<=20241301", "\"20241301\" is not a valid date!"},
        {"{d}>=20240101,20230101", "d>=[20240101]"},
        {"{d}<=20240101,20230101", "d<=[20230101]"},
        {"{n}=1.5", "n=[1.500000]"},
        {"{x}=1.5", "\"1.5\" is not a valid long"},
        {"{x}=99999999999", "\"99999999999\" does not fit in a long"},
        {"{people.x}=1", "x=[1]"},
        {"{any.name.[x]}=1", "x=[1]"},
        {"{g}=Male", "g=[1]"},
        {"{g}=Male,Female", "g=[1|2]"},
        {"{g}='0 to 4'", "g=[00..04]"},
        {"{g}='x-y'", "g=[x-y]"},
        {"{g}='A, B'", "g=[A, B]"},
        {"{g}=Male-Female", "g=[1..2]"},
        {"{g}='0 to 4'-'5 to 9'", "g=[00..04]"},
        {"{g}='u-v'-Female", "g=[2..u-v]"},
        {"{g}=#Missing#", "g=#[]"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Parse(c.statement), c.expected) << c.statement;
}

TEST_F(KqSearchParserTest, DesignationErrorsNameTheStatement)
{
    struct Case
    {
        const char *statement;
        const char *message;
    } cases[] = {
        {"{a=1", "File and field name must be followed by '}'."},
        {"{[a]}=1", "No period preceding '['."},
        {"{f.[a}=1", "No closing brace found."},
        {"{a}~1", "Unrecognized operator in simple search."},
        {"{a}!1", "Unrecognized operator in simple search."},
        {"{a}|1", "Unrecognized operator in simple search."},
        {"{a}='x", "No corresponding closing single-quote (''') character found."},
        {"{a}=\"x", "No corresponding closing double-quote ('\"') character found."},
        {"{a}={b", "No corresponding closing curly-bracket ('}') character found."},
        {"{zz}=1", "zz"},
    };
    for (const Case &c : cases) {
        std::string message = Parse(c.statement);
        // Only the first line of the message is compared exactly; the next check requires a
        // further line that begins with Parsing. If there is no line break, find returns npos and
        // substr yields the whole message.
        EXPECT_EQ(message.substr(0, message.find('\n')), c.message) << c.statement;
        EXPECT_NE(message.find("\nParsing \""), std::string::npos) << c.statement;
    }
}

TEST_F(KqSearchParserTest, LeafListIsOrderedByField)
{
    KqSearchParser parser(*stump, "", "");
    // The statement names its fields in the order c, a, b, a, and the list comes out as a, a, b, c
    // with both leaves on {a} kept. root stays in scope while the leaves are read, because they
    // belong to its tree.
    std::unique_ptr<KqSearchNode> root(parser.ParseStatement("{c}=1 OR {a}=2 AND {b}=3 OR {a}=4"));
    std::string order;
    for (KqSearchLeaf *leaf : parser.GetLeaves())
        order += file->FieldGetInfo(leaf->GetFieldNumber()).GetName();
    EXPECT_EQ(order, "aabc");
}

TEST_F(KqSearchParserTest, LongStatementsAreRefusedPastTheDepthLimit)
{
    // chain(n) has n conditions joined by n - 1 ANDs. As ANDs group from the left, each further
    // term adds a level, so length drives depth.
    auto chain = [](int terms) {
        std::string statement = "{a}=1";
        for (int i = 1; i < terms; ++i)
            statement += " AND {b}=" + std::to_string(i);
        return statement;
    };
    KqSearchParser parser(*stump, "", "");
    std::unique_ptr<KqSearchNode> root(parser.ParseStatement(chain(1000).c_str()));
    EXPECT_EQ(parser.GetLeaves().size(), 1000u);
    root.reset();
    // The deepest tree allowed is evaluated, inverted and destroyed.
    std::string negated = "NOT (" + chain(999) + ")";
    KqSearchFile(*file, negated.c_str(), false, KqGlobalNullProgress);
    // The one record has {b} equal to 2, so {b}=1 fails, the whole chain is false and its negation
    // selects the record.
    EXPECT_EQ(file->GetSystemSet().GetCount(), 1);
    EXPECT_EQ(Parse(chain(1001)),
              "Search statement is nested too deeply; at most 1000 levels are allowed.");
    // Parentheses alone add no level.
    std::string nested = std::string(5000, '(') + "{a}=1" + std::string(5000, ')');
    EXPECT_EQ(Parse(nested), "a=[1]");
}

TEST_F(KqSearchParserTest, NullStatementIsRefused)
{
    KqSearchParser parser(*stump, "", "");
    // A null pointer is told apart from an empty statement, which gets a message of its own.
    EXPECT_EQ(MessageOf([&] { parser.ParseStatement(nullptr); }),
              "KqSearchStringTokenizer requires a string to work with.");
}

} // namespace
