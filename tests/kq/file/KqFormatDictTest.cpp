/*
 * Checks how format dictionaries load formats from INI-style files and how a library of several
 * dictionaries decides which one answers for a name. A dictionary lists names in file order but
 * keeps its loaded formats in name order, loading them all at once or one by one when asked. The
 * tests write small files to a scratch directory, load them, and often rewrite the same path to
 * see what a reload picks up. The library tests build on this with two files that share one format
 * name, whose label shows which file supplied the answer.
 */
#include "kq/core/KqAlloc.h"
#include "kq/core/KqException.h"
#include "kq/file/KqFormat.h"
#include "kq/file/KqFormatDict.h"
#include "kq/file/KqFormatLib.h"

#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Two formats in file order Sex, Race; Sex is alpha, Race takes the
// dictionary's default type.
const char *const kSexAndRace = "[DictionaryInfo]\r\n"
                                "Owner=Registry staff\r\n"
                                "[Format=Sex]\r\n"
                                "M=Male\r\n"
                                "F=Female\r\n"
                                "[Format=Race]\r\n"
                                "1=White\r\n"
                                "2=Black\r\n"
                                "[FormatDataType]\r\n"
                                "Sex=A\r\n";

// Unpacks the single block that GetAllFormatNames allocates: names laid end to end, each closed by
// a null character, with an empty name closing the list. The empty name is added before the loop
// stops, so callers see the terminator too, as in "Sex", "Race", "".
std::vector<std::string> NamesOf(const KqFormatDict &dict)
{
    char *names = nullptr;
    dict.GetAllFormatNames(&names);
    std::vector<std::string> list;
    const char *name = names;
    for (;; name += std::strlen(name) + 1) {
        list.push_back(name);
        if (*name == '\0')
            break;
    }
    // The block belongs to the caller and has to go back through KqFree, after the names have been
    // copied into strings.
    KqFree(names);
    return list;
}

// Returns the names by index, which makes both the set of loaded formats and their order visible
// to a comparison.
std::vector<std::string> LoadedOf(KqFormatDict &dict)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < dict.GetNumLoadedFormats(); ++i)
        names.push_back(dict.GetFormatName(i));
    return names;
}

using Names = std::vector<std::string>;

class KqFormatDictFile : public ::testing::Test
{
protected:
    ScratchDir dir;
};

TEST_F(KqFormatDictFile, ListsFormatNamesInFileOrder)
{
    KqFormatDict dict(dir.Write("d.dic", kSexAndRace).c_str());
    EXPECT_EQ(NamesOf(dict), (Names{"Sex", "Race", ""}));
    EXPECT_STREQ(dict.GetOwner(), "Registry staff");
    EXPECT_EQ(dict.GetNumLoadedFormats(), 0); // nothing loaded before it is asked for

    KqFormatDict empty(dir.Write("e.dic", "[Other]\nx=1\n").c_str());
    // With no formats the block still exists and holds two null characters, so code that walks it
    // finds an end at once and the caller still has something to free.
    char *names = nullptr;
    empty.GetAllFormatNames(&names);
    EXPECT_EQ(names[0], '\0');
    EXPECT_EQ(names[1], '\0');
    KqFree(names);
    EXPECT_STREQ(empty.GetOwner(), "");

    // A dictionary made without a file treats the two requests differently: listing names throws,
    // while asking for one format just answers null.
    KqFormatDict noFile;
    try {
        noFile.GetAllFormatNames(&names);
        FAIL() << "no exception";
    } catch (const KqException &e) {
        EXPECT_STREQ(e.GetMessage(),
                     "Cannot call GetAllFormatNames() on a dictionary without a file");
    }
    EXPECT_EQ(noFile.GetFormat("Sex"), nullptr);
}

TEST_F(KqFormatDictFile, LoadsAllFormatsInNameOrder)
{
    KqFormatDict dict(dir.Write("d.dic", kSexAndRace).c_str(), true, 'I');
    EXPECT_EQ(LoadedOf(dict), (Names{"Race", "Sex"}));
    // Index 0 is Race, which has no entry under FormatDataType and so takes the 'I' passed to the
    // constructor. Sex is listed there as A, which overrides that default.
    EXPECT_EQ(dict.GetFormat(0)->GetDataType(), 'I');
    EXPECT_EQ(dict.GetFormat(1)->GetDataType(), 'A');
    // Two formats are loaded, so 2 is the first index past the end.
    EXPECT_THROW(dict.GetFormat(2), KqException);
}

