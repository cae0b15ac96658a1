/*
 * Carries a selection along the path of nodes that m_tree finds between two files, one hop at a
 * time. Each hop pairs a source key with a target key: key values taken from the source selection
 * are searched for in the target, and the target then becomes the source of the next hop. The last
 * selection is merged into the destination set only after the final hop.
 */
#include "kq/text/KqRelate.h"

#include "kq/core/KqException.h"
#include "kq/core/KqProgressInterface.h"
#include "kq/core/KqSet.h"
#include "kq/file/KqFile.h"
#include "kq/text/KqRelateCanceledException.h"
#include "kq/text/KqRelateKey.h"
#include "kq/text/KqRelateNode.h"
#include "kq/text/KqRelateTree.h"

#include <memory>

namespace {
constexpr const char *kClassName = "KqRelate";
// Progress and the cancel test come every so many source records.
constexpr int32_t kCheckpointStep = 500;
} // namespace

KqRelate::~KqRelate() = default;

void KqRelate::Relate(KqFile &fromFile, KqFile &toFile, KqSet *fromSet, KqSet *toSet,
                      int32_t singleRecord, bool restrict, KqProgressInterface &progress)
{
    KqWithCallpath("Relate()", kClassName, [&] {
        KqSet &from = fromSet != nullptr ? *fromSet : fromFile.GetSystemSet();
        if (!(fromFile != toFile)) {
            KqSet &to = toSet != nullptr ? *toSet : toFile.GetSystemSet();
            if (&to != &from)
                to = from;
            return;
        }
        KqVector<KqRelateNode *> path;
        m_tree.GetPath(fromFile.GetFileName(), toFile.GetFileName(), path);
        auto previous = std::make_unique<KqRelateKey>(*path[0]);
        // The walk takes records out of this set as it goes, so it works on the key's own set and
        // not the caller's.
        previous->GetSelectionSet() = from;
        int32_t single = singleRecord;
        for (size_t i = 1; i < path.size(); ++i) {
            KqRelateNode &node = *path[static_cast<int32_t>(i)];
            KqRelateNode &before = *path[static_cast<int32_t>(i - 1)];
            auto key = std::make_unique<KqRelateKey>(node);
            // From the second hop on, this key was the target of the hop before, so its join
            // fields must be turned to face the next node; its selection stays.
            previous->SetupFields(before, node);
            key->SetupFields(node, before);
            RelateOneFile(*previous, *key, single, progress);
            // One record may match several: if record 12 selects 3 and 8, single becomes 0 and the
            // later hops walk whole selections.
            if (single != 0)
                single = key->GetSelectionSet().GetCount() == 1
                             ? key->GetSelectionSet().GetNextInSet(0)
                             : 0;
            previous = std::move(key);
        }
        KqSet &last = previous->GetSelectionSet();
        KqSet &to = toSet != nullptr ? *toSet : toFile.GetSystemSet();
        if (restrict)
            to.AndSet(last);
        else
            to.OrSet(last);
        if (toSet == nullptr)
            toFile.CheckSystemSet();
    });
}

void KqRelate::RelateOneFile(KqRelateKey &source, KqRelateKey &target, int32_t singleRecord,
                             KqProgressInterface &progress)
{
    KqWithCallpath("RelateOneFile()", kClassName, [&] {
        KqSet &selection = source.GetSelectionSet();
        int32_t record = singleRecord != 0 ? singleRecord : selection.GetNextInSet(0);
        int32_t count = selection.GetNumRecords();
        progress.SetCaption("Relating files...");
        KqSetProgressDetail(progress, 64, "\"%s\" -> \"%s\"", source.GetTableName(),
                            target.GetTableName());
        progress.SetMinimum(1);
        progress.SetMaximum(count);
        progress.SetPosition(1);
        // Measured in record numbers, not in records handled: from record 1 the first checkpoint
        // is 501, and if the walk then lands on 730 the next is 1230.
        int32_t checkpoint = record + kCheckpointStep;
        while (record != 0) {
            source.GetUniqueKey(record);
            target.SelectMatchingRecords(source);
            // The key just taken left the selection, so the walk goes on
            // from the record after it.
            record = singleRecord != 0 ? 0 : selection.GetNextInSet(record);
            if (record >= checkpoint) {
                progress.SetPosition(record);
                checkpoint = record + kCheckpointStep;
                if (!progress.GetContinue())
                    throw KqRelateCanceledException();
            }
        }
        progress.SetPosition(count);
    });
}
