// The shared value helpers: Variant comparison, check-box texts, date
// formats, numbers stepped inside texts and text escapes.
#include "grid/support/TSCommon.h"

#include "platform/vcl/Exception.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <memory>

// Checks the shared value helpers mainly through tables of input and expected result. Comparison
// and conversion of Variants come first, then check-box texts, dates, numbers inside texts and
// escapes, then small types and control trees, and at the end the registry. Two pieces of global
// state need care: DateFormat changes the format settings for one scope and puts them back, and
// the RegistryHelpers fixture points the registry at a scratch file for one test.
TEST(TSCommon, VariantComparison)
{
    const Variant one(int32_t{1});
    const Variant oneDouble(1.0);
    // VariantEqual also wants the same type, while EqualPropValue lets the number kinds equal each
    // other.
    EXPECT_FALSE(VariantEqual(one, oneDouble));
    EXPECT_TRUE(EqualPropValue(one, oneDouble));
    EXPECT_FALSE(EqualPropValue(Variant("1"), one)); // text is not a number kind
    EXPECT_TRUE(VariantEqual(Variant(), Variant()));
    // An empty Variant and Null are two different values here.
    EXPECT_FALSE(VariantEqual(Variant(), Null));
    EXPECT_TRUE(VariantEqual(Null, Null));
    EXPECT_TRUE(VariantEqual(Variant("a"), Variant("a")));

    // An empty or Null value against a number gives -1 from either side. There the result only
    // says that the two differ, not which one comes first.
    struct Case
    {
        Variant a, b;
        int32_t result;
    } cases[] = {
        {Variant(), Variant(int32_t{5}), -1},
        {Variant(int32_t{5}), Variant(), -1},
        {Variant(), Variant(), 0},
        {Null, Null, 0},
        {Null, Variant(int32_t{5}), -1},
        {Variant(int32_t{5}), Null, -1},
        {Variant(int32_t{2}), Variant(int32_t{3}), -1},
        {Variant(3.5), Variant(int32_t{3}), 1},
        {Variant("b"), Variant("a"), 1},
        {Variant("a"), Variant("a"), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CompareVariant(c.a, c.b), c.result) << VarToStr(c.a) << " vs " << VarToStr(c.b);
}

TEST(TSCommon, ObjectsTravelAsIntegers)
{
    auto object = std::make_unique<TObject>();
    Variant v = ObjectToVariant(object.get());
    EXPECT_TRUE(v.IsOrdinal());
    // The integer is the bare reference and owns nothing, so the object must outlive the Variant;
    // here the unique_ptr sees to that.
    EXPECT_EQ(VariantToObject(v), object.get());
    EXPECT_EQ(VariantToObject(ObjectToVariant(nullptr)), nullptr);
}

TEST(TSCommon, CheckBoxValues)
{
    // Either no texts at all, or two or three. The first two must not be empty, but the third may
    // be, so "Yes|No|" passes and "Yes||Maybe" does not.
    struct Ok
    {
        const char *values;
        bool ok;
    } oks[] = {{"", true},     {"Yes|No", true}, {"Yes|No|Maybe", true}, {"Yes|No|", true},
               {"Yes", false}, {"Yes|", false},  {"Yes||Maybe", false},  {"a|b|c|d", false}};
    for (const Ok &c : oks)
        EXPECT_EQ(CheckBoxValuesOk(c.values), c.ok) << c.values;

    EXPECT_EQ(CheckBoxToString(cbChecked, "Yes|No|Maybe"), "Yes");
    EXPECT_EQ(CheckBoxToString(cbUnchecked, "Yes|No|Maybe"), "No");
    EXPECT_EQ(CheckBoxToString(cbGrayed, "Yes|No"), "");
    // Case does not matter, and a text that matches no part gives grayed.
    EXPECT_EQ(StringToCheckBox("nO", "Yes|No"), cbUnchecked);
    EXPECT_EQ(StringToCheckBox("YES", "Yes|No"), cbChecked);
    EXPECT_EQ(StringToCheckBox("other", "Yes|No"), cbGrayed);
    EXPECT_EQ(StringToCheckBox("Yes", ""), cbGrayed);

    // The part "Null" stands for the Null value and not for its four letters; the way back below
    // follows the same rule.
    EXPECT_TRUE(CheckBoxToVariant(cbChecked, "Null|No").IsNull());
    Variant grayed = CheckBoxToVariant(cbGrayed, "");
    // With no texts the state travels as its number, 2 for grayed.
    EXPECT_EQ(grayed.VarType(), varInteger);
    EXPECT_EQ(grayed.AsInteger(), 2);
    EXPECT_EQ(CheckBoxToVariant(cbUnchecked, "Yes|No").AsString(), "No");

    EXPECT_EQ(VariantToCheckBox(Variant("No"), "Yes|No"), cbUnchecked);
    EXPECT_EQ(VariantToCheckBox(Variant(int32_t{1}), "Yes|No"), cbChecked);
    // An integer is read as the state's number even when texts are given. One past the states,
    // like a value of a kind not handled, such as 1.5, falls back to grayed.
    EXPECT_EQ(VariantToCheckBox(Variant(int32_t{9}), "Yes|No"), cbGrayed);
    EXPECT_EQ(VariantToCheckBox(Null, "Null|No"), cbChecked);
    EXPECT_EQ(VariantToCheckBox(Null, "Yes|Null"), cbUnchecked);
    EXPECT_EQ(VariantToCheckBox(Null, "Yes|No"), cbGrayed);
    EXPECT_EQ(VariantToCheckBox(Variant(1.5), "Yes|No"), cbGrayed);
}

namespace {

// Sets the short date format and separator for one test.
class DateFormat
{
public:
    DateFormat(const char *format, char separator) : Saved(FormatSettings)
    {
        FormatSettings.ShortDateFormat = format;
        FormatSettings.DateSeparator = separator;
    }
    ~DateFormat() { FormatSettings = Saved; }

private:
    TFormatSettings Saved;
};

} // namespace

TEST(TSCommon, DateFormats)
{
    // The order is 0 for year first, 1 for month first and 2 for day first. An empty format falls
    // back to month first and still uses the separator set.
    struct Case
    {
        const char *format;
        int32_t order;
        const char *edit;
        const char *editLong;
    } cases[] = {
        {"dd.mm.yy", 2, "DD.MM.YY", "DD.MM.YYYY"},
        {"m/d/yyyy", 1, "M/D/YYYY", "M/D/YYYY"},
        {"yyyy-mm-dd", 0, "YYYY-MM-DD", "YYYY-MM-DD"},
        {"", 1, "M.D.YY", "M.D.YYYY"},
    };
    for (const Case &c : cases) {
        // The object must have a name, so that it lives to the end of this round and covers the
        // three checks below. The separator follows the format's first letter, and the empty
        // format gets the dot.
        DateFormat format(c.format, c.format[0] == 'm' ? '/' : c.format[0] == 'y' ? '-' : '.');
        EXPECT_EQ(GetDateOrder(), c.order) << c.format;
        EXPECT_EQ(GetEditDateFormat(false), c.edit) << c.format;
        EXPECT_EQ(GetEditDateFormat(true), c.editLong) << c.format;
    }
    EXPECT_EQ(LongYearFormat("dd.mm.yy"), "dd.mm.yyyy");
    EXPECT_EQ(LongYearFormat("dd.mm.yyyy"), "dd.mm.yyyy");
    // With no year in the format there is nothing to lengthen.
    EXPECT_EQ(LongYearFormat("dd.mm"), "dd.mm");
    // The AM/PM mark goes together with the space before it.
    EXPECT_EQ(LongHourFormat("h:nn AM/PM"), "h:nn");
    EXPECT_EQ(LongHourFormat("h:nn a/p"), "h:nn");
    EXPECT_EQ(LongHourFormat("hh:nn"), "hh:nn");
}

TEST(TSCommon, MonthAndDayNames)
{
    EXPECT_EQ(DateReplaceMonthName("12 march 2020"), "12 3 2020");
    EXPECT_EQ(DateReplaceMonthName("Dec 5, 2020"), "12 5, 2020");
    EXPECT_EQ(DateReplaceMonthName("Mayor 5"), "Mayor 5"); // not a word
    // Only the name is removed; the space after it stays.
    EXPECT_EQ(DateRemoveDayName("Monday 5/4/2020"), " 5/4/2020");
    EXPECT_EQ(DateRemoveDayName("5/4/2020"), "5/4/2020");
}

TEST(TSCommon, NumbersInText)
{
    // Grouped numbers are stepped only if the commas are in the right places: "1,23" comes back
    // unchanged, while "999,999" gains a group. An empty text counts as 0, and a text that is no
    // number stays as it is.
    struct Inc
    {
        const char *text;
        double delta;
        const char *result;
    } incs[] = {
        {"1,234", 1, "1,235"}, {"1,23", 1, "1,23"}, {"", 5, "5"},      {"999,999", 1, "1,000,000"},
        {"12", -13, "-1"},     {"abc", 1, "abc"},   {"1.5", 1, "2.5"}, {"-1,234", 1, "-1233"},
    };
    for (const Inc &c : incs)
        EXPECT_EQ(IncStrNum(c.text, c.delta), c.result) << c.text;

    // The first text sets the shape and the second gives the digits: "0099" asks for four places,
    // so 100 becomes "0100". A pattern with commas keeps them in place.
    EXPECT_EQ(PadNumber("0099", "100"), "0100");
    EXPECT_EQ(PadNumber("0,099", "5"), "0,005");
    // The number of decimals comes from the pattern: two for "1.50", none for "150".
    EXPECT_EQ(PadDecimals("1.50", "2"), "2.00");
    EXPECT_EQ(PadDecimals("1.50", "2.1"), "2.10");
    EXPECT_EQ(PadDecimals("150", "2"), "2");

    // Gives the index of the first character that is not part of the number, in the direction
    // asked. The digits of "ab123cd" are at 2 to 4, so the scan stops at 5 going forward and at 1
    // going back.
    EXPECT_EQ(ScanNum("ab123cd", 2, 1), 5);
    EXPECT_EQ(ScanNum("ab123cd", 4, -1), 1);
    EXPECT_EQ(ScanNumChars("x-1,234.5y", 1, 1), 9);

    // The position may be inside the number, right behind it or far past the end, as 99 is for
    // "7". Start and length describe the number in the result: "Row 9" becomes "Row 10" with
    // length 2. Without a number the start is the position given and the length 0.
    struct At
    {
        const char *text;
        int32_t position;
        const char *result;
        int32_t start, length;
    } ats[] = {
        {"Qty 1.50 kg", 5, "Qty 2.50 kg", 4, 4},
        {"Row 9", 5, "Row 10", 4, 2},
        {"x -3 y", 3, "x -2 y", 2, 2},
        {"no number", 3, "no number", 3, 0},
        {"7", 99, "8", 0, 1},
    };
    for (const At &c : ats) {
        // Neither -1 is an expected answer, so an output that is not written shows up.
        int32_t start = -1;
        int32_t length = -1;
        EXPECT_EQ(IncStrAtPos(c.text, c.position, start, length, 1), c.result) << c.text;
        EXPECT_EQ(start, c.start) << c.text;
        EXPECT_EQ(length, c.length) << c.text;
    }
}

TEST(TSCommon, TextEscapesAndParts)
{
    // Angle brackets are left as they are.
    EXPECT_EQ(CheckForWhiteSpace("a&b'c\"d<e>"), "a&amp;b&apos;c&quot;d<e>");
    EXPECT_EQ(CheckEscapeChars("a;b;", ';', '\\'), "a\\;b\\;");

    // The position counts bytes from 1 in the resulting text, and 0 means no key. In "&&&x" the
    // first pair becomes a plain "&" and the third marks the x, now at 2. The accented letter
    // takes two bytes, so the one after it starts at 3.
    struct Accel
    {
        const char *text;
        const char *result;
        int32_t position;
    } accels[] = {{"Save &As", "Save As", 6},
                  {"A&&B", "A&B", 0},
                  {"End&", "End", 0},
                  {"&&&x", "&x", 2},
                  {"\xC3\xA9&\xC3\xA9", "\xC3\xA9\xC3\xA9", 3}};
    for (const Accel &c : accels) {
        int32_t position = -1;
        EXPECT_EQ(TextAccelKey(c.text, position), c.result) << c.text;
        EXPECT_EQ(position, c.position) << c.text;
    }

    // The literal is in two pieces because the b would otherwise be read as another hex digit of
    // the escape. The bytes are a, C3, A9, b, A9, so the A9 at 2 is the second half of a character
    // and the one at 4 stands alone.
    const char buffer[] = "a\xC3\xA9"
                          "b\xA9";
    EXPECT_EQ(StrNScan(buffer, '\xA9', 5), 2);
    EXPECT_EQ(AnsiStrNScan(buffer, '\xA9', 5), 4); // the first is inside a character
    EXPECT_EQ(StrRNScan(buffer, 'a', 5), 0);
    EXPECT_EQ(AnsiStrRNScan(buffer, '\xA9', 3), -1);
    EXPECT_EQ(StrNScan(buffer, 'b', 3), -1);

    AnsiString text = "one,two,three";
    AnsiString first;
    // Cuts the part and its separator off the text itself, so repeated calls walk through a list;
    // the last part leaves the text empty.
    SeparateFirstPart(text, first, ',');
    EXPECT_EQ(first, "one");
    EXPECT_EQ(text, "two,three");
    text = "alone";
    SeparateFirstPart(text, first, ',');
    EXPECT_EQ(first, "alone");
    EXPECT_EQ(text, "");

    int32_t set = 0;
    int32_t picture = 0;
    AnsiString name;
    SeparatePictureIds(AddPictureIds("Arrow", 3, 12), set, picture, name);
    EXPECT_EQ(name, "Arrow");
    EXPECT_EQ(set, 3);
    EXPECT_EQ(picture, 12);
    // A name without ids is returned whole, with -1 for both numbers.
    SeparatePictureIds("Plain", set, picture, name);
    EXPECT_EQ(name, "Plain");
    EXPECT_EQ(set, -1);
    EXPECT_EQ(picture, -1);

    // The caller owns the list. Parts are trimmed and empty ones dropped, so four pieces leave two
    // items.
    std::unique_ptr<TStringList> list(CreateStringList(" Font ; ;ParentFont;"));
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->Get(0), "Font");
    EXPECT_EQ(list->Get(1), "ParentFont");
    EXPECT_TRUE(StringInList("parentfont", *list));
    EXPECT_TRUE(StringInList("FONT", *list));
    // Whole items are compared, so the beginning of one is not enough.
    EXPECT_FALSE(StringInList("Fon", *list));
    EXPECT_FALSE(StringInList("Color", *list));
}

