// The text layout of printed and exported reports: centred and wrapped
// lines, column heading blocks, and the cutting of a report into pages and
// side-by-side column groups.
#include "reports/ReportLayout.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr const char *kClassName = "lmUtils";

// The lines of a text split at "\n"; a final empty piece after a closing
// "\n" is not a line.
std::vector<std::string> SplitLines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // Empty lines inside the text are kept: "a\n\nb" gives three pieces, "a\n" one, and an empty
    // text none.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Counts line ends, not lines, so a last line without "\n" is left out: "a\nb" counts 1.
int32_t CountNewlines(const std::string &text)
{
    return static_cast<int32_t>(std::count(text.begin(), text.end(), '\n'));
}

// Strips control characters as well as blanks. The cast to unsigned char keeps bytes above 127,
// which could otherwise be negative and be taken for blanks.
std::string Trimmed(const std::string &text)
{
    size_t first = 0;
    while (first < text.size() && static_cast<unsigned char>(text[first]) <= ' ')
        ++first;
    size_t last = text.size();
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ')
        --last;
    return text.substr(first, last - first);
}

std::string TrimmedRight(std::string text)
{
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.pop_back();
    return text;
}

// One line wrapped at width, continuation pieces indented.
void WrapLine(std::string rest, int32_t width, int32_t indent, std::string &out)
{
    bool continuation = false;
    while (static_cast<int32_t>(rest.size()) > width) {
        int32_t cut = -1;
        // Looks for the last blank within the width. "the quick brown fox" at width 10 and indent
        // 2 becomes "the quick", "  brown" and "  fox".
        for (int32_t i = width - 1; i >= 0; --i) {
            if (rest[static_cast<size_t>(i)] == ' ') {
                // A blank inside the indent is no place to cut: the piece removed would be put
                // back as the new indent, and the loop would never end.
                if (!continuation || i >= indent)
                    cut = i;
                break;
            }
        }
        if (cut >= 0) {
            out += rest.substr(0, static_cast<size_t>(cut)) + "\n";
            rest = rest.substr(static_cast<size_t>(cut) + 1);
        } else {
            // With no usable blank the word is split at the width. This still shortens the rest,
            // provided the indent is less than the width, as LineBreak ensures.
            out += rest.substr(0, static_cast<size_t>(width)) + "\n";
            rest = rest.substr(static_cast<size_t>(width));
        }
        rest.insert(0, static_cast<size_t>(indent), ' ');
        continuation = true;
    }
    out += rest + "\n";
}

// A missing column counts as width 0, so callers may pass fewer widths than columns.
int32_t WidthAt(const KqVector<int16_t> &widths, size_t index)
{
    return index < widths.size() ? widths.at(index) : 0;
}

int32_t SumOfWidths(const KqVector<int16_t> &widths, size_t count)
{
    int32_t sum = 0;
    for (size_t k = 0; k < count; ++k)
        sum += WidthAt(widths, k);
    return sum;
}

// The first phase of Paginate: the body cut into pages and column groups.
struct PageCutter
{
    // Indexed by page, then by column group. Every page has the same number of groups, and
    // labelRecords has one entry per page; NewPage and AddGroup keep it so.
    std::vector<std::vector<std::string>> pages{{std::string()}};
    std::vector<std::string> labelRecords{std::string()};
    // Held by reference, so the vector must outlive the cutter.
    const KqVector<int16_t> &widths;
    int32_t bodyLines;
    int32_t pageWidth;
    int32_t labelWidth;
    bool keepRows;
    int32_t onPage = 0; // lines on the current page

    PageCutter(const KqVector<int16_t> &widths_, int32_t bodyLines_, int32_t pageWidth_,
               int32_t labelWidth_, bool keepRows_)
        : widths(widths_), bodyLines(bodyLines_), pageWidth(pageWidth_), labelWidth(labelWidth_),
          keepRows(keepRows_)
    {
    }

    void NewPage()
    {
        pages.emplace_back(pages.front().size(), std::string());
        labelRecords.emplace_back();
        onPage = 0;
    }

