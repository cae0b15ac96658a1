// The program's files: its directory, unique data file names, descriptor
// section names, and the tests of session and database export files.
#include "database/AppFiles.h"

#include "kq/core/KqFileName.h"
#include "kq/core/KqIO.h"
#include "kq/core/KqIniFile.h"
#include "kq/core/KqIniSection.h"
#include "platform/os/Os.h"
#include "platform/os/OsTempFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace {

// Finds and checks file names, recognises files by their opening bytes, and builds and looks up
// the section names of descriptor files. The functions keep no state between calls: a free name is
// only an observation until ReserveUniqueFilename has created the file, which is why that function
// searches again after losing a race. The section name builders return names without brackets, and
// GetKqIniSection adds them. The two magic tests treat short files differently, so they do not
// share one reader.
constexpr const char *kClassName = "lmUtils";

// Whether the file exists and begins with the magic bytes, NUL included.
bool BeginsWithMagic(const char *fileName, const char *magic)
{
    if (fileName == nullptr || !KqIOInterface::Exists(fileName))
        return false;
    // Counting the NUL makes the match end where the magic ends: a file opening with
    // "PERLIX_DATABASE2" is refused at its 16th byte. The magic with its NUL must fit the 32-byte
    // buffer below.
    uint32_t length = static_cast<uint32_t>(std::strlen(magic) + 1);
    char bytes[32] = {};
    KqIO file(fileName, KQIO_READ);
    file.Read(bytes, length, true);
    file.Close();
    return std::memcmp(bytes, magic, length) == 0;
}

} // namespace

KqString GetExeDirectory()
{
    return KqWithCallpath("GetExeDirectory()", kClassName, [] {
        KqFileName name(os::ExecutablePath().c_str());
        name.SetFileName("");
        name.SetExtension("");
        return KqString(name.GetFullPath());
    });
}

KqString GetUniqueFilename(const char *directory, const char *base, const char *extension)
{
    return KqWithCallpath("GetUniqueFilename(char *, char *, char *)", kClassName, [&] {
        bool bare = extension == nullptr || *extension == '\0';
        for (int32_t counter = 0;; ++counter) {
            KqString stem;
            // The parts are joined as they are, so the directory must bring its own trailing
            // separator and the extension its own dot: "data/", "db" and counter 7 give
            // "data/db007".
            stem.printf("%s%s%03d", directory, base, counter);
            if (!bare) {
                KqString candidate(stem);
                candidate << extension;
                if (!KqIOInterface::Exists(candidate))
                    return candidate;
                continue;
            }
            // Both names must be free, since the stem stands for the pair: a leftover db000.kqs
            // alone moves the search on to db001.
            KqString data(stem), structure(stem);
            data << ".txd";
            structure << ".kqs";
            if (!KqIOInterface::Exists(data) && !KqIOInterface::Exists(structure))
                return stem;
        }
    });
}

KqString ReserveUniqueFilename(const char *directory, const char *base, const char *extension)
{
    return KqWithCallpath("ReserveUniqueFilename(char *, char *, char *)", kClassName, [&] {
        for (;;) {
            // The empty extension asks for a stem whose data and structure files are both free.
            // When ".txd" is then added and another process creates that file first, the next
            // search sees it and passes on to a later counter.
            KqString name = GetUniqueFilename(directory, base, "");
            name << extension;
            if (os::CreateNewFile(name.GetCString()))
                return name;
            // Another copy made it between the look and the making: the next
            // free name is ours. Any other refusal is the caller's.
            if (errno != EEXIST)
                KqThrowFileOpenFailed(name, "creating");
        }
    });
}

bool IsPlainFileName(const char *name)
{
    if (name == nullptr || *name == '\0' || std::strcmp(name, ".") == 0 ||
        std::strcmp(name, "..") == 0)
        return false;
    for (const char *c = name; *c != '\0'; ++c) {
        // Both separators and the colon are refused on every platform. Without the unsigned cast,
        // bytes from 0x80 up would be negative where char is signed, and names with accented
        // letters would fail the control character test.
        if (*c == '/' || *c == '\\' || *c == ':' || static_cast<unsigned char>(*c) < 0x20)
            return false;
    }
    return true;
}

