/*
 * Shows a text through a picture and reads a shown text back. SetPictureString lets a picture in
 * only after SyntaxCheck, and the run relies on that: groups are balanced, at most one optional
 * part exists and a ";" has a character after it. FilterValue and UnfilterValue each build a
 * PictureRun, which walks the picture by recursive descent with one position in the picture and
 * one in the input. Failures on the text are thrown as KqStringException, which is also how an
 * optional part learns that it does not fit.
 */
#include "kq/file/KqStringFilter.h"

#include "kq/core/KqException.h"
#include "kq/core/KqHeader.h"
#include "kq/core/KqIniSection.h"
#include "kq/core/KqInputStreamInterface.h"
#include "kq/core/KqOutputStreamInterface.h"
#include "kq/file/KqStringException.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char *const kClassName = "KqStringFilter";

// The stream form's version.
constexpr int16_t kStreamVersion = 402;

// The section forms of Read and Write share these key names; changing one would lose the settings
// already stored under it.
const char *const kMissingKey = "Missing String";
const char *const kPictureKey = "Picture String Filter";

// These five take a character of input. Other characters are syntax or literals.
bool IsPictureChar(char c) { return c == '#' || c == '?' || c == '&' || c == '@' || c == '!'; }

// The cast matters: a negative char passed to std::isdigit or its kin is undefined behaviour.
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

[[noreturn]] void ThrowCode(uint8_t code, const char *message)
{
    // Thrown as this very type, since Optional catches KqStringException to try again without its
    // part.
    throw KqStringException(code, message, kClassName);
}

// --- Syntax -------------------------------------------------------------

// escaped[i]: character i follows an unescaped ";" and is a literal.
std::vector<bool> EscapedPositions(const std::string &picture)
{
    // One entry more than the picture has characters, so that a ";" at the very end can mark the
    // position after it. In ";;#" the second ";" is a literal and does not escape the "#".
    std::vector<bool> escaped(picture.size() + 1, false);
    for (size_t i = 0; i < picture.size(); ++i) {
        if (!escaped[i] && picture[i] == ';')
            escaped[i + 1] = true;
    }
    return escaped;
}

void CheckGroups(const std::string &p, const std::vector<bool> &escaped)
{
    // A stack of the positions of open braces; each "}" closes the latest one, which handles
    // nesting.
    std::vector<size_t> open;
    for (size_t i = 0; i < p.size(); ++i) {
        if (escaped[i])
            continue;
        if (p[i] == '{') {
            open.push_back(i);
        } else if (p[i] == '}') {
            if (open.empty())
                ThrowCode(KqStringException::kInvalidGroup, "Invalid group syntax");
            size_t start = open.back();
            open.pop_back();
            bool empty = start + 1 == i;
            // No look at escaped is needed here: the character before is the unescaped "{", not a
            // ";". At the other end, "[" may be a literal, so it is looked up.
            bool badStart = p[start + 1] == ']';
            bool badEnd = p[i - 1] == '[' && !escaped[i - 1];
            if (empty || badStart || badEnd)
                ThrowCode(KqStringException::kInvalidGroup, "Invalid group syntax");
        }
    }
    if (!open.empty())
        ThrowCode(KqStringException::kInvalidGroup, "Invalid group syntax");
}

void CheckOptional(const std::string &p, const std::vector<bool> &escaped)
{
    std::vector<size_t> opens, closes;
    for (size_t i = 0; i < p.size(); ++i) {
        if (!escaped[i] && p[i] == '[')
            opens.push_back(i);
        if (!escaped[i] && p[i] == ']')
            closes.push_back(i);
    }
    if (opens.empty() && closes.empty())
        return;
    // One pair at most, with something between: "[#]" has its ends at 0 and 2 and passes, "[]" at
    // 0 and 1 is refused. The size tests come first, so that the elements read after them exist.
    if (opens.size() != 1 || closes.size() != 1 || closes[0] < opens[0] + 2)
        ThrowCode(KqStringException::kInvalidOptional, "Invalid optional syntax");
}