    // A group more on every page, so that every page keeps as many groups.
    void AddGroup()
    {
        for (auto &page : pages)
            page.emplace_back();
    }

    // Puts one body line on the current page, spread over as many column groups as its length
    // needs. The row label is repeated at the start of each further group, so that side-by-side
    // sheets can be read alone.
    void AddLine(std::string line)
    {
        // A line with a parenthesis is taken as the continuation of a row. With keepRows any other
        // line may not start in the last two lines of a page: with 50 body lines, a row due at 48
        // or 49 moves to a new page, while one at 47 still has room for three lines.
        bool holdsInterval = line.find_first_of("()") != std::string::npos;
        if (keepRows && !holdsInterval && onPage % bodyLines > bodyLines - 3)
            NewPage();
        if (onPage == bodyLines)
            NewPage();
        auto &page = pages.back();
        std::string label = static_cast<int32_t>(line.size()) > labelWidth
                                ? line.substr(0, static_cast<size_t>(labelWidth))
                                : std::string();
        // Collects the page's labels in the form in which Paginate later compares them with a
        // group's text.
        labelRecords.back() += Trimmed(label);

        size_t groups = pages.front().size();
        // Estimates how far the line reaches, and gives the groups beyond that an empty line to
        // keep them level with the others. A line of 30 characters at page width 80 rounds to 0,
        // so groups from 1 on are filled.
        size_t used = static_cast<size_t>(
            std::floor(static_cast<double>(line.size()) / static_cast<double>(pageWidth) + 0.5));
        if (used < groups && (!line.empty() || onPage > 0)) {
            for (size_t g = used + 1; g < page.size(); ++g)
                page[g] += "\n";
        }

        size_t group = 0;
        // With widths 80 and 60 and a label of 10, a line of 120 leaves 80 characters in the first
        // group and the label plus the other 40 in the second. The last width never cuts, so its
        // group takes all that remains.
        while (group < widths.size() &&
               static_cast<int32_t>(line.size()) > WidthAt(widths, group) &&
               group + 1 < widths.size()) {
            size_t width = static_cast<size_t>(std::max<int32_t>(WidthAt(widths, group), 0));
            pages.back()[group] += line.substr(0, width) + "\n";
            line = label + line.substr(width);
            if (group + 1 >= pages.back().size())
                AddGroup();
            ++group;
        }
        // An empty line at the top of a page is not written, though it still counts as a line
        // used.
        if (!line.empty() || onPage > 0)
            pages.back()[group] += line + "\n";
        ++onPage;
    }
};

} // namespace

// Null is treated as empty text, and a line already as wide as the field comes back uncut. With an
// odd remainder the extra blank goes to the right: 3 characters in 8 get 2 before and, if padded,
// 3 after.
KqString CenterLine(const char *line, int16_t width, bool pad)
{
    std::string text(line != nullptr ? line : "");
    int32_t length = static_cast<int32_t>(text.size());
    if (length < width) {
        text.insert(0, static_cast<size_t>((width - length) / 2), ' ');
        if (pad && static_cast<int32_t>(text.size()) < width)
            text.append(static_cast<size_t>(width) - text.size(), ' ');
    }
    return KqString(text.c_str());
}

KqString LineBreak(const KqString &text, int16_t width, int16_t indent)
{
    return KqWithCallpath("LineBreak(KqString, short, short)", kClassName, [&] {
        // No wrapping is possible without a positive width, so the text is returned whole with a
        // line end.
        if (width <= 0) {
            KqString whole(text);
            whole << "\n";
            return whole;
        }
        // The indent must stay below the width, or a continuation line would have no room for text
        // and WrapLine would not finish.
        int32_t usableIndent = std::clamp<int32_t>(indent, 0, width - 1);
        std::string source(text.GetCString());
        std::string out;
        size_t start = 0;
        // Runs at least once, so an empty text still yields one empty line; a closing "\n" does
        // not add another.
        do {
            size_t end = source.find('\n', start);
            if (end == std::string::npos)
                end = source.size();
            WrapLine(source.substr(start, end - start), width, usableIndent, out);
            start = end + 1;
        } while (start < source.size());
        return KqString(out.c_str());
    });
}

