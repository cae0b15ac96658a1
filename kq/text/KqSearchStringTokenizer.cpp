/*
 * Turns the text of a search statement into the tokens that KqSearchParser asks for one at a time,
 * building a search leaf for each simple search on the way. One cursor moves forward through the
 * text. For a simple search, the designation sets the node and field, the operator follows, and
 * the value list is sorted into singles, ranges and field references, from which the factory makes
 * a leaf. These members describe one simple search at a time and are reset before the next. A
 * field with a format has its values translated from labels first, and the translated text goes
 * through the same value reader.
 */
#include "kq/text/KqSearchStringTokenizer.h"

#include "kq/core/KqCaseFold.h"
#include "kq/core/KqException.h"
#include "kq/file/KqField.h"
#include "kq/file/KqFile.h"
#include "kq/file/KqFormat.h"
#include "kq/file/KqFormatLine.h"
#include "kq/text/KqRelateNode.h"
#include "kq/text/KqRelateTree.h"
#include "kq/text/KqSearchInteriorNode.h"
#include "kq/text/KqSearchLeaf.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {
constexpr const char *kClassName = "KqSearchStringTokenizer";
// Compared exactly, case included, and only with a value written without quotes, so a quoted
// '#Missing#' is ordinary text to search for.
constexpr const char *kMissing = "#Missing#";

// Character classes of the statement.
bool IsBlank(char c) // white space between tokens and values
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool EndsBareValue(char c) // the characters that end a bare value
{
    return c == ',' || c == '(' || c == ')' || IsBlank(c);
}
bool IsQuote(char c) { return c == '\'' || c == '"'; }

void SkipBlanks(const std::string &text, size_t &pos)
{
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
}

// A value written back as statement text: quoted when it was quoted.
std::string Requote(const std::string &value)
{
    // The code quotes the value whether or not it was quoted before, since a bare dash or comma
    // inside it would split it when read again. A value that holds a single quote gets double
    // quotes: it's becomes "it's".
    char quote = value.find('\'') == std::string::npos ? '\'' : '"';
    return quote + value + quote;
}
} // namespace

KqSearchStringTokenizer::KqSearchStringTokenizer(KqRelateTree &tree, const char *statement,
                                                 const char *relateNodeList, const char *dateFormat)
    : m_factory(dateFormat), m_tree(tree), m_relateNodeList(relateNodeList)
{
    // A std::string must not be assigned from a null pointer, so the check comes first. The call
    // path is added by hand because the constructor does not run inside KqWithCallpath.
    if (statement == nullptr) {
        KqException error("KqSearchStringTokenizer requires a string to work with.", kClassName, 0);
        error.AddCallpath("Constructor", kClassName);
        throw error;
    }
    m_text = statement;
}

int32_t KqSearchStringTokenizer::GetNextToken(KqSearchNode *&node,
                                              std::vector<KqSearchLeaf *> &leaves)
{
    return KqWithCallpath("GetNextToken()", kClassName, [&]() -> int32_t {
        // The old pointer is overwritten, not deleted, so the caller must have taken the previous
        // node by now. The parser does so when it shifts a simple search, before it asks for the
        // next token. If reading fails further down, node is still null and the caller has nothing
        // to delete.
        node = nullptr;
        SkipBlanks(m_text, m_cursor);
        // The cursor does not move here, so further calls at the end keep returning kEnd.
        if (m_cursor >= m_text.size())
            return kEnd;
        char c = m_text[m_cursor];
        if (c == '(' || c == ')') {
            ++m_cursor;
            return c == '(' ? kOpen : kClose;
        }
        if (c != '{')
            return CheckKeywords();
        PrepareLeaf();
        // PrepareLeaf leaves its results in the members, and m_missing decides how they are used:
        // with the marker present, one search may need two leaves under an interior node, so node
        // is not necessarily a leaf.
        node = m_missing ? CreateLeafWithNull(leaves) : MakeLeaf(m_operator, leaves);
        return kSimpleSearch;
    });
}

