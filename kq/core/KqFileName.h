// A path split into drive, directory, file name and extension, so that a
// file's companions (its structure file, blob store, indexes, logs) can be
// named from the file's own name. Paths are split at '/' and at '\', since
// stored files written elsewhere may hold either; the paths built here use
// '/'. Setting a whole path always makes it absolute first.
#pragma once

#include "kq/core/KqString.h"

class KqFileName
{
public:
    // A null path leaves every part empty.
    explicit KqFileName(const char *path = nullptr);
    KqFileName(const KqFileName &other);
    KqFileName &operator=(const KqFileName &other);
    virtual ~KqFileName();

    // Equal when the four parts are equal byte for byte.
    bool operator==(const KqFileName &other) const;

    // Splits a path, made absolute against the working directory first; the
    // file need not exist.
    void Set(const char *path);
    // Sets the drive and the directory only, from a path without a file name.
    void SetLocation(const char *path);
    void SetDrive(const char *drive);
    // A directory gets a '/' at its end when it has none.
    void SetDirectory(const char *directory);
    void SetFileName(const char *fileName);
    // An extension gets a '.' in front when it has none.
    void SetExtension(const char *extension);
    void ConvertToAbsolutePath();

    const char *GetDrive() const { return m_drive.GetCString(); }
    const char *GetDirectory() const { return m_directory.GetCString(); }
    const char *GetFileName() const { return m_fileName.GetCString(); }
    const char *GetExtension() const { return m_extension.GetCString(); }
    // The composing queries return a text that stays valid until the next
    // composing query on this object.
    const char *GetFullPath();
    const char *GetLocation();
    const char *GetCompleteFileName();

    // True for the characters that cannot be part of an extension.
    static bool IsReservedCharacter(char c);

private:
    void Copy(const KqFileName &other);
    void SplitLocation(const char *path);

    KqString m_drive;     // empty, "X:" or a network prefix "//server/share"
    KqString m_directory; // empty or ending with '/'
    KqString m_fileName;  // without the extension
    KqString m_extension; // empty or beginning with '.'
    KqString m_scratch;   // the text of the composing queries
};
