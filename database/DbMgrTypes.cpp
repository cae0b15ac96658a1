// The three kinds of database: their directories, their descriptor files,
// the upgrade of descriptors written by earlier releases and the first-run
// merge of the previous release's protected databases.
#include "database/AppFiles.h"
#include "database/DbMgr.h"

#include "database/DbQuestions.h"
#include "database/DescriptorLock.h"
#include "database/ImportList.h"
#include "database/TLMDatabase.h"
#include "database/TLMSADatabase.h"
#include "kq/core/KqIniFile.h"
#include "kq/core/KqIniLine.h"
#include "kq/core/KqIniSection.h"
#include "kq/core/KqNullProgress.h"
#include "kq/core/KqWriteBeside.h"
#include "platform/os/Os.h"
#include "platform/os/OsPaths.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr const char *kClassName = "DbMgr";
constexpr int kDescriptorOpenFlags = 0x301; // read, share read, share write

// Callers append a file name straight to the result, so it has to end in a separator. "data"
// becomes "data/", while a directory already ending in either kind of slash is left alone.
KqString WithSeparator(KqString directory)
{
    if (!directory.EndsWith('/') && !directory.EndsWith('\\'))
        directory << "/";
    return directory;
}

// The part of a stored path after its last separator of either kind.
KqString BareName(const KqString &path)
{
    // The larger position is the later separator. In "a\b/c.dat" they stand at 1 and 3, so the
    // name starts at 4 and is "c.dat". Without either kind, both are below 0 and the whole path is
    // the name.
    int32_t cut = std::max(path.Find('\\', 0, true), path.Find('/', 0, true));
    return cut < 0 ? path : path.GetSubstring(cut + 1);
}

// "D<n>_SA<m>" with both numbers above 0: a sensitivity-analysis cohort.
bool IsCohortSectionName(const char *bracketed)
{
    // The brackets are optional here, so both the bracketed and the bare form of a name are
    // accepted.
    KqString name(bracketed);
    if (name.BeginsWith("["))
        name.Remove(0, 1);
    if (name.EndsWith(']'))
        name.Truncate(static_cast<uint32_t>(name.GetLength() - 1));
    const char *p = name.GetCString();
    // Reads digits at p and leaves p after them. No digits, or a value above 1000000, gives 0,
    // which the caller turns down; stopping there also keeps a long run of digits from
    // overflowing.
    auto number = [&p]() {
        long value = 0;
        bool any = false;
        while (std::isdigit(static_cast<unsigned char>(*p))) {
            value = value * 10 + (*p++ - '0');
            any = true;
            if (value > 1000000)
                return 0L;
        }
        return any ? value : 0L;
    };
    // The order of the tests is the parser, as each one moves p along. The first mismatch returns
    // at once, so p is not read beyond the closing zero of a short name. "D12_SA3" passes;
    // "D0_SA3" and "D12_SA3x" do not.
    if (*p++ != 'D' || number() <= 0 || *p++ != '_' || *p++ != 'S' || *p++ != 'A')
        return false;
    return number() > 0 && *p == '\0';
}

// A test of the beginning only, with the opening bracket included, so anything may follow the
// word, not just a number.
bool IsDatabaseSectionName(const char *bracketed)
{
    return KqString(bracketed).BeginsWith("[Database");
}

} // namespace

// Makes one slot for each kind, with the kind's number as its index. No descriptor is opened here;
// that happens when SetDbDir or EnableGlobalDes runs.
DbMgr::DbMgr()
{
    m_types.resize(kDbKindCount);
    for (int16_t type = kDbProtected; type < kDbKindCount; ++type)
        m_types[type].type = type;
    m_databases.resize(kDbKindCount);
}

