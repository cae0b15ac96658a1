/*
 * Checks picture masks from parsing to matching: texts judged whole or as a beginning, typed
 * insertions converted and completed with literals, error messages, mask names and change links.
 * Most tests build a MaskFixture, which holds one mask inside its own definitions component, and
 * drive ValidText or ValidInput on it. Tables of cases pin down the picture language, and random
 * pictures are then compared with equivalent regular expressions. The last tests turn to cost:
 * WorkExhausted tells a true mismatch from a search that gave up, and it describes the latest
 * check, so it is read before the next one.
 */
#include "grid/support/TSMask.h"
#include "tests/support/Sweeps.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

namespace {

// A form's mask definitions with one mask of the given picture.
struct MaskFixture
{
    TtsMaskDefs Defs{nullptr};
    // Points at an item added to Defs.Masks(), so it is good only as long as the fixture itself.
    TtsMask *Mask;

    // A picture that fails to parse would throw out of this constructor. Tests of bad pictures
    // therefore start from the empty default and call SetPicture themselves.
    explicit MaskFixture(const std::string &Picture = "")
    {
        // The error tests expect both names, MaskDefs1 and LongMask, word for word in their
        // messages.
        Defs.SetName("MaskDefs1");
        Mask = Defs.Masks().Add();
        Mask->SetName("LongMask");
        Mask->SetPicture(Picture);
    }
};

// FullCompare true asks whether Text fills the whole picture, false whether it can still grow into
// it. With "#.*8#", the text "0.12" passes as a beginning, while "0.1234567" fails as a whole
// because it has seven decimals instead of eight.
struct TextCase
{
    const char *Picture;
    const char *Text;
    bool FullCompare;
    bool Valid;
};

class MaskTextTest : public testing::TestWithParam<TextCase>
{};

TEST_P(MaskTextTest, JudgesTheWholeTextOrItsBeginning)
{
    const TextCase &C = GetParam();
    MaskFixture F(C.Picture);
    EXPECT_EQ(F.Mask->ValidText(C.Text, C.FullCompare), C.Valid)
        << "picture '" << C.Picture << "' text '" << C.Text << "'";
}

// "*" repeats the next item at least once and "*8" exactly eight times. Square brackets make a
// group optional, braces require it, and commas part alternatives only inside a group, so "ab,cd"
// refuses "cd". An empty alternative does not count: "{a,,b}" refuses "". A semicolon makes the
// next character a literal, as in ";*#", which takes "*5". One ">" tolerates small letters in a
// finished text, two demand capitals. The last rows hold characters of two and three UTF-8 bytes,
// each of which must match as a single character.
INSTANTIATE_TEST_SUITE_P(
    Pictures, MaskTextTest,
    testing::Values(TextCase{"*#", "1", true, true}, TextCase{"*#", "123", true, true},
                    TextCase{"*#", "", true, false}, TextCase{"*#", "", false, true},
                    TextCase{"*#", "12a", true, false}, TextCase{"*#", "12a", false, false},
                    TextCase{"#.*8#", "0.12345678", true, true},
                    TextCase{"#.*8#", "0.1234567", true, false},
                    TextCase{"#.*8#", "0.123456789", true, false},
                    TextCase{"#.*8#", "0.12", false, true}, TextCase{"#.*8#", "0,12", false, false},
                    TextCase{">???", "abc", true, true}, TextCase{">>???", "abc", true, false},
                    TextCase{">>???", "ABC", true, true}, TextCase{"[0-9]", "", true, true},
                    TextCase{"[0-9]", "5", true, true}, TextCase{"[0-9]", "55", true, false},
                    TextCase{"{0-9}", "", true, false}, TextCase{"{0-9}", "7", true, true},
                    TextCase{"{^0-9}", "x", true, true}, TextCase{"{^0-9}", "7", true, false},
                    TextCase{"{a-;z}", "z", true, true}, TextCase{"{a-;z}", "q", true, true},
                    TextCase{"{ab,cd}", "ab", true, true}, TextCase{"{ab,cd}", "cd", true, true},
                    TextCase{"{ab,cd}", "ac", true, false}, TextCase{"ab,cd", "ab", true, true},
                    TextCase{"ab,cd", "cd", true, false}, TextCase{"{a,,b}", "a", true, true},
                    TextCase{"{a,,b}", "b", true, true}, TextCase{"{a,,b}", "", true, false},
                    TextCase{"*2[#]", "12", true, true}, TextCase{"*2[#]", "123", true, false},
                    TextCase{"*[ab]c", "ababc", true, true}, TextCase{"##-##", "12", true, false},
                    TextCase{"##-##", "12-34", true, true}, TextCase{";*#", "*5", true, true},
                    TextCase{"&", "a", true, false}, TextCase{"&", "A", true, true},
                    TextCase{"!", "a", true, false}, TextCase{"!", "1", true, true},
                    TextCase{"@@", "a1", true, true}, TextCase{"<<??", "ab", true, true},
                    TextCase{"<<??", "aB", true, false}, TextCase{"?", "\xC3\xA9", true, true},
                    TextCase{"@", "\xE2\x82\xAC", true, true},
                    TextCase{"#", "\xE2\x82\xAC", true, false}));

TEST(MaskCase, TitleAndSentenceWithoutOptionalAskForCapitals)
{
    // The empty picture accepts these texts by itself, so each refusal here comes from the case
    // rule alone.
    MaskFixture F;
    F.Mask->GetTextCase()->SetCaseType(cstTitle);
    EXPECT_FALSE(F.Mask->ValidText("hello World", true));
    EXPECT_TRUE(F.Mask->ValidText("Hello World", true));
    // A sentence start is the first letter of the text or one that follows a full stop, so the
    // capital W is needed in "Hello. World".
    F.Mask->GetTextCase()->SetCaseType(cstSentence);
    EXPECT_TRUE(F.Mask->ValidText("Hello. World", true));
    EXPECT_FALSE(F.Mask->ValidText("Hello. world", true));
    EXPECT_TRUE(F.Mask->ValidText(" hello", true)); // only blanks before: no sentence start
    // Optional lifts the demand for capitals: small letters at both sentence starts now pass under
    // the same case type.
    F.Mask->GetTextCase()->SetOptional(true);
    EXPECT_TRUE(F.Mask->ValidText("hello. world", true));
}

struct InputCase
{
    const char *Picture;
    const char *Text;
    const char *Insert;
    // Counts from 1 and names the place the insertion goes: 3 in "12" appends. A position far past
    // the end, such as 99, is accepted too.
    int32_t Pos;
    bool FullCompare;
    bool AutoFill;
    bool Valid;
    // Rows that expect a refusal repeat Insert here, since a refused insertion must come back
    // unchanged.
    const char *Result; // the insertion on success
};

class MaskInputTest : public testing::TestWithParam<InputCase>
{};

TEST_P(MaskInputTest, AcceptsConvertsAndFillsInsertions)
{
    const InputCase &C = GetParam();
    MaskFixture F(C.Picture);
    // ValidInput rewrites its argument in place, so each case works on a copy of the constant
    // table entry.
    std::string Insert = C.Insert;
    EXPECT_EQ(F.Mask->ValidInput(C.Text, Insert, C.Pos, C.FullCompare, C.AutoFill), C.Valid)
        << "picture '" << C.Picture << "' text '" << C.Text << "' insert '" << C.Insert << "'";
    EXPECT_EQ(Insert, C.Result);
}

// In the last row "1" cannot stand where "#.*8#" wants the point, so the point is filled in and
// ".1" comes back; the seven missing decimals do not matter without FullCompare. Filling needs a
// single way through: "1" completes "{x1,y2}" to "x1", but "{x1,y1}" could give either "x1" or
// "y1" and is refused. Digits cannot be filled, so "##-##" stays incomplete after "12" where "##-"
// is finished with "-". Letters typed in the wrong case take that of the literal, "ab" becoming
// "AB".
INSTANTIATE_TEST_SUITE_P(Insertions, MaskInputTest,
                         testing::Values(InputCase{"##-##", "12", "3", 3, false, true, true, "-3"},
                                         InputCase{"##-##", "12", "3", 3, false, false, false, "3"},
                                         InputCase{"##-##", "12", "", 3, true, true, false, ""},
                                         InputCase{"##-", "12", "", 3, true, true, true, "-"},
                                         InputCase{"##-##", "12", "-", 3, false, true, true, "-"},
                                         InputCase{"*#", "12", "x", 3, false, true, false, "x"},
                                         InputCase{"*#", "12", "34", 2, false, true, true, "34"},
                                         InputCase{"*#", "12", "3", 99, false, true, true, "3"},
                                         InputCase{"&", "", "a", 1, false, false, true, "A"},
                                         InputCase{"!", "", "a", 1, false, true, false, "a"},
                                         InputCase{">!", "", "a", 1, false, false, true, "A"},
                                         InputCase{"{A-Z}", "", "q", 1, false, false, true, "Q"},
                                         InputCase{"AB#", "", "ab", 1, false, false, true, "AB"},
                                         // A typed character equal to a literal is taken as that
                                         // literal first; the literal is inserted only when the
                                         // rest then fails.
                                         InputCase{"#-#", "1", "-", 2, false, true, true, "-"},
                                         InputCase{"{1-,2}#", "", "1", 1, false, true, true, "1"},
                                         InputCase{"{x1,y2}", "", "1", 1, false, true, true, "x1"},
                                         InputCase{"{x1,y1}", "", "1", 1, false, true, false, "1"},
                                         InputCase{"{xy1,xz2}", "", "1", 1, false, true, true,
                                                   "xy1"},
                                         InputCase{"#.*8#", "0", ".1", 2, false, true, true, ".1"},
                                         InputCase{"#.*8#", "0", "1", 2, false, true, true, ".1"}));

TEST(MaskSyntax, ErrorsNameComponentMaskAndPosition)
{
    // Positions count from 1, and a missing bracket is reported one past the end: "{ab" has three
    // characters and names position 4. A semicolon or star at the end leaves nothing to act on and
    // gives the message without a position.
    const struct
    {
        const char *Picture;
        const char *Message;
    } Cases[] = {
        {"ab;", "MaskDefs1: Error in mask LongMask, unexpected end of picture"},
        {"#*", "MaskDefs1: Error in mask LongMask, unexpected end of picture"},
        {"{ab", "MaskDefs1: Error in mask LongMask, expected '}' at position 4"},
        {"[a,b", "MaskDefs1: Error in mask LongMask, expected ']' at position 5"},
        {"[a,b}", "MaskDefs1: Error in mask LongMask, invalid character '}' at position 5"},
        {"a]", "MaskDefs1: Error in mask LongMask, invalid character ']' at position 2"},
        {"*3>", "MaskDefs1: Error in mask LongMask, invalid character '>' at position 3"},
        {"**#", "MaskDefs1: Error in mask LongMask, invalid character '*' at position 2"},
    };
    for (const auto &C : Cases) {
        // Each case gets a new mask, so neither the picture nor the failed state of the one before
        // carries over.
        MaskFixture F;
        try {
            F.Mask->SetPicture(C.Picture);
            // A non-fatal failure, so the remaining pictures are still tried.
            ADD_FAILURE() << C.Picture << " was taken";
        } catch (const EtsMaskError &E) {
            EXPECT_EQ(E.Message(), C.Message);
        }
        // The failed picture is kept and lets everything through.
        EXPECT_EQ(F.Mask->GetPicture(), C.Picture);
        EXPECT_TRUE(F.Mask->ValidText("anything at all", true));
        std::string Insert = "zz";
        EXPECT_TRUE(F.Mask->ValidInput("x", Insert, 1, true, true));
        // Assigning the same bad picture again raises nothing, though its first assignment threw.
        EXPECT_NO_THROW(F.Mask->SetPicture(C.Picture));
    }
}

TEST(MaskSyntax, ParseErrorHandlerMaySwallowTheError)
{
    MaskFixture F;
    std::string Seen;
    // The handler receives the finished message and decides through RaiseError whether SetPicture
    // throws. It captures Seen by reference, so it must not be called after this test returns.
    F.Mask->SetOnParseError([&](TObject *, const AnsiString &Msg, bool &RaiseError) {
        Seen = Msg;
        RaiseError = false;
    });
    EXPECT_NO_THROW(F.Mask->SetPicture("{"));
    EXPECT_EQ(Seen, "MaskDefs1: Error in mask LongMask, expected '}' at position 2");
    // Outside loading the component's own handler lets a stray "]" throw, as the error cases above
    // show. Once BeginLoading has been called the same kind of error must not reach the caller.
    F.Defs.BeginLoading();
    F.Defs.Changed(nullptr); // reinstalls the component's own handler
    EXPECT_NO_THROW(F.Mask->SetPicture("]"));
}

TEST(MaskNames, NewNamesAreUniqueAndLookupIgnoresCase)
{
    MaskFixture F("*#");
    TtsMask *Second = F.Defs.Masks().Add();
    // The fixture renamed the first mask to LongMask, which leaves Mask1 free for the second.
    EXPECT_EQ(Second->GetName(), "Mask1");
    Second->SetPicture("#.*8#");
    Second->SetName("DoubleMask");
    try {
        // Differs from LongMask only in case, which is enough to clash. The refused call must
        // leave the old name in place.
        Second->SetName("longmask");
        ADD_FAILURE();
    } catch (const EtsMaskError &E) {
        EXPECT_EQ(E.Message(),
                  "MaskDefs1: Mask 'longmask' already exists. Mask names must be unique");
    }
    EXPECT_EQ(Second->GetName(), "DoubleMask");
    EXPECT_EQ(F.Defs.GetMask("longmask"), F.Mask);
    EXPECT_EQ(F.Defs.GetMask(1), Second);
    EXPECT_EQ(F.Defs.GetMask("nomask"), nullptr);
    // An index past the end throws, whereas an unknown name just gives a null pointer.
    EXPECT_THROW(F.Defs.GetMask(2), EListError);
    // Mask1 can be taken again because Second gave it up for DoubleMask.
    F.Mask->SetName("Mask1");
    TtsMask *Third = F.Defs.Masks().Add();
    EXPECT_EQ(Third->GetName(), "Mask2");
    // The number offered agrees with the mask's place in the collection: 0 for the first mask
    // here, as it was 1 for Second and 2 for Third. The mask's own present name, Mask1, is not
    // what comes back.
    EXPECT_EQ(F.Defs.Masks().FindUniqueName(F.Mask), "Mask0");
}

struct RecordingLink : TtsMaskLink
{
    int Changes = 0;
    bool Deleted = false;
    void MaskChanged(TtsMask *) override { ++Changes; }
    void MaskDefsDeleted() override { Deleted = true; }
};

TEST(MaskLinks, LinksHearChangesAndTheComponentsEnd)
{
    // Declared outside the inner block so that it outlives the component and can record its end.
    RecordingLink Link;
    {
        MaskFixture F("*#");
        Link.SetMaskDefs(&F.Defs);
        EXPECT_EQ(Link.GetMask("LONGMASK"), F.Mask);
        EXPECT_EQ(Link.GetMask(""), nullptr);
        F.Defs.Masks().Add();
        // Exactly one notification: neither attaching the link nor the fixture's earlier
        // SetPicture is counted, only the added mask.
        EXPECT_EQ(Link.Changes, 1);
    }
    EXPECT_TRUE(Link.Deleted);
    // The link lets go of the component by itself, so no pointer to the destroyed definitions
    // remains in it.
    EXPECT_EQ(Link.MaskDefs(), nullptr);
}

// Random pictures of a small grammar beside the regular expression that
// means the same.
struct Generated
{
    // Both strings grow in step, piece by piece, so that they go on describing the same set of
    // texts.
    std::string Picture, Regex;
};

// Declared ahead because sequences and items call each other.
Generated RandomItem(std::mt19937 &Rng, int Depth);

// Joins one to three items. The depth is passed on unchanged; it falls only when an item opens a
// group, and that is what ends the recursion.
Generated RandomSequence(std::mt19937 &Rng, int Depth)
{
    Generated G;
    const int N = 1 + static_cast<int>(Rng() % 3);
    for (int I = 0; I < N; ++I) {
        const Generated Item = RandomItem(Rng, Depth);
        G.Picture += Item.Picture;
        G.Regex += Item.Regex;
    }
    return G;
}

Generated RandomItem(std::mt19937 &Rng, int Depth)
{
    const int Count = static_cast<int>(Rng() % 4); // 0: none, 1: '*', 2-3: '*n'
    const std::string Prefix = Count == 0 ? "" : Count == 1 ? "*" : "*" + std::to_string(Count);
    // At depth 0 the group case drops out of the draw, leaving digits, literals and the 0-1 set.
    switch (Rng() % (Depth > 0 ? 4 : 3)) {
    case 0: {
        // With Count 3 the picture "*3#" stands beside "[0-9]{3}".
        const std::string Suffix = Count == 0   ? ""
                                   : Count == 1 ? "+"
                                                : "{" + std::to_string(Count) + "}";
        return {Prefix + "#", "[0-9]" + Suffix};
    }
    case 1: {
        // The literal is a letter, so after a prefix such as "*2" it cannot be read as another
        // digit of the count.
        const char L = "ab"[Rng() % 2];
        const std::string Suffix = Count == 0   ? ""
                                   : Count == 1 ? "+"
                                                : "{" + std::to_string(Count) + "}";
        return {Prefix + L, std::string(1, L) + Suffix};
    }
    case 2: {
        const bool Optional = Rng() % 2;
        // Each repetition of an optional set may be empty, so "*3[0-1]" takes none to three
        // characters and becomes "[0-1]{0,3}", not "[0-1]{3}".
        const std::string Suffix = Optional ? (Count == 0   ? "?"
                                               : Count == 1 ? "*"
                                                            : "{0," + std::to_string(Count) + "}")
                                            : (Count == 0   ? ""
                                               : Count == 1 ? "+"
                                                            : "{" + std::to_string(Count) + "}");
        return {Prefix + (Optional ? "[0-1]" : "{0-1}"), "[0-1]" + Suffix};
    }
    default: {
        const bool Optional = Rng() % 2;
        // The regular expression needs the group so that the suffix covers all alternatives:
        // "*2[a,b]" becomes "(?:a|b){0,2}".
        Generated G{Prefix + (Optional ? "[" : "{"), "(?:"};
        const int Alternatives = 1 + static_cast<int>(Rng() % 2);
        for (int I = 0; I < Alternatives; ++I) {
            const Generated A = RandomSequence(Rng, Depth - 1);
            G.Picture += (I ? "," : "") + A.Picture;
            G.Regex += (I ? "|" : "") + A.Regex;
        }
        G.Picture += Optional ? "]" : "}";
        G.Regex += ")";
        G.Regex += Optional ? (Count == 0   ? "?"
                               : Count == 1 ? "*"
                                            : "{0," + std::to_string(Count) + "}")
                            : (Count == 0   ? ""
                               : Count == 1 ? "+"
                                            : "{" + std::to_string(Count) + "}");
        return G;
    }
    }
}

TEST(MaskMatcher, AgreesWithRegularExpressionsOnRandomPictures)
{
    // A fixed seed, with plain remainders instead of the library's distributions, whose results
    // differ between implementations, makes a failing picture come up again on the next run.
    std::mt19937 Rng(17);
    // std::regex costs many times more under the sanitizers.
    const int Pictures = ThinSweeps() ? 250 : 1000;
    for (int P = 0; P < Pictures; ++P) {
        const Generated G = RandomSequence(Rng, 2);
        MaskFixture F(G.Picture);
        const std::regex Re(G.Regex);
        for (int T = 0; T < 30; ++T) {
            std::string Text;
            // Texts have zero to six characters from the few the pictures can take, so that
            // matches and near misses both turn up.
            const int Length = static_cast<int>(Rng() % 7);
            for (int I = 0; I < Length; ++I)
                Text += "01ab"[Rng() % 4];
            // regex_match must consume the entire text, which makes it the counterpart of a full
            // compare.
            ASSERT_EQ(F.Mask->ValidText(Text, true), std::regex_match(Text, Re))
                << "picture '" << G.Picture << "' regex '" << G.Regex << "' text '" << Text << "'";
            // A search that gave up also answers false, which could agree with the regular
            // expression by chance.
            ASSERT_FALSE(F.Mask->WorkExhausted()) << "picture '" << G.Picture << "'";
        }
    }
}

// Pictures crafted so that backtracking would take exponential time, or
// that fill thousands of literals, are refused once the search has used up
// its allowance; a picture of the same shape on a text it can match at once
// is still judged.
struct CraftedCase
{
    const char *Picture;
    std::string Text;
    bool Valid;
};

class MaskCraftedTest : public testing::TestWithParam<CraftedCase>
{};

TEST_P(MaskCraftedTest, IsJudgedWithoutBacktrackingForEver)
{
    const CraftedCase &C = GetParam();
    MaskFixture F(C.Picture);
    EXPECT_EQ(F.Mask->ValidText(C.Text, true), C.Valid);
    // Shows that a refusal above was a real mismatch, found before the allowance ran out.
    EXPECT_FALSE(F.Mask->WorkExhausted());
    // The same text is then typed as one insertion into an empty field, which puts the filling
    // search through the same picture.
    std::string Insert = C.Text;
    EXPECT_EQ(F.Mask->ValidInput("", Insert, 1, true, true), C.Valid);
    EXPECT_FALSE(F.Mask->WorkExhausted());
}

// In "*{*[a]}b" the 200 letters can be split between the inner and the outer repetition in
// exponentially many ways, and the final "c" makes every one of them fail. Trying them one after
// another would not end, so failures already met have to be remembered. The row ending in "b"
// shows that the same picture still accepts a fitting text.
INSTANTIATE_TEST_SUITE_P(
    Crafted, MaskCraftedTest,
    testing::Values(CraftedCase{"*{*[a]}b", std::string(200, 'a') + "c", false},
                    CraftedCase{"*{*[a]}b", std::string(200, 'a') + "b", true},
                    CraftedCase{"*{*[a],*[a]}b", std::string(200, 'a') + "c", false},
                    CraftedCase{"*[*[*[a]]a]b", std::string(200, 'a') + "c", false},
                    CraftedCase{"*{b,*2[0-1]*2[0-1]*2[0-1]}*b{{*a*3{0-1}}*b}",
                                std::string(60, '0') + "a", false}));

// A picture that repeats a literal is matched inserting it where the text
// is used up; a search past the allowance of work is refused and says so.
TEST(MaskMatcher, WorkBeyondTheAllowanceIsRefused)
{
    // The text already holds the two leading characters, so all 100 repeated literals have to be
    // filled in at its end.
    MaskFixture F("\".*100\x14");
    std::string Insert;
    EXPECT_TRUE(F.Mask->ValidInput("\".", Insert, 3, true, true));
    EXPECT_EQ(Insert, std::string(100, '\x14'));
    EXPECT_FALSE(F.Mask->WorkExhausted());
    // The first picture has the shape of the one above with 9121 repetitions instead of 100, which
    // is more than the allowance covers.
    for (const char *Picture : {"\".*9121\x14", "*999999999a"}) {
        MaskFixture Huge(Picture);
        Insert.clear();
        EXPECT_FALSE(Huge.Mask->ValidInput("", Insert, 1, true, true)) << Picture;
        EXPECT_TRUE(Huge.Mask->WorkExhausted()) << Picture;
        EXPECT_EQ(Insert, "");
        // The empty text is a beginning of either picture, and this cheap check must clear the
        // flag left by the refusal.
        EXPECT_TRUE(Huge.Mask->ValidText("", false));
        EXPECT_FALSE(Huge.Mask->WorkExhausted());
    }
}

// A mask keeps its search state from one check to the next; each check
// still answers as a fresh mask's first would, whatever the checks before
// it met: a refusal for work, a backtracking search that remembered its
// failures, a long text, a case conversion.
TEST(MaskMatcher, ChecksInARowAnswerAsAFreshMasksFirst)
{
    const std::vector<std::string> Texts = {std::string(200, 'a') + "c",
                                            std::string(200, 'a') + "b",
                                            "xy1",
                                            "0.12345678",
                                            "0.1",
                                            "",
                                            "Ab",
                                            "aB",
                                            "xz"};
    // The pictures bring different leftovers to the shared mask: a search with many splits, two
    // alternatives to fill, a fixed count, a case conversion and a refusal for work.
    for (const char *Picture : {"*{*[a],*[a]}b", "{xy1,xz2}", "#.*8#", ">!?", "*999999999a"}) {
        MaskFixture Shared(Picture);
        // The second round lets the first texts follow the later ones as well, so leftovers are
        // tested in both directions.
        for (int Round = 0; Round < 2; ++Round) {
            for (const std::string &Text : Texts) {
                for (bool Full : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "picture '" << Picture << "' text '" << Text
                                                    << "' full " << Full);
                    MaskFixture Fresh(Picture);
                    EXPECT_EQ(Shared.Mask->ValidText(Text, Full),
                              Fresh.Mask->ValidText(Text, Full));
                    // Both start alike and are rewritten by the calls, so comparing them
                    // afterwards covers converted and filled characters too.
                    std::string Mine = "1", Theirs = "1";
                    // Fresh has already made a check by now, so the insertion needs another unused
                    // mask to compare with.
                    MaskFixture Other(Picture);
                    EXPECT_EQ(Shared.Mask->ValidInput(Text, Mine, 2, Full, true),
                              Other.Mask->ValidInput(Text, Theirs, 2, Full, true));
                    EXPECT_EQ(Mine, Theirs);
                    EXPECT_EQ(Shared.Mask->WorkExhausted(), Other.Mask->WorkExhausted());
                }
            }
        }
    }
}

