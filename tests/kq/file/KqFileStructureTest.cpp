/*
 * Checks how the layout of a data file is read from a .kqs structure file, written back and
 * protected by a password. The fixture sets up a scratch directory and two paths with the same
 * stem; each test writes structure text there, opens a MemoryFile on the data path and inspects
 * what was read. The data file itself is not created by the tests, so only structure files matter.
 * Expected errors are compared by their full message where a test catches them, which makes the
 * wording part of what is checked.
 */
#include "MemoryFile.h"

#include "kq/core/KqIniFile.h"
#include "kq/core/KqIniSection.h"
#include "kq/file/KqFilter.h"
#include "kq/file/KqNumberFilter.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using memoryfile::MemoryFile;

// A structure file with every kind of entry: texts, a primary key, relate
// fields, categories, a flag type of the file's own, a filtered field, a
// mapped field, and a gap in the field sections after which nothing is read.
const char *const kStructure = R"([FileInfo]
FileName=incidence.mem
Title=Incidence by age
Information=Counts per 100,000
InputLayoutNumber=3
PrimaryKeyFields=2
Number of Relate Fields=2
Relate Field0=Site
Relate Field1=Year
Category1=Counts
Category2=Rates
Category3=
Category4=Other
UserFlagCount=1
UserFlag1=Level;"Level; of detail";7;3

[Field1]
FieldName=AGE
Type=I
Length=3
ByteOffset=0
Index=1
Hidden=true
ReadOnly=yes
Category=0

[Field2]
FieldName=Rate
Type=N
Length=8
ByteOffset=3
Precision=2
FilterType=3
KqFilter.RegistryIndex=KqNumberFilter
Number of Decimal Places=1
Missing String=n/a

[Field3]
FieldName=Name
Type=A
Length=10
ByteOffset=11
UseInverseIndex=false
Level=5
Flags=0x40
Category=1

[Field4]
FieldName=Years
MappedTo=AGE
Category=1

[Field6]
FieldName=Lost
Type=A
Length=1
)";

class KqFileStructureTest : public ::testing::Test
{
protected:
    KqFileStructureTest()
    {
        // kStructure names its filter as text, so the registry has to be filled before a test
        // opens it. The fixture is built anew for each test, so this call must bear repeating
        // within one process.
        KqFilter::InitializeRegistry();
        dataName = (dir / "incidence.mem").string();
        structureName = dir / "incidence.kqs";
    }