// Databases go before descriptors, because they are built from the entry that holds the
// descriptor. Retired databases likewise go before retired descriptors. An exception must not
// leave a destructor, as that would end the program.
DbMgr::~DbMgr()
{
    try {
        m_retiredDatabases.clear();
        m_retiredDescriptors.clear();
        for (int16_t type = kDbKindCount - 1; type >= kDbProtected; --type)
            m_databases[type].Erase();
        for (int16_t type = kDbKindCount - 1; type >= kDbProtected; --type) {
            delete m_types[type].descriptor;
            m_types[type].descriptor = nullptr;
        }
    } catch (KqException &) {
        // Nothing to tell at the end of the manager's life.
    }
}

// A negative type is refused here and in Type. Methods that take it to mean the current kind, such
// as GetDbDir, put the real kind in its place before calling.
KqPointerVector<TLMDatabase> &DbMgr::List(int16_t type)
{
    if (type < 0)
        KqGenerateException("The database type must be non-negative.", kClassName);
    return m_databases[type];
}

DatabaseTypeStruct &DbMgr::Type(int16_t type)
{
    if (type < 0)
        KqGenerateException("The database type must be non-negative.", kClassName);
    return m_types[type];
}

const char *DbMgr::GetDescriptorName(int16_t type)
{
    switch (type) {
    case kDbProtected:
        return "protected.des";
    case kDbUserDefined:
        return "user.des";
    case kDbSensitivityAnalysis:
        return "SA.des";
    default:
        return "";
    }
}

// The name is appended without a separator, so the stored directory has to end in one. SetDbDir
// adds it before storing.
KqString DbMgr::DescriptorPath(int16_t type)
{
    KqString path(Type(type).directory.GetFullPath());
    path << GetDescriptorName(type);
    return path;
}

// Empties the list and leaves the descriptor open. DisableGlobalDes does the opposite, so dropping
// a kind entirely takes both.
void DbMgr::DeleteDatabases(int16_t type)
{
    KqPointerVector<TLMDatabase> &list = List(type);
    list.Erase();
}

KqString DbMgr::GetDefaultDbDir(int16_t type)
{
    return KqWithCallpath("GetDefaultDbDir(short)", kClassName, [&] {
        KqString base(os::DocumentsDirectory().c_str());
        // Without a documents directory the program's own directory is the base.
        if (base.GetIsEmpty())
            base = GetExeDirectory();
        // Trailing slashes are cut because the next text begins with one: "/docs/" gives
        // "/docs/Perlix/data/user/" for user databases.
        while (base.EndsWith('/'))
            base.Truncate(static_cast<uint32_t>(base.GetLength() - 1));
        base << "/Perlix/";
        base << (type == kDbProtected     ? "data/protected/"
                 : type == kDbUserDefined ? "data/user/"
                                          : "data/SA/");
        return base;
    });
}

// A negative type means the current kind.
KqString DbMgr::GetDbDir(int16_t type)
{
    return KqWithCallpath("GetDbDir(short)", kClassName, [&] {
        return KqString(Type(type < 0 ? m_currentDbType : type).directory.GetFullPath());
    });
}

// The manager keeps ownership of the descriptor. The pointer is null while the kind is disabled
// and must not be kept across EnableGlobalDes, DisableGlobalDes or RefreshGlobalDes, which delete
// the object.
KqIniFile *DbMgr::GetDesFile(int16_t type)
{
    return KqWithCallpath("GetDesFile(short)", kClassName,
                          [&] { return Type(type < 0 ? m_currentDbType : type).descriptor; });
}

