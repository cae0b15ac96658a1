/*
 * Takes path strings apart through KqFileName and compares the drive, directory, file name and
 * extension it reports with tables of expected parts. Paths go in whole through the constructor or
 * Set(), or piece by piece through the setters, and come out with forward slashes whichever
 * separator they had. The tests also pin which inputs are refused with a KqException, and that
 * copies compare equal until one of them changes.
 */
#include "kq/core/KqFileName.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

std::string WorkingDirectory()
{
    std::string directory = std::filesystem::current_path().string();
    // A working directory of "/" already ends in the separator; adding another would make the
    // expected paths begin with "//".
    if (directory.back() != '/')
        directory += '/';
    return directory;
}

TEST(KqFileName, SplitsAtEitherSeparator)
{
    struct Case
    {
        const char *path;
        const char *directory;
        const char *fileName;
        const char *extension;
    };
    // The extension starts at the last dot of the last component: "archive.tar.gz" gives
    // "archive.tar" and ".gz", the dot in "/dir.x/file" counts for nothing, and ".profile" is all
    // extension with an empty file name. Dot components are resolved and surrounding blanks and
    // line ends dropped.
    const Case cases[] = {
        {"/data/user/a.txd", "/data/user/", "a", ".txd"},
        {"\\data\\user\\a.txd", "/data/user/", "a", ".txd"},
        {"/data\\user/a.txd", "/data/user/", "a", ".txd"},
        {"/dir.x/file", "/dir.x/", "file", ""},
        {"\\dir.x\\file", "/dir.x/", "file", ""},
        {"/data/", "/data/", "", ""},
        {"/data/archive.tar.gz", "/data/", "archive.tar", ".gz"},
        {"/data/.profile", "/data/", "", ".profile"},
        {"/data/a/../b/./c.kqs", "/data/b/", "c", ".kqs"},
        {"  /data/a.txd \r\n", "/data/", "a", ".txd"},
        {"/", "/", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        KqFileName name(c.path);
        EXPECT_STREQ(name.GetDrive(), "");
        EXPECT_STREQ(name.GetDirectory(), c.directory);
        EXPECT_STREQ(name.GetFileName(), c.fileName);
        EXPECT_STREQ(name.GetExtension(), c.extension);
        EXPECT_EQ(std::string(name.GetFullPath()),
                  std::string(c.directory) + c.fileName + c.extension);
    }
}

TEST(KqFileName, RelativeNamesAreCompletedEvenForFilesNotThereYet)
{
    std::string here = WorkingDirectory();
    KqFileName name("no-such-dir\\new-file.txd");
    EXPECT_EQ(std::string(name.GetDirectory()), here + "no-such-dir/");
    EXPECT_STREQ(name.GetCompleteFileName(), "new-file.txd");

    // Parts set one by one are completed by an explicit ConvertToAbsolutePath(), which puts the
    // working directory before "sub/".
    KqFileName composed;
    composed.SetDirectory("sub");
    composed.SetFileName("x");
    composed.SetExtension("kqb");
    composed.ConvertToAbsolutePath();
    EXPECT_EQ(std::string(composed.GetFullPath()), here + "sub/x.kqb");
}

TEST(KqFileName, EmptyAndNullPaths)
{
    KqFileName name("/data/a.txd");
    // An empty path is accepted and clears every part, while a null one throws.
    name.Set("");
    EXPECT_STREQ(name.GetFullPath(), "");

    try {
        name.Set(nullptr);
        FAIL() << "a null path was accepted";
    } catch (const KqException &e) {
        EXPECT_STREQ(e.GetMessage(), "Null pointer");
        EXPECT_STREQ(e.GetClassName(), "KqFileName");
        EXPECT_STREQ(e.GetCallpath(), "Set() of KqFileName");
    }
    EXPECT_THROW(name.SetExtension(nullptr), KqException);
    EXPECT_THROW(name.SetLocation(nullptr), KqException);
}

TEST(KqFileName, PartSetters)
{
    KqFileName name;
    // The dot is optional on the way in and stored once; an empty extension leaves no lone dot
    // behind.
    name.SetExtension("txd");
    EXPECT_STREQ(name.GetExtension(), ".txd");
    name.SetExtension(".kqs");
    EXPECT_STREQ(name.GetExtension(), ".kqs");
    name.SetExtension("");
    EXPECT_STREQ(name.GetExtension(), "");
    name.SetDrive("D");
    EXPECT_STREQ(name.GetDrive(), "D:");
    // The drive is cleared so that the location and full path checked below consist of the
    // directory and name alone.
    name.SetDrive("");
    name.SetDirectory("\\tmp");
    EXPECT_STREQ(name.GetDirectory(), "/tmp/");
    name.SetDirectory("/tmp/");
    EXPECT_STREQ(name.GetDirectory(), "/tmp/");
    name.SetFileName("data");
    EXPECT_STREQ(name.GetLocation(), "/tmp/");
    EXPECT_STREQ(name.GetFullPath(), "/tmp/data");
}

TEST(KqFileName, SetLocation)
{
    struct Case
    {
        const char *path;
        const char *drive;
        const char *directory;
    };
    // For a UNC path the server and share together are the drive, so "//srv/s1/dir" leaves "/dir/"
    // as directory. A relative location stays relative here, unlike a relative path given to the
    // constructor.
    const Case cases[] = {
        {"C:\\data\\", "C:", "/data/"},
        {"\\\\srv\\s1\\", "//srv/s1", "/"},
        {"//srv/s1/dir", "//srv/s1", "/dir/"},
        {" relative\\dir ", "", "relative/dir/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        KqFileName name("/x/f.txd");
        name.SetLocation(c.path);
        EXPECT_STREQ(name.GetDrive(), c.drive);
        EXPECT_STREQ(name.GetDirectory(), c.directory);
        EXPECT_STREQ(name.GetCompleteFileName(), "f.txd") << "the file name stays";
    }

    KqFileName name;
    // The share "s" is refused although "s1" is accepted above; the other two paths name no share
    // at all.
    for (const char *path : {"\\\\srv\\s\\", "\\\\srv\\", "\\\\srv"}) {
        SCOPED_TRACE(path);
        try {
            name.SetLocation(path);
            ADD_FAILURE() << "accepted";
        } catch (const KqException &e) {
            EXPECT_STREQ(e.GetMessage(), "Invalid UNC name");
        }
    }
}

TEST(KqFileName, CopiesAndEquality)
{
    KqFileName a("/data/Base.txd");
    KqFileName b(a);
    EXPECT_TRUE(a == b);
    b.SetExtension("kqs");
    EXPECT_FALSE(a == b);
    b = a;
    EXPECT_TRUE(a == b);
    // Assigning through a reference makes this a self-assignment, which must leave the parts
    // intact.
    KqFileName &same = b;
    b = same;
    EXPECT_TRUE(a == b);

    KqFileName other("/data/base.txd");
    EXPECT_FALSE(a == other) << "letter case counts";
}

TEST(KqFileName, ReservedCharacters)
{
    // Looping over a std::string leaves out the terminating zero that a plain literal would add to
    // the characters tested.
    for (char c : std::string("\"/:<>\\|"))
        EXPECT_TRUE(KqFileName::IsReservedCharacter(c)) << c;
    for (char c : std::string("a.*? _"))
        EXPECT_FALSE(KqFileName::IsReservedCharacter(c)) << c;
}

} // namespace