int32_t KqSearchStringTokenizer::CheckKeywords()
{
    return KqWithCallpath("CheckKeywords()", kClassName, [&]() -> int32_t {
        const char *rest = m_text.c_str() + m_cursor;
        // Keywords are their letters alone: "ORDER" is OR, then "DER".
        if (KqCompareNoCase(rest, "OR", 2) == 0) {
            m_cursor += 2;
            return kOr;
        }
        if (KqCompareNoCase(rest, "AND", 3) == 0) {
            m_cursor += 3;
            return kAnd;
        }
        if (KqCompareNoCase(rest, "NOT", 3) == 0) {
            m_cursor += 3;
            return kNot;
        }
        KqThrowException("Invalid token; this portion of string \"%s\" unparsed.", kClassName,
                         rest);
    });
}

// The pointers in m_singles and m_ranges point into the strings of m_pool, so they must be emptied
// together with it. Clearing the pool alone would leave them dangling.
void KqSearchStringTokenizer::FreeOldLeafData()
{
    m_node = nullptr;
    m_operator = 0;
    m_field = 0;
    m_missing = false;
    m_fields.clear();
    m_singles.clear();
    m_ranges.clear();
    m_pool.clear();
}

// Reads one simple search from its "{" to the end of its value list, leaving the cursor on
// whatever follows. The order matters: the value readers look up field references through m_node,
// and the field's format decides which reader runs, so the designation must be resolved before any
// value is read.
void KqSearchStringTokenizer::PrepareLeaf()
{
    KqWithCallpath("PrepareLeaf()", kClassName, [&] {
        try {
            FreeOldLeafData();
            ++m_cursor;
            size_t close = m_text.find('}', m_cursor);
            if (close == std::string::npos)
                KqThrowException("File and field name must be followed by '}'.", kClassName);
            std::string designation = m_text.substr(m_cursor, close - m_cursor);
            std::string file;
            std::string field;
            size_t bracket = designation.find('[');
            if (bracket != std::string::npos) {
                // The last period before the bracket separates the names, so periods inside the
                // brackets belong to the field: orders.[unit.price] gives file "orders" and field
                // "unit.price".
                size_t period = designation.rfind('.', bracket);
                if (period == std::string::npos)
                    KqThrowException("No period preceding '['.", kClassName);
                size_t end = designation.rfind(']');
                if (end == std::string::npos || end < bracket)
                    KqThrowException("No closing brace found.", kClassName);
                file = designation.substr(0, period);
                field = designation.substr(bracket + 1, end - bracket - 1);
            } else {
                // Here the last period separates the names, so orders.qty gives "orders" and
                // "qty". Without a period the whole designation is passed on as both the file and
                // the field name.
                size_t period = designation.rfind('.');
                file = period == std::string::npos ? designation : designation.substr(0, period);
                field = period == std::string::npos ? designation : designation.substr(period + 1);
            }
            m_node = &m_tree.GetNode(file.c_str());
            m_field = m_node->GetFile()->GetFieldNumber(field.c_str());
            m_cursor = close + 1;
            SkipBlanks(m_text, m_cursor);
            SetOperator();
            KqFormat *format = m_node->GetFile()->FieldGetInfo(m_field).GetFormat();
            if (format != nullptr)
                UnformatValues(*format);
            else
                AssignValues(m_text, m_cursor, false);
        } catch (KqException &error) {
            // Shows how far the reading got. When the error came from ExtractSingleValue, the
            // message already holds the text from the failing value onwards, and this adds the
            // statement up to the cursor.
            std::string detail =
                "\nParsing \"" + m_text.substr(0, std::min(m_cursor, m_text.size())) + "\"";
            error.AddToMessage(detail.c_str(), false);
            throw;
        }
    });
}