[[noreturn]] void ThrowRepeat()
{
    ThrowCode(KqStringException::kInvalidRepeat, "Invalid repeat syntax");
}

// Checks a repeated group from its "{" and returns the position of its
// "}". Inside, repeats need a count, optional parts are not allowed, and
// some picture character must take input.
size_t RepeatExpressionSyntax(const std::string &p, size_t open, bool &hasPictureChar)
{
    size_t k = open + 1;
    while (true) {
        if (k >= p.size())
            ThrowRepeat();
        char c = p[k];
        if (c == ';') {
            if (k + 1 >= p.size())
                ThrowRepeat();
            k += 2;
        } else if (c == '[' || c == ']') {
            ThrowRepeat();
        } else if (c == '*') {
            ++k;
            // Unlike at the top level, a "*" without a digit is refused here.
            if (k >= p.size() || !IsDigit(p[k]))
                ThrowRepeat();
            while (k < p.size() && IsDigit(p[k]))
                ++k;
        } else if (c == '{') {
            // The nested call answers the position of its own "}", so one more step leads past it.
            k = RepeatExpressionSyntax(p, k, hasPictureChar) + 1;
        } else if (c == '}') {
            return k;
        } else {
            hasPictureChar = hasPictureChar || IsPictureChar(c);
            ++k;
        }
    }
}

// Looks at the repeats outside groups and leaves repeated groups to RepeatExpressionSyntax. In
// "*3#" the digits are skipped, the item is the "#" at 2 and the scan goes on at 3. A repeat with
// nothing after its digits is refused.
void RepeatSyntax(const std::string &p, const std::vector<bool> &escaped)
{
    size_t i = 0;
    while (i < p.size()) {
        if (escaped[i] || p[i] != '*') {
            ++i;
            continue;
        }
        size_t item = i + 1;
        while (item < p.size() && IsDigit(p[item]))
            ++item;
        if (item >= p.size())
            ThrowRepeat();
        if (IsPictureChar(p[item])) {
            i = item + 1;
        } else if (p[item] == '{') {
            // A repeated group closes the picture, but for one character.
            bool hasPictureChar = false;
            size_t close = RepeatExpressionSyntax(p, item, hasPictureChar);
            // Counts what follows the "}": "*{#}." leaves one character and passes, "*{#}.."
            // leaves two and is refused. So is "*{.}", whose group takes no input.
            if (!hasPictureChar || p.size() - (close + 1) > 1)
                ThrowRepeat();
            i = close + 1;
        } else {
            // Another item is allowed only as the last character: "*-" passes, "*-#" does not.
            if (item != p.size() - 1)
                ThrowRepeat();
            // The item is looked at in turn: a "*" there is a repeat that
            // ends the picture without an item of its own.
            i = item;
        }
    }
}

// --- Running a picture ----------------------------------------------------

// Runs the picture over an input text, showing it (filter) or reading a shown
// text back (unfilter). The picture is read as if a "}" closed it.
class PictureRun
{
public:
    PictureRun(const KqString &picture, const KqString &input, bool filtering)
        : m_picture(std::string(picture.GetCString()) + "}"), m_input(input), m_filtering(filtering)
    {
    }

    // The output; raises a plain "Filter Error" when input is left over.
    std::string Run()
    {
        Expression();
        // The picture may end before the text does. With "##" and "123" the "3" is left over,
        // which is an error although each character fitted.
        if (m_t < m_input.GetLength())
            KqGenerateException("Filter Error", kClassName);
        return m_output;
    }

private:
    const char *Trail(const char *filterName, const char *unfilterName) const
    {
        return m_filtering ? filterName : unfilterName;
    }

    bool InputLeft() const { return m_t < m_input.GetLength(); }