TEST_F(KqFormatDictFile, LoadsFormatsOnDemand)
{
    KqFormatDict dict(dir.Write("d.dic", kSexAndRace).c_str(), false, 'I');
    // Looking up by name loads this one format and leaves Race in the file, as the list of loaded
    // names shows.
    KqFormat *sex = dict.GetFormat("Sex");
    ASSERT_NE(sex, nullptr);
    EXPECT_EQ(sex->GetDataType(), 'A');
    EXPECT_EQ(LoadedOf(dict), (Names{"Sex"}));
    // A loaded format is found without regard to case and not loaded twice.
    EXPECT_EQ(dict.GetFormat("sex"), sex);
    EXPECT_EQ(dict.GetLoadedFormatIndex("SEX"), 0);
    // This lookup searches the loaded formats without loading anything, so Race gives -1 although
    // the file defines it.
    EXPECT_EQ(dict.GetLoadedFormatIndex("Race"), -1);
    EXPECT_EQ(dict.GetFormat("Age"), nullptr);
    EXPECT_EQ(dict.GetNumLoadedFormats(), 1);
}

TEST_F(KqFormatDictFile, LoadsAgainForAnotherDataType)
{
    KqFormatDict dict(dir.Write("d.dic", "[Format=Code]\n1=One\n2=Two\n").c_str());
    KqFormat *asAlpha = dict.GetFormat("Code", 'A');
    ASSERT_NE(asAlpha, nullptr);
    EXPECT_EQ(asAlpha->GetDataType(), 'A');
    // Type 0 means that whatever type is loaded will do, so the alpha version comes back
    // unchanged. Asking for 'A' again also finds it without another load.
    EXPECT_EQ(dict.GetFormat("Code", 0), asAlpha);
    EXPECT_EQ(dict.GetFormat("Code", 'A'), asAlpha);
    // A different type makes the dictionary read the format again under that type. The count stays
    // at 1, so the new version takes the place of the old one and does not sit beside it.
    KqFormat *asLong = dict.GetFormat("Code", 'I');
    ASSERT_NE(asLong, nullptr);
    EXPECT_EQ(asLong->GetDataType(), 'I');
    EXPECT_EQ(dict.GetNumLoadedFormats(), 1);
    // For type 'I' the value is passed as a pointer to a 32-bit integer. The value 2 matches the
    // second line, "2=Two", hence index 1.
    int32_t two = 2;
    EXPECT_EQ(asLong->GetIndexFromValue(&two, false, true), 1);
    // Not loaded and no type asked for: the default type.
    dict.UnloadFormat(0);
    KqFormat *byDefault = dict.GetFormat("Code", 0);
    ASSERT_NE(byDefault, nullptr);
    EXPECT_EQ(byDefault->GetDataType(), 'I');
}

TEST_F(KqFormatDictFile, AFormatWithoutLinesIsNotAnswered)
{
    // A section without lines counts as no format when asked for by name, and the failed requests
    // must not leave an empty entry behind.
    KqFormatDict dict(dir.Write("d.dic", "[Format=Empty]\n[Format=Sex]\n1=Male\n").c_str());
    EXPECT_EQ(dict.GetFormat("Empty"), nullptr);
    EXPECT_EQ(dict.LoadFormat("Empty", 'I'), nullptr);
    EXPECT_EQ(dict.GetNumLoadedFormats(), 0);
    // Loading them all keeps it, without lines.
    dict.LoadAllFormats(false);
    EXPECT_EQ(LoadedOf(dict), (Names{"Empty", "Sex"}));
    EXPECT_EQ(dict.GetFormat(0)->GetNumLines(), 0);
}

TEST_F(KqFormatDictFile, LoadingAgainReplacesInPlace)
{
    std::string path = dir.Write("d.dic", "[Format=Sex]\n1=Male\n");
    KqFormatDict dict(path.c_str());
    KqFormat *sex = dict.GetFormat("Sex");
    ASSERT_NE(sex, nullptr);
    // Changes the file behind the dictionary's back. The loaded format has one line, and
    // LoadFormat, unlike a lookup by name, reads the file again even though the format is already
    // loaded.
    dir.Write("d.dic", "[Format=Sex]\n1=Man\n2=Woman\n");
    // The same object comes back with new contents, so pointers that callers obtained earlier
    // remain usable after a reload.
    EXPECT_EQ(dict.LoadFormat("Sex", 'I'), sex);
    EXPECT_EQ(sex->GetNumLines(), 2);
    EXPECT_STREQ(sex->GetLine(0).GetLabel(), "Man");
}

