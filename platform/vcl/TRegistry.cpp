#include "platform/vcl/TRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSet>
#include <QSettings>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <utility>

// In the settings a key is the group "<root name>/<name>/<name>...", which
// the ini file shows as the section "[<root name>]" holding the entries
// "<name>\<name>\...\<entry>=".
// Names are kept apart from the characters QSettings reads as separators
// ("/" and "\"), and from the file's own entries, by writing "%", "/", "\"
// and "@" as "%XX". Two entries no encoded name can take:
//   "%"  marks a key that exists, so that a key without values survives;
//   "@"  is the key's unnamed value.
namespace {

constexpr const char *KeyMark = "%";
constexpr const char *UnnamedValue = "@";

AnsiString g_FileName;                     // empty: the default file
AnsiString g_DefaultName = "registry.ini"; // below the configuration directory

QString Encoded(const AnsiString &Name)
{
    if (Name.empty())
        return QString::fromLatin1(UnnamedValue);
    AnsiString Out;
    for (char C : Name) {
        if (C == '%' || C == '/' || C == '\\' || C == '@') {
            static const char Hex[] = "0123456789ABCDEF";
            Out += '%';
            Out += Hex[static_cast<uint8_t>(C) >> 4];
            Out += Hex[static_cast<uint8_t>(C) & 15];
        } else {
            Out += C;
        }
    }
    return QString::fromStdString(Out);
}

const char *RootName(HKEY Root)
{
    switch (Root) {
    case HKEY_CLASSES_ROOT:
        return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER:
        return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE:
        return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS:
        return "HKEY_USERS";
    default:
        return nullptr;
    }
}

// Joins a key to the path it is taken from, dropping empty names, so that
// "\A\\B\" and "A\B" name the same key.
AnsiString JoinedPath(const AnsiString &Base, const AnsiString &Key)
{
    AnsiString Path = !Key.empty() && Key[0] == '\\' ? AnsiString() : Base;
    size_t Pos = 0;
    while (Pos <= Key.size()) {
        size_t End = Key.find('\\', Pos);
        if (End == AnsiString::npos)
            End = Key.size();
        if (End > Pos) {
            if (!Path.empty())
                Path += '\\';
            Path += Key.substr(Pos, End - Pos);
        }
        Pos = End + 1;
    }
    return Path;
}

// The settings entry of a named value in a key's group.
QString EntryOf(const AnsiString &Group, const AnsiString &Name)
{
    return QString::fromStdString(Group) + '/' + Encoded(Name);
}

} // namespace

struct TRegistry::Store : QSettings
{
    using QSettings::QSettings;

    // While writes are deferred: the values deleted and not written again,
    // which read as missing until they are removed from the file, and
    // whether anything the file holds was changed. A value deleted and
    // written again as it was, or written as it was, changes nothing, and a
    // commit that changes nothing writes nothing.
    QSet<QString> Deleted;
    bool Changed = false;

    // The group of the key last asked about, worked out once for all the
    // values read or written under it.
    bool GroupKnown = false;
    HKEY GroupRoot = 0;
    AnsiString GroupPath;
    AnsiString Group;

    void RemoveDeleted()
    {
        for (const QString &Key : std::as_const(Deleted))
            if (contains(Key)) {
                remove(Key);
                Changed = true;
            }
        Deleted.clear();
    }
};

TRegistry::TRegistry()
    : m_Settings(std::make_unique<Store>(QString::fromStdString(FileName()), QSettings::IniFormat))
{
}

TRegistry::~TRegistry()
{
    // Deferred changes left without a commit are written as the settings
    // close, the deletions with them.
    if (m_Deferred)
        m_Settings->RemoveDeleted();
}

void TRegistry::SetRootKey(HKEY Value)
{
    CloseKey();
    m_RootKey = Value;
}

