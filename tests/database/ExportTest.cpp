/*
 * Exports databases into a single record file, imports such files back, and checks both the bytes
 * on disk and what the manager then lists. Expected and damaged records are put together from
 * length-counted strings, 16-bit numbers and two fixed markers, so the format is spelled out here
 * apart from the exporter. The fixture keeps one scratch folder with a subfolder for each database
 * kind and opens only the protected one; a test writes the descriptor of another kind first and
 * then opens it with SetDbDir. Refused exports and imports are judged by comparing the files with
 * their earlier bytes.
 */
#include "database/AppFiles.h"
#include "database/DbMgr.h"

#include "DatabaseFixtures.h"

#include "database/TLMSADatabase.h"
#include "kq/core/KqIO.h"

#include <cstdint>
#include <filesystem>
#include <map>

using namespace dbtest;

namespace {

// One string as the record stores it: a four-byte length in the machine's own byte order, the
// text, then a zero byte. The length counts the zero byte, so "END" gives the length 4 and takes 8
// bytes in all.
std::string Counted(const std::string &text)
{
    uint32_t length = static_cast<uint32_t>(text.size() + 1);
    std::string bytes(reinterpret_cast<const char *>(&length), 4);
    return bytes + text + std::string(1, '\0');
}

// Several lines one after the other, each with its own length. No line break is stored between
// them, which is why the rows of a CRLF file appear in a record without their line ends.
std::string Counted(std::initializer_list<const char *> lines)
{
    std::string bytes;
    for (const char *line : lines)
        bytes += Counted(std::string(line));
    return bytes;
}

// The two bytes of a 16-bit number in the machine's own order, as used for the version and for the
// type that follows the database's name.
std::string Short(int16_t value) { return std::string(reinterpret_cast<const char *>(&value), 2); }

// The explicit length keeps the closing zero byte, which building the string from a plain literal
// would drop: 15 letters and the zero make the 16 bytes that Import reads.
const std::string kMagic("PERLIX_DATABASE\0", 16);
// Also holds its zero byte, 13 bytes in all, but unlike the Counted strings it carries no length
// in front.
const std::string kEndMarker("END_DATABASE\0", 13);

// The section name "D1_Sex" ties the value list to database 1 and its variable Sex. The number has
// to change with the database: a record holds D-99 in its place, and an import as the fourth
// database writes D4.
constexpr const char *kProtected = "[Database1]\n"
                                   "Name=P\n"
                                   "NumberOfCovars=1\n"
                                   "CohortVariable1=Sex\n"
                                   "MortalityFile=m.txd\n"
                                   "[Format=D1_Sex]\n"
                                   "1=Male\n"
                                   "2=Female\n";

// Subfolders p, u and s serve kinds 0, 1 and 2. Export indices start at 0 and run on across the
// opened kinds, so with p and s open, index 0 is the protected database and index 1 the first one
// in s.
class Export : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *kind : {"p", "u", "s"})
            std::filesystem::create_directories(scratch.Path() / kind);
        scratch.Write("p/protected.des", Crlf(kProtected));
        scratch.Write("p/m.txd", "a\r\nb\r\n");
        scratch.Write("p/m.kqs", "[FileInfo]\r\nk=v\r\n");
        manager.SetDbDir(0, Dir("p").c_str());
    }
    // The path ends in a slash because callers append file names to it. An empty kind gives the
    // scratch folder itself, where record files lie outside the three database folders.
    std::string Dir(const char *kind) const { return scratch.Path().string() + "/" + kind + "/"; }

    // Reads the file's magic, version, name and type as the shell does, then
    // imports the record into the kind.
    void Import(const std::string &path, int16_t type, const char *name)
    {
        KqIO file(path.c_str(), KQIO_READ);
        char magic[16];
        file.Read(magic, 16, true);
        file.ReadShort();
        // The name and type stored in the record are read only to move the stream past them; the
        // import gets the caller's name and type instead.
        KqString exportedName;
        exportedName.Read(file);
        file.ReadShort();
        manager.ImportDB(path.c_str(), file, type, name);
    }

    ScratchDir scratch;
    DbMgr manager;
};

} // namespace