// Opens the kind's descriptor afresh from its directory and builds one database object for each
// numbered section. Whatever the kind held before is dropped first, so it can be called on an open
// kind.
void DbMgr::EnableGlobalDes(int16_t type)
{
    KqWithCallpath("EnableGlobalDes(short)", kClassName, [&] {
        DatabaseTypeStruct &kind = Type(type);
        KqString path = DescriptorPath(type);
        DeleteDatabases(type);
        delete kind.descriptor;
        // Cleared before the new file is opened. If opening raises, the entry holds null instead
        // of a deleted pointer, and SetDbDir recognises the failure by that null.
        kind.descriptor = nullptr;
        kind.descriptor = new KqIniFile(path, true, true, kDescriptorOpenFlags);

        int16_t count = 0;
        // Counting stops at the first number missing: sections 1, 2 and 4 give 2 databases. The
        // limit keeps count + 1 within the range of int16_t.
        while (count < INT16_MAX) {
            KqString name("Database");
            name << static_cast<int16_t>(count + 1);
            if (GetKqIniSection(kind.descriptor, name) == nullptr)
                break;
            ++count;
        }
        KqPointerVector<TLMDatabase> &list = List(type);
        // Databases are numbered from 0 here, while their sections count from 1.
        for (int16_t i = 0; i < count; ++i) {
            if (type == kDbSensitivityAnalysis)
                list.push_back(new TLMSADatabase(kind, i));
            else
                list.push_back(new TLMDatabase(kind, i));
        }
    });
}

// Closes the descriptor only; the kind's databases stay in their list until DeleteDatabases or
// EnableGlobalDes empties it.
void DbMgr::DisableGlobalDes(int16_t type)
{
    KqWithCallpath("DisableGlobalDes(short)", kClassName, [&] {
        DatabaseTypeStruct &kind = Type(type);
        delete kind.descriptor;
        kind.descriptor = nullptr;
    });
}

// Reads the descriptor again from disk, so changes not yet written to it are lost.
void DbMgr::RefreshGlobalDes(int16_t type)
{
    KqWithCallpath("RefreshGlobalDes(short)", kClassName, [&] {
        DisableGlobalDes(type);
        EnableGlobalDes(type);
    });
}

// Returns true or raises an exception that says what is wrong; it does not return false. The
// kind's current directory and open descriptor are left untouched.
bool DbMgr::TestDbDir(int16_t type, KqString directory)
{
    return KqWithCallpath("TestDbDir(short, KqString)", kClassName, [&] {
        const char *word = GetDatabaseTypeName(type);
        if (!KqIOInterface::Exists(directory)) {
            KqGenerateException(
                "\"%s\" does not exist.  Cannot set the directory for %s databases.", kClassName,
                directory.GetCString(), word);
        }
        directory = WithSeparator(directory);
        KqString descriptor(directory);
        descriptor << GetDescriptorName(type);
        bool present = KqIOInterface::Exists(descriptor);
        // A missing descriptor is no error for user and sensitivity-analysis databases: it is
        // begun by opening it here. Protected databases must come with theirs.
        if (!present && type != kDbProtected) {
            KqIniFile created(descriptor, true, true, kDescriptorOpenFlags);
            return true;
        }
        if (!present) {
            KqGenerateException("The database description file %s does not exist.\r\nThis file "
                                "must exist in order to use %s as a protected database directory.",
                                kClassName, descriptor.GetCString(), directory.GetCString());
        }
        // These kinds are changed by the user, so write access is what matters and the contents
        // are not examined. A protected directory is tested the other way round, by its contents
        // alone.
        if (type != kDbProtected) {
            if (!KqIOInterface::CanOpen(descriptor, KQIO_WRITE)) {
                KqGenerateException(
                    "You must have write access to %s.\r\n\tMake sure you have "
                    "access to write to the file, and device containing the file.  ",
                    kClassName, descriptor.GetCString());
            }
            return true;
        }

        // Only the first database is examined: it needs a section of labels for its first variable
        // and a mortality file that is present.
        bool defined = false;
        bool dataPresent = false;
        KqString mortalityPath;
        {
            // The inner block closes this descriptor before the result is judged, so the test
            // leaves no second one open when SetDbDir opens its own.
            KqIniFile ini(descriptor, true, true, kDescriptorOpenFlags);
            KqIniSection *first = nullptr;
            if (ini.GetSectionIndex("Database1", 0, false) >= 0)
                first = GetKqIniSection(&ini, "Database1");
            bool oldStyle = false;
            if (first != nullptr) {
                KqString variable(first->GetString("CohortVariable1", ""));
                if (variable.GetIsEmpty()) {
                    // Descriptors not yet upgraded name the variable under this key. They may also
                    // hold a whole path for the mortality file, so just its name is looked for in
                    // the directory, as UpgradeDes would leave it.
                    variable = first->GetString("Covariate1", "");
                    oldStyle = !variable.GetIsEmpty();
                }
                defined = GetKqIniSection(&ini, GetFormatSectionName(1, variable)) != nullptr;
                KqString mortality(first->GetString("MortalityFile", ""));
                if (oldStyle)
                    mortality = BareName(mortality);
                if (!mortality.GetIsEmpty()) {
                    mortalityPath = directory;
                    mortalityPath << mortality;
                    dataPresent = KqIOInterface::Exists(mortalityPath);
                }
            }
        }
        if (!defined || !dataPresent) {
            KqString message(descriptor);
            message << " is not a valid protected database description file.\r\n"
                    << "\tMake sure the first database is properly defined";
            // The file is mentioned only if the descriptor names one; otherwise there is no path
            // to show.
            if (!dataPresent && !mortalityPath.GetIsEmpty())
                message << " and the file:\r\n\t" << mortalityPath << "\r\n\texists";
            message << ".";
            KqGenerateException("%s", kClassName, message.GetCString());
        }
        return true;
    });
}

