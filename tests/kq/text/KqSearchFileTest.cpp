/*
 * Compares record searches with an independent model and checks how much they read. Random rows
 * are written as a table, a random expression tree is rendered as statement text, and the set that
 * KqSearchFile leaves must equal the records the model accepts. Other tests count reads, cancel a
 * pass, rerun a prepared search after edits, and set a TXDFile against a CountingFile on the same
 * data. The file's system set is both scope and result of a search, so whatever one search leaves
 * there is what a following search within the set starts from.
 */
#include "kq/text/KqSearch.h"

#include "SearchTestFiles.h"

#include "kq/core/KqNullProgress.h"
#include "kq/core/KqSet.h"
#include "kq/text/KqSearchCanceledException.h"
#include "kq/text/KqRelateNode.h"
#include "kq/text/KqSearchStump.h"

#include "tests/support/KqMessage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

using searchtest::Column;
using searchtest::CountingFile;

namespace {

// ---- A brute-force model of a file and of statements over it ------------------
//
// The model keeps each field's text as written and evaluates a statement
// with plain comparisons on std types; it shares no code with the leaves.

enum class Kind { kAlpha, kLong, kULong, kShort, kUShort, kDouble, kDate, kBool };

// The pool feeds the table and the operands feed the statements. The two differ on purpose:
// -2147483648 is only an operand of the code field, and it matches blank cells because NumberOf
// reads those as that value.
struct FieldModel
{
    Column column;
    Kind kind;
    std::vector<std::string> pool; // texts the field may hold ("" is blank)
    std::vector<std::string> operands;
};

std::string Trim(const std::string &text)
{
    // Only trailing blanks go: "abc  " becomes "abc", but " ab" keeps its leading blank. A text of
    // blanks alone gives npos and so the empty string.
    size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? "" : text.substr(0, end + 1);
}

bool IsBlank(const std::string &text) { return Trim(text).empty(); }

// Letters a-z as A-Z, every other byte as it is.
std::string Fold(std::string text)
{
    // The test on the letter range leaves bytes above 127 alone and does not depend on the locale.
    for (char &c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Folded texts compared as unsigned bytes; a prefix sorts first.
int CompareNoCase(const std::string &a, const std::string &b)
{
    // Folding to upper case matters for the order too: '_' sorts after 'Z' but before 'a', so
    // folding to lower case would move it. The unsigned copies are needed because plain char may
    // be signed, which would put \xFF before the letters.
    std::string x = Fold(a);
    std::string y = Fold(b);
    std::basic_string<unsigned char> ux(x.begin(), x.end());
    std::basic_string<unsigned char> uy(y.begin(), y.end());
    return ux < uy ? -1 : ux == uy ? 0 : 1;
}

// A numeric field's value as the record reads it: blank gives the type's
// blank value.
double NumberOf(Kind kind, const std::string &text)
{
    // The unsigned kinds fall through to 0, so a blank count is selected by {count}=0 just as a
    // written 0 is. A double holds every 32-bit integer exactly, so one return type serves all the
    // numeric kinds without rounding.
    if (IsBlank(text)) {
        switch (kind) {
        case Kind::kLong:
            return -2147483648.0;
        case Kind::kShort:
            return -32768.0;
        case Kind::kDouble:
            return -1e30;
        default:
            return 0;
        }
    }
    return std::strtod(text.c_str(), nullptr);
}

// Eight digits in the order year, month, day sort as text just as they do as dates, so the callers
// compare strings. A blank day equals a stored 00010101.
std::string DateOf(const std::string &text) { return IsBlank(text) ? "00010101" : Trim(text); }

bool BoolOf(const std::string &text)
{
    // Any first character but '0' counts as true, so a stored "Y" is true, while "0" and a blank
    // are false.
    std::string t = Trim(text);
    return !t.empty() && t[0] != '0';
}

bool TrueText(const std::string &t)
{
    // Operands are read more strictly than stored cells: only 1, yes and true, in either case,
    // mean true, and any other operand means false.
    return t == "1" || CompareNoCase(t, "yes") == 0 || CompareNoCase(t, "true") == 0;
}

// One simple condition; op is the written operator.
struct Condition
{
    // The field is an index into Model::fields and into each row. Singles, ranges and the missing
    // flag are alternatives: a record meets the positive condition when one of them fits.
    size_t field;
    std::string op;
    std::vector<std::string> singles;
    std::vector<std::pair<std::string, std::string>> ranges;
    bool missing = false;
};

struct Expr
{
    // A leaf uses only the condition, NOT uses only the left branch, and AND and OR need both;
    // Eval and Text dereference the branches without a check.
    enum Type { kLeaf, kAnd, kOr, kNot } type = kLeaf;
    Condition condition;
    std::unique_ptr<Expr> left, right;
};

class Model
{
public:
    std::vector<FieldModel> fields;
    std::vector<std::vector<std::string>> rows;

    bool Holds(const Condition &c, const std::vector<std::string> &row) const
    {
        const FieldModel &f = fields[c.field];
        const std::string &text = row[c.field];
        // The strict comparisons are computed as the opposite of the inclusive ones. For {code}<5
        // and a stored 0, Plain tests 0 >= 5, gets false, and the negation selects the record.
        bool negated = c.op == "!=" || c.op == "!&" || c.op == "<" || c.op == ">";
        bool positive;
        // With no values given, #Missing# tests blankness alone: = selects the blank cells, and !=
        // the others through the negation at the end.
        if (c.missing && c.singles.empty() && c.ranges.empty())
            positive = IsBlank(text);
        else if (c.missing)
            positive = Plain(f, c, text) || IsBlank(text);
        else
            positive = Plain(f, c, text);
        if (c.missing && !(c.singles.empty() && c.ranges.empty()) && negated)
            // "!= v, #Missing#": neither v nor blank.
            return !Plain(f, c, text) && !IsBlank(text);
        return negated ? !positive : positive;
    }

    bool Eval(const Expr &e, const std::vector<std::string> &row) const
    {
        switch (e.type) {
        case Expr::kLeaf:
            return Holds(e.condition, row);
        case Expr::kAnd:
            return Eval(*e.left, row) && Eval(*e.right, row);
        case Expr::kOr:
            return Eval(*e.left, row) || Eval(*e.right, row);
        case Expr::kNot:
            return !Eval(*e.left, row);
        }
        return false;
    }

private:
    // The positive condition: = for = and !=, <= for <= and >, >= for >= and
    // <, contains for & and !&, begins for &>.
    static bool Plain(const FieldModel &f, const Condition &c, const std::string &text)
    {
        std::string base = c.op == "!=" ? "=" : c.op == ">" ? "<=" : c.op == "<" ? ">=" : c.op;
        if (base == "!&")
            base = "&";
        switch (f.kind) {
        case Kind::kAlpha: {
            // Only the stored text is trimmed; operands are taken as written. An empty operand
            // therefore equals a blank cell.
            std::string x = Trim(text);
            if (base == "=") {
                for (const auto &v : c.singles)
                    if (CompareNoCase(x, v) == 0)
                        return true;
                // The bounds are copied, not referenced, so that they can be swapped while the
                // condition stays const. A range written 'zz' - 'ab' selects the same texts as
                // 'ab' - 'zz'.
                for (auto [lo, hi] : c.ranges) {
                    if (CompareNoCase(lo, hi) > 0)
                        std::swap(lo, hi);
                    if (CompareNoCase(lo, x) <= 0 && CompareNoCase(hi, x) >= 0)
                        return true;
                }
                return false;
            }
            if (base == "<=")
                return CompareNoCase(x, c.singles[0]) <= 0;
            if (base == ">=")
                return CompareNoCase(x, c.singles[0]) >= 0;
            if (base == "&") {
                // An empty operand is found at position 0 of any text, so & with '' holds for each
                // record, blank ones included. The prefix test further down treats it likewise.
                for (const auto &v : c.singles)
                    if (Fold(x).find(Fold(v)) != std::string::npos)
                        return true;
                return false;
            }
            for (const auto &v : c.singles) // &>
                if (x.size() >= v.size() && CompareNoCase(x.substr(0, v.size()), v) == 0)
                    return true;
            return false;
        }
        case Kind::kDate: {
            // The low bound must come first here, as this branch does not swap; RandomCondition
            // puts date bounds in order before storing them.
            std::string d = DateOf(text);
            if (base == "=") {
                for (const auto &v : c.singles)
                    if (d == v)
                        return true;
                for (const auto &[lo, hi] : c.ranges)
                    if (lo <= d && d <= hi)
                        return true;
                return false;
            }
            return base == "<=" ? d <= c.singles[0] : d >= c.singles[0];
        }
        case Kind::kBool: {
            bool v = BoolOf(text);
            // Several operands widen the choice: true, false together accept both states of the
            // flag.
            for (const auto &s : c.singles)
                if (TrueText(s) == v)
                    return true;
            return false;
        }
        default: {
            // The operands go through strtod as well, so both sides are compared as doubles and a
            // stored 5 equals an operand 5 whatever the field's integer width.
            double v = NumberOf(f.kind, text);
            if (base == "=") {
                for (const auto &s : c.singles)
                    if (v == std::strtod(s.c_str(), nullptr))
                        return true;
                for (const auto &[lo, hi] : c.ranges) {
                    double a = std::strtod(lo.c_str(), nullptr);
                    double b = std::strtod(hi.c_str(), nullptr);
                    if (std::min(a, b) <= v && v <= std::max(a, b))
                        return true;
                }
                return false;
            }
            // The order comparisons read the first single without a check, so a condition with <=,
            // >=, < or > must carry one value; RandomCondition gives it exactly one.
            double bound = std::strtod(c.singles[0].c_str(), nullptr);
            return base == "<=" ? v <= bound : v >= bound;
        }
        }
    }
};

// The value goes in unchanged, so an operand must not contain a single quote itself; none of those
// in MakeModel does.
std::string Quote(const std::string &value) { return "'" + value + "'"; }

// Each AND, OR and NOT gets its own parentheses, so the parsed statement has the shape of the tree
// and does not hang on operator precedence. The line break before OR also puts white space other
// than blanks into the statements.
std::string Text(const Expr &e, const Model &model)
{
    switch (e.type) {
    case Expr::kAnd:
        return "(" + Text(*e.left, model) + " AND " + Text(*e.right, model) + ")";
    case Expr::kOr:
        return "(" + Text(*e.left, model) + "\r\n OR " + Text(*e.right, model) + ")";
    case Expr::kNot:
        return "NOT (" + Text(*e.left, model) + ")";
    case Expr::kLeaf:
        break;
    }
    const Condition &c = e.condition;
    const FieldModel &f = model.fields[c.field];
    // Alpha values need the quotes because some contain a comma or a hyphen, as "x,y" and "a-b"
    // do, which would otherwise read as separators. The other kinds are written bare, so a range
    // from -5 to 17 becomes -5-17, where the first hyphen is a sign and the second one separates
    // the bounds.
    bool quoted = f.kind == Kind::kAlpha;
    std::string values;
    auto add = [&](const std::string &v) { values += (values.empty() ? "" : ", ") + v; };
    for (const auto &v : c.singles)
        add(quoted ? Quote(v) : v);
    for (const auto &[lo, hi] : c.ranges)
        add(quoted ? Quote(lo) + " - " + Quote(hi) : lo + "-" + hi);
    if (c.missing)
        add("#Missing#");
    return "{" + f.column.name + "}" + c.op + values;
}

Model MakeModel()
{
    Model model;
    // The pool mixes case variants, a prefix of another text, inner hyphens and commas, leading
    // and trailing blanks, and bytes above 127, so that folding, trimming and byte order each have
    // texts that would show a difference.
    const std::vector<std::string> names = {"",
                                            "abc",
                                            "ABC",
                                            "Abc",
                                            "abd",
                                            "ab",
                                            "zz",
                                            "a-b",
                                            "00-04",
                                            " ab",
                                            "x,y",
                                            "abc  ",
                                            "\xC3\xA9t\xC3\xA9",
                                            "\xFF\xFE",
                                            "ZZ",
                                            "_b"};
    // This makes 283 characters for the 300-wide note field. It begins with "abc" followed by x,
    // so the operands "abc" and "ABCx" are both prefixes of it when case is ignored.
    std::string longText = "abc" + std::string(280, 'x');
    // Each pool contains a blank, and the numeric pools reach to the ends of their types or close
    // to them. The operand "abcdefgh" is longer than the six-wide name field, so it can equal no
    // stored text but still takes part in comparisons and ranges.
    model.fields = {
        {{"name", 'A', 6},
         Kind::kAlpha,
         names,
         {"abc", "ABC", "ab", "", "zz", "a-b", "00-04", " ab", "x,y", "abcdefgh", "ABCDEF", "Zz",
          "_", "\xC3\xA9t", "\xFF", "b"}},
        {{"code", 'I', 11},
         Kind::kLong,
         {"", "-2147483647", "2147483647", "0", "5", "-5", "17"},
         {"-2147483647", "2147483647", "0", "5", "-5", "17", "-2147483648"}},
        {{"count", 'W', 10},
         Kind::kULong,
         {"", "0", "1", "5", "4294967295", "17"},
         {"0", "1", "5", "4294967295", "17"}},
        {{"small", 'S', 6},
         Kind::kShort,
         {"", "-32767", "32767", "0", "5", "-5"},
         {"-32767", "32767", "0", "5", "-5", "-32768"}},
        {{"tiny", 'U', 5}, Kind::kUShort, {"", "0", "5", "65535", "17"}, {"0", "5", "65535", "17"}},
        {{"rate", 'N', 12},
         Kind::kDouble,
         {"", "1.5", "-2.25", "0", "5", "17", "1e10"},
         {"1.5", "-2.25", "0", "5", "17", "1e10", "2.5"}},
        {{"day", 'D', 8},
         Kind::kDate,
         {"", "20240101", "20240229", "19991231", "00010101", "99991231"},
         {"20240101", "20240229", "19991231", "00010101", "99991231", "20000101"}},
        {{"flag", 'L', 1},
         Kind::kBool,
         {"", "1", "0", "Y"},
         {"true", "false", "1", "0", "yes", "no"}},
        {{"note", 'A', 300},
         Kind::kAlpha,
         {"", longText, "ABC" + std::string(250, 'y'), "short"},
         {longText, "abc", "ABCx", "y", "short", "zzz"}},
    };
    return model;
}

std::vector<std::vector<std::string>> RandomRows(const Model &model, std::mt19937 &random,
                                                 int count)
{
    std::vector<std::vector<std::string>> rows;
    // Each cell is drawn on its own from its field's pool. Rows, indexes, scopes and statements
    // share one generator, so a draw added or dropped anywhere changes all the later ones for the
    // same seed.
    for (int r = 0; r < count; ++r) {
        std::vector<std::string> row;
        for (const FieldModel &f : model.fields)
            row.push_back(f.pool[random() % f.pool.size()]);
        rows.push_back(row);
    }
    return rows;
}

Condition RandomCondition(const Model &model, std::mt19937 &random)
{
    Condition c;
    c.field = random() % model.fields.size();
    const FieldModel &f = model.fields[c.field];
    auto pick = [&] { return f.operands[random() % f.operands.size()]; };
    static const std::vector<std::string> kOrder = {"=", "!=", "<=", ">=", "<", ">"};
    static const std::vector<std::string> kAlphaOps = {"=", "!=", "<=", ">=", "<",
                                                       ">", "&",  "!&", "&>"};
    // A flag gets only = and !=, since the model has no order for true and false; Plain would
    // treat any other operator on it as equality.
    if (f.kind == Kind::kBool) {
        c.op = random() % 2 ? "=" : "!=";
        int n = 1 + random() % 2;
        for (int i = 0; i < n; ++i)
            c.singles.push_back(pick());
        if (random() % 5 == 0)
            c.missing = true;
        return c;
    }
    c.op = f.kind == Kind::kAlpha ? kAlphaOps[random() % kAlphaOps.size()] : kOrder[random() % 6];
    bool equality = c.op == "=" || c.op == "!=";
    bool textual = c.op == "&" || c.op == "!&" || c.op == "&>";
    if (equality && random() % 6 == 0) {
        // Half of these conditions return here with #Missing# alone; the rest go on and combine it
        // with values.
        c.missing = true;
        if (random() % 2)
            return c;
    }
    if (equality) {
        int singles = random() % 3;
        int ranges = random() % 2;
        // Without this, a condition could end up with nothing after the operator. Singles range
        // from 0 to 2 and ranges from 0 to 1, so both can be 0.
        if (singles + ranges == 0)
            singles = 1;
        for (int i = 0; i < singles; ++i)
            c.singles.push_back(pick());
        for (int i = 0; i < ranges; ++i) {
            std::string lo = pick();
            std::string hi = pick();
            // Only alpha bounds stay in the order drawn, which exercises the swap in Plain;
            // numbers and dates are written with the lower bound first.
            if (f.kind != Kind::kAlpha &&
                std::strtod(lo.c_str(), nullptr) > std::strtod(hi.c_str(), nullptr))
                std::swap(lo, hi);
            if (f.kind == Kind::kDate && lo > hi)
                std::swap(lo, hi);
            c.ranges.emplace_back(lo, hi);
        }
    } else {
        // The containing and beginning tests accept a list, so they get one or two values; the
        // order comparisons take a single bound.
        int singles = textual ? 1 + random() % 2 : 1;
        for (int i = 0; i < singles; ++i)
            c.singles.push_back(pick());
    }
    return c;
}

std::unique_ptr<Expr> RandomExpr(const Model &model, std::mt19937 &random, int depth)
{
    auto e = std::make_unique<Expr>();
    // Choices 0 and 1 both give a leaf, 2 gives AND, 3 OR and 4 NOT. At depth 0 a leaf is forced,
    // which ends the recursion: a start at depth 3 yields at most eight leaves.
    int choice = depth > 0 ? random() % 5 : 0;
    if (choice <= 1) {
        e->condition = RandomCondition(model, random);
        return e;
    }
    e->type = choice == 2 ? Expr::kAnd : choice == 3 ? Expr::kOr : Expr::kNot;
    e->left = RandomExpr(model, random, depth - 1);
    if (e->type != Expr::kNot)
        e->right = RandomExpr(model, random, depth - 1);
    return e;
}

std::vector<Column> Columns(const Model &model)
{
    std::vector<Column> columns;
    for (const FieldModel &f : model.fields)
        columns.push_back(f.column);
    return columns;
}

std::set<int32_t> Members(KqSet &set)
{
    std::set<int32_t> members;
    // Record numbers start at 1, so 0 can serve both as the place to start from and as the sign
    // that no further member follows.
    for (int32_t r = set.GetNextInSet(0); r != 0; r = set.GetNextInSet(r))
        members.insert(r);
    return members;
}

std::set<int32_t> Expected(const Model &model, const Expr &e, const std::set<int32_t> *scope)
{
    std::set<int32_t> expected;
    for (size_t r = 0; r < model.rows.size(); ++r) {
        // Row 0 of the model is record 1 of the file. A null scope means that every row counts.
        int32_t n = static_cast<int32_t>(r + 1);
        if ((scope == nullptr || scope->count(n) != 0) && model.Eval(e, model.rows[r]))
            expected.insert(n);
    }
    return expected;
}

// ---- The differential test ----------------------------------------------------

// Indexed fields: none, some (chosen anew for every file) or all.
enum class Indexed { kNone, kSome, kAll };

// Each round writes a new table and runs 150 statements against it, about half of them within a
// random subset of the records. The asserts leave this function at the first statement that
// raises, so the text shown is the one at fault.
void RunDifferential(Indexed indexed, unsigned seed)
{
    ScratchDir scratch;
    Model model = MakeModel();
    std::mt19937 random(seed);
    // Statements that select some records but not all, so that the test
    // tells selections apart.
    int telling = 0;
    for (int round = 0; round < 6; ++round) {
        model.rows = RandomRows(model, random, 40 + round * 10);
        std::vector<Column> columns = Columns(model);
        // A draw is made per column only for kSome; the other two modes leave the generator
        // untouched here.
        for (Column &column : columns)
            column.indexed =
                indexed == Indexed::kAll || (indexed == Indexed::kSome && random() % 2);
        std::string path =
            searchtest::WriteTable(scratch, "t" + std::to_string(round), columns, model.rows);
        TXDFile file(path.c_str());
        for (int statement = 0; statement < 150; ++statement) {
            std::unique_ptr<Expr> e = RandomExpr(model, random, 3);
            std::string text = Text(*e, model);
            bool within = random() % 2 == 0;
            std::set<int32_t> scope;
            KqSet &set = file.GetSystemSet();
            // The previous statement left its result in this set, so it is filled again before a
            // scope is cut out of it.
            set.AllRecords();
            if (within) {
                // About one record in three is taken out of the set. The scope keeps the remaining
                // numbers separately, because the search overwrites the system set with its
                // result.
                for (int32_t r = 1; r <= set.GetNumRecords(); ++r) {
                    if (random() % 3 != 0)
                        scope.insert(r);
                    else
                        set.SelectRecord(r, false);
                }
            }
            std::string failure =
                MessageOf([&] { KqSearchFile(file, text.c_str(), within, KqGlobalNullProgress); });
            // MessageOf gives this text when the call returns normally, so an exception fails the
            // test with its own message beside the statement.
            ASSERT_EQ(failure, "(nothing raised)") << text;
            std::set<int32_t> expected = Expected(model, *e, within ? &scope : nullptr);
            EXPECT_EQ(Members(file.GetSystemSet()), expected) << text << (within ? " within" : "");
            telling += !expected.empty() && expected.size() < model.rows.size() ? 1 : 0;
        }
    }
    // Six rounds of 150 make 900 statements, so more than half of them must select some but not
    // all records. A generator that mostly produced empty or full results would fail here even if
    // each comparison agreed.
    EXPECT_GT(telling, 450);
}

TEST(KqSearchFileTest, RandomStatementsSelectWhatABruteForceEvaluatorSelects)
{
    RunDifferential(Indexed::kNone, 20261212);
}

TEST(KqSearchFileTest, SomeFieldsIndexedSelectTheSame)
{
    // A failed assert ends the test here, so that a run without usable indexes is reported as such
    // and not as hundreds of differences.
    ASSERT_TRUE(searchtest::IndexesAvailable()) << "building an index threw";
    RunDifferential(Indexed::kSome, 11);
}

TEST(KqSearchFileTest, AllFieldsIndexedSelectTheSame)
{
    ASSERT_TRUE(searchtest::IndexesAvailable()) << "building an index threw";
    RunDifferential(Indexed::kAll, 12);
}

// ---- The run's economies and its states -----------------------------------------

class KqSearchRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Since 3000 is a multiple of 15, the remainders are spread evenly: a is 1 in 1000
        // records, b is 2 in 600, and both hold in 200. The expected counts in the tests below
        // follow from this.
        std::vector<std::vector<std::string>> rows;
        for (int i = 1; i <= 3000; ++i)
            rows.push_back({std::to_string(i % 3), std::to_string(i % 5), std::to_string(i)});
        path = searchtest::WriteTable(scratch, "run", {{"a", 'I', 2}, {"b", 'I', 2}, {"n", 'I', 5}},
                                      rows);
        file = std::make_unique<CountingFile>(path);
    }
    // The result stays in the file's set after the call, so a following call with within set
    // narrows it further.
    std::set<int32_t> Search(const char *statement, bool within)
    {
        KqSearchFile(*file, statement, within, KqGlobalNullProgress);
        return Members(file->GetSystemSet());
    }

    ScratchDir scratch;
    std::string path;
    std::unique_ptr<CountingFile> file;
};

TEST_F(KqSearchRunTest, EachRecordIsReadOnceWhateverTheLeaves)
{
    // Opening the file may read records too, so the counter is cleared just before the search.
    file->reads = 0;
    // The expected set has AND binding closer than OR: the records above 10 all qualify, and of
    // the first ten only 7 does, with remainders 1 and 2.
    std::set<int32_t> found = Search("{a}=1 AND {b}=2 OR NOT {n}<=10", false);
    EXPECT_EQ(file->reads, 3000);
    std::set<int32_t> expected;
    for (int i = 1; i <= 3000; ++i)
        if ((i % 3 == 1 && i % 5 == 2) || i > 10)
            expected.insert(i);
    EXPECT_EQ(found, expected);
}

TEST_F(KqSearchRunTest, WithinTheCurrentSetOnlySelectedRecordsAreRead)
{
    Search("{a}=1", false);
    file->reads = 0;
    std::set<int32_t> found = Search("NOT {b}=2", true);
    // The first search leaves the 1000 records whose a is 1. A fifth of them, 200, have b equal to
    // 2, and NOT drops those, leaving 800.
    EXPECT_EQ(file->reads, 1000);
    for (int32_t r : found)
        EXPECT_TRUE(r % 3 == 1 && r % 5 != 2) << r;
    EXPECT_EQ(found.size(), 800u);
}

TEST_F(KqSearchRunTest, TautologiesReadNoRecord)
{
    file->reads = 0;
    // No 32-bit value exceeds 2147483647, so the first statement holds and the second fails for
    // any record at all. The counter is not cleared between them, so the 0 below covers both.
    EXPECT_EQ(Search("{n}<=2147483647 OR {a}={a}", false).size(), 3000u);
    EXPECT_EQ(Search("{n}>2147483647", false).size(), 0u);
    EXPECT_EQ(file->reads, 0);
}

// A field's text ends at its first NUL byte, after its trailing blanks are
// dropped: the equality and range tests compare that text, without case.
TEST(KqSearchTextTest, AFieldsTextEndsAtItsFirstNul)
{
    ScratchDir scratch;
    using namespace std::string_literals;
    // The first line holds no NUL: the line length is read from it.
    std::vector<std::vector<std::string>> rows = {{"b"},   {"ab\0cd"s}, {"ab\0"s}, {"ab"},
                                                  {"abc"}, {"aB \0x"s}, {"\0zz"s}, {"Ab  "}};
    // The s suffix on the rows keeps the bytes behind an embedded NUL; a std::string made from a
    // plain literal would stop at the NUL and the table would not contain them.
    std::string path = searchtest::WriteTable(scratch, "nul", {{"t", 'A', 6}}, rows);
    // The pointer lets the file be opened inside MessageOf, so a failure to open is reported as a
    // message, while the file outlives the lambda.
    std::unique_ptr<TXDFile> opened;
    ASSERT_EQ(MessageOf([&] { opened = std::make_unique<TXDFile>(path.c_str()); }),
              "(nothing raised)");
    TXDFile &file = *opened;
    // Record 6 holds "aB ", a NUL and "x": its blank is not trailing when blanks are dropped, so
    // it survives and only "AB " with the blank equals it. Record 8 loses its blanks and equals
    // AB. Record 7 starts with a NUL, reads as empty, and sorts before A, which keeps it out of
    // A-B.
    struct
    {
        const char *statement;
        std::set<int32_t> expected;
    } cases[] = {
        {"{t}=AB", {2, 3, 4, 8}},
        {"{t}=\"AB \"", {6}},
        {"{t}=ABC", {5}},
        {"{t}=A-AB", {2, 3, 4, 8}},
        {"{t}=AB-ABC", {2, 3, 4, 5, 6, 8}},
        {"{t}=A-B", {1, 2, 3, 4, 5, 6, 8}},
        {"{t}=\"\"", {7}},
        {"{t}=AB AND NOT {t}=ABC OR {t}=B", {1, 2, 3, 4, 8}},
    };
    for (const auto &c : cases) {
        file.GetSystemSet().AllRecords();
        std::string failure =
            MessageOf([&] { KqSearchFile(file, c.statement, false, KqGlobalNullProgress); });
        ASSERT_EQ(failure, "(nothing raised)") << c.statement;
        EXPECT_EQ(Members(file.GetSystemSet()), c.expected) << c.statement;
    }
}

// Cancels at the first question.
class CancelingProgress : public KqNullProgress
{
public:
    bool GetContinue() override { return false; }
};

TEST_F(KqSearchRunTest, CancelRaisesAndKeepsTheRecordSet)
{
    Search("{a}=1", false);
    // These are the 1000 records of the search before; the canceled search must leave exactly
    // them, not a partial result.
    std::set<int32_t> before = Members(file->GetSystemSet());
    CancelingProgress cancel;
    // The exception is caught by hand because its message, class name and level are checked; FAIL
    // covers the case where nothing is raised.
    try {
        KqSearchFile(*file, "{b}=2", false, cancel);
        FAIL() << "no cancel";
    } catch (const KqSearchCanceledException &error) {
        EXPECT_STREQ(error.GetMessage(), "Search cancelled by user");
        EXPECT_STREQ(error.GetClassName(), "KqSearchBase");
        EXPECT_EQ(error.GetLevel(), 3);
    }
    EXPECT_EQ(Members(file->GetSystemSet()), before);
}

TEST_F(KqSearchRunTest, SecondSearchWithoutChangeReadsNothing)
{
    // The stump works on the file by pointer and the search on the stump by reference, so they are
    // declared after what they use and destroyed before it.
    KqSearchStump stump(file.get());
    KqSearch search(stump, "", "");
    search.PrepareStatement("{a}=1 AND NOT {b}=2", false);
    search.Search();
    EXPECT_EQ(file->GetSystemSet().GetCount(), 800);
    file->reads = 0;
    // Filling the set by hand makes a skipped run visible. Nothing changed since the first search,
    // so the second neither reads a record nor stores its result again, and the count stays 3000
    // instead of going back to 800.
    file->GetSystemSet().AllRecords();
    search.Search();
    EXPECT_EQ(file->reads, 0);
    EXPECT_EQ(file->GetSystemSet().GetCount(), 3000);
}

TEST_F(KqSearchRunTest, MisuseIsRefused)
{
    KqSearchStump stump(file.get());
    KqSearch search(stump, "", "");
    // Creating a search does not prepare a statement; running it before PrepareStatement raises.
    EXPECT_EQ(MessageOf([&] { search.Search(); }), "ParseStatement() must be called first.");
    // The stump stands for one file only, so adding and removing nodes all raise, even with a node
    // that is otherwise valid.
    EXPECT_EQ(MessageOf([&] { stump.AddNode("x", KqRelateNode(file.get())); }),
              "Cannot AddNodes to a stump.");
    EXPECT_EQ(MessageOf([&] { stump.RemoveNode("x"); }), "Cannot RemoveNodes from a stump.");
    EXPECT_EQ(MessageOf([&] { stump.RemoveAllNodes(); }), "Cannot RemoveAllNodes from a stump.");
}

// ---- Lines read many at a time ------------------------------------------------

// 2,500 lines of 309 bytes: a search of the plain fixed-column file reads
// them a few hundred at a time and decides each record on its line. The
// counting file, a file type of its own, is read record by record; the two
// passes must agree on every record and leave the same record current.
class KqSearchLinesTest : public ::testing::Test
{
protected:
    static constexpr int32_t kRecords = 2500;

