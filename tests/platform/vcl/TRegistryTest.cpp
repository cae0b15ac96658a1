// The registry over a settings file: keys made and found under their root,
// string values read back whatever their names hold, and the file the store
// lives in. Every test works on a scratch file, never the user's own.
#include "platform/vcl/TRegistry.h"

#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {

class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        TRegistry::SetFileName(File());
    }
    void TearDown() override { TRegistry::SetFileName(""); }

    AnsiString File() const { return Dir.filePath("registry.ini").toStdString(); }
    QByteArray FileText() const
    {
        QFile F(QString::fromStdString(File()));
        return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
    }

    QTemporaryDir Dir;
};

// Sets an environment variable for one scope, then puts the old value back.
class ScopedEnv
{
public:
    ScopedEnv(const char *Name, const char *Value) : m_Name(Name)
    {
        if (const char *Old = std::getenv(Name))
            m_Old = Old, m_HadOld = true;
        if (Value)
            setenv(Name, Value, 1);
        else
            unsetenv(Name);
    }
    ~ScopedEnv()
    {
        if (m_HadOld)
            setenv(m_Name, m_Old.c_str(), 1);
        else
            unsetenv(m_Name);
    }

private:
    const char *m_Name;
    std::string m_Old;
    bool m_HadOld = false;
};

} // namespace

TEST(Registry, DefaultFileLiesInTheUserConfigurationDirectory)
{
    struct Case
    {
        const char *Xdg;
        const char *Expected;
    } Cases[] = {
        {"/srv/cfg", "/srv/cfg/Korvo, Inc./Perlix.ini"},
        {nullptr, "/home/someone/.config/Korvo, Inc./Perlix.ini"},
        {"", "/home/someone/.config/Korvo, Inc./Perlix.ini"},
        {"relative/cfg", "/home/someone/.config/Korvo, Inc./Perlix.ini"}, // not a valid setting
    };
    ScopedEnv Home("HOME", "/home/someone");
    TRegistry::SetDefaultName("Korvo, Inc./Perlix.ini");
    for (const Case &C : Cases) {
        ScopedEnv Xdg("XDG_CONFIG_HOME", C.Xdg);
        EXPECT_EQ(TRegistry::DefaultFileName(), C.Expected) << (C.Xdg ? C.Xdg : "(unset)");
        EXPECT_EQ(TRegistry::FileName(), C.Expected);
    }
    TRegistry::SetDefaultName("registry.ini");
}

TEST_F(RegistryTest, KeysAreMadeOnlyWhenAskedAndWrittenAtOnce)
{
    const AnsiString Key = "Software\\Korvo, Inc.\\Perlix\\6.3.1";
    TRegistry R;
    EXPECT_EQ(R.RootKey(), HKEY_CURRENT_USER);
    EXPECT_FALSE(R.OpenKey(Key, false));
    EXPECT_FALSE(R.HasCurrentKey());
    ASSERT_TRUE(R.OpenKey(Key, true));
    EXPECT_EQ(R.CurrentPath(), Key);

    // A key without values exists for every other registry object at once,
    // and so do the keys above it. In the file the root is the section and the
    // key's backslash path begins the names of its entries.
    TRegistry Other;
    EXPECT_TRUE(Other.KeyExists(Key));
    EXPECT_TRUE(Other.KeyExists("\\Software\\Korvo, Inc."));
    EXPECT_FALSE(Other.KeyExists("Software\\Korvo"));
    EXPECT_TRUE(
        FileText().contains("[HKEY_CURRENT_USER]\nSoftware\\Korvo%2C%20Inc.\\Perlix\\6.3.1\\%25="))
        << FileText().constData();

    // A relative key is taken from the open one, an absolute one from the
    // root; empty names between backslashes do not count.
    ASSERT_TRUE(Other.OpenKey("\\Software\\\\Korvo, Inc.\\", false));
    EXPECT_EQ(Other.CurrentPath(), "Software\\Korvo, Inc.");
    ASSERT_TRUE(Other.OpenKey("Perlix\\6.3.1", false));
    EXPECT_EQ(Other.CurrentPath(), Key);
    EXPECT_FALSE(Other.OpenKey("Perlix", false)); // no Perlix below 6.3.1
    EXPECT_EQ(Other.CurrentPath(), Key);          // a failed open keeps the key

    // Each root holds its own keys.
    Other.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(Other.HasCurrentKey());
    EXPECT_FALSE(Other.KeyExists(Key));
    EXPECT_TRUE(Other.OpenKey("\\", false)); // a root always exists
    Other.SetRootKey(0x12345678u);
    EXPECT_FALSE(Other.OpenKey(Key, true));
    EXPECT_FALSE(Other.KeyExists(Key));
}

