#include "app/DatabaseWindows.h"

#include "kq/core/KqNotImplementedError.h"

namespace {

[[noreturn]] void NotInThisVersion(const char *What, const char *ClassName)
{
    KqThrowNotImplementedError("%s is not available in this version of Perlix.", ClassName, What);
}

constexpr const char *kTabulor = "Importing Tabulor data";

} // namespace

TfrmImportTabulor::TfrmImportTabulor(TComponent *AOwner) : TForm(AOwner)
{
    NotInThisVersion(kTabulor, "TfrmImportTabulor");
}

int16_t TfrmImportTabulor::CreatedDatabase() const
{
    NotInThisVersion(kTabulor, "TfrmImportTabulor");
}