// Recognises the operator at the cursor and moves past it. Longer operators are tested before
// their own beginnings; otherwise "<=" would be read as "<" and its "=" would end up in the value.
// Looking at at[1] stays within the string, because at worst it is the terminating null.
void KqSearchStringTokenizer::SetOperator()
{
    KqWithCallpath("SetOperator()", kClassName, [&] {
        const char *at = m_text.c_str() + m_cursor;
        auto take = [&](char op, size_t length) {
            m_operator = op;
            m_cursor += length;
        };
        switch (at[0]) {
        case '=':
            // The select forms are matched with exact case and spacing. Their lengths, 15 and 14,
            // count the "=" and both brackets, and must change along with the text.
            if (std::strncmp(at, "=[Select First]", 15) == 0)
                take(KqSearchLeafFactory::kSelectFirst, 15);
            else if (std::strncmp(at, "=[Select Last]", 14) == 0)
                take(KqSearchLeafFactory::kSelectLast, 14);
            else
                take(KqSearchLeafFactory::kEquals, 1);
            return;
        case '!':
            if (at[1] == '=')
                return take(KqSearchLeafFactory::kNotEquals, 2);
            if (at[1] == '&')
                return take(KqSearchLeafFactory::kNotContains, 2);
            break;
        case '<':
            if (at[1] == '=')
                return take(KqSearchLeafFactory::kLessOrEqual, 2);
            return take(KqSearchLeafFactory::kLess, 1);
        case '>':
            if (at[1] == '=')
                return take(KqSearchLeafFactory::kGreaterOrEqual, 2);
            return take(KqSearchLeafFactory::kGreater, 1);
        case '&':
            if (at[1] == '>')
                return take(KqSearchLeafFactory::kBeginsWith, 2);
            return take(KqSearchLeafFactory::kContains, 1);
        case '|':
            if (at[1] == '|')
                return take(KqSearchLeafFactory::kOrBar, 2);
            break;
        default:
            break;
        }
        KqThrowException("Unrecognized operator in simple search.", kClassName);
    });
}

// Reads one value at pos and moves pos past it, including any closing quote or bracket. The flags
// record how the value was written, because the text alone no longer shows whether it was quoted
// or a field reference.
KqSearchStringTokenizer::Value KqSearchStringTokenizer::ExtractSingleValue(const std::string &text,
                                                                           size_t &pos)
{
    return KqWithCallpath("ExtractSingleValue()", kClassName, [&] {
        size_t start = pos;
        try {
            Value value;
            char c = pos < text.size() ? text[pos] : '\0';
            if (IsQuote(c)) {
                // There is no escape character: the value ends at the next quote of the same kind,
                // so text containing one kind must be enclosed in the other.
                size_t close = text.find(c, pos + 1);
                if (close == std::string::npos)
                    KqThrowException("No corresponding closing %s-quote ('%c') character found.",
                                     kClassName, c == '\'' ? "single" : "double", c);
                value.text = text.substr(pos + 1, close - pos - 1);
                value.quoted = true;
                pos = close + 1;
            } else if (c == '{') {
                size_t close = text.find('}', pos + 1);
                if (close == std::string::npos)
                    KqThrowException("No corresponding closing curly-bracket ('%c') character "
                                     "found.",
                                     kClassName, '}');
                value.text = text.substr(pos + 1, close - pos - 1);
                value.field = true;
                pos = close + 1;
            } else {
                size_t end = pos;
                // A dash in first place is part of the value, a later one ends it: "-5" is read
                // whole, while "3-7" gives "3" and leaves pos on the dash. The result may be
                // empty, for instance at the end of the text, and then pos does not move.
                while (end < text.size() && !EndsBareValue(text[end]) &&
                       !(text[end] == '-' && end > pos))
                    ++end;
                value.text = text.substr(pos, end - pos);
                pos = end;
            }
            return value;
        } catch (KqException &error) {
            std::string detail = "\nParsing \"" + text.substr(start) + "\"";
            error.AddToMessage(detail.c_str(), false);
            throw;
        }
    });
}

void KqSearchStringTokenizer::AddSingle(const std::string &value)
{
    // The text goes into the pool first because the list keeps only a pointer to it. The list
    // stays sorted by strcmp, so 10 comes before 9; equal values are all kept.
    m_pool.push_back(value);
    const char *text = m_pool.back().c_str();
    auto at = std::upper_bound(m_singles.begin(), m_singles.end(), text,
                               [](const char *a, const char *b) { return std::strcmp(a, b) < 0; });
    m_singles.insert(at, text);
}

// Ranges are stored flat as pairs, the low bound at an even index and its high bound right after
// it. Unlike the singles they stay in the order written, since sorting single entries would break
// the pairs.
void KqSearchStringTokenizer::AddRange(const std::string &low, const std::string &high)
{
    m_pool.push_back(low);
    m_ranges.push_back(m_pool.back().c_str());
    m_pool.push_back(high);
    m_ranges.push_back(m_pool.back().c_str());
}