// A megabyte pasted into "*#" is matched without deepening the thread's
// stack and in linear time.
TEST(MaskMatcher, LongPasteRunsOnASmallStack)
{
    // Carries the results out of the thread. Run is static because pthread_create takes a plain
    // function with one untyped argument, through which the job itself is passed.
    struct Job
    {
        bool Valid = false, InvalidRefused = false, TextValid = false;
        std::string Result;
        static void *Run(void *Arg)
        {
            auto *J = static_cast<Job *>(Arg);
            MaskFixture F("*#");
            std::string Insert(1 << 20, '7');
            J->Valid = F.Mask->ValidInput("12", Insert, 3, false, true);
            J->Result = Insert;
            // The wrong character comes last, so the refusal is found only after 1,048,576 good
            // digits.
            std::string Bad = std::string(1 << 20, '7') + "x";
            J->InvalidRefused = !F.Mask->ValidInput("", Bad, 1, false, true);
            J->TextValid = F.Mask->ValidText(std::string(1 << 20, '3'), true);
            return nullptr;
        }
    } J;
    pthread_attr_t Attr;
    pthread_attr_init(&Attr);
    // 262,144 bytes of stack for 1,048,576 characters: a matcher that recursed once per character
    // would overflow it even at one byte a call.
    pthread_attr_setstacksize(&Attr, 256 * 1024);
    pthread_t Thread;
    // Fatal on failure, because the join below needs a thread that was really started.
    ASSERT_EQ(pthread_create(&Thread, &Attr, &Job::Run, &J), 0);
    // J lives in this function's frame and is written by the thread, so it may be read only after
    // the join.
    pthread_join(Thread, nullptr);
    pthread_attr_destroy(&Attr);
    EXPECT_TRUE(J.Valid);
    // The size is unchanged: "*#" has no literals to fill in.
    EXPECT_EQ(J.Result.size(), size_t(1) << 20);
    EXPECT_TRUE(J.InvalidRefused);
    EXPECT_TRUE(J.TextValid);
}

} // namespace