TEST_F(RegistryTest, StringValuesReadBackWhateverTheirNamesHold)
{
    struct Case
    {
        const char *Name;
        const char *Value;
    } Cases[] = {
        {"Plain", "value"},
        {"", "the key's unnamed value"},
        {"With/slash", "a"},
        {"With\\backslash", "b"},
        {"Per%25cent", "c"},
        {"@", "d"},
        {"%", "e"},
        {"Punctuation", "a, b; c = d \"e\" [f]"},
        {"Lines", "one\r\ntwo"},
        {"Text", "Gr\xC3\xB6\xC3\x9F"
                 "e \xE2\x82\xAC"}, // UTF-8
        {"Empty", ""},
    };
    {
        TRegistry R;
        ASSERT_TRUE(R.OpenKey("Software\\Test", true));
        for (const Case &C : Cases)
            R.WriteString(C.Name, C.Value);
    }
    TRegistry R;
    ASSERT_TRUE(R.OpenKey("Software\\Test", false));
    for (const Case &C : Cases) {
        EXPECT_TRUE(R.ValueExists(C.Name)) << C.Name;
        EXPECT_EQ(R.ReadString(C.Name), C.Value) << C.Name;
    }
    // No value is taken for a key, nor a key for a value.
    EXPECT_FALSE(R.ValueExists("Missing"));
    EXPECT_EQ(R.ReadString("Missing"), "");
    EXPECT_FALSE(R.KeyExists("With\\slash"));
    EXPECT_FALSE(R.KeyExists("With"));
    EXPECT_FALSE(R.ValueExists("With"));
    R.CloseKey();
    EXPECT_FALSE(R.ValueExists("Plain")); // the root's values, not the key's
}

TEST_F(RegistryTest, AFileThatCannotBeWrittenIsReported)
{
    // The file's directory is a plain file: nothing can be made under it.
    QFile Blocker(Dir.filePath("blocker"));
    ASSERT_TRUE(Blocker.open(QIODevice::WriteOnly));
    Blocker.close();
    TRegistry::SetFileName(Dir.filePath("blocker/registry.ini").toStdString());
    TRegistry R;
    EXPECT_FALSE(R.OpenKey("Software\\Test", true));
    EXPECT_THROW(R.WriteString("Name", "value"), ERegistryException);
}

TEST_F(RegistryTest, TypedValuesReadBackAndWrongTypesRaise)
{
    TRegistry R;
    ASSERT_TRUE(R.OpenKey("Software\\Korvo, Inc.\\Perlix\\6.3.1", true));
    const double Floats[] = {0.95, -0.0, 1e-300, 1000000.0, 0.1 + 0.2};
    for (double F : Floats) {
        R.WriteFloat("CIValue", F);
        TRegistry Fresh;
        ASSERT_TRUE(Fresh.OpenKey("Software\\Korvo, Inc.\\Perlix\\6.3.1", false));
        const double Back = Fresh.ReadFloat("CIValue");
        EXPECT_EQ(std::memcmp(&Back, &F, sizeof F), 0) << F;
    }
    for (int32_t I : {0, 1, -1, 2147483647, -2147483647 - 1}) {
        R.WriteInteger("WinH", I);
        EXPECT_EQ(R.ReadInteger("WinH"), I);
    }
    R.WriteBool("ShowCI", true);
    EXPECT_TRUE(R.ReadBool("ShowCI"));
    R.WriteBool("ShowCI", false);
    EXPECT_FALSE(R.ReadBool("ShowCI"));

    R.WriteString("Name", "text");
    EXPECT_THROW(R.ReadInteger("Name"), ERegistryException);
    EXPECT_THROW(R.ReadFloat("WinH"), ERegistryException);
    EXPECT_THROW(R.ReadBool("Missing"), ERegistryException);

    EXPECT_TRUE(R.DeleteValue("WinH"));
    EXPECT_FALSE(R.ValueExists("WinH"));
    EXPECT_FALSE(R.DeleteValue("WinH"));
    EXPECT_TRUE(R.ValueExists("ShowCI"));
}