// Builds a heading block from one text per column: each is wrapped to its column, centred, and set
// against the bottom, so that short headings stand just above the data.
KqString ColumnBreak(KqString text, const char *delimiter, const char *prefix,
                     const KqVector<int16_t> &widths, int16_t gap)
{
    return KqWithCallpath(
        "ColumnBreak(KqString, char *, char *, KqVector<short>, short)", kClassName, [&] {
            std::string source(text.GetCString());
            std::string separator(delimiter != nullptr ? delimiter : "");
            std::vector<std::string> columns;
            size_t start = 0;
            for (;;) {
                // An empty delimiter makes the whole text a single column; searching for it would
                // match at every position without advancing.
                size_t end = separator.empty() ? std::string::npos : source.find(separator, start);
                columns.push_back(
                    source.substr(start, end == std::string::npos ? end : end - start));
                if (end == std::string::npos)
                    break;
                start = end + separator.size();
            }

            std::vector<std::string> rows;
            for (size_t i = 0; i < columns.size(); ++i) {
                int32_t width = WidthAt(widths, i);
                // Wrapping short of the full width by gap leaves blanks between neighbouring
                // headings once they are centred in the whole width.
                KqString wrapped =
                    LineBreak(KqString(columns[i].c_str()), static_cast<int16_t>(width - gap), 0);
                std::string body = TrimmedRight(wrapped.GetCString());
                std::vector<std::string> lines = SplitLines(body);
                // An empty heading still takes one line, so that its column keeps its place.
                if (lines.empty())
                    lines.emplace_back();
                size_t g = lines.size();
                // Keeps all rows equally wide while the block grows upwards. If a column of 4
                // lines follows one of 2 lines and width 12, two rows of 12 blanks are put on top;
                // if a column of 1 line comes next, the upper three rows are padded by its width.
                if (rows.empty()) {
                    rows.assign(g, std::string());
                } else if (rows.size() < g) {
                    std::string before(static_cast<size_t>(SumOfWidths(widths, i)), ' ');
                    rows.insert(rows.begin(), g - rows.size(), before);
                } else {
                    for (size_t r = 0; r < rows.size() - g; ++r)
                        rows[r].append(static_cast<size_t>(std::max(width, 0)), ' ');
                }
                for (size_t j = 0; j < g; ++j) {
                    // Padding on the right matters here, since the next column is appended
                    // directly to the row.
                    rows[rows.size() - g + j] +=
                        CenterLine(lines[j].c_str(), static_cast<int16_t>(width), true)
                            .GetCString();
                }
            }
            KqString block;
            for (const std::string &row : rows)
                block << (prefix != nullptr ? prefix : "") << row.c_str() << "\n";
            return block;
        });
}

int16_t GetLongestLineLength(const KqString &text)
{
    size_t longest = 0;
    for (const std::string &line : SplitLines(text.GetCString()))
        longest = std::max(longest, line.size());
    // Capped so that a very long line does not turn negative in the narrower type.
    return static_cast<int16_t>(std::min<size_t>(longest, INT16_MAX));
}

void SetPrinterOptions(PrinterOptions &options)
{
    options.title = "Perlix Report";
    options.fontName = "Courier New";
    options.charSet = 0;
    options.color = 0;
    options.fontSize = 8;
}