// Sorts the values of a list into m_fields, m_singles, m_ranges and m_missing until no comma
// follows. It adds to what is there, so UnformatValues can call it repeatedly for one simple
// search. The text and cursor are parameters because it reads either the statement itself or a
// label's translated value.
void KqSearchStringTokenizer::AssignValues(const std::string &text, size_t &pos, bool labelRange)
{
    KqWithCallpath("AssignValues()", kClassName, [&] {
        for (;;) {
            // A run of commas counts as one separator, so "1,,2" gives two values and no empty one
            // between them.
            while (pos < text.size() && (text[pos] == ',' || IsBlank(text[pos])))
                ++pos;
            Value value = ExtractSingleValue(text, pos);
            if (value.field) {
                uint16_t number = m_node->GetFile()->GetFieldNumber(value.text.c_str());
                m_fields.insert(std::upper_bound(m_fields.begin(), m_fields.end(), number), number);
            } else {
                size_t dash = text.find('-', pos);
                size_t stop = text.find_first_of(",{", pos);
                // The text may be the whole rest of the statement, so a dash counts only before
                // the next comma or "{". In "5 AND {a}=2-3" the "{" comes first and 5 stays a
                // single value. If a dash does count, only blanks may stand before it.
                if (dash != std::string::npos && (stop == std::string::npos || dash < stop)) {
                    SkipBlanks(text, pos);
                    if (pos >= text.size() || text[pos] != '-')
                        KqThrowException("Range expected but not found", kClassName);
                    // Just this one dash is the separator. Without labelRange, "-5--2" therefore
                    // becomes the range from -5 to -2, as the next dash begins the high bound.
                    ++pos;
                    while (pos < text.size() &&
                           (IsBlank(text[pos]) || (labelRange && text[pos] == '-')))
                        ++pos;
                    Value high = ExtractSingleValue(text, pos);
                    AddRange(value.text, high.text);
                } else if (!value.quoted && value.text == kMissing) {
                    m_missing = true;
                } else {
                    AddSingle(value.text);
                }
            }
            while (pos < text.size() &&
                   (text[pos] == '}' || IsQuote(text[pos]) || IsBlank(text[pos])))
                ++pos;
            if (pos >= text.size() || text[pos] != ',')
                return;
        }
    });
}

bool KqSearchStringTokenizer::TranslateLabel(KqFormat &format, const std::string &label,
                                             std::string &value)
{
    int32_t line = format.GetIndexFromLabel(label.c_str());
    // A negative index means that no line has this label, and value is then left untouched.
    if (line < 0)
        return false;
    value = format.GetLine(line).GetValueString();
    return true;
}

// Reads the statement's value list for a field with a format, trying each value or range bound as
// a label. Translated text is handed to AssignValues with a cursor of its own, so m_cursor
// advances only over what the statement itself contains.
void KqSearchStringTokenizer::UnformatValues(KqFormat &format)
{
    KqWithCallpath("UnformatValues()", kClassName, [&] {
        const std::string &text = m_text;
        size_t &pos = m_cursor;
        for (;;) {
            while (pos < text.size() && (text[pos] == ',' || IsBlank(text[pos])))
                ++pos;
            Value low = ExtractSingleValue(text, pos);
            if (low.field) {
                size_t at = 0;
                std::string reference = "{" + low.text + "}";
                // The brackets are put back so that AssignValues recognises the field reference
                // again and looks up its number.
                AssignValues(reference, at, false);
            } else {
                size_t dash = text.find('-', pos);
                size_t stop = text.find_first_of(",{", pos);
                bool range =
                    dash != std::string::npos && (stop == std::string::npos || dash < stop);
                Value high;
                if (range) {
                    SkipBlanks(text, pos);
                    if (pos >= text.size() || text[pos] != '-')
                        KqThrowException("Range expected but not found", kClassName);
                    ++pos;
                    SkipBlanks(text, pos);
                    high = ExtractSingleValue(text, pos);
                }
                std::string lowText;
                std::string highText;
                // The lookup comes before the test for the missing marker, so a label spelled like
                // the marker would be translated as a label.
                bool lowFound = TranslateLabel(format, low.text, lowText);
                bool highFound = range && TranslateLabel(format, high.text, highText);
                if (!range && !lowFound) {
                    // A value that is no label stays the one value written.
                    if (!low.quoted && low.text == kMissing)
                        m_missing = true;
                    else
                        AddSingle(low.text);
                } else if (!range) {
                    size_t at = 0;
                    // One label can stand for several values: if its value text is "1, 4-6", this
                    // adds the single 1 and the range 4 to 6.
                    AssignValues(lowText, at, false);
                } else if (!lowFound && !highFound) {
                    AddRange(low.text, high.text);
                } else {
                    // The codes of the labels, read again as a value list; a
                    // bound that is no label keeps its quotes so that it
                    // stays one value.
                    std::string joined = (lowFound ? lowText : Requote(low.text)) + "-" +
                                         (highFound ? highText : Requote(high.text));
                    // With labels for 1 and 5 the joined text is "1-5", read as one range. If only
                    // the low bound is a label and the high one is x, the text is "1-'x'".
                    size_t at = 0;
                    AssignValues(joined, at, true);
                }
            }
            while (pos < text.size() &&
                   (text[pos] == '}' || IsQuote(text[pos]) || IsBlank(text[pos])))
                ++pos;
            if (pos >= text.size() || text[pos] != ',')
                return;
        }
    });
}