AnsiString TRegistry::GroupOf(const AnsiString &Path) const
{
    Store &Known = *m_Settings;
    if (Known.GroupKnown && Known.GroupRoot == m_RootKey && Known.GroupPath == Path)
        return Known.Group;
    AnsiString Group = RootName(m_RootKey);
    size_t Pos = 0;
    while (Pos < Path.size()) {
        size_t End = Path.find('\\', Pos);
        if (End == AnsiString::npos)
            End = Path.size();
        Group += '/';
        Group += Encoded(Path.substr(Pos, End - Pos)).toStdString();
        Pos = End + 1;
    }
    Known.GroupKnown = true;
    Known.GroupRoot = m_RootKey;
    Known.GroupPath = Path;
    Known.Group = Group;
    return Group;
}

bool TRegistry::GroupExists(const AnsiString &Group)
{
    // A root always exists; a key exists while it or a key below it holds
    // an entry (its mark at least).
    if (Group.find('/') == AnsiString::npos)
        return true;
    m_Settings->beginGroup(QString::fromStdString(Group));
    const bool Exists = !m_Settings->allKeys().isEmpty();
    m_Settings->endGroup();
    return Exists;
}

bool TRegistry::OpenKey(const AnsiString &Key, bool CanCreate)
{
    if (RootName(m_RootKey) == nullptr)
        return false;
    const AnsiString Path = JoinedPath(m_HasCurrentKey ? m_CurrentPath : AnsiString(), Key);
    const AnsiString Group = GroupOf(Path);
    if (!GroupExists(Group)) {
        if (!CanCreate)
            return false;
        m_Settings->setValue(QString::fromStdString(Group) + '/' + QString::fromLatin1(KeyMark),
                             QString());
        if (!Synced())
            return false;
    }
    m_CurrentPath = Path;
    m_HasCurrentKey = true;
    return true;
}

void TRegistry::CloseKey()
{
    m_CurrentPath.clear();
    m_HasCurrentKey = false;
}

bool TRegistry::KeyExists(const AnsiString &Key)
{
    if (RootName(m_RootKey) == nullptr)
        return false;
    return GroupExists(GroupOf(JoinedPath(m_HasCurrentKey ? m_CurrentPath : AnsiString(), Key)));
}

bool TRegistry::ValueExists(const AnsiString &Name)
{
    if (RootName(m_RootKey) == nullptr)
        return false;
    const QString Entry = EntryOf(GroupOf(m_CurrentPath), Name);
    return !m_Settings->Deleted.contains(Entry) && m_Settings->contains(Entry);
}

AnsiString TRegistry::ReadString(const AnsiString &Name)
{
    if (RootName(m_RootKey) == nullptr)
        return AnsiString();
    const QString Entry = EntryOf(GroupOf(m_CurrentPath), Name);
    if (m_Settings->Deleted.contains(Entry))
        return AnsiString();
    return m_Settings->value(Entry).toString().toStdString();
}

void TRegistry::WriteString(const AnsiString &Name, const AnsiString &Value)
{
    if (RootName(m_RootKey) != nullptr) {
        const QString Entry = EntryOf(GroupOf(m_CurrentPath), Name);
        const QString Text = QString::fromStdString(Value);
        m_Settings->Deleted.remove(Entry);
        if (m_Deferred && m_Settings->contains(Entry) &&
            m_Settings->value(Entry).toString() == Text)
            return;
        m_Settings->setValue(Entry, Text);
        m_Settings->Changed = true;
        if (Synced())
            return;
    }
    throw ERegistryException("Failed to set data for '" + Name + "'");
}

