#pragma once
// The registry: keys under four roots, each holding named string values.
// Here it is a settings file in ini form, by default one the program names
// under the user's configuration directory. Each root is a section of the
// file, and a key's backslash path ("Software\Publisher\Program\1.0") begins
// the names of its entries there.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/vcl/AnsiString.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/TObject.h"

// The kinds of value a key holds.
enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

PERLIX_VCL_EXCEPTION(ERegistryException, Exception);

using HKEY = uint32_t;
constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HKEY HKEY_USERS = 0x80000003u;

class TRegistry : public TObject
{
public:
    TRegistry();
    ~TRegistry() override;
    TRegistry(const TRegistry &) = delete;
    TRegistry &operator=(const TRegistry &) = delete;

    // HKEY_CURRENT_USER at first. Changing the root closes the open key.
    HKEY RootKey() const { return m_RootKey; }
    void SetRootKey(HKEY Value);

    // A key beginning with "\" is taken from the root, any other from the
    // open key. CanCreate makes a missing key (and the keys above it) and
    // writes it at once. False when the key is missing and not made, or
    // when the root is not one of the four.
    bool OpenKey(const AnsiString &Key, bool CanCreate);
    void CloseKey();
    // The open key's path below the root, without a leading "\"; empty for
    // the root itself or when no key is open.
    const AnsiString &CurrentPath() const { return m_CurrentPath; }
    bool HasCurrentKey() const { return m_HasCurrentKey; }

    bool KeyExists(const AnsiString &Key);
    // Values of the open key (of the root when none is open).
    bool ValueExists(const AnsiString &Name);
    // Empty when the value does not exist.
    AnsiString ReadString(const AnsiString &Name);
    void WriteString(const AnsiString &Name, const AnsiString &Value);
    // Typed values, kept as the registry keeps them: booleans and integers
    // as DWORDs ("dword:" and eight hex digits), floats as the eight bytes of
    // a little-endian double ("hex:" and the bytes), so a float reads back
    // bit for bit. Reading a value that is missing or of another type
    // raises ERegistryException.
    bool ReadBool(const AnsiString &Name);
    void WriteBool(const AnsiString &Name, bool Value);
    int32_t ReadInteger(const AnsiString &Name);
    void WriteInteger(const AnsiString &Name, int32_t Value);
    double ReadFloat(const AnsiString &Name);
    void WriteFloat(const AnsiString &Name, double Value);
    // Binary values, kept as "hex:" and the bytes ("hex:0a,ff"). Reading a
    // value that is missing or of another type raises ERegistryException.
    std::vector<uint8_t> ReadBinaryData(const AnsiString &Name);
    void WriteBinaryData(const AnsiString &Name, const std::vector<uint8_t> &Bytes);
    // The kind of a value by the form it is kept in: rdUnknown when missing.
    TRegDataType GetDataType(const AnsiString &Name);
    // False when there was no such value.
    bool DeleteValue(const AnsiString &Name);

    // From here on changes stay in memory until Commit writes them all at
    // once, so that a file that cannot take them keeps every old value
    // instead of some new ones.
    void DeferWrites() { m_Deferred = true; }
    // Writes what was deferred; false when the file could not take it.
    bool Commit();

    // $XDG_CONFIG_HOME, else ~/.config, followed by "/" and the default name.
    static AnsiString DefaultFileName();
    // The default file's name below the configuration directory, such as
    // "Publisher/Program.ini"; the program names its own before it first
    // reads its settings. "registry.ini" until then.
    static void SetDefaultName(const AnsiString &Name);
    // The file every registry object made from now on uses; empty returns to
    // the default. Tests point it at a scratch file.
    static void SetFileName(const AnsiString &FileName);
    static AnsiString FileName();
    // True when the file exists but cannot be read as a settings file (or
    // not at all): nothing in it can be read, and nothing written to it
    // would be kept.
    static bool FileDamaged();
    // Removes what writes of the file cut short by a kill left beside it
    // (the file's name, '.' and six letters or digits), unless another copy
    // is writing the file now. Answers how many were removed.
    static int RemoveAbandonedSaves();

private:
    // The settings group of a key path below the root, or of the open key.
    AnsiString GroupOf(const AnsiString &Key) const;
    bool GroupExists(const AnsiString &Group);
    // Writes the file unless writes are deferred; false when it failed.
    bool Synced();

    HKEY m_RootKey = HKEY_CURRENT_USER;
    AnsiString m_CurrentPath;
    bool m_HasCurrentKey = false;
    bool m_Deferred = false;
    // The settings file (TRegistry.cpp).
    struct Store;
    std::unique_ptr<Store> m_Settings;
};