TEST_F(KqFormatDictFile, ReloadFollowsTheFile)
{
    const struct
    {
        const char *name;
        const char *after;
        // Names expected after the reload, in name order. The cases remove a format at either end,
        // insert AB between A and B, and empty the list, since adding and removing both shift the
        // indexes of the formats that follow.
        Names loaded;
    } cases[] = {
        {"the last in name order goes", "[Format=A]\n1=a\n[Format=B]\n1=b\n", {"A", "B"}},
        {"the first in name order goes", "[Format=B]\n1=b\n[Format=C]\n1=c\n", {"B", "C"}},
        {"a new one comes",
         "[Format=A]\n1=a\n[Format=AB]\n1=ab\n[Format=B]\n1=b\n"
         "[Format=C]\n1=c\n",
         {"A", "AB", "B", "C"}},
        {"all go", "[Other]\nx=1\n", {}},
    };
    for (const auto &c : cases) {
        std::string path =
            dir.Write("d.dic", "[Format=A]\n1=a\n[Format=B]\n1=b\n[Format=C]\n1=c\n");
        // A new dictionary for each case, so that all of them start with A, B and C loaded.
        KqFormatDict dict(path.c_str(), true);
        ASSERT_EQ(LoadedOf(dict), (Names{"A", "B", "C"}));
        dir.Write("d.dic", c.after);
        dict.LoadAllFormats(true);
        EXPECT_EQ(LoadedOf(dict), c.loaded) << c.name;
    }

    // With reload a loaded format takes its lines again and keeps its type.
    std::string path = dir.Write("d.dic", "[Format=A]\n1=a\n[FormatDataType]\nA=N\n");
    KqFormatDict dict(path.c_str(), true);
    KqFormat *a = dict.GetFormat(0);
    // Alters both the lines and the type of A, so the checks below can tell which of the two a
    // reload takes over.
    dir.Write("d.dic", "[Format=A]\n1=one\n2=two\n[FormatDataType]\nA=A\n");
    // With false, formats already loaded are left as they are, so A still has its single line.
    // With true, it gets both new lines but stays type N although the file now says A.
    dict.LoadAllFormats(false);
    EXPECT_EQ(a->GetNumLines(), 1);
    dict.LoadAllFormats(true);
    ASSERT_EQ(dict.GetFormat(0), a);
    EXPECT_EQ(a->GetNumLines(), 2);
    EXPECT_EQ(a->GetDataType(), 'N');
}

TEST_F(KqFormatDictFile, ClonesHoldTheirOwnFormats)
{
    KqFormatDict dict(dir.Write("d.dic", kSexAndRace).c_str(), true);
    std::unique_ptr<KqFormatDict> clone(dict.Clone());
    // Removes Race from the original. The clone still lists both formats, so it does not share the
    // original's list.
    dict.UnloadFormat(0);
    EXPECT_EQ(LoadedOf(*clone), (Names{"Race", "Sex"}));
    EXPECT_STREQ(clone->GetName(), dict.GetName());
    // One format is left after the unload, which makes index 1 out of range.
    EXPECT_THROW(dict.UnloadFormat(1), KqException);
}

// Two dictionaries that both define Sex, with different labels, and one
// format each of their own.
class KqFormatLibFiles : public ::testing::Test
{
protected:
    // Must be declared before the two paths: members are initialized in order of declaration, and
    // both initializers write through this directory.
    ScratchDir dir;
    std::string first = dir.Write("d1.dic", "[Format=Sex]\n1=First male\n[Format=Only1]\n1=x\n");
    std::string second = dir.Write("d2.dic", "[Format=Sex]\n1=Second male\n[Format=Only2]\n1=y\n");

    // Turns a missing format into "(none)", so a failed lookup shows up as a text mismatch instead
    // of a null pointer being followed.
    static const char *FirstLabel(KqFormat *format)
    {
        return format != nullptr ? format->GetLine(0).GetLabel() : "(none)";
    }
};

