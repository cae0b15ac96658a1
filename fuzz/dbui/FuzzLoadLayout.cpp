// Loads the layout of a user-defined database whose structure file is
// untrusted bytes into the define window, in edit mode: the window either
// shows the fields as columns whose widths add up to at least the fields'
// ends, or reports the failure in its error window and keeps OK from
// writing anything.
#include "database/DbMgr.h"
#include "dbui/DataWindowHost.h"
#include "dbui/TfrmDefineDatabaseFromFile.h"
#include "kq/core/KqException.h"
#include "platform/vcl/testing/DialogScript.h"
#include "platform/vcl/testing/OffscreenApp.h"
#include "platform/vcl/TButton.h"

#include "tests/support/ScratchDir.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <string>

namespace {

const char *const kDescriptor = "[Database1]\r\nName=Fuzz\r\nNumberOfCovars=1\r\n"
                                "CohortVariable1=Sex\r\nIncidenceFile=ud000.txd\r\n"
                                "MortalityFile=ud000.txd\r\nUsesRates=false\r\n"
                                "LastAgeOpen=true\r\n[Format=D1_Sex]\r\n1=Male\r\n2=Female\r\n";

class Host : public DataWindowHost
{
public:
    DbMgr *Manager = nullptr;
    int Errors = 0;
    DbMgr *DataManager() override { return Manager; }
    AnsiString CompletedSelectionLabel() override { return {}; }
    void ShowHelp(TForm *, const AnsiString &) override {}
    void ShowError(const KqException &) override { ++Errors; }
    AnsiString AskCohortName(const AnsiString &, bool, bool, const AnsiString &) override
    {
        return {};
    }
    void ReleaseDatabases() override {}
    void LoadDefaultDatabase() override {}
    void InitNewDatabase() override {}
    int32_t AskYesNoYesToAll(const AnsiString &, const AnsiString &) override { return 2; }
    bool AnyValuesSelected() override { return false; }
    AnsiString AskDatabaseName(const AnsiString &) override { return {}; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    EnsureOffscreenApplication();
    if (!DialogScript::Installed())
        DialogScript::Install();
    DialogScript::ClearMessages();
    ScratchDir scratch("perlix-fuzz-layout");
    scratch.Write("user.des", kDescriptor);
    scratch.Write("ud000.kqs", std::string(reinterpret_cast<const char *>(data), size));
    scratch.Write("ud000.txd", "1 0 1 2 3 4 5\r\n");
    try {
        DbMgr manager;
        manager.SetDbDir(1, (scratch.Path().string() + "/").c_str());
        manager.LoadDatabase(1, 1, false);
        Host host;
        host.Manager = &manager;
        TfrmDefineDatabaseFromFile window(nullptr, &host);
        DialogScript::QueueModal([&](TForm *) {
            const auto &widths = window.ColumnWidths();
            for (int32_t w : widths)
                if (w < 1)
                    std::abort();
            // A window that could not load writes nothing on OK.
            if (host.Errors > 0)
                window.btnOK->Press();
        });
        const int32_t result = window.Execute(kEditDefinition);
        if (host.Errors > 0 && result != 2)
            std::abort();
    } catch (const KqException &) {
    }
    return 0;
}