TEST(TSCommon, SmallHelpers)
{
    EXPECT_EQ(AlignmentToHorzAlignment(taCenter, false), htaDefault);
    EXPECT_EQ(AlignmentToHorzAlignment(taRightJustify, true), htaRight);
    EXPECT_EQ(HorzAlignmentToAlignment(htaDefault), taLeftJustify);
    EXPECT_EQ(HorzAlignmentToAlignment(htaCenter), taCenter);
    EXPECT_FALSE(HorzAlignmentToAlign(htaDefault));
    // The right and bottom edges belong to the rectangle here, unlike the usual TRect rule: (10,
    // 20) is inside and 11 is the first column outside.
    EXPECT_TRUE(PointInRect(TPoint{10, 20}, TRect{0, 0, 10, 20}));
    EXPECT_FALSE(PointInRect(TPoint{11, 20}, TRect{0, 0, 10, 20}));
    EXPECT_EQ(Sign(-4), -1);

    TtsStack stack;
    // An empty stack throws both on Pop and on CurValue, which looks at the top without removing
    // it.
    EXPECT_THROW(stack.Pop(), EListError);
    int a = 0;
    int b = 0;
    stack.Push(&a);
    stack.Push(&b);
    EXPECT_EQ(stack.CurValue(), &b);
    EXPECT_EQ(stack.Pop(), &b);
    EXPECT_EQ(stack.Pop(), &a);
    EXPECT_THROW(stack.CurValue(), EListError);

    TosMaskEntry entry;
    entry.SetStorageText("Zip~00000\r");
    EXPECT_EQ(entry.Name, "Zip");
    EXPECT_EQ(entry.Mask, "00000");
    EXPECT_EQ(entry.GetDisplayName(), "Zip     (00000)");
    EXPECT_EQ(entry.GetStorageText(), "Zip~00000\r");
    // Without the "~" the whole text is the name.
    entry.SetStorageText("Only");
    EXPECT_EQ(entry.Name, "Only");
}