TEST_F(KqFormatLibFiles, EarlierOrLaterDictionaryWins)
{
    // Runs both precedence rules against different mixes of loading at once and on demand. What is
    // already in memory must not affect which dictionary answers: with the earlier one winning,
    // "First male" is expected even when just the second file is loaded.
    const struct
    {
        bool earlierWins;
        bool firstLoadsAll;
        bool secondLoadsAll;
        const char *sex;
    } cases[] = {
        {true, false, false, "First male"},
        {true, true, true, "First male"},
        // Regression: the later dictionary held Sex loaded while the earlier
        // one did not yet, and answered in its place.
        {true, false, true, "First male"},
        {false, false, false, "Second male"},
        {false, true, true, "Second male"},
        {false, true, false, "Second male"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.earlierWins << c.firstLoadsAll << c.secondLoadsAll);
        // The null name makes a library that starts without dictionaries, so the order of the two
        // calls below alone decides which is the earlier.
        KqFormatLib lib(nullptr, c.earlierWins);
        EXPECT_TRUE(lib.AddDictionary(first.c_str(), c.firstLoadsAll, 'I'));
        EXPECT_TRUE(lib.AddDictionary(second.c_str(), c.secondLoadsAll, 'I'));
        EXPECT_STREQ(FirstLabel(lib.GetFormat("Sex")), c.sex);
        EXPECT_STREQ(FirstLabel(lib.GetFormat("SEX", 'I')), c.sex);
        // Precedence matters for shared names alone. A name that one file defines is found there
        // under either rule.
        EXPECT_STREQ(FirstLabel(lib.GetFormat("Only1")), "x");
        EXPECT_STREQ(FirstLabel(lib.GetFormat("Only2")), "y");
        EXPECT_EQ(lib.GetFormat("Age"), nullptr);
    }
}

TEST_F(KqFormatLibFiles, LaterDictionaryUnloadsTheNamesItTakesOver)
{
    KqFormatLib lib(nullptr, false);
    lib.AddDictionary(first.c_str(), true, 'I');
    ASSERT_EQ(LoadedOf(*lib.GetDictionary(0)), (Names{"Only1", "Sex"}));
    // The second dictionary is added without loading its formats, yet the first gives up Sex at
    // once. The names in the new file are what count here, not the formats loaded from it.
    lib.AddDictionary(second.c_str(), false, 'I');
    EXPECT_EQ(LoadedOf(*lib.GetDictionary(0)), (Names{"Only1"}));
}

TEST_F(KqFormatLibFiles, KeepsOneDictionaryPerFile)
{
    KqFormatLib lib;
    EXPECT_TRUE(lib.GetEarlierWins());
    lib.AddDictionary(first.c_str(), false, 'I');
    lib.AddDictionary(second.c_str(), false, 'I');
    // Adding a file again does not create a third entry. It moves to the end, which matters
    // because position decides precedence, so the order becomes second, first.
    lib.AddDictionary(first.c_str(), false, 'I');
    ASSERT_EQ(lib.GetNumDictionaries(), 2);
    EXPECT_STREQ(lib.GetDictionaryName(0), second.c_str());
    EXPECT_STREQ(lib.GetDictionaryName(1), first.c_str());

    // Removing by an unknown name is quietly ignored, while removing by an index out of range
    // throws.
    lib.RemoveDictionary("no such file");
    EXPECT_EQ(lib.GetNumDictionaries(), 2);
    lib.RemoveDictionary(second.c_str());
    ASSERT_EQ(lib.GetNumDictionaries(), 1);
    EXPECT_THROW(lib.RemoveDictionary(1), KqException);
    EXPECT_THROW(lib.GetDictionary(1), KqException);
    lib.RemoveDictionary(0);
    EXPECT_EQ(lib.GetFormat("Sex"), nullptr);
}

TEST_F(KqFormatLibFiles, AMissingFileGivesAnEmptyDictionary)
{
    KqFormatLib lib;
    EXPECT_EQ(lib.GetFormat("Sex"), nullptr); // no dictionary at all
    std::string missing = dir / "missing.dic";
    // False reports that the file is missing, but the dictionary is added all the same. It ends up
    // with default type 'I' and not the 'A' passed here, and the file must not be created as a
    // side effect.
    EXPECT_FALSE(lib.AddDictionary(missing.c_str(), true, 'A'));
    ASSERT_EQ(lib.GetNumDictionaries(), 1);
    EXPECT_EQ(lib.GetDictionary(0)->GetDefaultDataType(), 'I');
    EXPECT_STREQ(lib.GetDictionaryName(0), missing.c_str());
    EXPECT_FALSE(std::filesystem::exists(missing));

    // A library made with a dictionary name adds it at once.
    KqFormatLib named(first.c_str());
    ASSERT_EQ(named.GetNumDictionaries(), 1);
    EXPECT_EQ(named.GetDictionary(0)->GetDefaultDataType(), 'A');
    // The dictionary added by the constructor defaults to 'A', so asking for 'I' here also checks
    // that an explicit type overrides that default.
    EXPECT_STREQ(FirstLabel(named.GetFormat("Sex", 'I')), "First male");
}

} // namespace
