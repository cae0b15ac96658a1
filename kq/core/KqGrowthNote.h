// A note beside a file of the write that is making it longer. When its
// process is killed, the system may stop a write() part way (at a page of
// the file, in practice), so that the file grows by part of what was to be
// written: for a file of lines, part of a line at its end, which by itself
// cannot be told from a file cut short by a copy or a full disk. Before
// such a write, the writer notes beside the file (its name + "~grows")
// which file it writes, the size it had and where the write ends; once the
// write has returned, the note is cleared. A note found set names a write
// that its writer's death cut short: what lies between the size it names
// and the end of the write is that writer's unfinished work, and the file
// may be read without it. A set note of an older file under the same name
// names another device or inode, and is not taken.
//
// The note's 40 bytes, little-endian:
//   0   8  kMagic
//   8   8  device of the file written
//  16   8  inode of the file written
//  24   8  the file's size before the write
//  32   8  the end of the write; 0 when no write is under way
//
// A writer keeps the note open from its first such write until its close,
// holding a shared lock on the note's first byte; it removes the note at
// its close only if it can hold that byte alone (no other writer of the
// file uses the note) and no write of its own was left unfinished. A note
// removed by one writer as another opens it is noticed by the other, which
// makes it again.
#pragma once

#include <cstdint>
#include <string>

class KqGrowthNote
{
public:
    static constexpr const char *kSuffix = "~grows";
    static constexpr char kMagic[9] = "KqGrows1";
    static constexpr int kSize = 40;

    KqGrowthNote() = default;
    ~KqGrowthNote();
    KqGrowthNote(const KqGrowthNote &) = delete;
    KqGrowthNote &operator=(const KqGrowthNote &) = delete;

    // Before a write to the open file `data` (named dataName) that makes it
    // longer than `size`, up to `end`. A note that cannot be written (a
    // folder that takes no new file) is gone without: the write goes on.
    void Before(int data, const std::string &dataName, int64_t size, int64_t end);
    // The write noted returned whole.
    void After();
    // The part a write of this writer's that the device refused part way
    // left is cut off the file: its note is cleared.
    void Clear();
    // Lets the note go, removing it when no other writer uses it and it
    // names no write of this one left unfinished.
    void Close();

    // Whether the note beside the open file `data` (named dataName) names
    // a write to it, from at most `start` to past `size`, that did not
    // return: part of a line from `start` to the file's size `size` is then
    // what that write left.
    static bool CutShort(int data, const std::string &dataName, int64_t start, int64_t size);

    // Removes the note beside the named file when no writer holds it: one
    // that died left it. A note there is for a caller that found no part
    // it names, or cut it.
    static void RemoveAbandoned(const std::string &dataName);

    static std::string NameFor(const std::string &dataName) { return dataName + kSuffix; }

private:
    // Opens the note, making it when missing, and holds it shared; false
    // when it cannot.
    bool Hold(int data, const std::string &dataName);
    void Write(int64_t size, int64_t end);

    int m_note = -1;
    std::string m_name;
    uint64_t m_device = 0;
    uint64_t m_inode = 0;
    // A write noted has not returned whole.
    bool m_set = false;
    // The note could not be made: the writes go on without it.
    bool m_unable = false;
};