#include "platform/vcl/TCustomControl.h"

TEST(TSCommon, ControlsAtAnyDepth)
{
    TCustomControl top(nullptr);
    // The constructor's argument is the owner, which frees the control, while SetParent decides
    // where it sits. Both inner controls belong to top, so the test deletes neither.
    auto *middle = new TCustomControl(&top);
    middle->SetParent(&top);
    auto *inner = new TCustomControl(&top);
    inner->SetParent(middle);

    EXPECT_TRUE(ControlVisible(inner));
    // Hiding the middle control hides the inner one, although its own visible flag is not touched.
    middle->SetVisible(false);
    EXPECT_FALSE(ControlVisible(inner));
    EXPECT_TRUE(ControlVisible(&top));
    EXPECT_FALSE(ControlVisible(nullptr));
    middle->SetVisible(true);

    // The window handle has to exist before it can be looked for among the controls.
    inner->HandleNeeded();
    EXPECT_TRUE(IsControlHandle(inner->Handle(), &top));
    EXPECT_FALSE(IsControlHandle(top.Handle(), middle));

    top.Show();
    inner->SetFocus();
    EXPECT_TRUE(ControlFocused(&top));
    // A control counts as focused when the focus is on something inside it, at whatever depth.
    EXPECT_TRUE(ControlFocused(middle));
    EXPECT_EQ(ControlFocused(inner), inner->Focused());
}