// Returns the finished text of each page and column group. PageCutter first distributes the body;
// then each group gets its share of the headings, the notes, the title and a page label. Groups
// with nothing to show stay as empty strings, so positions in the result still match page and
// group.
PageSet Paginate(KqString body, KqString title, KqString headings, KqString notes, KqString closing,
                 KqVector<int16_t> widths, int16_t pageWidth, int16_t pageLength,
                 int16_t labelWidth, bool keepRows)
{
    return KqWithCallpath(
        "Paginate(KqString, KqString, KqString, KqString, KqString, KqVector<short>, short, "
        "short, short, bool)",
        kClassName, [&] {
            std::string titleText(title.GetCString());
            std::string headingText(headings.GetCString());
            std::string notesText(notes.GetCString());
            std::string closingText(closing.GetCString());
            int32_t notesLines = CountNewlines(notesText);
            // Besides title, headings and notes this reserves a blank line before the notes and
            // one line for the page label. With 2, 3 and 4 lines that is 11, leaving 49 body lines
            // on a page of 60.
            int32_t headingLines = CountNewlines(titleText) + CountNewlines(headingText) +
                                   (notesLines > 0 ? notesLines + 1 : 0) + 1;
            // A page must hold at least one body line, and a line at least
            // one character, or the cutting would never end.
            int32_t bodyLines = std::max<int32_t>(pageLength - headingLines, 1);
            int32_t width = std::max<int32_t>(pageWidth, 1);

            PageCutter cutter(widths, bodyLines, width, labelWidth, keepRows);
            for (const std::string &line : SplitLines(body.GetCString()))
                cutter.AddLine(line);
            // Closing text that does not fit below the body gets a page of its own; otherwise it
            // follows the notes in the last group of the last page.
            if (bodyLines < CountNewlines(closingText) + cutter.onPage) {
                cutter.NewPage();
                cutter.pages.back()[0] += closingText;
            } else {
                cutter.pages.back().back() += notesText + closingText;
            }
            titleText = std::string(KqString(titleText.c_str()).DeblankLeft().GetCString());

            auto &pages = cutter.pages;
            size_t groupCount = pages.front().size();
            bool labelled = pages.size() > 1 || groupCount > 1;
            PageSet result;
            for (size_t p = 0; p < pages.size(); ++p) {
                bool lastPage = p + 1 == pages.size();
                KqVector<KqString> groups;
                for (size_t n = 0; n < pages[p].size(); ++n) {
                    std::string group = pages[p][n];
                    std::string concatenated;
                    for (const std::string &line : SplitLines(group))
                        concatenated += Trimmed(line);
                    // A group that holds only the repeated row labels has no data and is not worth
                    // a sheet.
                    if (concatenated.empty() || concatenated == cutter.labelRecords[p]) {
                        groups.push_back(KqString());
                        continue;
                    }
                    int32_t offset = SumOfWidths(widths, n);
                    // The page made for the closing text alone gets no headings or notes.
                    if (group != closingText) {
                        if (!lastPage)
                            group += "\n";
                        // The last group of the last page received its notes together with the
                        // closing text, so they are not added twice.
                        if (!(lastPage && n + 1 == pages[p].size()))
                            group += notesText;
                        std::string block;
                        for (const std::string &source : SplitLines(headingText)) {
                            std::string line = source;
                            if (static_cast<int32_t>(line.size()) > offset) {
                                int32_t at = 0;
                                // The body repeats the label in every group after the first, so
                                // the headings are shifted to match. With widths 80 and 60 and a
                                // label of 10, the second group has 10 blanks inserted at 80 and
                                // then takes 60 characters from there: the blanks and 50
                                // characters of heading.
                                for (size_t k = 0; k < n; ++k) {
                                    at += WidthAt(widths, k);
                                    size_t position =
                                        std::min(static_cast<size_t>(at), line.size());
                                    line.insert(
                                        position,
                                        static_cast<size_t>(std::max(labelWidth, int16_t(0))), ' ');
                                }
                                line = TrimmedRight(line.substr(
                                    static_cast<size_t>(offset),
                                    static_cast<size_t>(std::max<int32_t>(WidthAt(widths, n), 0))));
                            }
                            block += line + "\n";
                        }
                        group = block + group;
                    }
                    group = titleText + group;
                    // A report that fits on one sheet carries no label. Otherwise the second
                    // page's second group is marked "2B", set against the right edge of the page
                    // width, and the letter is left out when there is only one group.
                    if (labelled) {
                        std::string label = std::to_string(p + 1);
                        if (groupCount > 1)
                            label += static_cast<char>('A' + n);
                        if (static_cast<int32_t>(label.size()) < width)
                            label.insert(0, static_cast<size_t>(width) - label.size(), ' ');
                        group = label + "\n" + group;
                    }
                    groups.push_back(KqString(group.c_str()));
                }
                result.push_back(groups);
            }
            return result;
        });
}
