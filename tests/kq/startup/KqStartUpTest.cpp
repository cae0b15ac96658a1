/*
 * Takes one process through start-up, a refused second start-up and shut-down, and checks the
 * global state after each. Start-up has to call the hook and fill the file type registry, the
 * standard flag types, the format library and the table of record actions. The checks depend on
 * this order, since shut-down empties what the earlier ones read.
 */
#include "kq/startup/KqStartUp.h"

#include "kq/clustered/CBFFileType.h"
#include "kq/clustered/PADFileClustered.h"
#include "kq/file/KqField.h"
#include "kq/file/KqFlagType.h"
#include "kq/file/KqRecordAction.h"
#include "kq/file/KqRecordActionAgain.h"
#include "kq/text/GZipFileType.h"
#include "kq/text/TXDFileType.h"
#include "kq/text/TXVFileType.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Start-up runs once per process; each case here is a process of its own.
TEST(KqStartUpTest, BuildsTheRegistriesOnceAndTakesThemDown)
{
    int hookCalls = 0;
    static int *calls = &hookCalls;
    // The lambda captures nothing, so it reaches the local counter through the static pointer
    // above.
    KqStartUpHook = [] { ++*calls; };
    KqStartUp();
    EXPECT_EQ(hookCalls, 1);

    ASSERT_NE(KqGetFileTypeRegistry(), nullptr);
    const KqVector<KqFileType *> &types = *KqGetFileTypeRegistry();
    ASSERT_EQ(types.size(), 5u);
    EXPECT_EQ(types[0], &TXDFileType::GetInstance());
    EXPECT_EQ(types[1], &TXVFileType::GetInstance());
    EXPECT_EQ(types[2], &CBFFileType::GetInstance());
    EXPECT_EQ(types[3], &GZipFileType::GetInstance());
    EXPECT_EQ(types[4], &PADFileClusteredType::GetInstance());

    const KqVector<KqFlagType *> &flags = KqFlagType::GetStandardFlagTypes();
    ASSERT_EQ(flags.size(), 5u);
    // Names must rise strictly, which rules out duplicates too; five flags give four comparisons.
    // The bound is written as i + 1 so that an empty list cannot wrap the unsigned size below
    // zero.
    for (size_t i = 0; i + 1 < flags.size(); ++i)
        EXPECT_LT(std::strcmp(flags[static_cast<int32_t>(i)]->GetName(),
                              flags[static_cast<int32_t>(i + 1)]->GetName()),
                  0);
    EXPECT_NE(KqField::GetFormatLibrary(), nullptr);
    for (char type : {'\0', 'A', 'P', 'D', 'I', 'M', 'R', 'U', 'C'})
        EXPECT_TRUE(KqRecordAction::GetIsRegistered(type)) << static_cast<int>(type);
    EXPECT_FALSE(KqRecordAction::GetIsRegistered('X'));

    // A second start-up meets its first action registration again.
    // Its letter is the null action's NUL, which does not cut the message.
    bool again = false;
    try {
        KqStartUp();
    } catch (const KqRecordActionAgain &error) {
        again = true;
        EXPECT_STREQ(error.GetMessage(), "File action for type '\\x00' (0) already exists");
    }
    EXPECT_TRUE(again);

    KqShutDown();
    EXPECT_EQ(KqGetFileTypeRegistry(), nullptr);
    EXPECT_EQ(KqField::GetFormatLibrary(), nullptr);
    EXPECT_TRUE(KqFlagType::GetStandardFlagTypes().empty());
    // The shared type object must still answer after shut-down, just as a newly made one does.
    EXPECT_STREQ(TXDFileType::GetInstance().GetExtension(), TXDFileType().GetExtension());
}

} // namespace