TEST(TSCommon, StringToDateTime)
{
    // A bare number is taken as the date value itself, and a time alone has no day part. Day names
    // are skipped and month names become numbers. The expected dates read 3/2 as month first.
    struct Case
    {
        const char *text;
        TDateTime expected;
    } cases[] = {
        {" 40000 ", 40000},
        {"6:30", EncodeTime(6, 30, 0, 0)},
        {"Tuesday 3/2/2021", EncodeDate(2021, 3, 2)},
        {"March/2/2021", EncodeDate(2021, 3, 2)},
        {"mar/2/2021", EncodeDate(2021, 3, 2)},
        {"3/2/2021 18:00", EncodeDate(2021, 3, 2) + EncodeTime(18, 0, 0, 0)},
        {"3/2/0021", EncodeDate(21, 3, 2)}, // four digits typed: taken as typed
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(StringToDateTime(c.text), c.expected) << c.text;
    EXPECT_THROW(StringToDateTime(""), EConvertError);
    EXPECT_THROW(StringToDateTime("no date"), EConvertError);

    TDateTime before = Now();
    // An unreadable text gives the current moment, so only a lower limit can be checked. The
    // integer 5 is treated the same way, while a double is taken as a date.
    EXPECT_GE(VariantToDateTime(Variant("no date")), before);
    EXPECT_GE(VariantToDateTime(Variant(int32_t{5})), before);
    EXPECT_DOUBLE_EQ(VariantToDateTime(Variant(1234.5)), 1234.5);
    EXPECT_DOUBLE_EQ(VariantToDateTime(Variant("3/2/2021")), EncodeDate(2021, 3, 2));
}

// ---- Registry ----------------------------------------------------------------

namespace {

// Points the registry at a scratch file holding one value under the
// current user's program key.
class RegistryHelpers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before the registry is opened, so that the key below is written to the scratch
        // file.
        TRegistry::SetFileName(dir / "registry.ini");
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(programKey, true));
        registry.WriteString("Folder", "/srv/perlix");
    }
    // Runs before the members are destroyed, so the file name is changed while the scratch
    // directory still exists.
    void TearDown() override { TRegistry::SetFileName(""); }

    static constexpr const char *programKey = "Software\\Korvo, Inc.\\Perlix\\6.3.1";
    ScratchDir dir{"registryhelpers"};
};

} // namespace