    // Runs items up to the "}" that closes this expression. A nested group's brace is stepped
    // over; the appended one is not, so m_q stays inside the picture at the end and enclosing
    // calls find that brace again.
    void Expression()
    {
        KqWithCallpath(Trail("FilterExpression()", "UnfilterExpression()"), kClassName, [&] {
            while (true) {
                char c = m_picture[m_q];
                if (c == '}') {
                    if (m_q + 1 < m_picture.size())
                        ++m_q;
                    return;
                }
                if (c == '{') {
                    ++m_q;
                    Expression();
                } else if (c == ']') {
                    // The end of an optional part that was taken; there is nothing to do but pass
                    // it.
                    ++m_q;
                } else if (c == '*' && IsDigit(m_picture[m_q + 1])) {
                    FiniteRepeat();
                } else if (c == '*') {
                    InfiniteRepeat();
                } else if (c == '[') {
                    Optional();
                    // Optional has run the rest of this expression, its "}" included, so going on
                    // here would run into the enclosing one.
                    return;
                } else {
                    SingleChar();
                }
                // Keeps the next pass of the loop from reading beyond the picture.
                if (m_q >= m_picture.size())
                    ThrowCode(KqStringException::kFilterError,
                              m_filtering ? "Filter Error" : "Unfilter Error");
            }
        });
    }

    // One item from q: a group or a single character.
    void Item()
    {
        if (m_picture[m_q] == '{') {
            ++m_q;
            Expression();
        } else {
            SingleChar();
        }
    }

    void FiniteRepeat()
    {
        KqWithCallpath("FilterFiniteRepeat()", kClassName, [&] {
            ++m_q;
            int64_t count = 0;
            while (IsDigit(m_picture[m_q])) {
                // Capping at each digit keeps the product far from the limits of int64_t, however
                // many digits the count has.
                count = std::min<int64_t>(count * 10 + (m_picture[m_q] - '0'), INT32_MAX);
                ++m_q;
            }
            // A count of 0 leaves q at the item, which then runs once.
            size_t item = m_q;
            for (int64_t i = 0; i < count; ++i) {
                const int32_t t = m_t;
                const size_t outputLength = m_output.size();
                // Each pass starts again at the item. For "*3#" that is position 2, and after the
                // third pass m_q stands at 3, behind it.
                m_q = item;
                Item();
                // A pass that took no input and wrote nothing leaves the run
                // as it found it, so every further pass would do the same:
                // running out a count of billions changes nothing but time.
                if (m_t == t && m_output.size() == outputLength)
                    break;
            }
        });
    }

    // Repeats until the input is used up, not until the item stops fitting: "*#" takes "123"
    // whole, but with "12a" the "a" raises the failure of the "#".
    void InfiniteRepeat()
    {
        KqWithCallpath("FilterInfiniteRepeat()", kClassName, [&] {
            ++m_q;
            size_t item = m_q;
            // Without input on reaching it, q stays at the item, which then
            // runs once.
            while (InputLeft()) {
                int32_t before = m_t;
                m_q = item;
                Item();
                // An item that takes no input would repeat for ever.
                if (m_t == before)
                    ThrowRepeat();
            }
        });
    }

    // The rest of the expression runs with the optional part; when that
    // fails on the text, it runs again without it.
    void Optional()
    {
        size_t outputLength = m_output.size();
        int32_t t = m_t;
        try {
            ++m_q;
            Expression();
        } catch (KqStringException &) {
            // Output and input go back to where the part began, and the picture goes on behind the
            // "]". With "[#]#" and "1", the first "#" takes the "1" and the second finds nothing;
            // the second try starts at position 3 and gives "1".
            m_output.resize(outputLength);
            m_t = t;
            m_q = FirstOptionalEnd() + 1;
            Expression();
        }
    }

    size_t FirstOptionalEnd() const
    {
        // A search from the start finds the right "]", since CheckOptional admits one pair only.
        // Escaped ones are literals and are skipped.
        std::vector<bool> escaped = EscapedPositions(m_picture);
        for (size_t i = 0; i < m_picture.size(); ++i) {
            if (!escaped[i] && m_picture[i] == ']')
                return i;
        }
        return m_picture.size() - 1;
    }

