/*
 * Stands in for an unavailable window: the constructor and the other members all end in
 * NotInThisVersion, so no object of this class is ever completed.
 */
#include "app/DatabaseWindows.h"

#include "kq/core/KqNotImplementedError.h"

namespace {

// The noreturn mark lets Execute and CohortVariablesChanged end without returning a value.
[[noreturn]] void NotInThisVersion(const char *What, const char *ClassName)
{
    KqThrowNotImplementedError("%s is not available in this version of Perlix.", ClassName, What);
}

constexpr const char *kDefine = "Defining a database from a file";

} // namespace

TfrmDefineDatabaseFromFile::TfrmDefineDatabaseFromFile(TComponent *AOwner) : TForm(AOwner)
{
    NotInThisVersion(kDefine, "TfrmDefineDatabaseFromFile");
}

void TfrmDefineDatabaseFromFile::SetInputFile(const AnsiString &)
{
    NotInThisVersion(kDefine, "TfrmDefineDatabaseFromFile");
}

int32_t TfrmDefineDatabaseFromFile::Execute(int16_t)
{
    NotInThisVersion(kDefine, "TfrmDefineDatabaseFromFile");
}

bool TfrmDefineDatabaseFromFile::CohortVariablesChanged() const
{
    NotInThisVersion(kDefine, "TfrmDefineDatabaseFromFile");
}