// Tests the directory, switches the kind to it, clears up unfinished work, reports damage and last
// offers the upgrade. An exception from the test leaves the old directory in use, while a refused
// upgrade has to be undone by hand below.
void DbMgr::SetDbDir(int16_t type, KqString directory)
{
    KqWithCallpath("SetDbDir(short, KqString)", kClassName, [&] {
        DatabaseTypeStruct &kind = Type(type);
        directory = WithSeparator(directory);
        // Both are kept for the way back if the upgrade is refused.
        KqFileName previous(kind.directory);
        bool wasOpen = kind.descriptor != nullptr;
        try {
            TestDbDir(type, directory);
            // What a copy that died while changing the folder left behind
            // is finished or undone before the descriptor is read: a set
            // finished now may have replaced it. A save it could not finish
            // is told of, with where its files are.
            for (const KqUnfinishedSave &save : KqRemoveAbandonedSaves(directory.GetCString()))
                Alert(save.message, "Unfinished save");
            // The order matters: the old descriptor is closed while its directory is still set,
            // and EnableGlobalDes builds its path from the directory, so that must be stored
            // before the call.
            DisableGlobalDes(type);
            kind.directory.Set(directory);
            EnableGlobalDes(type);
        } catch (KqException &error) {
            // A kind left without a descriptor tells every later change why.
            if (kind.descriptor == nullptr)
                m_refusedFolder[type] = error.GetMessage();
            throw;
        }
        // The kind is open again, so a reason noted at an earlier failure no longer applies.
        m_refusedFolder[type].clear();
        if (kind.descriptor != nullptr && ImportList::Left(kind.descriptor->GetName())) {
            // An import list is another copy's import in progress unless the
            // descriptor's lock is ours, and the files it names belong to a
            // database unless the descriptor, read again now, lists none.
            DescriptorLock lock(LockPath(type));
            ReloadIfChanged(type);
            // The descriptor is taken from the entry after the reload, not from a pointer fetched
            // before it.
            ImportList::CleanUp(*kind.descriptor);
        }
        // Damage is only told to the user; the directory stays set and the databases that could be
        // read are usable.
        ReportDamage(type);
        if (!DoesDesNeedUpgrading(type))
            return;

        const char *word = GetDatabaseTypeName(type);
        KqString path = DescriptorPath(type);
        const char *file = GetDescriptorName(type);
        KqString question;
        question << "The database description file:\r\n"
                 << path << "\r\n"
                 << "needs to be updated to work properly with Perlix " << kVersion << ".\r\n"
                 << "\r\n"
                 << "Note that by updating the file, the " << word << " "
                 << "databases defined in this file will\r\n"
                 << "no longer be usable with earlier versions of Perlix.\r\n"
                 << "\r\n"
                 << "The existing file will be saved as:\r\n"
                 << path << ".old.\r\n"
                 << "In order to use the " << word << " "
                 << "databases defined in this file with an earlier\r\n"
                 << "version of Perlix, you must rename the backup file "
                 << "(" << file << ".old) "
                 << "to " << file << ".\r\n"
                 << "\r\n"
                 << "Update file?";
        // A silent upgrade counts as a yes without asking. With nobody to ask, the answer is no
        // and the directory is refused.
        bool upgrade = m_silentUpgrade || (m_questions != nullptr &&
                                           m_questions->AskYesNo(question, "Update database"));
        if (!upgrade) {
            // The kind goes back to the directory it had before.
            DisableGlobalDes(type);
            // DisableGlobalDes leaves the list alone, so the new directory's databases are removed
            // here. If the kind was not open before, nothing else would clear them.
            DeleteDatabases(type);
            // Restored before EnableGlobalDes, which reads from whatever directory is stored.
            kind.directory = previous;
            if (wasOpen)
                EnableGlobalDes(type);
            KqString refusal;
            refusal.printf("Cannot set the directory for %s databases to %s.", word,
                           directory.GetCString());
            if (!wasOpen)
                m_refusedFolder[type] = refusal.GetCString();
            KqGenerateException("%s", kClassName, refusal.GetCString());
        }
        UpgradeDes(type);
    });
}