    // Binary mode keeps line ends as given. The temporary stream closes at the end of the
    // statement, so the text is on disk before a following Open reads it. An existing file is
    // replaced.
    void WriteText(const std::filesystem::path &path, const std::string &text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }
    // Reads in binary too, so comparisons see the exact CR and LF bytes. A file that cannot be
    // opened gives an empty string.
    std::string ReadText(const std::filesystem::path &path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Passes no alternate structure file, so the structure is looked up from the data path.
    void Open(MemoryFile &file, const char *password = "")
    {
        file.Open(dataName.c_str(), KQIO_READ, password, nullptr, nullptr);
    }

    // Must stay above dir: members are initialised in declaration order, and dir takes its value
    // from scratch.Path().
    ScratchDir scratch{"kqkqs"};
    std::filesystem::path dir = scratch.Path();
    std::string dataName;
    std::filesystem::path structureName;
};

TEST_F(KqFileStructureTest, OpensToWhatTheStructureFileDescribes)
{
    WriteText(structureName, kStructure);
    MemoryFile file;
    Open(file);
    EXPECT_STREQ(file.GetTitle(), "Incidence by age");
    EXPECT_STREQ(file.GetInformation(), "Counts per 100,000");
    EXPECT_EQ(file.GetInputLayoutNumber(), 3);
    EXPECT_EQ(file.GetPrimaryKeyFields(), 2);
    ASSERT_EQ(file.GetNumRelateFields(), 2);
    EXPECT_STREQ(file.GetRelateField(1), "Year");
    // Reading the categories stops at the first empty one.
    ASSERT_EQ(file.GetNumCategories(), 2);
    EXPECT_STREQ(file.GetCategory(1), "Rates");
    ASSERT_EQ(file.GetUserFlagTypes().size(), 1u);
    const KqFlagType &level = *file.GetUserFlagTypes()[0];
    EXPECT_STREQ(level.GetName(), "Level");
    // The quotes in UserFlag1 keep the inner semicolon from splitting the description, so 7 is
    // still found as the mask.
    EXPECT_STREQ(level.GetDescription(), "Level; of detail");
    EXPECT_EQ(level.GetMask(), 7u);

    // [Field5] is absent, so reading ends after [Field4] and the field named Lost is not counted.
    ASSERT_EQ(file.GetNumFields(), 4);
    KqField &age = file.FieldGetInfo(0);
    EXPECT_EQ(age.GetType(), 'I');
    EXPECT_EQ(age.GetLength(), 3);
    EXPECT_EQ(age.GetIndexCount(), 1);
    // Hidden is given as "true" and ReadOnly as "yes"; both spellings switch the flag on.
    EXPECT_EQ(age.GetFlags(false), int32_t(KqFlagType::kHidden | KqFlagType::kReadOnly));
    KqField &rate = file.FieldGetInfo(1);
    EXPECT_EQ(rate.GetPrecision(), 2);
    EXPECT_EQ(rate.GetFormatOption(), KqField::kFiltered);
    // The cast proves that the class named by KqFilter.RegistryIndex was built. The ASSERT ends
    // the test before a null filter could be dereferenced.
    auto *filter = dynamic_cast<KqNumberFilter *>(rate.GetFilter());
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->GetDecimalPlaces(), 1);
    EXPECT_STREQ(filter->GetMissingString(), "n/a");
    KqField &name = file.FieldGetInfo(2);
    EXPECT_FALSE(name.GetUseInverseIndex());
    // The key Level is known only through UserFlag1, which declares a flag type of that name with
    // mask 7; the value 5 fits inside it.
    EXPECT_EQ(name.GetFileFlags(), 5);
    EXPECT_EQ(name.GetFlags(false), 0x40);
    EXPECT_EQ(name.GetByteOffset(), 11);
    // The mapped field takes the target's layout under its own name and number.
    KqField &years = file.FieldGetInfo(3);
    EXPECT_TRUE(years.GetIsMapped());
    EXPECT_STREQ(years.GetName(), "Years");
    EXPECT_STREQ(years.GetMappedFieldName(), "AGE");
    // Field numbers start at 0 while section names start at 1, so [Field4] is field 3.
    EXPECT_EQ(years.GetFieldNumber(), 3);
    EXPECT_EQ(years.GetType(), 'I');
    // The category is the field's own 1, not the 0 of AGE, whereas the hidden flag below comes
    // from AGE, as [Field4] has no Hidden key.
    EXPECT_EQ(years.GetCategory(), 1);
    EXPECT_TRUE(years.GetIsHidden());
}

// Without [FileInfo] the title falls back to the file name and the counts to 0, yet the field
// section is still read. The text uses CRLF where kStructure uses LF, so both line ends must be
// accepted.
TEST_F(KqFileStructureTest, AMissingFileInfoReadsAsDefaults)
{
    WriteText(structureName, "[Field1]\r\nFieldName=A\r\nType=A\r\nLength=2\r\n");
    MemoryFile file;
    Open(file);
    EXPECT_STREQ(file.GetTitle(), file.GetFileName());
    EXPECT_EQ(file.GetPrimaryKeyFields(), 0);
    EXPECT_EQ(file.GetNumCategories(), 0);
    EXPECT_EQ(file.GetNumFields(), 1);
}

TEST_F(KqFileStructureTest, FindsTheDefaultStructureFileOrFails)
{
    MemoryFile file;
    try {
        Open(file);
        // FAIL() records the failure and returns from the test; the catch below sees only what
        // Open throws.
        FAIL();
    } catch (KqException &error) {
        EXPECT_EQ(std::string(error.GetMessage()), "Unable to open .KQS for " + dataName);
    }
    // With no incidence.kqs present, default.kqs in the same directory is used. The same object is
    // opened again, so a failed Open must leave it reusable.
    WriteText(dir / "default.kqs", "[FileInfo]\r\nTitle=Shared\r\n");
    Open(file);
    EXPECT_STREQ(file.GetTitle(), "Shared");
}