    // Handles one picture character or literal. A picture character without input left fails,
    // while a literal can still be inserted after the input has ended.
    void SingleChar()
    {
        KqWithCallpath(Trail("FilterSingleChar()", "UnfilterSingleChar()"), kClassName, [&] {
            char c = m_picture[m_q];
            const uint8_t failure =
                m_filtering ? KqStringException::kFilterError : KqStringException::kUnfilterError;
            const char *message = m_filtering ? "Filter Error" : "Unfilter Error";
            if (!InputLeft() && IsPictureChar(c))
                ThrowCode(failure, message);
            if (c == ';') {
                // The character after ";" is a literal even if it is a picture character: ";#"
                // shows a "#" and takes no input. Both characters are then passed.
                Literal(m_picture[m_q + 1], failure, message);
                m_q += 2;
                return;
            }
            if (!IsPictureChar(c)) {
                Literal(c, failure, message);
                ++m_q;
                return;
            }
            char taken = m_input.GetCharAt(m_t);
            // "#" wants a digit, "?" and "&" a letter; "@" and "!" take whatever comes.
            bool fits = c == '#' ? IsDigit(taken) : (c == '?' || c == '&') ? IsLetter(taken) : true;
            if (!fits)
                ThrowCode(failure, message);
            // Only showing changes the case: "&?" shows "ab" as "Ab", and reading "Ab" back gives
            // "Ab", not "ab".
            if (m_filtering && (c == '&' || c == '!'))
                taken = static_cast<char>(std::toupper(static_cast<unsigned char>(taken)));
            Append(taken);
            ++m_t;
            ++m_q;
        });
    }

    // Shown: the literal is inserted. Read back: the text must hold it, and
    // it is dropped.
    void Literal(char literal, uint8_t failure, const char *message)
    {
        // With the picture "(##)", "12" is shown as "(12)"; reading that back checks both
        // parentheses, drops them and gives "12".
        if (m_filtering) {
            Append(literal);
            return;
        }
        if (!InputLeft() || m_input.GetCharAt(m_t) != literal)
            ThrowCode(failure, message);
        ++m_t;
    }

    // No field holds or shows more than 32767 characters. A repeat count
    // can ask for billions of literals; the text stops there instead.
    void Append(char c)
    {
        // Tested before the character is added, so the output can reach 32767 characters and the
        // next one raises. Both directions use the same code here.
        if (m_output.size() >= static_cast<size_t>(INT16_MAX))
            ThrowCode(KqStringException::kFilterError, "Filter Error");
        m_output += c;
    }

    // The picture with a closing "}" appended, which lets the top level end like a group and makes
    // a look one character ahead valid.
    std::string m_picture;
    const KqString &m_input;
    bool m_filtering;
    size_t m_q = 0;
    int32_t m_t = 0;
    std::string m_output;
};

} // namespace

KqStringFilter::KqStringFilter(const KqStringFilter &other)
    : KqFilter(other), m_missing(other.m_missing), m_picture(other.m_picture)
{
}

KqStringFilter::~KqStringFilter() = default;

std::unique_ptr<KqFilter> KqStringFilter::Clone() const
{
    return KqWithStdCallpath("Clone()", kClassName, [&]() -> std::unique_ptr<KqFilter> {
        return std::make_unique<KqStringFilter>(*this);
    });
}

const char *KqStringFilter::GetClassnameCString() const { return kClassName; }

int8_t KqStringFilter::GetFilterType() const { return kStringFilter; }

// The first failing test decides the code, so "{," is reported as an unsupported option, not as an
// invalid group. The escaped table is made once and shared by the tests, and repeats are looked at
// last, when the braces are known to balance.
void KqStringFilter::SyntaxCheck(const char *picture)
{
    KqWithCallpath("SyntaxCheck()", kClassName, [&] {
        std::string p = picture ? picture : "";
        if (p.empty())
            ThrowCode(KqStringException::kEmptyPicture, "Empty picture string");
        std::vector<bool> escaped = EscapedPositions(p);
        for (size_t i = 0; i < p.size(); ++i) {
            if (!escaped[i] && p[i] == ',')
                ThrowCode(KqStringException::kUnsupportedOption, "Unsupported option");
        }
        // Set when the last character is an unescaped ";" with nothing to make literal: "#;" is
        // refused, "#;;" passes.
        if (escaped[p.size()])
            ThrowCode(KqStringException::kInvalidLiteral, "Invalid literal sequence");
        CheckGroups(p, escaped);
        CheckOptional(p, escaped);
        KqWithCallpath("RepeatSyntax()", kClassName, [&] { RepeatSyntax(p, escaped); });
    });
}

