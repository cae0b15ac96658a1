// A note on a file of the write that is making it longer. When its process
// is killed, the system may stop a write() part way (at a page of the file,
// in practice), so that the file grows by part of what was to be written:
// for a file of lines, part of a line at its end, which by itself cannot be
// told from a file cut short by a copy or a full disk. Before such a write,
// the writer notes on the file itself (a note beside its bytes, kept with
// the file under kName: os::SetFileNote) the size the file had and where
// the write ends; once the write has returned, the note is removed. A note
// found names a write that did not return, its writer killed (or refused
// by the device part way): what lies between the size it names and the
// end of the write is that writer's unfinished work, and the file may be
// read without it. A copy of the file, or another file put in its place,
// holds no note. A file system that keeps no notes gets none: there a part
// line stays refused.
//
// The note's 16 bytes, little-endian:
//   0   8  the file's size before the write
//   8   8  the end of the write
#pragma once

#include <cstdint>

class KqGrowthNote
{
public:
    static constexpr const char *kName = "user.perlix.grows";
    static constexpr int kSize = 16;

    // Before a write to the open file `data` that makes it longer than
    // `size`, up to `end`. A note that cannot be set leaves the write
    // unnoted: it goes on.
    void Before(int data, int64_t size, int64_t end);
    // The write noted returned whole.
    void After(int data);
    // The part that a write of this writer's, refused part way, left is cut
    // off the file: its note goes.
    void Clear(int data);
    // The file is closed: a note of a write left unfinished stays on it.
    void Forget();

    // Whether a note on the open file `data` names a write to it, from at
    // most `start` to past `size`, that did not return: part of a line from
    // `start` to the file's size `size` is then what that write left.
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
};
