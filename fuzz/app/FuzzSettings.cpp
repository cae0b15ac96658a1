// Reads the settings a start-up reads from untrusted bytes: a registry
// file and an old "perlix.ini" (the input split at its first NUL byte),
// then builds the output ages from what was read. No value may make the
// reading fail, loop or build more output ages than a list holds.
#include "app/OptionsSettings.h"
#include "platform/vcl/testing/DialogScript.h"
#include "platform/vcl/TRegistry.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::filesystem::path ScratchDirectory()
{
    static const std::filesystem::path Dir = [] {
        std::string Pattern =
            (std::filesystem::temp_directory_path() / "perlix-fuzz-XXXXXX").string();
        if (!::mkdtemp(Pattern.data()))
            std::abort();
        return std::filesystem::path(Pattern);
    }();
    return Dir;
}

void WriteFile(const std::filesystem::path &Path, const std::string &Bytes)
{
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    // Damaged settings are reported in a message box; the script answers
    // it, as no window can open here.
    if (!DialogScript::Installed())
        DialogScript::Install();
    DialogScript::ClearMessages();
    const std::string Input(reinterpret_cast<const char *>(Data), Size);
    const size_t Split = Input.find('\0');
    // A fresh registry file each run: the settings store caches files by
    // name.
    static uint64_t Run = 0;
    const std::filesystem::path Dir = ScratchDirectory();
    const std::filesystem::path Registry = Dir / ("Perlix" + std::to_string(++Run) + ".ini");
    WriteFile(Registry, Input.substr(0, Split));
    if (Split != std::string::npos)
        WriteFile(Dir / "perlix.ini", Input.substr(Split + 1));
    TRegistry::SetFileName(Registry.string());

    OptionsSettings Settings;
    Settings.ProgramDirectory = Dir.string() + "/";
    Settings.ImportOldIniFile();
    Settings.ReadSettings("");
    Settings.DbLastAge = 85;
    Settings.BuildOutputAges(true);
    if (Settings.OutputAges.size() > static_cast<size_t>(OptionsSettings::MaxOutputAges) + 1)
        std::abort();
    OutputAgeStruct Out;
    Settings.GetOutputAgeStruct(Out);

    std::filesystem::remove(Registry);
    std::filesystem::remove(Dir / "perlix.ini");
    return 0;
}