void KqStringFilter::SetPictureString(const char *picture)
{
    KqWithCallpath("SetPictureString", kClassName, [&] {
        if (picture == nullptr)
            KqGenerateException("Null pointer passed in", kClassName);
        // The check raises before the assignment, so a refused picture leaves the earlier one in
        // place.
        SyntaxCheck(picture);
        m_picture = picture;
    });
}

void KqStringFilter::SetMissingString(const char *missing)
{
    KqWithCallpath("SetMissingString()", kClassName, [&] {
        if (missing == nullptr)
            KqGenerateException("Null pointer passed in", kClassName);
        m_missing = missing;
    });
}

void KqStringFilter::FilterValue(KqString &text) const
{
    KqWithStdCallpath("FilterValue()", kClassName, [&] {
        // An empty text stands for a missing value and is replaced without running the picture.
        if (text.GetIsEmpty()) {
            text = m_missing;
            return;
        }
        // The run builds its own string, so when it raises, the caller's text is still as it was.
        std::string shown = PictureRun(m_picture, text, true).Run();
        text = shown.c_str();
    });
}

void KqStringFilter::UnfilterValue(KqString &text) const
{
    KqWithStdCallpath("UnfilterValue()", kClassName, [&] {
        // Compared before the picture runs, so a text equal to the missing text becomes empty even
        // if it would fit the picture.
        if (text == m_missing) {
            text.Clear();
            return;
        }
        std::string value = PictureRun(m_picture, text, false).Run();
        text = value.c_str();
    });
}

void KqStringFilter::Read(KqIniSection &section, KqProgressInterface &progress)
{
    KqWithCallpath("Read()", kClassName, [&] {
        WithProgress(progress, [&] {
            SetMissingString(section.GetString(kMissingKey, ""));
            // Goes through the setter, so a picture edited in the section is checked like one set
            // in code.
            SetPictureString(section.GetString(kPictureKey, ""));
        });
    });
}

void KqStringFilter::Write(KqIniSection &section, KqProgressInterface &progress) const
{
    KqWithCallpath("Write()", kClassName, [&] {
        WithProgress(progress, [&] {
            section.SetString(kMissingKey, m_missing.GetCString());
            section.SetString(kPictureKey, m_picture.GetCString());
        });
    });
}

// Stream form, after the library header of the filter tag and version 402:
// the missing text and the picture, each a counted string.
void KqStringFilter::Read(KqInputStreamInterface &stream, KqProgressInterface &progress)
{
    KqWithCallpath("Read()", kClassName, [&] {
        WithProgress(progress, [&] {
            if (stream.ReadKqHeader(KqHeader::kFilter) != kStreamVersion)
                KqGenerateException("Invalid kqfilter header information", kClassName);
            // Both strings are read before either is set, so a stream that fails partway leaves
            // the filter unchanged.
            KqString missing, picture;
            missing.Read(stream);
            picture.Read(stream);
            SetMissingString(missing.GetCString());
            SetPictureString(picture.GetCString());
        });
    });
}

void KqStringFilter::Write(KqOutputStreamInterface &stream, KqProgressInterface &progress) const
{
    KqWithCallpath("Write()", kClassName, [&] {
        WithProgress(progress, [&] {
            // The order of header, missing text and picture must match what Read expects.
            stream.WriteKqHeader(KqHeader::kFilter, kStreamVersion);
            m_missing.Write(stream);
            m_picture.Write(stream);
        });
    });
}
