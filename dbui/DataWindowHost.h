#pragma once
// What the data windows ask of the main window that opens them: its
// database manager, its chosen combination, help, the error window, the cohort-name and database-name prompts and the reloading
// of databases. The main window gives itself; tests give a small stand-in.
#include "platform/vcl/AnsiString.h"

class DbMgr;
class KqException;
class TForm;

class DataWindowHost
{
public:
    virtual ~DataWindowHost() = default;
    virtual DbMgr *DataManager() = 0;
    // The label of the computed combination the main window shows (its
    // values joined by " / "); empty when it holds no results.
    virtual AnsiString CompletedSelectionLabel() = 0;
    virtual void ShowHelp(TForm *Owner, const AnsiString &Topic) = 0;
    virtual void ShowError(const KqException &Failure) = 0;
    // A cohort name not yet used in the current sensitivity-analysis
    // database, asked with the caption; empty when the user gave none.
    // With CheckUnchanged the current name is refused; IsInitial asks for
    // "the initial" cohort rather than "this" one.
    virtual AnsiString AskCohortName(const AnsiString &Caption, bool CheckUnchanged, bool IsInitial,
                                     const AnsiString &CurrentName) = 0;
    // A name for a new database that no database uses yet, asked with the
    // caption; empty when the user gave none.
    virtual AnsiString AskDatabaseName(const AnsiString &Caption) = 0;
    // Lets go of every database object before the manager rebuilds them.
    virtual void ReleaseDatabases() = 0;
    virtual void LoadDefaultDatabase() = 0;
    // Fits the output age intervals to the current database's changed data.
    virtual void InitNewDatabase() = 0;
    // The question with Yes, No, Yes To All and No To All: 1, 2, 3 or 4.
    virtual int32_t AskYesNoYesToAll(const AnsiString &Question, const AnsiString &Caption) = 0;
    // Whether the main window shows any cohort value picked.
    virtual bool AnyValuesSelected() = 0;
    // The screen scale: max(pixels per inch / 96, 1).
    virtual double ScreenScale() { return 1.0; }
};
