// Merges untrusted bytes as the data files of three Tabulor exports under
// fixed dictionaries (Sex and three age groups, the last "Invalid
// Value(s)"). The first byte chooses plain or gzip-compressed files, counts
// or rates, and a multiple-site import; the rest holds the three files
// separated by NUL bytes. Questions are answered by the dialog script. The
// merge either writes a data file whose every line has the structure
// file's record length, or fails with a library exception or ends at the
// user's word, leaving no data file.
#include "dbui/TImportTB.h"
#include "dbui/TabulorMerge.h"
#include "kq/core/KqException.h"
#include "kq/core/KqIOInterface.h"
#include "platform/vcl/testing/DialogScript.h"

#include "tests/support/ScratchDir.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

std::string Dictionary(const std::string &data, bool gzip, bool rates, bool site)
{
    std::string d = "[System]\r\nOutput filename=" + data +
                    "\r\n[Export Options]\r\nVariable format=numeric\r\nField delimiter=tab\r\n"
                    "Remove thousands separators=true\r\nGZipped=" +
                    (gzip ? "true" : "false") + "\r\n[Variables]\r\n";
    int n = 0;
    if (site)
        d += "Var" + std::to_string(++n) + "Name=Site\r\n";
    d += "Var" + std::to_string(++n) + "Name=Sex\r\n";
    d += "Var" + std::to_string(++n) + "Name=Age\r\n";
    for (const char *statistic : {rates ? "Crude Rate" : "Count", rates ? "" : "Population"})
        if (*statistic != '\0')
            d += "Var" + std::to_string(++n) + "Name=" + statistic + "\r\n";
    if (site)
        d += "[Format=Site]\r\n1=Lung\r\n2=Breast\r\n";
    d += "[Format=Sex]\r\n1=Male\r\n2=Female\r\n"
         "[Format=Age]\r\n0=00-04 years\r\n1=05+ years\r\n2=Invalid Value(s)\r\n";
    return d;
}

void WriteData(const std::string &path, const std::string &bytes, bool gzip)
{
    if (gzip) {
        gzFile out = gzopen(path.c_str(), "wb");
        gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size()));
        gzclose(out);
    } else {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const ScratchDir directory("fuzz-tabulor-merge");
    if (size < 1)
        return 0;
    if (!DialogScript::Installed())
        DialogScript::Install();
    DialogScript::ClearMessages();
    const bool gzip = (data[0] & 1) != 0;
    const bool rates = (data[0] & 2) != 0;
    const bool site = (data[0] & 4) != 0;
    const bool incidence = (data[0] & 8) != 0;
    std::string rest(reinterpret_cast<const char *>(data) + 1, size - 1);
    std::string parts[3];
    for (std::string &part : parts) {
        const size_t nul = rest.find('\0');
        part = rest.substr(0, nul);
        rest = nul == std::string::npos ? std::string() : rest.substr(nul + 1);
    }
    const char *names[] = {"inc", "cancer", "all"};
    std::unique_ptr<TImportTB> dictionaries[3];
    try {
        for (int i = 0; i < 3; ++i) {
            const std::string file = directory / (std::string(names[i]) + ".txt");
            WriteData(file, parts[i], gzip);
            const std::string dic = directory.Write(std::string(names[i]) + ".dic",
                                                    Dictionary(file, gzip, rates, site && i != 2));
            dictionaries[i] = std::make_unique<TImportTB>(dic.c_str());
        }
    } catch (const KqException &) {
        std::abort();
    }
    TabulorExports exports;
    exports.Incidence = incidence ? dictionaries[0].get() : nullptr;
    exports.CancerMortality = dictionaries[1].get();
    exports.AllMortality = dictionaries[2].get();
    exports.UseRates = rates;
    exports.MultipleSite = site;
    const std::string output = directory / "tb000.txd";
    const size_t length =
        (site ? 3 : 0) + 3 + 4 + 10 * (rates ? (incidence ? 3 : 2) : (incidence ? 5 : 3));
    bool written = false;
    try {
        written = MergeTabulorExports(exports, output.c_str(), {});
    } catch (const KqException &) {
    }
    if (!written) {
        if (KqIOInterface::Exists(output.c_str()))
            std::abort();
        return 0;
    }
    const std::string merged = ReadWholeFile(output);
    for (size_t at = 0; at < merged.size();) {
        const size_t end = merged.find("\r\n", at);
        if (end == std::string::npos || end - at != length)
            std::abort();
        at = end + 2;
    }
    KqIOInterface::Delete(output.c_str());
    return 0;
}
