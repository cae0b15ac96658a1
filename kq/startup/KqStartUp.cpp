/*
 * Builds the library's process-wide tables at start-up and takes them down at shut-down, each time
 * running a replaceable hook at the end. Start-up first deletes the format library and the
 * file-type vector that an earlier call left.
 */
#include "kq/startup/KqStartUp.h"

#include "kq/clustered/CBFFileType.h"
#include "kq/clustered/PADFileClustered.h"
#include "kq/core/KqAlloc.h"
#include "kq/core/KqException.h"
#include "kq/core/KqIOSystem.h"
#include "kq/file/KqAddAction.h"
#include "kq/file/KqAppendAction.h"
#include "kq/file/KqDeleteAction.h"
#include "kq/file/KqField.h"
#include "kq/file/KqFilter.h"
#include "kq/file/KqFlagType.h"
#include "kq/file/KqFormatLib.h"
#include "kq/file/KqInsertAction.h"
#include "kq/file/KqModifyAction.h"
#include "kq/file/KqNullAction.h"
#include "kq/file/KqRecordAction.h"
#include "kq/file/KqRemoveAction.h"
#include "kq/file/KqReplaceAction.h"
#include "kq/file/KqUpdateAction.h"
#include "kq/text/GZipFileType.h"
#include "kq/text/TXDFileType.h"
#include "kq/text/TXVFileType.h"

namespace {
// Must cover the highest index filled in KqStartUp: slots 0 to 4 need 5.
constexpr int32_t kFileTypeCount = 5;

void DoNothing() {}

KqVector<KqFileType *> *g_fileTypes = nullptr;
} // namespace

// A do-nothing default lets the hooks be called without a null test, so a replacement must not be
// null.
KqLibraryHook KqStartUpHook = DoNothing;
KqLibraryHook KqShutDownHook = DoNothing;

// The caller doesn't own the vector; a pointer kept across KqStartUp or KqShutDown dangles, as
// both delete it.
KqVector<KqFileType *> *KqGetFileTypeRegistry() { return g_fileTypes; }

void KqStartUp()
{
    delete KqField::GetFormatLibrary();
    // Cleared first, so that a throw while the new library is built doesn't leave the deleted one
    // registered.
    KqField::SetFormatLibrary(nullptr);
    KqField::SetFormatLibrary(new KqFormatLib(nullptr, true));

    delete g_fileTypes;
    g_fileTypes = new KqVector<KqFileType *>(kFileTypeCount, 0, nullptr);
    (*g_fileTypes)[0] = &TXDFileType::GetInstance();
    (*g_fileTypes)[1] = &TXVFileType::GetInstance();
    (*g_fileTypes)[2] = &CBFFileType::GetInstance();
    (*g_fileTypes)[3] = &GZipFileType::GetInstance();
    (*g_fileTypes)[4] = &PADFileClusteredType::GetInstance();

    KqFlagType::FillFlagTable();
    KqIOSystem::SetOSCapabilities();

    // Pairs each action's type character with the function that reads it; a new action needs a row
    // here.
    const struct
    {
        char type;
        KqRecordAction::Reader reader;
    } readers[] = {
        {KqNullAction::kType, KqNullAction::ReadData},
        {KqAddAction::kType, KqAddAction::ReadData},
        {KqAppendAction::kType, KqAppendAction::ReadData},
        {KqDeleteAction::kType, KqDeleteAction::ReadData},
        {KqInsertAction::kType, KqInsertAction::ReadData},
        {KqModifyAction::kType, KqModifyAction::ReadData},
        {KqRemoveAction::kType, KqRemoveAction::ReadData},
        {KqUpdateAction::kType, KqUpdateAction::ReadData},
        {KqReplaceAction::kType, KqReplaceAction::ReadData},
    };
    for (const auto &entry : readers)
        KqRecordAction::RegisterAction(entry.type, entry.reader);

    KqFilter::InitializeRegistry();
    KqStartUpHook();
}

void KqShutDown()
{
    KqFilter::FinalizeRegistry();
    delete KqField::GetFormatLibrary();
    KqField::SetFormatLibrary(nullptr);
    delete g_fileTypes;
    // Null makes a repeated shut-down's delete harmless.
    g_fileTypes = nullptr;
    KqFlagType::ClearFlagTable();
    KqReleaseEmergencyReserve();
    // The registries are already gone here, so a replacement hook can't use them.
    KqShutDownHook();
}