bool HasLineBreak(const KqString &text)
{
    // Going by the stored length, not to the first NUL, is what lets a NUL inside the text be
    // found.
    for (int32_t i = 0; i < text.GetLength(); ++i) {
        char c = text.GetCharAt(i);
        if (c == '\r' || c == '\n' || c == '\0')
            return true;
    }
    return false;
}

KqString ShownText(const KqString &text)
{
    constexpr int32_t kMostShown = 80;
    KqString shown;
    // The limit counts characters of the source, not of the result: 80 line feeds come out as 160
    // characters, and the dots appear only from the 81st source character on.
    for (int32_t i = 0; i < text.GetLength() && i < kMostShown; ++i) {
        unsigned char c = static_cast<unsigned char>(text.GetCharAt(i));
        if (c == '\r') {
            shown << "\\r";
        } else if (c == '\n') {
            shown << "\\n";
        } else if (c == '\0') {
            shown << "\\0";
        } else if (c < 0x20 || c == 0x7F) {
            KqString code;
            // A tab becomes \x09. Bytes from 0x80 up do not come here and are copied unchanged.
            code.printf("\\x%02X", c);
            shown << code;
        } else {
            char one[2] = {static_cast<char>(c), '\0'};
            shown << one;
        }
    }
    if (text.GetLength() > kMostShown)
        shown << "...";
    return shown;
}

KqIniSection *GetKqIniSection(KqIniFile *ini, KqString name)
{
    return KqWithCallpath("GetKqIniSection(KqIniFile *, KqString)", kClassName,
                          [&]() -> KqIniSection * {
                              if (ini == nullptr)
                                  return nullptr;
                              // The name is a by-value copy, so the caller's text keeps its form;
                              // "D1_SA2" is looked up as "[D1_SA2]".
                              if (!name.BeginsWith("["))
                                  name.Insert("[", 0);
                              if (!name.EndsWith(']'))
                                  name << "]";
                              for (int32_t i = 0; i < ini->GetNumSections(); ++i) {
                                  const char *sectionName = ini->GetSectionName(i);
                                  if (sectionName != nullptr && name == sectionName)
                                      return ini->GetSection(i);
                              }
                              return nullptr;
                          });
}

KqString GetFormatSectionName(int16_t databaseNumber, const char *variable)
{
    KqString name;
    // Number 2 and variable "Sex" give "Format=D2_Sex"; a null variable leaves the part after the
    // underscore empty.
    name.printf("Format=D%d_%s", databaseNumber, variable != nullptr ? variable : "");
    return name;
}

KqString GetCohortSectionName(int16_t databaseNumber, int16_t cohortNumber)
{
    KqString name;
    name.printf("D%d_SA%d", databaseNumber, cohortNumber);
    return name;
}

bool IsPerlixDatabaseFile(const char *fileName)
{
    return KqWithCallpath("IsPerlixDatabaseFile(char *)", kClassName,
                          [&] { return BeginsWithMagic(fileName, kDatabaseFileMagic); });
}

bool IsPerlixSessionFile(const char *fileName)
{
    if (fileName == nullptr)
        return false;
    std::ifstream in(fileName, std::ios::binary);
    // The array size includes the NUL, so a database export file is not taken for a session: its
    // seventh byte is '_'. A stream that failed to open reads nothing, and the count check below
    // then answers false.
    char bytes[sizeof kSessionFileMagic] = {};
    in.read(bytes, sizeof bytes);
    return in.gcount() == static_cast<std::streamsize>(sizeof bytes) &&
           std::memcmp(bytes, kSessionFileMagic, sizeof bytes) == 0;
}

bool IsSessionVersionSupported(int16_t version)
{
    // The versions are a list, not a range: 51 is refused.
    return version == 50 || version == 52 || version == 53;
}