    // The data file, scrambled with the password when one is given.
    std::string Table(const char *password)
    {
        // The first three texts all equal AB once case and trailing blanks are ignored, so {a}=AB
        // holds where i % 7 is at most 2. The usual value of t, "Ab", is equal to them too, which
        // gives {a}={t} records to select.
        static const char *const kTexts[] = {"ab", "AB", "Ab ", "abc", "", "x", "b"};
        std::vector<std::vector<std::string>> rows;
        for (int i = 1; i <= kRecords; ++i)
            rows.push_back({kTexts[i % 7], std::to_string(i % 11), i % 13 == 0 ? "wide" : "Ab"});
        std::string name = *password != '\0' ? "scrambled" : "plain";
        std::string path = searchtest::WriteTable(
            scratch, name, {{"a", 'A', 3}, {"n", 'I', 4}, {"t", 'A', 300}}, rows);
        if (*password != '\0') {
            // The file is encrypted in place and closed at the end of this block, before the
            // caller opens the finished table again by its path.
            TXDFile file(path.c_str(), KQIO_READ | KQIO_WRITE);
            file.KqEncrypt(password);
        }
        return path;
    }

    // Every fourth record out of the current set, or every record in it.
    static void Scope(KqFile &file, bool within)
    {
        KqSet &set = file.GetSystemSet();
        set.AllRecords();
        // The within flag sits in the loop condition, so without it no record is removed. With it,
        // records 4, 8 and so on up to 2500 go, which leaves 1875.
        for (int32_t r = 4; within && r <= set.GetNumRecords(); r += 4)
            set.SelectRecord(r, false);
    }

