// Work on a data file's family of files (a copy over it, a rename, a
// deletion) is marked beside its data file by a file of a fixed name (the
// data file's name + "~family"), made and write locked before the work
// changes any file of the family and removed, still locked, once the work is
// done. A mark found free was left by a process that died at work: whoever
// takes it next finishes or undoes that work before anything else, under the
// mark's lock, so that processes opening the family at once do it once, and
// an open needs to look for no more than that one name. (One found free may
// also be new, its maker not yet holding it: finishing it finds nothing to
// do, and its maker, finding it gone, makes another.) Work goes on only
// under a mark its process made: one taken as found is removed once
// finished. A finisher never waits for another family's mark: the two
// names of a rename are marked in one order, and the mark of the other name
// that a finisher would wait on may be its own, or held by a process that
// waits for it.
#pragma once

#include "kq/core/KqString.h"

#include <functional>
#include <string>

class KqFamilyWork
{
public:
    static constexpr const char *kSuffix = "~family";

    // What a process that died left to do, as its mark says ("" when the
    // mark says nothing: a set of files may have been cut short).
    using Finish = std::function<void(const std::string &left)>;

    // Takes the mark of the family, waiting while another process works on
    // it; a mark a process that died left is finished first.
    KqFamilyWork(const char *dataFileName, const Finish &finish);
    KqFamilyWork(const KqFamilyWork &) = delete;
    KqFamilyWork &operator=(const KqFamilyWork &) = delete;
    // Lets the mark go; it stays when it says work is left (the next taker
    // finishes it), and goes when the work failed whole.
    ~KqFamilyWork();

    static KqString NameFor(const char *dataFileName);

    // What is left to do should this process die from here, on the device
    // before it returns.
    void Say(const std::string &left);
    // The work is done: the mark goes.
    void Done();

    // For an open: when the family's mark is there and its worker died,
    // finishes what it left, or waits for another process doing so; the
    // open goes on beside a living worker, as beside any writer. Answers
    // whether work cut short was found finished or undone.
    static bool FinishLeftWork(const char *dataFileName, const Finish &finish);
    // For a finisher holding another family's mark, whose work names this
    // family too (the old name of a rename): finishes this family's mark
    // only while it still says that very work (`left`), and never waits.
    // A mark gone, or saying other work, means the work here was done, and
    // whatever the name holds now was made since; a mark held means its
    // holder finishes it (or, its own, works under it). Answers whether it
    // was finished here.
    static bool FinishSameLeftWork(const char *dataFileName, const std::string &left,
                                   const Finish &finish);
    // Whether the family's mark says its files go: a deletion, or a rename
    // past its point of no return, whether its worker is at it, died, or a
    // clean-up finishes it. Never waits.
    static bool SaysRemoval(const char *dataFileName);

private:
    void Release(bool remove);

    std::string m_path;
    int m_fd = -1;
    bool m_says = false;
    // The thread holds the mark already, for work this is part of.
    bool m_nested = false;
};