KqSearchLeaf *KqSearchStringTokenizer::MakeLeaf(char op, std::vector<KqSearchLeaf *> &leaves)
{
    // The unique_ptr keeps the leaf from leaking if the insertion throws. After the release the
    // caller owns it, while leaves holds just a plain pointer, so whoever deletes the leaf must
    // also remove that entry.
    std::unique_ptr<KqSearchLeaf> leaf(
        m_factory.Instantiate(op, *m_node, m_field, m_singles, m_ranges, m_fields));
    auto before = [](const KqSearchLeaf *a, const KqSearchLeaf *b) {
        int order = std::strcmp(a->GetRelateNode().GetName(), b->GetRelateNode().GetName());
        return order != 0 ? order < 0 : a->GetFieldNumber() < b->GetFieldNumber();
    };
    leaves.insert(std::lower_bound(leaves.begin(), leaves.end(), leaf.get(), before), leaf.get());
    return leaf.release();
}

// Builds the node for a value list containing the missing marker, which makes sense only for
// equality and inequality. The marker alone needs one leaf; with other values beside it there are
// two leaves under an interior node, which the parser counts as two levels of depth.
KqSearchNode *KqSearchStringTokenizer::CreateLeafWithNull(std::vector<KqSearchLeaf *> &leaves)
{
    return KqWithCallpath("CreateLeafWithNull()", kClassName, [&]() -> KqSearchNode * {
        if (m_operator != KqSearchLeafFactory::kEquals &&
            m_operator != KqSearchLeafFactory::kNotEquals)
            KqThrowException("NULL valid only in '=' expression", kClassName);
        bool notEquals = m_operator == KqSearchLeafFactory::kNotEquals;
        char nullOperator =
            notEquals ? KqSearchLeafFactory::kIsNotBlank : KqSearchLeafFactory::kIsBlank;
        if (m_singles.empty() && m_ranges.empty() && m_fields.empty())
            return MakeLeaf(nullOperator, leaves);
        KqSearchLeaf *value = MakeLeaf(m_operator, leaves);
        KqSearchLeaf *blank = nullptr;
        try {
            blank = MakeLeaf(nullOperator, leaves);
            // "= v, #Missing#" selects v or blank; "!= v, #Missing#" selects
            // what is neither v nor blank.
            return new KqSearchInteriorNode(m_tree, notEquals, value, blank, m_relateNodeList);
        } catch (...) {
            // Until the interior node exists, both leaves belong to this method. Their entries
            // must leave the list before they are deleted, or it would keep dangling pointers. If
            // making the second leaf failed, blank is still null and deleting it does nothing.
            leaves.erase(std::remove(leaves.begin(), leaves.end(), value), leaves.end());
            leaves.erase(std::remove(leaves.begin(), leaves.end(), blank), leaves.end());
            delete value;
            delete blank;
            throw;
        }
    });
}