TEST_F(KqFileStructureTest, RefusesContradictorySections)
{
    // Pairs of structure text and the exact message it must raise. Messages count fields from 0,
    // so [Field1] is reported as field 0. "Level;3" has two parts where the entry in kStructure
    // has four.
    const std::pair<const char *, const char *> cases[] = {
        {"[Field1]\r\nFieldName=A\r\nType=I\r\nFilterType=3\r\nFormat=AGE\r\n",
         "Field 0 can not be both filtered and formatted."},
        {"[Field1]\r\nFieldName=A\r\nType=I\r\nIndex=33\r\n", "Invalid parameter for index count."},
        {"[Field1]\r\nFieldName=A\r\nType=I\r\nFormat=AGE\r\n", "No format library set"},
        {"[FileInfo]\r\nUserFlagCount=1\r\nUserFlag1=Level;3\r\n",
         "Bad UserFlag string \"Level;3\""},
        {"[Field1]\r\nFieldName=A\r\nMappedTo=B\r\n",
         "Field 0 is mapped to \"B\", which no field section names"},
    };
    // The structure file is overwritten for each case and a new MemoryFile opened, so no state
    // carries over from the previous refusal.
    for (const auto &[text, message] : cases) {
        WriteText(structureName, text);
        MemoryFile file;
        try {
            Open(file);
            FAIL() << text;
        } catch (KqException &error) {
            EXPECT_STREQ(error.GetMessage(), message);
        }
    }
}

TEST_F(KqFileStructureTest, WrittenStructureReadsBack)
{
    WriteText(structureName, kStructure);
    {
        MemoryFile file;
        Open(file);
        KqField &age = file.FieldGetInfo(0);
        // Hidden and ReadOnly are still expected in the written section, so setting 0 with true
        // must leave those two flags on.
        age.SetFlags(0, true);
        file.FieldGetInfo(2).SetFileFlags(5);
        // The null second argument means the file's own fields are written; a list passed there is
        // written instead. The block then destroys the file before the result is read.
        file.WriteStructure(nullptr, nullptr);
    }
    // The sections are examined as plain key and value text, apart from the field reader, so a
    // wrong key cannot be hidden by a default. The unique_ptr takes over the returned object.
    std::unique_ptr<KqIniFile> ini(KqFile::GetIniFile(dataName.c_str()));
    KqIniSection &age = *ini->GetSection("Field1");
    EXPECT_STREQ(age.GetString("Hidden", ""), "true");
    EXPECT_STREQ(age.GetString("ReadOnly", ""), "true");
    // FindKey gives -1 for an absent key. Both flags that are set have keys of their own, so no
    // numeric Flags entry is left to write, and a flag that is off gets no line.
    EXPECT_EQ(age.FindKey("Flags"), -1);
    EXPECT_EQ(age.FindKey("Required"), -1);
    KqIniSection &name = *ini->GetSection("Field3");
    EXPECT_STREQ(name.GetString("UseInverseIndex", ""), "false");
    EXPECT_STREQ(name.GetString("Level", ""), "5");
    // Read as 0x40 and written in decimal: 4 * 16 = 64.
    EXPECT_STREQ(name.GetString("Flags", ""), "64");
    KqIniSection &years = *ini->GetSection("Field4");
    // Two lines leave no room for a copy of AGE's layout, so a mapped field is resolved against
    // its target again on the next read.
    EXPECT_EQ(years.GetNumLines(), 2);
    KqIniSection &info = *ini->GetSection("FileInfo");
    EXPECT_STREQ(info.GetString("FileName", ""), "incidence.mem");
    EXPECT_STREQ(info.GetString("Category2", ""), "Rates");
    EXPECT_STREQ(info.GetString("UserFlag1", ""), "Level;\"Level; of detail\";7;3");

    // A new object can know these values only from the written text, which closes the round trip.
    MemoryFile again;
    Open(again);
    EXPECT_EQ(again.GetNumFields(), 4);
    EXPECT_EQ(again.GetNumCategories(), 2);
    EXPECT_FALSE(again.FieldGetInfo(2).GetUseInverseIndex());
    EXPECT_EQ(again.FieldGetInfo(2).GetFileFlags(), 5);
    EXPECT_EQ(again.FieldGetInfo(0).GetFlags(false),
              int32_t(KqFlagType::kHidden | KqFlagType::kReadOnly));
    auto *filter = dynamic_cast<KqNumberFilter *>(again.FieldGetInfo(1).GetFilter());
    ASSERT_NE(filter, nullptr);
    EXPECT_STREQ(filter->GetMissingString(), "n/a");
    EXPECT_STREQ(again.FieldGetInfo(3).GetMappedFieldName(), "AGE");
}