    static std::string CurrentText(KqFile &file)
    {
        // The widest field has 300 characters, and one more byte is needed for the ending NUL. The
        // first text is copied into a string before the buffer is used again.
        char text[301];
        file.GetCurrentRecord()->GetAlpha(0, text, sizeof text, false);
        std::string line = text;
        file.GetCurrentRecord()->GetAlpha(2, text, sizeof text, false);
        return line + "|" + text;
    }

    ScratchDir scratch;
};

TEST_F(KqSearchLinesTest, ReadingManyLinesAtOnceSelectsWhatReadingRecordByRecordSelects)
{
    const char *const statements[] = {
        // A false first leaf decides the statement.
        "{a}=AB AND {n}=3",
        "NOT {a}=ab AND {n}<=4",
        // It does not: an OR above it, several values, a range, a number
        // first, a field compared with a field.
        "{a}=AB AND {n}=3 OR {t}=wide",
        "{a}=x, \"\" AND {t}=WIDE",
        "{a}=\"a\" - \"ab\" OR {n}=0",
        "{n}=5 AND {a}=b",
        "{a}={t} OR {n}=1",
    };
    for (const char *password : {"", "pw"}) {
        std::string path = Table(password);
        // Both objects open the same table but keep their own system set and current record, so
        // the two searches do not disturb each other.
        TXDFile lines(path.c_str(), KQIO_READ, password);
        CountingFile records(path, KQIO_READ, password);
        for (const char *statement : statements) {
            for (bool within : {false, true}) {
                SCOPED_TRACE(std::string(statement) + (within ? " within" : "") +
                             (*password != '\0' ? " scrambled" : ""));
                Scope(lines, within);
                Scope(records, within);
                records.reads = 0;
                KqSearchFile(lines, statement, within, KqGlobalNullProgress);
                KqSearchFile(records, statement, within, KqGlobalNullProgress);
                // A count above zero shows that the second file really went through the counted
                // reads; otherwise the two results could come from the same way of reading and
                // their agreement would prove little.
                ASSERT_GT(records.reads, 0);
                std::set<int32_t> found = Members(lines.GetSystemSet());
                EXPECT_EQ(found, Members(records.GetSystemSet()));
                // Together with the next check this makes sure the statement tells records apart,
                // as two empty or two full sets would agree too easily.
                EXPECT_FALSE(found.empty());
                EXPECT_LT(found.size(), static_cast<size_t>(kRecords));
                EXPECT_EQ(lines.GetCurrentRecordNumber(), records.GetCurrentRecordNumber());
                // The same record number is not enough: the contents of the current record must
                // match as well, which would show a record that was numbered but not loaded.
                EXPECT_EQ(CurrentText(lines), CurrentText(records));
            }
        }
    }
}

TEST_F(KqSearchLinesTest, NumbersDecidedOnTheLineAreWhatTheRecordReads)
{
    // Texts the record's getters take each their own way: plain digits,
    // blanks before, a sign, a fraction, letters after, a NUL, too many
    // digits, values beyond the type, blanks only.
    const std::string texts[] = {"12",
                                 " 12",
                                 "012",
                                 "12x",
                                 "",
                                 "-5",
                                 "+7",
                                 "1.5",
                                 "1e1",
                                 "99999",
                                 "70000",
                                 "4294967295",
                                 "1234567890123456",
                                 "123456789012345",
                                 std::string("7\0", 2) + "9",
                                 "1 2",
                                 "0"};
    std::vector<std::vector<std::string>> rows;
    const size_t count = std::size(texts);
    // There are 17 texts, so the 85 rows bring each of them five times into every column. The
    // offsets differ, so no row has the same text twice. Since 17 and 4 share no factor, taking
    // out every fourth record removes at most two of the five, and each text still occurs in the
    // narrowed scope.
    for (size_t i = 0; i < 5 * count; ++i)
        rows.push_back({texts[i % count], texts[(i + 3) % count], texts[(i + 5) % count],
                        texts[(i + 7) % count], texts[(i + 11) % count]});
    std::string path = searchtest::WriteTable(
        scratch, "numbers",
        {{"s", 'S', 16}, {"i", 'I', 16}, {"u", 'U', 16}, {"w", 'W', 16}, {"n", 'N', 16}}, rows);
    TXDFile lines(path.c_str(), KQIO_READ);
    CountingFile records(path, KQIO_READ, "");
    for (const char *field : {"s", "i", "u", "w", "n"}) {
        for (const char *operand :
             {"=12", "=-5", "=0", "=7", "=9 - 12", "=1, 2, 12", "<=12", ">=12", "=4464"}) {
            std::string statement = std::string("{") + field + "}" + operand;
            for (bool within : {false, true}) {
                SCOPED_TRACE(statement + (within ? " within" : ""));
                Scope(lines, within);
                Scope(records, within);
                records.reads = 0;
                // An operand the field's type cannot hold is refused alike.
                std::string refused = MessageOf(
                    [&] { KqSearchFile(lines, statement.c_str(), within, KqGlobalNullProgress); });
                ASSERT_EQ(MessageOf([&] {
                              KqSearchFile(records, statement.c_str(), within,
                                           KqGlobalNullProgress);
                          }),
                          refused);
                // A refused statement has selected nothing to compare, so the loop goes on with
                // the next scope.
                if (refused != "(nothing raised)")
                    continue;
                ASSERT_GT(records.reads, 0);
                EXPECT_EQ(Members(lines.GetSystemSet()), Members(records.GetSystemSet()));
            }
        }
    }
}

// Cancels at the second question, after 1,000 records.
class SecondQuestionCancels : public KqNullProgress
{
public:
    // The counter rises before the comparison, so the first question gives 1 and goes on, and the
    // second gives 2 and cancels.
    bool GetContinue() override { return ++m_questions < 2; }

private:
    int m_questions = 0;
};

TEST_F(KqSearchLinesTest, ACanceledPassGoesOnWhereItStopped)
{
    TXDFile file(Table("").c_str());
    KqSearchStump stump(&file);
    KqSearch search(stump, "", "");
    // The statement is prepared once and serves both runs below; the second run needs the state
    // that the canceled one left in this search object.
    search.PrepareStatement("{a}=AB AND NOT {t}=wide", false);
    SecondQuestionCancels cancel;
    EXPECT_THROW(search.Search(cancel), KqSearchCanceledException);
    // The canceled pass has not touched the set, which still contains all records as it did after
    // opening.
    EXPECT_EQ(file.GetSystemSet().GetCount(), kRecords);
    search.Search();
    std::set<int32_t> expected;
    // A remainder of 0, 1 or 2 by 7 gives one of the three spellings of AB, and a multiple of 13
    // has "wide" in t. Record 13 itself is out already, with remainder 6, while 26 fails only
    // because of t.
    for (int32_t i = 1; i <= kRecords; ++i)
        if (i % 7 <= 2 && i % 13 != 0)
            expected.insert(i);
    EXPECT_EQ(Members(file.GetSystemSet()), expected);
}

// After records are added, changed and removed, running the same search
// again selects what a fresh search of the changed file selects.
TEST(KqSearchRerunTest, ReRunAfterChangesEqualsAFreshRun)
{
    ScratchDir scratch;
    Model model = MakeModel();
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        model.rows = RandomRows(model, random, 30);
        std::string path = searchtest::WriteTable(scratch, "r" + std::to_string(round),
                                                  Columns(model), model.rows);
        CountingFile file(path, KQIO_READ | KQIO_WRITE);
        std::unique_ptr<Expr> e = RandomExpr(model, random, 3);
        std::string text = Text(*e, model);
        // The search stays alive through all the edits of this round, so the second run starts
        // from what it knew after the first.
        KqSearchStump stump(&file);
        KqSearch search(stump, "", "");
        search.PrepareStatement(text.c_str(), false);
        search.Search();
        // The first run is checked by itself, so that a difference after the edits can only stem
        // from the rerun.
        ASSERT_EQ(Members(file.GetSystemSet()), Expected(model, *e, nullptr)) << text;

        // The caller owns the records from GetNewRecord, hence the unique pointers. One holds the
        // new content and the other the content before a change, since the notices need both.
        std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
        std::unique_ptr<KqFileRecord> old(file.GetNewRecord());
        auto fill = [&](const std::vector<std::string> &row) {
            // The record is used again for each edit, so it is cleared first; blank cells are then
            // skipped and keep the cleared state instead of the previous row's text.
            record->Clear();
            for (size_t i = 0; i < row.size(); ++i)
                if (!row[i].empty())
                    record->PutAlpha(static_cast<uint16_t>(i), row[i].c_str());
        };
        // Two records appended, one changed, one removed.
        for (int k = 0; k < 2; ++k) {
            std::vector<std::string> row = RandomRows(model, random, 1)[0];
            fill(row);
            // Each edit follows the same order: change the data, bring the model and the system
            // set into step, then send the listener notice by hand. The notice thus goes out when
            // the file already has its new content.
            int32_t n = file.DataAppend(*record);
            model.rows.push_back(row);
            file.GetSystemSet().AddToSet(n, true);
            file.GetListeners().FLRecordAdded(file, n, *record);
        }
        std::vector<std::string> changed = RandomRows(model, random, 1)[0];
        // The old content has to be fetched before DataModify overwrites it, because the change
        // notice passes both versions.
        file.GotoRecord(3, old.get());
        fill(changed);
        file.DataModify(3, *record, nullptr);
        model.rows[2] = changed;
        file.GetListeners().FLRecordChanged(file, 3, *old, 3, *record);
        // Likewise, record 5 is read while it still exists, for the removal notice.
        file.GotoRecord(5, old.get());
        file.DataDelete(5, nullptr);
        // Record 5 is row 4 of the model. Erasing it moves the later rows down by one, as
        // DeleteFromSet does for the set, so 30 rows plus 2 less 1 leave 31 and the numbers still
        // agree.
        model.rows.erase(model.rows.begin() + 4);
        file.GetSystemSet().DeleteFromSet(5);
        file.GetListeners().FLRecordRemoved(file, 5, *old);

        // PrepareStatement is not called again: the same search object must take the four edits
        // into account by itself.
        search.Search();
        std::set<int32_t> expected = Expected(model, *e, nullptr);
        EXPECT_EQ(Members(file.GetSystemSet()), expected) << text;
        // A search started from nothing on the edited file serves as a control. If it failed as
        // well, the edits or the model would be out of step, not the rerun.
        KqSearchFile(file, text.c_str(), false, KqGlobalNullProgress);
        EXPECT_EQ(Members(file.GetSystemSet()), expected) << text;
    }
}

} // namespace