TEST_F(RegistryHelpers, OpenRegistryKeyFindsTheRootAndTheKey)
{
    // A path starting with two backslashes names its root, in upper or lower case; otherwise the
    // current user is meant. A key that is not there gives a null pointer unless create is set,
    // and a root by itself opens with an empty current path.
    struct Case
    {
        const char *path;
        bool create;
        bool opens;
        HKEY root;
        const char *currentPath;
    } cases[] = {
        {"Software\\Korvo, Inc.\\Perlix\\6.3.1", false, true, HKEY_CURRENT_USER, programKey},
        {"\\\\HKEY_CURRENT_USER\\Software\\Korvo, Inc.\\Perlix\\6.3.1", false, true,
         HKEY_CURRENT_USER, programKey},
        {"\\\\hkey_current_user\\Software\\Korvo, Inc.", false, true, HKEY_CURRENT_USER,
         "Software\\Korvo, Inc."},
        {"Software\\Missing", false, false, 0, ""},
        {"Software\\Made", true, true, HKEY_CURRENT_USER, "Software\\Made"},
        {"\\\\HKEY_LOCAL_MACHINE\\Software\\Korvo, Inc.", false, false, 0, ""},
        {"\\\\HKEY_LOCAL_MACHINE\\Software\\Made", true, true, HKEY_LOCAL_MACHINE,
         "Software\\Made"},
        {"\\\\HKEY_USERS", false, true, HKEY_USERS, ""}, // the root itself
        {"\\\\HKEY_CLASSES_ROOT\\", false, true, HKEY_CLASSES_ROOT, ""},
    };
    for (const Case &c : cases) {
        std::unique_ptr<TRegistry> registry = OpenRegistryKey(c.path, c.create);
        ASSERT_EQ(registry != nullptr, c.opens) << c.path;
        if (!registry)
            continue;
        EXPECT_EQ(registry->RootKey(), c.root) << c.path;
        EXPECT_TRUE(registry->HasCurrentKey()) << c.path;
        EXPECT_EQ(registry->CurrentPath(), c.currentPath) << c.path;
    }
    // A key made on the way is in the store for everyone.
    TRegistry other;
    other.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_TRUE(other.KeyExists("Software\\Made"));
}

