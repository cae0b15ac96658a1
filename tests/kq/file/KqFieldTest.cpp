/*
 * Pins down how a field describes itself and what its copies share with it, then checks the masks
 * and the name order of the flag types. A format found by name belongs to the format library and
 * is shared between copies, whereas a format or filter handed to the field is duplicated for each
 * copy. The library is static state common to the fields, so the test that installs a local one
 * also takes it out again.
 */
#include "kq/file/KqField.h"
#include "kq/file/KqFieldType.h"
#include "kq/file/KqFlagType.h"
#include "kq/file/KqFormat.h"
#include "kq/file/KqFormatLib.h"
#include "kq/file/KqNumberFilter.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

TEST(KqField, StartsUnnumberedUncategorisedAndUnindexed)
{
    KqField field;
    // 65535 is the largest 16-bit value and marks a field that has no number yet, since 0 is a
    // real field number.
    EXPECT_EQ(field.GetFieldNumber(), 65535);
    EXPECT_EQ(field.GetCategory(), -1);
    EXPECT_EQ(field.GetIndexCount(), 0);
    EXPECT_TRUE(field.GetUseInverseIndex());
    EXPECT_EQ(field.GetFormatOption(), KqField::kPlain);
    EXPECT_FALSE(field.GetIsMapped());
}

TEST(KqField, RefusesIndexCountsOutsideItsRangeAndLengthsBelowOne)
{
    KqField field;
    field.SetIndexCount(32);
    // 33 and -1 lie just outside the range, and the refused call must leave the accepted 32 in
    // place.
    for (int16_t bad : {33, -1}) {
        try {
            field.SetIndexCount(bad);
            FAIL() << bad;
        } catch (KqException &error) {
            EXPECT_STREQ(error.GetMessage(), "Invalid parameter for index count.");
        }
        EXPECT_EQ(field.GetIndexCount(), 32);
    }
    field.SetLength(7);
    // Unlike a bad index count, a length below one raises no exception: the call is ignored and 7
    // stays.
    field.SetLength(0);
    field.SetLength(-2);
    EXPECT_EQ(field.GetLength(), 7);
    // The arguments are number, type, length, precision and category. The length 0 is ignored as
    // above, the precision -1 reads back as 0, and the category is still taken.
    field.SetAttributes(3, 'N', 0, -1, 2);
    EXPECT_EQ(field.GetLength(), 7);
    EXPECT_EQ(field.GetPrecision(), 0);
    EXPECT_EQ(field.GetCategory(), 2);
}

TEST(KqField, ACopyKeepsEverythingButTheInverseIndexSetting)
{
    KqField field;
    field.SetName("Rate", "per year", nullptr, 1);
    field.SetAttributes(4, 'N', 8, 3, 1);
    field.SetUseInverseIndex(false);
    field.SetHidden(true);
    std::unique_ptr<KqField> copy(field.Clone());
    EXPECT_STREQ(copy->GetName(), "Rate");
    EXPECT_STREQ(copy->GetDescription(), "per year");
    EXPECT_EQ(copy->GetPrecision(), 3);
    EXPECT_EQ(copy->GetFieldNumber(), 4);
    EXPECT_TRUE(copy->GetIsHidden());
    // The source was set to false, so true here shows that the copy starts again from the default.
    EXPECT_TRUE(copy->GetUseInverseIndex());
}

TEST(KqField, NamesTypeLetters)
{
    EXPECT_STREQ(KqField::GetTypeCString('$'), "KQ_CURRENCY_FLD");
    EXPECT_STREQ(KqField::GetTypeCString('@'), "KQ_STAMP_FLD");
    try {
        KqField::GetTypeCString('X');
        FAIL();
    } catch (KqException &error) {
        EXPECT_STREQ(error.GetMessage(), "The character, 'X', is not a valid field type.");
    }
    // The currency letter has a name but no type object, so a caller of Find must be ready for
    // null even with a letter that GetTypeCString accepts.
    EXPECT_EQ(KqFieldType::Find('$'), nullptr);
    ASSERT_NE(KqFieldType::Find('@'), nullptr);
    EXPECT_EQ(KqFieldType::Find('@')->GetLowerBound(), 17);
    EXPECT_FALSE(KqFieldType::Find('L')->GetLast());
    EXPECT_EQ(KqFieldType::GetBuiltIn(11)->GetLetter(), 'B');
}

