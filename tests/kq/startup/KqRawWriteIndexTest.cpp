// A raw record write (DataAppend and the rest, below the record actions)
// keeps no index: the file's indexes must not go to disk, or stay there, as
// current for records they do not know.
#include "IndexTestFiles.h"

#include "kq/core/KqSet.h"
#include "kq/file/KqFileRecord.h"
#include "kq/text/TXDFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using indextest::Field;

namespace {

std::vector<int32_t> Find(KqFile &file, uint16_t field, const char *value)
{
    KqSet result(file.GetNumRecords(), false);
    file.Search(field, value, nullptr, result, 0, false);
    return indextest::Members(result);
}

// The reported case: an index built by a search under the write lock, a
// raw append under the same lock, then close; the next read searched.
TEST(RawWriteIndexTest, AnAppendAfterASearchUnderTheSameLockLeavesNoStaleIndex)
{
    ScratchDir scratch;
    const std::vector<Field> fields = {{"Name", 'A', 5}};
    const std::string path = indextest::WriteTextFile(scratch, "people", fields, {{"Ann"}});
    {
        std::unique_ptr<TXDFile> file = indextest::OpenForWriting(path);
        file->Lock(KQLOCK_WRITE);
        EXPECT_EQ(Find(*file, 0, "Ann"), (std::vector<int32_t>{1}));
        std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
        record->PutAlpha(0, "Bob");
        file->DataAppend(*record);
        EXPECT_EQ(Find(*file, 0, "Bob"), (std::vector<int32_t>{2}));
        file->Unlock(KQLOCK_WRITE);
        file->Close();
    }
    TXDFile file(path.c_str());
    std::vector<int32_t> found;
    EXPECT_KQ_MESSAGE(found = Find(file, 0, "Bob"), "(nothing raised)");
    EXPECT_EQ(found, (std::vector<int32_t>{2}));
}

} // namespace