TEST_F(RegistryHelpers, OpenRegistryKeyRefusesAnUnknownRoot)
{
    // The message shows the root in upper case however it was typed. Short forms are not known,
    // and create does not help, since only keys below a root can be made.
    struct Case
    {
        const char *path;
        const char *message;
    } cases[] = {
        {"\\\\HKEY_NOWHERE\\Software", "Unknown registry key HKEY_NOWHERE"},
        {"\\\\hkey_nowhere", "Unknown registry key HKEY_NOWHERE"},
        {"\\\\HKCU\\Software", "Unknown registry key HKCU"},
        {"\\\\\\Software", "Unknown registry key "},
    };
    for (const Case &c : cases) {
        try {
            OpenRegistryKey(c.path, true);
            // Reached only if nothing was thrown; it records the failure and lets the remaining
            // paths run.
            ADD_FAILURE() << c.path << " opened";
        } catch (const ERegistryException &e) {
            EXPECT_EQ(e.Message(), c.message) << c.path;
        }
    }
}

TEST_F(RegistryHelpers, GetRegStrValueGivesEmptyForWhatIsMissing)
{
    // Backslashes around the key do not matter. A missing value, key or root gives an empty text
    // and no exception.
    struct Case
    {
        HKEY root;
        const char *key;
        const char *name;
        const char *expected;
    } cases[] = {
        {HKEY_CURRENT_USER, programKey, "Folder", "/srv/perlix"},
        {HKEY_CURRENT_USER, "\\Software\\Korvo, Inc.\\Perlix\\6.3.1\\", "Folder", "/srv/perlix"},
        {HKEY_CURRENT_USER, programKey, "Missing", ""},
        {HKEY_CURRENT_USER, "Software\\Missing", "Folder", ""},
        {HKEY_LOCAL_MACHINE, programKey, "Folder", ""},
        {0x12345678u, programKey, "Folder", ""}, // no such root
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetRegStrValue(c.root, c.key, c.name), c.expected) << c.key << " " << c.name;
    // Asking made no key.
    TRegistry registry;
    EXPECT_FALSE(registry.KeyExists("Software\\Missing"));
}