// Pins the whole record down. After the description and its END come four blocks, each closed by
// END: incidence data, incidence structure, mortality data, mortality structure. Without incidence
// the first two are empty, hence three END lines in a row.
TEST_F(Export, OneProtectedDatabaseWithoutIncidence)
{
    std::string path = Dir("") + "out.lmd";
    manager.ExportDB(path.c_str(), KqVector<int32_t>(1, 0, 0));
    std::string expected =
        kMagic + Short(53) + Counted("P") + Short(0) +
        Counted({"1covars", "0cohorts", "Name=P", "NumberOfCovars=1", "CohortVariable1=Sex",
                 "MortalityFile=m.txd", "[Format=D-99_Sex]", "1=Male", "2=Female", "END", "END",
                 "END", "a", "b", "END", "[FileInfo]", "k=v", "END"}) +
        kEndMarker;
    EXPECT_EQ(ReadWholeFile(path), expected);
    EXPECT_TRUE(IsPerlixDatabaseFile(path.c_str()));

    // Two databases make two records, each with its end marker.
    KqVector<int32_t> both(2, 0, 0);
    manager.ExportDB(path.c_str(), both);
    // Drops the 16 bytes of the magic and the 2 of the version, which stand once at the head of
    // the file. The name, type, lines and end marker repeat for each database.
    std::string record = expected.substr(18);
    EXPECT_EQ(ReadWholeFile(path), kMagic + Short(53) + record + record);
}

// Regression: an index past the end exported the current database, and a
// failed export left a partial file in place of the old one.
TEST_F(Export, RefusedExportsLeaveTheOldFile)
{
    std::string path = scratch.Write("out.lmd", "old bytes");
    // The index counts from 0 and the message from 1, so index 5 is reported as database 6.
    EXPECT_EQ(MessageOf([&] { manager.ExportDB(path.c_str(), KqVector<int32_t>(1, 0, 5)); }),
              "There is no database 6 to export.");
    std::filesystem::remove(scratch.Path() / "p" / "m.kqs");
    // Searching backwards from position 0 can match only at the very start, so this asks that the
    // message begins with the prefix and leaves the rest of it open.
    EXPECT_NE(MessageOf([&] {
                  manager.ExportDB(path.c_str(), KqVector<int32_t>(1, 0, 0));
              }).rfind("Error exporting database:\r\n", 0),
              std::string::npos);
    EXPECT_EQ(ReadWholeFile(path), "old bytes");

    // A sensitivity-analysis database without cohorts would export a
    // record that no import can read.
    scratch.Write("s/SA.des", Crlf("[Database1]\nName=Empty\nUsesRates=true\n"));
    // Opening the third kind puts its first database behind the protected one, at index 1.
    manager.SetDbDir(2, Dir("s").c_str());
    EXPECT_EQ(MessageOf([&] { manager.ExportDB(path.c_str(), KqVector<int32_t>(1, 0, 1)); }),
              "The sensitivity analysis database \"Empty\" has no cohorts to export.");
    EXPECT_EQ(ReadWholeFile(path), "old bytes");
}

