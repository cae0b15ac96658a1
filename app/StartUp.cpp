/*
 * Brings the program from launch to a main window with something loaded in it. Settings come
 * first, because the window, the report flag, the data directories and the choice of what to load
 * are all taken from them. The directories are then filled in, prepared and handed to the catalog,
 * and only after that is one session or database loaded. Expected trouble, such as a bad directory
 * or a damaged file, is dealt with on the spot and the run goes on; other exceptions reach the
 * outer handlers and are shown as fatal.
 */
#include "app/StartUp.h"

#include "app/Catalog.h"
#include "app/FirstStart.h"
#include "app/MainWindow.h"
#include "app/OptionsSettings.h"
#include "app/ProgramName.h"
#include "app/TfrmException.h"
#include "app/TfrmOptions.h"
#include "database/DbKind.h"
#include "kq/core/KqException.h"
#include "platform/os/OsFile.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TRegistry.h"

#include <exception>

void StartUp(OptionsSettings &Settings, TfrmOptions &Dialog, const AnsiString &CommandLine)
{
    // Wraps the dialog that already exists in a function, so both overloads share one start-up
    // sequence.
    StartUp(
        Settings, [&Dialog]() -> TfrmOptions & { return Dialog; }, CommandLine);
}

// Dialog is called in one place only, when a directory was refused, so a normal start never pays
// for making the options dialog. The inner try turns standard exceptions into KqException and the
// outer one shows them.
void StartUp(OptionsSettings &Settings, const std::function<TfrmOptions &()> &Dialog,
             const AnsiString &CommandLine)
{
    try {
        try {
            UseProgramSettingsFile();
            // A settings write cut short by a kill leaves its save file.
            TRegistry::RemoveAbandonedSaves();
            // The key has to be in place before the two reads that follow. The old file is
            // imported first and the current settings are read after it.
            Settings.RegistryKey = ProgramSettingsKey();
            Settings.ImportOldIniFile();
            Settings.ReadSettings(CommandLine);
            if (Settings.FirstRunAfterInstall)
                dbCatalog->MergePreviousVersions();
            ApplyWindowSettings(*frmMain, Settings.Window);
            // The reports flag by the options' ratio from the first run on,
            // whether or not the settings held one.
            frmMain->SetReportCIFlag(Settings.CIFlag);
            // Indexed by database kind, so the order must match the kind constants and a new kind
            // needs its own entry. These are pointers, so a default filled in below lands in
            // Settings itself.
            AnsiString *Dirs[] = {&Settings.ProtectedDbDir, &Settings.UserDbDir, &Settings.SADbDir};
            for (int16_t Kind = kDbProtected; Kind < kDbKindCount; ++Kind)
                if (Dirs[Kind]->empty())
                    *Dirs[Kind] = dbCatalog->GetDefaultDbDir(Kind);
            // Runs once no directory is empty any more, and before the catalog is given the
            // directories.
            PrepareDefaultDataDirectories(
                *dbCatalog, {Settings.ProtectedDbDir, Settings.UserDbDir, Settings.SADbDir},
                Settings.ProgramDirectory);
            AnsiString Problems;
            for (int16_t Kind = kDbProtected; Kind < kDbKindCount; ++Kind) {
                // Each kind has its own try, so one bad directory does not keep the others from
                // being set. The messages are gathered, a blank line between them, and shown in
                // one box.
                try {
                    dbCatalog->SetDbDir(Kind, *Dirs[Kind]);
                } catch (const KqException &E) {
                    if (!Problems.empty())
                        Problems += "\r\n\r\n";
                    Problems += E.GetMessage();
                }
            }
            dbCatalog->SetFirstRun(false);
            if (!Problems.empty()) {
                Application->MessageBox(
                    "One or more of the database directories is not set properly.\r\nThey must "
                    "be set before continuing.\r\n\r\n" +
                        Problems,
                    "Warning", MB_OK | MB_ICONWARNING);
                // Anything but OK closes the main window and returns before a database is loaded.
                // After OK the start-up carries on with the loading below.
                if (Dialog().EditDirectories(Settings) != mrOk) {
                    frmMain->Close();
                    return;
                }
            }

            // One source at most is tried, in this order: a database file from the command line, a
            // session from the command line, the saved session, the database of the last run. A
            // source that fails is not followed by the next one; Loaded stays false and the
            // default database is used.
            bool Loaded = false;
            if (!Settings.CommandLineDatabaseFile.empty()) {
                // A damaged file the user named is reported, and the run
                // goes on with the default database.
                try {
                    Loaded = frmMain->ImportDatabaseFromFile(Settings.CommandLineDatabaseFile);
                } catch (KqException &E) {
                    E.AddToMessage(("Error importing database from " +
                                    Settings.CommandLineDatabaseFile + ":\r\n")
                                       .c_str(),
                                   true);
                    TfrmOptions::Fail(E, "FormCreate()");
                    Loaded = false;
                }
            } else if (!Settings.CommandLineSession.empty()) {
                // A file the user named: loaded, never deleted.
                Loaded = frmMain->ReadSessionFile(Settings.CommandLineSession, true);
            } else if (!Settings.LoadSession.empty()) {
                Loaded = frmMain->ReadSessionFile(Settings.LoadSession, false);
                // A saved session is deleted only after it has loaded, and not when its path is
                // the one given on the command line. One that failed to load but still exists is
                // set aside instead, so its contents are not lost.
                if (Loaded && Settings.DeleteAutoSaveFileOnLoad &&
                    os::PathExists(Settings.LoadSession) && Settings.LoadSession != CommandLine)
                    os::RemoveFile(Settings.LoadSession);
                else if (!Loaded && os::PathExists(Settings.LoadSession))
                    Settings.SetAutoSaveFileAside();
            } else if (Settings.LoadDbType >= kDbProtected && Settings.LoadDbType < kDbKindCount &&
                       Settings.LoadDbIndex > 0 &&
                       Settings.LoadDbIndex <= dbCatalog->GetNumDatabases(Settings.LoadDbType)) {
                // Database numbers start at 1: with three databases of the kind, 1 to 3 get here,
                // while 0 and 4 go to the default database.
                try {
                    frmMain->LoadDatabase(Settings.LoadDbType, Settings.LoadDbIndex, false);
                    Loaded = true;
                } catch (KqException &E) {
                    // The user is told why the database of the last run is
                    // not the one shown, and the run goes on with the
                    // default database.
                    E.AddToMessage("The database of the last run could not be loaded; the "
                                   "default database is loaded instead.\r\n\r\n",
                                   true);
                    TfrmOptions::Fail(E, "FormCreate()");
                    Loaded = false;
                } catch (...) {
                    // Failures of other types are not reported; the default database simply takes
                    // over.
                    Loaded = false;
                }
            }
            if (!Loaded)
                frmMain->LoadDefaultDatabase();
        } catch (const std::exception &E) {
            // Thrown from a handler, this leaves the inner try and is caught by the outer one
            // below.
            throw KqException(E, "FormCreate()", "TfrmOptions");
        }
    } catch (KqException &E) {
        E.SetMessageText((AnsiString("Fatal Error: Cannot load default options.  Please re-install "
                                     "Perlix.\r\n") +
                          E.GetMessage())
                             .c_str());
        E.AddCallpath("FormCreate()", "TfrmOptions");
        // A failure can come when there is no exception form, so a plain message box stands in for
        // it.
        if (frmException)
            frmException->ShowException(E);
        else
            Application->MessageBox(E.GetMessage(), "Error", MB_OK | MB_ICONERROR);
    }
}