TEST_F(KqFileStructureTest, APasswordWrittenOpensTheFileAndOnlyThatOne)
{
    WriteText(structureName, kStructure);
    {
        MemoryFile file;
        Open(file);
        // The first argument must be the present password, which is empty because the file was
        // opened with "".
        file.SetPassword("", "Open Sesame");
        file.WriteStructure(nullptr, nullptr);
    }
    std::string written = ReadText(structureName);
    EXPECT_EQ(written.find("Open Sesame"), std::string::npos);
    // Scrambled with the library's key, two upper-case hex digits a byte.
    EXPECT_NE(written.find("Paauzyvx=2V9081G467GQ14N6U9RM46\r\n"), std::string::npos);
    MemoryFile file;
    Open(file, "Open Sesame");
    EXPECT_EQ(file.GetNumFields(), 4);
    // One differs in case, one is empty and one only adds a character, so neither a prefix match
    // nor a case-blind match would pass.
    for (const char *wrong : {"open sesame", "", "Open Sesame!"}) {
        try {
            Open(file, wrong);
            FAIL() << wrong;
        } catch (KqException &error) {
            EXPECT_STREQ(error.GetMessage(), "Invalid password") << wrong;
        }
    }
    // The stored form is upper-case hexadecimal; lower case is refused.
    size_t at = written.find("Password=");
    ASSERT_NE(at, std::string::npos);
    // Starts just past "Password=", which is 9 characters, and runs to the CR that ends the line.
    // Digits stay as they are and 0C becomes 0c. The cast is needed because tolower is undefined
    // for negative char values.
    for (size_t i = at + 9; written[i] != '\r'; ++i)
        written[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(written[i])));
    WriteText(structureName, written);
    EXPECT_THROW(Open(file, "Open Sesame"), KqException);
}

TEST_F(KqFileStructureTest, AFailedWriteLeavesTheOldStructureFileWhole)
{
    // A field whose section cannot be written, half-way through the fields.
    class UnwritableField : public KqField
    {
    public:
        void Write(KqIniSection &, KqPointerVector<KqFlagType> *) override
        {
            KqThrowException("disk full", "UnwritableField");
        }
    };
    WriteText(structureName, kStructure);
    MemoryFile file;
    Open(file);
    KqPointerVector<KqField> fields;
    // A copy is listed, so the list and the file do not hold the same object. This good field
    // comes first so that the failure strikes after writing has begun.
    fields.push_back(file.FieldGetInfo(0).Clone().release());
    fields.push_back(new UnwritableField());
    EXPECT_THROW(file.WriteStructure(nullptr, &fields), KqException);
    // Compares the whole text, so even a partly replaced structure file would be noticed.
    EXPECT_EQ(ReadText(structureName), kStructure);
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(KqFileStructureTest, ReadsAnAlternateStructureFile)
{
    std::filesystem::path alternate = dir / "other.kqs";
    WriteText(alternate, "[FileInfo]\r\nTitle=Alternate\r\n");
    MemoryFile file;
    // No incidence.kqs or default.kqs exists in this test, so the title can only have come from
    // the alternate file. Passing path::c_str() as const char * works on POSIX, where paths are
    // narrow strings.
    file.Open(dataName.c_str(), KQIO_READ, "", alternate.c_str(), nullptr);
    EXPECT_STREQ(file.GetTitle(), "Alternate");
    std::string missing = (dir / "missing.kqs").string();
    try {
        file.Open(dataName.c_str(), KQIO_READ, "", missing.c_str(), nullptr);
        FAIL();
    } catch (KqException &error) {
        EXPECT_EQ(std::string(error.GetMessage()),
                  "Alternate .KQS file \"" + missing + "\" not found");
    }
}

} // namespace