// Carries a database with incidence and mortality into a folder that already holds three, so the
// copy must become number 4 in its section head and in the name of its format section.
TEST_F(Export, ImportBesideThreeDatabasesKeepsEveryRow)
{
    scratch.Write("p/protected.des", Crlf(std::string(kProtected) + "IncidenceFile=i.txd\n"));
    scratch.Write("p/protected.des",
                  Crlf("[Database1]\nName=P\nNumberOfCovars=1\n"
                       "CohortVariable1=Sex\nIncidenceFile=i.txd\n"
                       "MortalityFile=m.txd\n[Format=D1_Sex]\n1=Male\n2=Female\n"));
    scratch.Write("p/i.txd", "inc1\r\ninc2\r\n");
    scratch.Write("p/i.kqs", "[FileInfo]\r\nx=y\r\n");
    // The manager read this folder in SetUp, before the descriptor named an incidence file, so it
    // has to read the descriptor again before the export.
    manager.RefreshGlobalDes(0);
    std::string path = Dir("") + "out.lmd";
    manager.ExportDB(path.c_str(), KqVector<int32_t>(1, 0, 0));

    scratch.Write("u/user.des", Crlf("[Database1]\nName=a\n[Database2]\nName=b\n[Database3]\n"
                                     "Name=c\n"));
    manager.SetDbDir(1, Dir("u").c_str());
    Import(path, 1, "Brought in");
    ASSERT_EQ(manager.GetNumDatabases(1), 4);
    TLMDatabase *db = manager.GetDatabase(1, 4);
    EXPECT_EQ(S(db->GetDbName()), "Brought in");
    EXPECT_TRUE(db->GetDbImported());
    // Both indices count from 0: the second value of the first variable.
    EXPECT_EQ(S(db->GetVariableValue(0, 1)), "Female");
    std::string text = ReadWholeFile(scratch / "u/user.des");
    EXPECT_NE(text.find("[Database4]\r\nName=Brought in\r\nImported=TRUE\r\nNumberOfCovars=1\r\n"
                        "CohortVariable1=Sex\r\nIncidenceFile=im000.txd\r\n"
                        "MortalityFile=im001.txd\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("[Format=D4_Sex]\r\n1=Male\r\n2=Female\r\n"), std::string::npos);
    // Incidence is written first and takes im000, mortality takes im001. The rows come back with a
    // bare line feed where the source had CRLF, because the record keeps no line ends; the
    // descriptor itself is still written with CRLF.
    EXPECT_EQ(ReadWholeFile(scratch / "u/im000.txd"), "inc1\ninc2\n");
    EXPECT_EQ(ReadWholeFile(scratch / "u/im000.kqs"), "[FileInfo]\nx=y\n");
    EXPECT_EQ(ReadWholeFile(scratch / "u/im001.txd"), "a\nb\n");
    EXPECT_EQ(ReadWholeFile(scratch / "u/im001.kqs"), "[FileInfo]\nk=v\n");
}

// Two cohorts with an incidence and a mortality file each need four data files on import, numbered
// in cohort order: im000 and im001 for the first, im002 and im003 for the second.
TEST_F(Export, SensitivityAnalysisCohortsComeBack)
{
    scratch.Write("s/SA.des", Crlf(""));
    manager.SetDbDir(2, Dir("s").c_str());
    manager.CreateDb("Work", 2);
    manager.CreateSACohort(1, "Second");
    // Gives the second cohort a row of its own, so that its files can be told from those of the
    // first, which stay empty.
    scratch.Write("s/sa001.txd", "1 0 0.1\r\n");
    std::string path = Dir("") + "sa.lmd";
    manager.ExportDB(path.c_str(), KqVector<int32_t>(1, 0, 1));
    std::string message = MessageOf([&] { Import(path, 2, "Copy"); });
    ASSERT_EQ(message, "(nothing raised)");
    TLMSADatabase *copy = manager.GetSADatabase(2);
    ASSERT_EQ(copy->GetNumCohorts(), 2);
    EXPECT_EQ(S(copy->GetCohortName(1)), "Second");
    KqString incidence, mortality;
    // With false as the last argument the path comes back as the bare name held in the descriptor;
    // the later call with true gets a path that can be opened directly.
    copy->GetFilePath(TLMDatabase::kIncidenceFile, 1, incidence, false);
    copy->GetFilePath(TLMDatabase::kMortalityFile, 1, mortality, false);
    EXPECT_EQ(S(incidence), "im002.txd");
    EXPECT_EQ(S(mortality), "im003.txd");
    EXPECT_EQ(ReadWholeFile(scratch / "s/im003.txd"), "1 0 0.1\n");
    // The first cohort's file was still empty: it comes back empty, with
    // its structure (a record that the import used to refuse).
    copy->GetFilePath(TLMDatabase::kIncidenceFile, 0, incidence, true);
    EXPECT_EQ(ReadWholeFile(S(incidence)), "");
    EXPECT_EQ(ReadWholeFile(scratch / "s/im000.kqs"), ReadWholeFile(scratch / "s/im001.kqs"));
    EXPECT_NE(ReadWholeFile(scratch / "s/im000.kqs").find("NumberOfFields=5"), std::string::npos);
}

// A damaged record adds nothing: no section, no file, and the descriptor
// keeps its bytes.
TEST_F(Export, FailedImportChangesNoFile)
{
    std::string good = Dir("") + "good.lmd";
    manager.ExportDB(good.c_str(), KqVector<int32_t>(1, 0, 0));
    std::string bytes = ReadWholeFile(good);
    // The valid start of a record, taken from a real export: 18 bytes of magic and version, then
    // name and type. Import reads exactly this much, so the damage in the cases built on it meets
    // ImportDB itself.
    std::string header = bytes.substr(0, 18) + Counted("P") + Short(0);
    // The four blocks after the description: two empty ones for the absent incidence, then one
    // line each of mortality data and structure.
    std::string data = Counted({"END", "END", "a", "END", "k", "END"});
    // The record cut short loses 30 bytes: 13 of the end marker, 8 each for the last END and
    // "k=v", and the closing zero of "[FileInfo]", so it ends inside a counted string.
    struct Case
    {
        const char *what;
        std::string record;
    } cases[] = {
        {"cut short", bytes.substr(0, bytes.size() - 30)},
        {"single END where a pair is expected",
         header + Counted({"1covars", "0cohorts", "NumberOfCovars=1", "[Format=D-99_Sex]", "1=M",
                           "END", "END", "a"})},
        {"more sections than declared", header +
                                            Counted({"1covars", "0cohorts", "NumberOfCovars=1",
                                                     "[Format=D-99_Sex]", "[Other]", "END"}) +
                                            data},
        {"fewer sections than declared",
         header + Counted({"2covars", "0cohorts", "NumberOfCovars=2", "[Format=D-99_Sex]", "END"}) +
             data},
        {"a database section of its own",
         header + Counted({"1covars", "0cohorts", "NumberOfCovars=1", "[Database7]", "END"}) +
             data},
        {"variable count against the section",
         header + Counted({"1covars", "0cohorts", "NumberOfCovars=5", "[Format=D-99_Sex]", "END"}) +
             data},
        {"a huge count", header + Counted({"99999999999covars", "0cohorts", "END"}) + data},
        {"no end marker",
         header + Counted({"1covars", "0cohorts", "NumberOfCovars=1", "[Format=D-99_Sex]", "END"}) +
             data + "END_DATABASX"},
    };
    scratch.Write("u/user.des", Crlf("[Database1]\nName=a\n"));
    manager.SetDbDir(1, Dir("u").c_str());
    // Taken after the folder was opened, so the comparisons below see only what the imports do to
    // the descriptor.
    std::string descriptor = ReadWholeFile(scratch / "u/user.des");
    for (const Case &c : cases) {
        std::string path = scratch.Write("bad.lmd", c.record);
        EXPECT_NE(MessageOf([&] { Import(path, 1, "X"); }), "(nothing raised)") << c.what;
        EXPECT_EQ(manager.GetNumDatabases(1), 1) << c.what;
        EXPECT_EQ(ReadWholeFile(scratch / "u/user.des"), descriptor) << c.what;
        // The descriptor and its lock file, nothing else.
        size_t files = 0;
        for (const auto &entry : std::filesystem::directory_iterator(scratch.Path() / "u")) {
            std::string name = entry.path().filename().string();
            files += name != "user.des" && name != "user.des.lock" ? 1 : 0;
        }
        EXPECT_EQ(files, 0u) << c.what;
    }
    // Kinds run from 0 to 2. The stream still stands at the start of the file here, and the
    // complaint must nevertheless be about the type.
    EXPECT_EQ(MessageOf([&] {
                  KqIO file(good.c_str(), KQIO_READ);
                  manager.ImportDB(good.c_str(), file, 3, "X");
              }),
              "Invalid database type specified.");
    // The manager still works on the kind afterwards.
    Import(good, 1, "Fine");
    EXPECT_EQ(manager.GetNumDatabases(1), 2);
    // Reading the descriptor again shows that the imported database is on disk and not just in the
    // manager's memory.
    manager.RefreshGlobalDes(1);
    EXPECT_EQ(manager.GetNumDatabases(1), 2);
}

namespace {

// Every file under the folder with its bytes, but the descriptors' lock
// files, which stay once made.
std::map<std::string, std::string> TreeSnapshot(const std::filesystem::path &root)
{
    // Keyed by the path relative to the root, such as "u/u1.txd", so that equal names in different
    // subfolders stay apart.
    std::map<std::string, std::string> files;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && entry.path().extension() != ".lock")
            files[std::filesystem::relative(entry.path(), root).string()] =
                ReadWholeFile(entry.path().string());
    }
    return files;
}

} // namespace