namespace {

TEST_F(RegistryTest, BinaryValuesKeepEveryByteAndSayTheirType)
{
    TRegistry Reg;
    ASSERT_TRUE(Reg.OpenKey("\\Software\\Bytes", true));
    const std::vector<std::vector<uint8_t>> Cases = {{}, {0}, {0xFF, 0x00, 0x0A, 0x2C, 0x3D}};
    for (size_t I = 0; I < Cases.size(); ++I) {
        Reg.WriteBinaryData("V", Cases[I]);
        EXPECT_EQ(Reg.GetDataType("V"), rdBinary) << I;
        EXPECT_EQ(Reg.ReadBinaryData("V"), Cases[I]) << I;
    }
    Reg.WriteString("S", "text");
    Reg.WriteInteger("N", 7);
    EXPECT_EQ(Reg.GetDataType("S"), rdString);
    EXPECT_EQ(Reg.GetDataType("N"), rdInteger);
    EXPECT_EQ(Reg.GetDataType("Missing"), rdUnknown);
    for (const char *Bad : {"S", "N", "Missing"})
        EXPECT_THROW(Reg.ReadBinaryData(Bad), ERegistryException) << Bad;
    Reg.WriteString("Broken", "hex:0g,12");
    EXPECT_THROW(Reg.ReadBinaryData("Broken"), ERegistryException);
}

// Deferred writes reach the file together at Commit: a file that turns
// read-only part way keeps every old value and the commit says it failed,
// where values written one by one would have left some new ones among the
// old.
TEST_F(RegistryTest, DeferredWritesKeepTheOldFileWholeWhenItCannotBeWritten)
{
    const std::string Small = Dir.filePath("small").toStdString();
    ASSERT_EQ(::mkdir(Small.c_str(), 0700), 0);
    if (::mount("tmpfs", Small.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    struct Unmount
    {
        std::string At;
        ~Unmount() { ::umount2(At.c_str(), MNT_DETACH); }
    } Unmounted{Small};
    TRegistry::SetFileName(Small + "/registry.ini");
    QFile File(QString::fromStdString(Small + "/registry.ini"));
    {
        TRegistry R;
        ASSERT_TRUE(R.OpenKey("Software\\Korvo", true));
        R.WriteString("First", "old");
        R.WriteString("Second", "old");
    }
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    const QByteArray Old = File.readAll();
    File.close();
    {
        TRegistry R;
        ASSERT_TRUE(R.OpenKey("Software\\Korvo", true));
        R.DeferWrites();
        R.WriteString("First", "new");
        ASSERT_EQ(::mount("tmpfs", Small.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"), 0);
        R.WriteString("Second", "new");
        EXPECT_FALSE(R.Commit());
    }
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    EXPECT_EQ(File.readAll(), Old);
}

// Deferred changes that leave every value as the file holds it write
// nothing (the program writes all its settings at every exit); any change,
// a deletion too, is written, at the commit or, without one, as the
// registry closes.
TEST_F(RegistryTest, DeferredChangesAreWrittenOnlyWhenAValueChanges)
{
    struct Case
    {
        const char *Name;
        std::function<void(TRegistry &)> Change;
        bool Commit;
        bool Written;
        // The values afterwards; null for a value that is gone.
        const char *First;
        const char *Third;
    };
    const Case Cases[] = {
        {"nothing", [](TRegistry &) {}, true, false, "one", "three"},
        {"the same values again",
         [](TRegistry &R) {
             R.WriteString("First", "one");
             R.WriteFloat("Second", 2.5);
         },
         true, false, "one", "three"},
        {"deleted and written back as it was",
         [](TRegistry &R) {
             ASSERT_TRUE(R.DeleteValue("First"));
             R.WriteString("First", "one");
         },
         true, false, "one", "three"},
        {"one value changed", [](TRegistry &R) { R.WriteString("Third", "new"); }, true, true,
         "one", "new"},
        {"changed and changed back",
         [](TRegistry &R) {
             R.WriteString("Third", "new");
             R.WriteString("Third", "three");
         },
         true, true, "one", "three"},
        {"deleted",
         [](TRegistry &R) {
             ASSERT_TRUE(R.DeleteValue("Third"));
             // Gone at once for whoever reads before the commit.
             EXPECT_FALSE(R.ValueExists("Third"));
             EXPECT_EQ(R.ReadString("Third"), "");
             EXPECT_FALSE(R.DeleteValue("Third"));
         },
         true, true, "one", nullptr},
        {"changed without a commit",
         [](TRegistry &R) {
             ASSERT_TRUE(R.DeleteValue("First"));
             R.WriteString("Third", "new");
         },
         false, true, nullptr, "new"},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        QFile::remove(QString::fromStdString(File()));
        {
            TRegistry R;
            ASSERT_TRUE(R.OpenKey("Software\\Korvo", true));
            R.WriteString("First", "one");
            R.WriteFloat("Second", 2.5);
            R.WriteString("Third", "three");
        }
        struct stat Before;
        ASSERT_EQ(::stat(File().c_str(), &Before), 0);
        const QByteArray Old = FileText();
        {
            TRegistry R;
            ASSERT_TRUE(R.OpenKey("Software\\Korvo", false));
            R.DeferWrites();
            C.Change(R);
            if (C.Commit) {
                EXPECT_TRUE(R.Commit());
            }
        }
        struct stat After;
        ASSERT_EQ(::stat(File().c_str(), &After), 0);
        // A written file is saved anew beside the old one and renamed.
        EXPECT_EQ(After.st_ino != Before.st_ino, C.Written);
        if (!C.Written) {
            EXPECT_EQ(FileText(), Old);
        }
        TRegistry R;
        ASSERT_TRUE(R.OpenKey("Software\\Korvo", false));
        EXPECT_EQ(R.ValueExists("First"), C.First != nullptr);
        EXPECT_EQ(R.ReadString("First"), C.First ? C.First : "");
        EXPECT_EQ(R.ReadFloat("Second"), 2.5);
        EXPECT_EQ(R.ValueExists("Third"), C.Third != nullptr);
        EXPECT_EQ(R.ReadString("Third"), C.Third ? C.Third : "");
    }
}

} // namespace

// A settings write killed between the making of its save file and its
// rename leaves the file's name, '.' and six letters beside it; the program
// removes such files at start, but not while another copy, holding the
// settings' lock, is writing one, and no other file.
TEST_F(RegistryTest, SaveFilesOfKilledWritesAreRemovedUnlessACopyIsWriting)
{
    const QString Lock = QString::fromStdString(File()) + ".lock";
    enum class Holder { Nobody, ALiveCopy, AKilledCopy };
    struct Case
    {
        const char *Name;
        Holder Locked;
        bool Removed;
    };
    const Case Cases[] = {{"nobody holds the lock", Holder::Nobody, true},
                          {"a copy is writing", Holder::ALiveCopy, false},
                          {"the lock of a killed copy", Holder::AKilledCopy, true}};
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Stale = File() + ".qWxyzA";
        QFile(QString::fromStdString(Stale)).open(QIODevice::WriteOnly);
        int Ready[2];
        ASSERT_EQ(::pipe(Ready), 0);
        const pid_t Child = C.Locked == Holder::Nobody ? 0 : ::fork();
        ASSERT_GE(Child, 0);
        if (C.Locked != Holder::Nobody && Child == 0) {
            // The lock is taken as the settings' writer takes it; a killed
            // copy leaves its lock file behind.
            QLockFile Held(Lock);
            const char Byte = Held.tryLock(0) ? 1 : 0;
            if (::write(Ready[1], &Byte, 1) != 1 || C.Locked == Holder::AKilledCopy)
                ::_exit(0);
            ::pause();
            ::_exit(0);
        }
        char Byte = 1;
        if (Child > 0) {
            ASSERT_EQ(::read(Ready[0], &Byte, 1), 1);
        }
        ASSERT_EQ(Byte, 1);
        if (C.Locked == Holder::AKilledCopy) {
            ::waitpid(Child, nullptr, 0);
            ASSERT_TRUE(QFile::exists(Lock));
        }
        EXPECT_EQ(TRegistry::RemoveAbandonedSaves(), C.Removed ? 1 : 0);
        EXPECT_EQ(QFile::exists(QString::fromStdString(Stale)), !C.Removed);
        if (C.Locked == Holder::ALiveCopy) {
            ::kill(Child, SIGKILL);
            ::waitpid(Child, nullptr, 0);
        }
        ::close(Ready[0]);
        ::close(Ready[1]);
        QFile::remove(QString::fromStdString(Stale));
    }

    // Only the save files' own names are taken.
    const char *Kept[] = {"registry.ini",        "registry.ini.bak",    "registry.ini.AbcDefG",
                          "registry.ini.Ab-Def", "other.ini.AbcDef",    "registry.iniAAbcDef",
                          "registry.ini.backup", "registry.ini.BACKUP", "registry.ini.202612"};
    for (const char *Name : Kept)
        QFile(Dir.filePath(Name)).open(QIODevice::WriteOnly);
    QFile(Dir.filePath("registry.ini.XyZabc")).open(QIODevice::WriteOnly);
    EXPECT_EQ(TRegistry::RemoveAbandonedSaves(), 1);
    for (const char *Name : Kept)
        EXPECT_TRUE(QFile::exists(Dir.filePath(Name))) << Name;
    EXPECT_FALSE(QFile::exists(Dir.filePath("registry.ini.XyZabc")));
}
