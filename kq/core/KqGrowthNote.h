// A note on a file of the write that is making it longer. When its process
// is killed, the system may stop a write() part way, so that the file grows
// by part of what was to be written: for a file of lines, part of a line at
// its end, which by itself cannot be told from a file cut short by a copy
// or a full disk. Before such a write, the writer notes on the file itself
// (a note beside its bytes, kept with the file under kName:
// os::SetFileNote) the size the file had and where the write ends; once the
// write has returned, the note is removed. A note found names a write that
// did not return, its writer killed (or refused by the device part way):
// what lies between the size it names and the end of the write may be that
// writer's unfinished work, and the file may be read without it. A copy of
// the file, or another file put in its place, holds no note. A file system
// that keeps no notes gets none: there a part line stays refused.
//
// The system stops a write only where it goes from one page to the next:
// at a page end of the file, or where the next page of the memory it copies
// from was not at hand (a page the system had to fetch first); a device
// that refuses more stops it at a page end of the file too. The note
// vouches for a file that ends at such a place only, or at the size the
// writer's file size limit let the file reach, where the system stops the
// write (and ends the writer, unless it takes the signal). A writer killed after
// its write returned, before the note was removed, leaves a note over whole
// lines: a file cut short by anything else at any other place stays
// refused, note or not.
//
// The note's 32 bytes, little-endian:
//   0   8  the file's size before the write
//   8   8  the end of the write
//  16   4  where in its page of memory lies the byte the write puts at the
//          size before (counted back from the write's first byte when the
//          write begins past that size)
//  20   4  the size of a page of the system that wrote it
//  24   8  the writer's file size limit where it lies inside the write,
//          else 0
// A note of the first 16 bytes alone, left by writers before the page was
// noted, vouches for the page ends of the file at this system's page size.
#pragma once

#include <cstdint>

class KqGrowthNote
{
public:
    static constexpr const char *kName = "user.perlix.grows";
    static constexpr int kSize = 32;
    // The note as writers before the page was noted left it.
    static constexpr int kPagelessSize = 16;

    // Before a write to the open file `data` of `count` bytes from `bytes`
    // at `at`, which makes it longer than its size `size`. A note that
    // cannot be set leaves the write unnoted: it goes on.
    void Before(int data, int64_t size, const void *bytes, int64_t at, int64_t count);
    // Whether the writer's file size limit would stop a write of `count`
    // bytes at `at` part way: it is noted wherever it lies.
    bool LimitStops(int64_t at, int64_t count);
    // The write noted returned whole.
    void After(int data);
    // The part that a write of this writer's, refused part way, left is cut
    // off the file: its note goes.
    void Clear(int data);
    // The file is closed: a note of a write left unfinished stays on it.
    void Forget();

    // Whether a note on the open file `data` names a write to it, from at
    // most `start` to past `size`, that did not return and could have been
    // stopped where the file now ends: part of a line from `start` to the
    // file's size `size` is then what that write left.
    static bool CutShort(int data, int64_t start, int64_t size);
    // Whether the open file holds a note: one look.
    static bool IsOn(int data);
    // Removes the note from the open file: for a writer that found no part
    // it names, or cut it, while no other open writes the file.
    static void Remove(int data);

private:
    // A write noted has not returned whole.
    bool m_set = false;
    // The file keeps no notes: the writes go on without.
    bool m_unable = false;
    // The process's file size limit, -1 for none, looked up once an open.
    int64_t m_sizeLimit = -2;
    int64_t SizeLimit();
};