// Records whose names and values lie: a crafted export never changes or
// removes a file that is not its own, at the import or at the clean-up, and
// never puts a made-up database into the descriptor.
TEST_F(Export, CraftedImportsTouchNoOtherFile)
{
    scratch.Write("u/user.des", Crlf("[Database1]\nName=a\nMortalityFile=u1.txd\n"));
    scratch.Write("u/u1.txd", "user data\r\n");
    scratch.Write("u/u1.kqs", "[FileInfo]\r\n");
    // A structure file whose data file is gone: its name is not free.
    scratch.Write("u/im000.kqs", "someone's structure\r\n");
    manager.SetDbDir(1, Dir("u").c_str());
    const std::string header = kMagic + Short(53) + Counted("P") + Short(0);
    const std::string noIncidence = Counted({"END", "END", "m", "END", "k=v", "END"});
    // Puts the given lines into an otherwise well-formed record without variables or cohorts. The
    // lines are length-counted, so one of them can hold line breaks that would become several
    // lines in a descriptor.
    auto record = [&](std::initializer_list<const char *> lines, const std::string &data) {
        return header + Counted({"0covars", "0cohorts"}) + Counted(lines) + Counted("END") + data +
               kEndMarker;
    };
    // The case with the broken end marker keeps 104 bytes after the header: 12 and 13 for the
    // counts, 25 for the MortalityFile line, 8 for END and 46 for the data. That is everything up
    // to the true marker, so only the marker differs.
    struct Case
    {
        const char *what;
        std::string bytes;
        const char *name;
        // Empty: the import is taken; else the start of its message.
        const char *refusal;
    } cases[] = {
        {"another folder's file as incidence", record({"IncidenceFile=../p/m.txd"}, noIncidence),
         "X", "The supplied lmd file names the data file \"../p/m.txd\""},
        {"an absolute mortality file", record({"MortalityFile=/etc/passwd"}, noIncidence), "X",
         "The supplied lmd file names the data file \"/etc/passwd\""},
        {"backslashes and any letter case", record({"mortalityfile=..\\p\\m.txd"}, noIncidence),
         "X", "The supplied lmd file names the data file"},
        {"a bare \"..\"", record({"IncidenceFile=.."}, noIncidence), "X",
         "The supplied lmd file names the data file"},
        {"a value that starts a database of its own",
         record({"Notes=x\r\n[Database9]\r\nName=made up"}, noIncidence), "X",
         "The supplied lmd file is not properly formatted: the line \"Notes=x\\r\\n[Database9]"},
        {"a key with a line feed", record({"A\nB=1"}, noIncidence), "X",
         "The supplied lmd file is not properly formatted"},
        {"a name with a line break", record({}, noIncidence), "Y\r\n[Database5]",
         "A database name cannot hold a line break."},
        // A plain name of another database's file is not kept: the new
        // database has no incidence and owns only the files it wrote.
        {"another database's plain file name", record({"IncidenceFile=u1.txd"}, noIncidence), "Z",
         ""},
        {"a plain name and a broken end marker",
         record({"MortalityFile=u1.txd"}, noIncidence).substr(0, header.size() + 104) +
             std::string("END_DATABASX\0", 13),
         "W", "The supplied lmd file is not properly formatted."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The record is written after this snapshot and removed before the next one, so it never
        // counts as a change to the tree.
        const auto before = TreeSnapshot(scratch.Path());
        std::string path = scratch.Write("in.lmd", c.bytes);
        std::string message = MessageOf([&] { Import(path, 1, c.name); });
        std::filesystem::remove(path);
        auto after = TreeSnapshot(scratch.Path());
        if (*c.refusal != '\0') {
            EXPECT_EQ(message.rfind(c.refusal, 0), 0u) << message;
            EXPECT_TRUE(after == before);
            // Each case relies on starting with the one original database; refused imports must
            // leave it alone, and the accepted one is deleted again at the end of its pass.
            EXPECT_EQ(manager.GetNumDatabases(1), 1);
            continue;
        }
        ASSERT_EQ(message, "(nothing raised)");
        ASSERT_EQ(manager.GetNumDatabases(1), 2);
        TLMDatabase *db = manager.GetDatabase(1, 2);
        // The record named u1.txd as incidence but its incidence blocks were empty, so the name
        // must not be taken over from it.
        EXPECT_FALSE(db->GetDbIncludesIncidence());
        for (const auto &[name, bytes] : before) {
            if (name != "u/user.des") {
                // A file that has vanished reads as an empty string here and so fails the
                // comparison too, since the files set up above all hold bytes.
                EXPECT_EQ(after[name], bytes) << name;
            }
        }
        // The database's files come as full paths and are made relative to match the snapshot's
        // keys. None may have existed before the import, because deleting the database removes
        // them.
        for (const KqString &file : db->GetDbFiles(-1))
            EXPECT_EQ(before.count(std::filesystem::relative(S(file), scratch.Path()).string()), 0u)
                << S(file);
        // Deleting it with its files takes only what the import wrote.
        manager.DeleteDb(true, 1, 2);
        after = TreeSnapshot(scratch.Path());
        // The descriptor is left out of the byte comparison on both sides; the count after the
        // refresh checks it instead.
        after.erase("u/user.des");
        auto expected = before;
        expected.erase("u/user.des");
        EXPECT_TRUE(after == expected);
        manager.RefreshGlobalDes(1);
        EXPECT_EQ(manager.GetNumDatabases(1), 1);
    }
}
