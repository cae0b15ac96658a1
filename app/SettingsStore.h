#pragma once
// The one store of the settings: a `Settings` value read from and written
// to the settings file key by key through the key table, the old settings
// file of earlier versions read into one, and a settings file that cannot
// be read set aside. The store tells no one anything: reading reports what
// it could not use, and the caller decides what the user hears.
#include "app/Settings.h"
#include "platform/vcl/AnsiString.h"

#include <utility>
#include <vector>

// What a read could not use, and what it found beside the settings.
struct SettingsReadReport
{
    // The file is no settings file at all: nothing was read from it.
    bool NotASettingsFile = false;
    // The values passed over, by their stored names, in the order read.
    std::vector<AnsiString> Damaged;
    // Custom output ages that do not increase, as stored; the settings took
    // the default intervals instead. Empty when there were none such.
    std::vector<double> UnorderedAges;
    // The file held the interval type (and read the ages that go with it).
    bool AgesRead = false;
    // An installation left word that this is the first run of the version;
    // the word is gone from the file once read.
    bool FirstRun = false;
};

class SettingsStore
{
public:
    // Key is the settings key the values lie under.
    explicit SettingsStore(AnsiString Key) : FKey(std::move(Key)) {}

    // Reads what the file holds over the values Into has: a key the file
    // lacks, or one whose value cannot be used, leaves the value as it was.
    // A failure part way stops the read; what was read so far stays.
    SettingsReadReport Read(Settings &Into) const;
    // A partial write leaves out what only the end of a run knows (the
    // window, directories, fonts, warnings and the auto-save file's
    // options). The file then holds the old settings or the new ones, never
    // some of each; false when it could not be kept.
    bool Write(const Settings &From, bool Partial) const;

    // Reads the old settings file of earlier versions at Path over Into:
    // false when it could not be read whole (what was read stays).
    static bool ReadOldIniFile(const AnsiString &Path, Settings &Into);
    // Renames the settings file aside so that a fresh one is written: the
    // new name, or empty when it could not be renamed.
    static AnsiString SetFileAside();

private:
    AnsiString FKey;
};

// The leading decimal number of a text, 0 when there is none: the old
// settings file's numbers, and the numbers typed into the options.
double LeadingNumber(const AnsiString &Text);

// A free name beside a file for a copy of it that is set aside.
AnsiString AsideName(const AnsiString &Path);