TEST(KqField, FindsItsFormatInTheFormatLibrary)
{
    KqField field;
    field.SetType('I');
    try {
        // The lookup by name goes through the static library, so this part needs a process in
        // which no earlier test has left one set.
        field.SetFormat(KqField::kFormatted, "AGEFMT", nullptr);
        FAIL();
    } catch (KqException &error) {
        EXPECT_STREQ(error.GetMessage(), "No format library set");
    }
    const ScratchDir scratch("kqfield");
    const std::filesystem::path dictionary = scratch.Path() / "formats.fmt";
    std::ofstream(dictionary) << "[Format=AGEFMT]\r\n1=Young\r\n2=Old\r\n";
    KqFormatLib library;
    library.AddDictionary(dictionary.c_str(), false, 'I');
    KqField::SetFormatLibrary(&library);
    field.SetFormat(KqField::kFormatted, "AGEFMT", nullptr);
    ASSERT_NE(field.GetFormat(), nullptr);
    EXPECT_EQ(field.GetFormat()->GetNumLines(), 2);
    std::unique_ptr<KqField> copy(field.Clone());
    // The same pointer in both fields: the format stays the library's, and neither field may
    // delete it.
    EXPECT_EQ(copy->GetFormat(), field.GetFormat());
    // A field's own copy of a format goes with the field and its copies.
    KqField owner;
    owner.SetFormat(*field.GetFormat());
    EXPECT_NE(owner.GetFormat(), field.GetFormat());
    std::unique_ptr<KqField> ownerCopy(owner.Clone());
    EXPECT_NE(ownerCopy->GetFormat(), owner.GetFormat());
    EXPECT_STREQ(ownerCopy->GetFormatName(), "AGEFMT");
    // The static pointer would otherwise outlive the local library and lead later tests to a
    // destroyed object.
    KqField::SetFormatLibrary(nullptr);
}

TEST(KqField, OwnsItsFilter)
{
    KqField field;
    field.SetFormat(KqField::kFiltered, "", std::make_unique<KqNumberFilter>());
    std::unique_ptr<KqField> copy(field.Clone());
    ASSERT_NE(copy->GetFilter(), nullptr);
    // Two separate objects, because each field destroys its own filter; a shared one would be
    // destroyed twice.
    EXPECT_NE(copy->GetFilter(), field.GetFilter());
    copy->SetFormat(KqField::kFiltered, "", std::make_unique<KqNumberFilter>());
    copy->SetFormat(KqField::kPlain, "", nullptr);
    EXPECT_EQ(copy->GetFilter(), nullptr);
}

TEST(KqFlagType, WidthAndShiftFollowTheMask)
{
    // 0x30 is binary 110000: two set bits give the width 2, and four clear bits below them give
    // the shift 4.
    KqFlagType wide("Level", "", 0x30, false);
    EXPECT_EQ(wide.GetWidth(), 2);
    EXPECT_EQ(wide.GetShift(), 4);
    EXPECT_FALSE(wide.GetIsOneBit());
    // A mask of 0 has no lowest set bit to find, so the shift is fixed at 0.
    KqFlagType empty("None", "", 0, false);
    EXPECT_EQ(empty.GetWidth(), 0);
    EXPECT_EQ(empty.GetShift(), 0);
}

TEST(KqFlagType, TheTableIsSortedByName)
{
    KqFlagType::FillFlagTable();
    std::vector<std::string> names;
    for (KqFlagType *flag : KqFlagType::GetStandardFlagTypes())
        names.push_back(flag->GetName());
    // The whole list is compared, so a new standard flag must be entered here too, at its place in
    // the order.
    EXPECT_EQ(names, (std::vector<std::string>{"Hidden", "NonNativeDataSource", "ReadOnly",
                                               "Required", "System"}));
}

} // namespace