namespace {

constexpr const char *DwordTag = "dword:";
constexpr const char *BinaryTag = "hex:";

bool StartsWith(const AnsiString &S, const char *Prefix)
{
    return S.compare(0, std::strlen(Prefix), Prefix) == 0;
}

int HexDigit(char C)
{
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

} // namespace

int32_t TRegistry::ReadInteger(const AnsiString &Name)
{
    const AnsiString Raw = ValueExists(Name) ? ReadString(Name) : AnsiString();
    const size_t Start = std::strlen(DwordTag);
    if (StartsWith(Raw, DwordTag) && Raw.size() == Start + 8) {
        uint32_t Bits = 0;
        for (size_t I = Start; I < Raw.size(); ++I) {
            const int D = HexDigit(Raw[I]);
            if (D < 0)
                break;
            Bits = Bits << 4 | static_cast<uint32_t>(D);
            if (I + 1 == Raw.size())
                return static_cast<int32_t>(Bits);
        }
    }
    throw ERegistryException("Invalid data type for '" + Name + "'");
}

void TRegistry::WriteInteger(const AnsiString &Name, int32_t Value)
{
    char Text[16];
    std::snprintf(Text, sizeof Text, "%08x", static_cast<uint32_t>(Value));
    WriteString(Name, AnsiString(DwordTag) + Text);
}

bool TRegistry::ReadBool(const AnsiString &Name) { return ReadInteger(Name) != 0; }

void TRegistry::WriteBool(const AnsiString &Name, bool Value) { WriteInteger(Name, Value ? 1 : 0); }

double TRegistry::ReadFloat(const AnsiString &Name)
{
    const AnsiString Raw = ValueExists(Name) ? ReadString(Name) : AnsiString();
    // "hex:" followed by eight bytes "xx,xx,...".
    const size_t Start = std::strlen(BinaryTag);
    if (StartsWith(Raw, BinaryTag) && Raw.size() == Start + 8 * 3 - 1) {
        uint64_t Bits = 0;
        bool Good = true;
        for (int Byte = 0; Byte < 8 && Good; ++Byte) {
            const size_t At = Start + static_cast<size_t>(Byte) * 3;
            const int Hi = HexDigit(Raw[At]);
            const int Lo = HexDigit(Raw[At + 1]);
            Good = Hi >= 0 && Lo >= 0 && (Byte == 7 || Raw[At + 2] == ',');
            Bits |= static_cast<uint64_t>(Hi * 16 + Lo) << (8 * Byte);
        }
        if (Good) {
            double Value;
            std::memcpy(&Value, &Bits, sizeof Value);
            return Value;
        }
    }
    throw ERegistryException("Invalid data type for '" + Name + "'");
}

void TRegistry::WriteFloat(const AnsiString &Name, double Value)
{
    uint64_t Bits;
    std::memcpy(&Bits, &Value, sizeof Bits);
    AnsiString Text = BinaryTag;
    for (int Byte = 0; Byte < 8; ++Byte) {
        char Pair[4];
        std::snprintf(Pair, sizeof Pair, "%02x",
                      static_cast<unsigned>((Bits >> (8 * Byte)) & 0xFF));
        if (Byte > 0)
            Text += ',';
        Text += Pair;
    }
    WriteString(Name, Text);
}

std::vector<uint8_t> TRegistry::ReadBinaryData(const AnsiString &Name)
{
    const AnsiString Raw = ValueExists(Name) ? ReadString(Name) : AnsiString();
    const size_t Start = std::strlen(BinaryTag);
    bool Good =
        StartsWith(Raw, BinaryTag) && (Raw.size() == Start || (Raw.size() - Start) % 3 == 2);
    std::vector<uint8_t> Bytes;
    for (size_t At = Start; Good && At < Raw.size(); At += 3) {
        const int Hi = HexDigit(Raw[At]);
        const int Lo = HexDigit(Raw[At + 1]);
        Good = Hi >= 0 && Lo >= 0 && (At + 2 == Raw.size() || Raw[At + 2] == ',');
        Bytes.push_back(static_cast<uint8_t>(Hi * 16 + Lo));
    }
    if (!Good)
        throw ERegistryException("Invalid data type for '" + Name + "'");
    return Bytes;
}

void TRegistry::WriteBinaryData(const AnsiString &Name, const std::vector<uint8_t> &Bytes)
{
    AnsiString Text = BinaryTag;
    Text.reserve(Text.size() + Bytes.size() * 3);
    for (size_t I = 0; I < Bytes.size(); ++I) {
        char Pair[4];
        std::snprintf(Pair, sizeof Pair, "%02x", static_cast<unsigned>(Bytes[I]));
        if (I > 0)
            Text += ',';
        Text += Pair;
    }
    WriteString(Name, Text);
}

TRegDataType TRegistry::GetDataType(const AnsiString &Name)
{
    if (!ValueExists(Name))
        return rdUnknown;
    const AnsiString Raw = ReadString(Name);
    if (StartsWith(Raw, DwordTag) && Raw.size() == std::strlen(DwordTag) + 8)
        return rdInteger;
    if (StartsWith(Raw, BinaryTag))
        return rdBinary;
    return rdString;
}

bool TRegistry::DeleteValue(const AnsiString &Name)
{
    if (!ValueExists(Name))
        return false;
    if (m_Deferred) {
        m_Settings->Deleted.insert(EntryOf(GroupOf(m_CurrentPath), Name));
        return true;
    }
    m_Settings->remove(EntryOf(GroupOf(m_CurrentPath), Name));
    return Synced();
}

bool TRegistry::Synced()
{
    if (m_Deferred)
        return true;
    m_Settings->sync();
    m_Settings->Changed = false;
    return m_Settings->status() == QSettings::NoError;
}

bool TRegistry::Commit()
{
    m_Deferred = false;
    m_Settings->RemoveDeleted();
    // The file already holds every value: it is not written again.
    if (!m_Settings->Changed)
        return m_Settings->status() == QSettings::NoError;
    return Synced();
}

AnsiString TRegistry::DefaultFileName()
{
    const char *Config = std::getenv("XDG_CONFIG_HOME");
    const AnsiString Dir = Config != nullptr && Config[0] == '/'
                               ? AnsiString(Config)
                               : QDir::homePath().toStdString() + "/.config";
    return Dir + "/" + g_DefaultName;
}

void TRegistry::SetDefaultName(const AnsiString &Name) { g_DefaultName = Name; }

void TRegistry::SetFileName(const AnsiString &FileName) { g_FileName = FileName; }

AnsiString TRegistry::FileName() { return g_FileName.empty() ? DefaultFileName() : g_FileName; }

bool TRegistry::FileDamaged()
{
    const QString Name = QString::fromStdString(FileName());
    if (!QFileInfo::exists(Name))
        return false;
    if (!QFileInfo(Name).isFile())
        return true;
    QSettings Settings(Name, QSettings::IniFormat);
    Settings.allKeys();
    return Settings.status() != QSettings::NoError;
}

int TRegistry::RemoveAbandonedSaves()
{
    const QFileInfo Settings(QString::fromStdString(FileName()));
    // The settings are written under this lock, from the making of their
    // save file to its rename: while it is held here, no copy is writing
    // one, and a save file found is one a killed copy left.
    QLockFile Lock(Settings.absoluteFilePath() + ".lock");
    if (!Lock.tryLock(0))
        return 0;
    const QString Prefix = Settings.fileName() + '.';
    int Removed = 0;
    const QFileInfoList Entries =
        Settings.absoluteDir().entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &Entry : Entries) {
        const QString Name = Entry.fileName();
        if (Name.size() != Prefix.size() + 6 || !Name.startsWith(Prefix) ||
            Entry.ownerId() != ::getuid())
            continue;
        // Qt draws the six characters from letters of both cases and
        // digits; a word of one kind ("backup", "BEFORE", "202612") is more
        // likely a copy the user made, and is left alone.
        bool Unique = true;
        int Lower = 0, Upper = 0, Digits = 0;
        for (const QChar C : Name.mid(Prefix.size())) {
            Unique = Unique && C.unicode() < 128 && C.isLetterOrNumber();
            Lower += C.isLower() ? 1 : 0;
            Upper += C.isUpper() ? 1 : 0;
            Digits += C.isDigit() ? 1 : 0;
        }
        Unique = Unique && (Lower > 0) + (Upper > 0) + (Digits > 0) >= 2;
        if (Unique && QFile::remove(Entry.absoluteFilePath()))
            ++Removed;
    }
    return Removed;
}