// Alerts the user to lines outside any section and to databases that a gap in the numbering hides.
// It changes nothing, and a kind without a descriptor is passed over.
void DbMgr::ReportDamage(int16_t type)
{
    KqIniFile *ini = Type(type).descriptor;
    if (ini == nullptr)
        return;
    // The databases are read as [Database1], [Database2] ... up to the first
    // number missing: a damaged head hides every database after it.
    int32_t listed = GetNumDatabases(type);
    int32_t hidden = 0;
    for (int32_t i = 0; i < ini->GetNumSections(); ++i) {
        const char *name = ini->GetSectionName(i);
        if (name == nullptr || !IsDatabaseSectionName(name))
            continue;
        // The number ends at the first character that is not a digit, so "[Database7]" gives 7.
        int32_t number = std::atoi(name + std::strlen("[Database"));
        // With 2 databases listed, number 3 is the one missing, so sections numbered 4 and up are
        // hidden. A name without a number gives 0 and is not counted. Only whether the total is
        // above 0 matters below.
        hidden += number > listed + 1 ? 1 : 0;
    }
    if (ini->GetStrayLineCount() == 0 && hidden == 0)
        return;
    KqString message;
    message << "The database descriptor file " << ini->GetName() << " is damaged";
    if (ini->GetStrayLineCount() > 0) {
        message << ": the line \"" << ShownText(ini->GetFirstStrayLine())
                << "\" belongs to no section";
    }
    message << ".\r\n";
    // Hidden databases are the more serious news, so they replace the general warning when both
    // kinds of damage are found.
    if (hidden > 0) {
        message << "The " << GetDatabaseTypeName(type) << " databases from number "
                << static_cast<int32_t>(listed + 1) << " on are not shown.";
    } else {
        message << "Some of the " << GetDatabaseTypeName(type)
                << " databases it describes may be incomplete.";
    }
    Alert(message, "Database descriptor");
}

// Two signs mark an old descriptor: a key beginning with "Covariate" in a database section, or a
// backslash in a mortality file's name. UpgradeDes has to remove both, or the user would be asked
// again at the next opening.
bool DbMgr::DoesDesNeedUpgrading(int16_t type)
{
    return KqWithCallpath("DoesDesNeedUpgrading(short)", kClassName, [&] {
        KqIniFile *ini = Type(type).descriptor;
        for (int32_t i = 0; ini != nullptr && i < ini->GetNumSections(); ++i) {
            KqIniSection *section = ini->GetSection(i);
            const char *name = section->GetName();
            if (name == nullptr)
                continue;
            if (IsDatabaseSectionName(name)) {
                for (int32_t l = 0; l < section->GetNumLines(); ++l) {
                    if (KqString(section->GetLine(l)->GetKey()).BeginsWith("Covariate"))
                        return true;
                }
            }
            // Sensitivity-analysis descriptors are judged by the file names in their cohort
            // sections, the other kinds by those in their database sections.
            bool counted = type == kDbSensitivityAnalysis
                               ? !IsDatabaseSectionName(name) && IsCohortSectionName(name)
                               : IsDatabaseSectionName(name);
            if (counted && KqString(section->GetString("MortalityFile", "")).Find('\\') >= 0)
                return true;
        }
        return false;
    });
}

// Changes the open descriptor in memory, writes it and loads it again. Its tests match those in
// DoesDesNeedUpgrading, and the two must be changed together.
void DbMgr::UpgradeDes(int16_t type)
{
    KqWithCallpath("UpgradeDes(short)", kClassName, [&] {
        KqIniFile *ini = Type(type).descriptor;
        KqString path = DescriptorPath(type);
        KqString old(path);
        old << ".old";
        KqNullProgress progress;
        // The destination comes first. The copy has to be made before the write below, so that the
        // backup holds the descriptor as it was.
        KqIOInterface::Copy(old, path, progress);
        for (int32_t i = 0; i < ini->GetNumSections(); ++i) {
            KqIniSection *section = ini->GetSection(i);
            const char *name = section->GetName();
            if (name == nullptr)
                continue;
            if (IsDatabaseSectionName(name)) {
                for (int32_t l = 0; l < section->GetNumLines(); ++l) {
                    KqIniLine *line = section->GetLine(l);
                    KqString key(line->GetKey());
                    if (key.BeginsWith("Covariate")) {
                        KqString renamed("CohortVariable");
                        // "Covariate" has 9 letters, so what follows is the number: "Covariate2"
                        // becomes "CohortVariable2". The value of the line is kept.
                        renamed << key.GetSubstring(9);
                        line->SetKey(renamed);
                    }
                }
            }
            bool counted = type == kDbSensitivityAnalysis
                               ? !IsDatabaseSectionName(name) && IsCohortSectionName(name)
                               : IsDatabaseSectionName(name);
            // A section that does not count gets an empty name, which has no backslash and is
            // skipped by the next test.
            KqString mortality(counted ? section->GetString("MortalityFile", "") : "");
            if (mortality.Find('\\') < 0)
                continue;
            // Only the stored name changes; the data file is not moved, so it is expected in the
            // descriptor's own directory from now on.
            section->SetString("MortalityFile", BareName(mortality));
            KqString incidence(section->GetString("IncidenceFile", ""));
            // Incidence is optional, and an absent entry is not written as an empty one.
            if (!incidence.GetIsEmpty())
                section->SetString("IncidenceFile", BareName(incidence));
        }
        ini->Write(true, kDescriptorOpenFlags);
        // The write must come first, because this deletes the descriptor object and reads the file
        // from disk. The local pointer is no longer valid afterwards.
        RefreshGlobalDes(type);
    });
}

void DbMgr::MergePreviousVersions()
{
    // Not cleared again here, so a later SetDbDir upgrades an old descriptor without asking.
    m_silentUpgrade = true;
    try {
        KqString directory = GetExeDirectory();
        directory << "data/protected/";
        MergePreviousVersionsIn(directory);
    } catch (KqException &) {
        // The merge is a courtesy of the first run: it reports nothing.
    }
}

// Appends the databases of the earlier descriptor to the present one under the next free numbers,
// taking those whose data files are in the directory.
void DbMgr::MergePreviousVersionsIn(KqString directory)
{
    m_silentUpgrade = true;
    try {
        directory = WithSeparator(directory);
        KqString oldPath(directory);
        oldPath << "protected.des.previousversions";
        // Having no earlier descriptor is the usual case, since a completed merge deletes it.
        if (!KqIOInterface::Exists(oldPath))
            return;
        KqString newPath(directory);
        newPath << "protected.des";
        bool merged = false;
        {
            KqIniFile oldDes(oldPath, true, true, kDescriptorOpenFlags);
            KqIniFile newDes(newPath, true, true, kDescriptorOpenFlags);
            // Finds the first free number: with databases 1 to 3 present, n ends at 4.
            int16_t n = 1;
            for (;;) {
                KqString name("Database");
                name << n;
                if (newDes.GetSectionIndex(name, 0, false) < 0)
                    break;
                ++n;
            }
            // The counter m follows the old numbers and n the new ones, and n moves only when a
            // database is added. If the old descriptor has 1 to 3, the files of 2 are absent and n
            // starts at 4, then 1 becomes 4 and 3 becomes 5, without a gap.
            for (int16_t m = 1;; ++m) {
                KqString name("Database");
                name << m;
                KqIniSection *old = GetKqIniSection(&oldDes, name);
                if (old == nullptr)
                    break;
                // Files are looked for in the protected directory, whether
                // the old descriptor held bare names or whole paths.
                KqString incidence = BareName(old->GetString("IncidenceFile", ""));
                KqString mortality = BareName(old->GetString("MortalityFile", ""));
                KqString incidencePath(directory), mortalityPath(directory);
                incidencePath << incidence;
                mortalityPath << mortality;
                // Incidence may be left out, but a file that is named must be there. Mortality is
                // required in any case.
                if (!incidence.GetIsEmpty() && !KqIOInterface::Exists(incidencePath))
                    continue;
                if (mortality.GetIsEmpty() || !KqIOInterface::Exists(mortalityPath))
                    continue;
                KqString target("Database");
                target << n;
                KqIniSection *added = newDes.AddSection(target);
                // Lines are copied as they stand, so old keys and whole paths come along.
                // DoesDesNeedUpgrading will notice them when the directory is opened.
                for (int32_t l = 0; l < old->GetNumLines(); ++l)
                    added->SetString(old->GetLine(l)->GetKey(), old->GetLine(l)->GetValue());
                int32_t variables = old->GetInt("NumberOfCovars", 0);
                for (int32_t j = 1; j <= variables && j <= TLMDatabase::kMaxCohortVariables; ++j) {
                    KqString key("CohortVariable");
                    key << j;
                    KqString variable(old->GetString(key, ""));
                    // Falls back to the older key, as the descriptor may come from before the
                    // renaming.
                    if (variable.GetIsEmpty()) {
                        KqString oldKey("Covariate");
                        oldKey << j;
                        variable = old->GetString(oldKey, "");
                    }
                    KqIniSection *labels =
                        GetKqIniSection(&oldDes, GetFormatSectionName(m, variable));
                    if (labels == nullptr)
                        continue;
                    // The labels' section name contains the database's number, so it is read under
                    // m and written under n.
                    KqIniSection *copy = newDes.AddSection(GetFormatSectionName(n, variable));
                    for (int32_t l = 0; l < labels->GetNumLines(); ++l)
                        copy->SetString(labels->GetLine(l)->GetKey(),
                                        labels->GetLine(l)->GetValue());
                }
                // Written once the database and its labels are both in, so the ones already added
                // are on disk if a later one raises.
                newDes.Write(true, kDescriptorOpenFlags);
                ++n;
            }
            // Reached only when the loop has run to its end; an exception skips it and the old
            // file stays. Both descriptors are closed at the end of this block, before the old
            // file is deleted.
            merged = true;
        }
        // The old file goes only once everything in it has been merged.
        if (merged)
            KqIOInterface::Delete(oldPath);
    } catch (KqException &) {
        // The merge is a courtesy of the first run: it reports nothing.
    }
}
