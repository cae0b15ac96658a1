// The cell value store: its table operations, its byte form byte for byte,
// a save and load round trip, and damaged byte forms.
#include "grid/support/Tts2DStorage.h"

#include "grid/support/TSCommon.h"
#include "grid/support/TtsBitmapSet.h"
#include "grid/support/TtsIntegerList.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TCanvas.h"
#include "platform/vcl/TStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A byte form written by hand.
class Bytes
{
public:
    // Appends four bytes, lowest first: 7 becomes 07 00 00 00 and -4 becomes FC FF FF FF. Like the
    // other writers it returns the object, so a form can be written as one chain.
    Bytes &I32(int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            Data.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        return *this;
    }
    Bytes &U8(uint8_t v)
    {
        Data.push_back(v);
        return *this;
    }
    // The length in bytes comes first and no terminator follows, so a text may hold any byte.
    Bytes &Text(const std::string &s)
    {
        I32(static_cast<int32_t>(s.size()));
        Data.insert(Data.end(), s.begin(), s.end());
        return *this;
    }
    Bytes &Raw(const std::vector<uint8_t> &raw)
    {
        Data.insert(Data.end(), raw.begin(), raw.end());
        return *this;
    }
    std::vector<uint8_t> Data;
};

std::vector<uint8_t> Saved(const Tts2DStorage &store)
{
    TMemoryStream stream;
    store.SaveToStream(stream);
    return std::vector<uint8_t>(stream.Memory(), stream.Memory() + stream.Size());
}

// Without a map the stream's columns keep their own numbers.
void Load(Tts2DStorage &store, const std::vector<uint8_t> &bytes,
          const TtsIntegerList *map = nullptr)
{
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    // Writing leaves the position at the end, so without this step the load would find nothing to
    // read.
    stream.SetPosition(0);
    store.LoadFromStream(stream, map);
}

// Frees the process-wide bitmap set after each test, as the unit's end does.
class Tts2DStorageTest : public ::testing::Test
{
protected:
    // Runs after the test body has returned and its local stores are gone, so no cell still uses a
    // shared bitmap. Without it, bitmaps left over from one test could upset the counts in the
    // next.
    void TearDown() override { FreeSharedBitmaps(); }
};

// The caller stays the owner. A cell given the raw pointer does not keep the bitmap alive, so the
// tests create their bitmaps before the stores that use them.
std::unique_ptr<TBitmap> SmallBitmap(TColor color)
{
    auto bitmap = std::make_unique<TBitmap>(3, 2);
    bitmap->Canvas()->Brush()->SetColor(color);
    bitmap->Canvas()->FillRect(TRect{0, 0, 3, 2});
    return bitmap;
}

} // namespace

TEST_F(Tts2DStorageTest, EmptyStoreIsEightZeroBytes)
{
    Tts2DStorage store(0, 0);
    // The first four bytes are row number 0, which ends the rows; the other four are a picture
    // count of 0.
    EXPECT_EQ(Saved(store), std::vector<uint8_t>(8, 0));

    // Loading replaces what the store held, so an empty form must also remove this value.
    store.SetValue(1, 1, Variant("x"), vtpString);
    Load(store, std::vector<uint8_t>(8, 0));
    EXPECT_EQ(store.MaxRowSet(), 0);
    EXPECT_TRUE(store.GetValue(1, 1).IsEmpty());
}

TEST_F(Tts2DStorageTest, EmptyValueIntoNewCellMakesNoTable)
{
    Tts2DStorage store(0, 0);
    store.SetValue(3, 4, Variant(), vtpString);
    EXPECT_EQ(store.MaxRowSet(), 0);
    EXPECT_EQ(store.RowCount(), 0);
}

TEST_F(Tts2DStorageTest, ClearedRowKeepsTablesButIsNotWritten)
{
    Tts2DStorage store(0, 0);
    store.SetValue(2, 2, Variant(int32_t{5}), vtpInteger);
    // Setting an empty value clears the cell but does not shrink the table: row 2 still counts as
    // set, while its highest column with a value falls back to 0.
    store.SetValue(2, 2, Variant(), vtpInteger);
    EXPECT_EQ(store.MaxRowSet(), 2);
    EXPECT_EQ(store.MaxColValueSet(2), 0);
    EXPECT_EQ(Saved(store), std::vector<uint8_t>(8, 0));
}

TEST_F(Tts2DStorageTest, SparseRowIsWrittenWithEmptyColumnsAsZeroBytes)
{
    Tts2DStorage store(0, 0);
    store.SetValue(2, 3, Variant(int32_t{7}), vtpInteger);
    store.SetValue(5, 3, Variant("ab"), vtpString);
    Bytes expected;
    // A row is its number, its column count up to the last value, and then a type byte for each
    // column, followed by the value if there is one. Columns 1, 3 and 4 are empty and take a
    // single 0 byte each. The last two zeros end the rows and give the picture count.
    expected.I32(3)
        .I32(5)
        .U8(0)
        .U8(vtpInteger)
        .I32(7)
        .U8(0)
        .U8(0)
        .U8(vtpString)
        .Text("ab")
        .I32(0)
        .I32(0);
    EXPECT_EQ(Saved(store), expected.Data);
}

TEST_F(Tts2DStorageTest, NullIsWrittenAsTypeByteAndReadsBackEmpty)
{
    Tts2DStorage store(0, 0);
    // In memory Null differs from an empty cell. The form keeps only its type byte, with no value
    // after it, and loading turns that into an empty cell.
    store.SetValue(1, 1, Null, vtpNull);
    EXPECT_TRUE(store.GetValue(1, 1).IsNull());
    Bytes expected;
    expected.I32(1).I32(1).U8(vtpNull).I32(0).I32(0);
    EXPECT_EQ(Saved(store), expected.Data);

    Tts2DStorage loaded(0, 0);
    Load(loaded, expected.Data);
    EXPECT_TRUE(loaded.GetValue(1, 1).IsEmpty());
}

TEST_F(Tts2DStorageTest, OneBitmapInTwoCellsIsWrittenOnce)
{
    auto bitmap = SmallBitmap(clRed);
    Tts2DStorage store(0, 0);
    store.SetValue(1, 1, BitmapToVariant(bitmap.get()), vtpPicture);
    store.SetValue(4, 2, BitmapToVariant(bitmap.get()), vtpPicture);
    std::vector<uint8_t> image = bitmap->SaveToBmp();
    Bytes expected;
    // A picture cell holds a number, not the image. Both cells write number 1, and after the 0
    // that ends the rows comes a count of 1 and the image bytes, with no length before them.
    expected.I32(1).I32(1).U8(vtpPicture).I32(1);
    expected.I32(2).I32(4).U8(0).U8(0).U8(0).U8(vtpPicture).I32(1);
    expected.I32(0).I32(1).Raw(image);
    EXPECT_EQ(Saved(store), expected.Data);
    EXPECT_EQ(VariantToBitmap(store.GetValue(4, 2)), bitmap.get());
}

TEST_F(Tts2DStorageTest, SaveAndLoadRoundTrip)
{
    auto red = SmallBitmap(clRed);
    auto blue = SmallBitmap(clBlue);
    Tts2DStorage store(0, 0);
    store.SetValue(1, 1, Variant("caf\xC3\xA9"), vtpString);
    store.SetValue(2, 1, Variant(int32_t{-42}), vtpInteger);
    store.SetValue(3, 1, Variant(""), vtpString);
    // The text is split so that the digits are not read as part of the hex escapes. Control bytes
    // inside a text must come back unchanged.
    store.SetValue(1, 2,
                   Variant("set\x01"
                           "1\x01"
                           "2"),
                   vtpPictureName);
    store.SetValue(2, 2, BitmapToVariant(blue.get()), vtpPicture);
    store.SetValue(1, 5, BitmapToVariant(red.get()), vtpPicture);
    store.SetValue(2, 5, BitmapToVariant(blue.get()), vtpPicture);
    // The largest int32_t, placed after six empty columns in its row.
    store.SetValue(9, 5, Variant(int32_t{2147483647}), vtpInteger);
    std::vector<uint8_t> bytes = Saved(store);

    Tts2DStorage loaded(0, 0);
    Load(loaded, bytes);
    // Saving the loaded store again must give the same bytes, which also holds the picture numbers
    // to the same order.
    EXPECT_EQ(Saved(loaded), bytes);
    // The loops also visit cells that were not set, such as all of rows 3 and 4, so a value that
    // landed in the wrong place is noticed.
    for (int32_t row = 1; row <= 5; ++row) {
        for (int32_t col = 1; col <= 9; ++col) {
            SCOPED_TRACE(testing::Message() << "col " << col << " row " << row);
            ASSERT_EQ(loaded.GetValueType(col, row), store.GetValueType(col, row));
            if (store.GetValueType(col, row) == vtpPicture) {
                TBitmap *original = VariantToBitmap(store.GetValue(col, row));
                TBitmap *copy = VariantToBitmap(loaded.GetValue(col, row));
                // Loading makes bitmaps of its own, so pictures are compared by their image bytes
                // and not by their pointers.
                EXPECT_NE(copy, original);
                EXPECT_EQ(copy->SaveToBmp(), original->SaveToBmp());
            } else {
                EXPECT_TRUE(VariantEqual(loaded.GetValue(col, row), store.GetValue(col, row)));
            }
        }
    }
    // The two cells of the blue bitmap share one loaded bitmap.
    EXPECT_EQ(loaded.GetValue(2, 2).AsInt64(), loaded.GetValue(2, 5).AsInt64());
    // Three picture cells, but only two different loaded bitmaps. The originals belong to the test
    // and are not in the shared set.
    EXPECT_EQ(SharedBitmaps()->Count(), 2);
}

TEST_F(Tts2DStorageTest, LoadedBitmapLivesWhileCellsUseIt)
{
    auto application = SmallBitmap(clLime);
    Tts2DStorage source(0, 0);
    source.SetValue(1, 1, BitmapToVariant(application.get()), vtpPicture);
    source.SetValue(2, 1, BitmapToVariant(application.get()), vtpPicture);
    Tts2DStorage store(0, 0);
    Load(store, Saved(source));
    TBitmap *loaded = VariantToBitmap(store.GetValue(1, 1));
    ASSERT_NE(SharedBitmaps()->GetBitmap(loaded), nullptr);
    // One reference for each of the two cells; the load itself keeps none once it is done.
    EXPECT_EQ(SharedBitmaps()->GetBitmap(loaded)->RefCount, 2);
    store.ClearValue(1, 1);
    EXPECT_NE(SharedBitmaps()->GetBitmap(loaded), nullptr);
    store.SetValue(2, 1, Variant(int32_t{3}), vtpInteger); // overwrites the last use
    // The last cell has let go, so from here on the pointer serves only as a key for the lookup
    // and must not be dereferenced.
    EXPECT_EQ(SharedBitmaps()->GetBitmap(loaded), nullptr);

    // The application's own bitmap is never counted nor freed by the store.
    source.ClearValue(1, 1);
    source.ClearValue(2, 1);
    EXPECT_EQ(application->Width(), 3);
}

TEST_F(Tts2DStorageTest, ReadingOutsideTheTable)
{
    Tts2DStorage store(0, 0);
    store.SetValue(2, 1, Variant(""), vtpString);
    // An empty string is a value of its own, unlike the empty Variant that cells outside the table
    // give.
    Variant empty = store.GetValue(2, 1);
    EXPECT_TRUE(empty.IsString());
    EXPECT_EQ(empty.AsString(), "");
    struct Case
    {
        // These lie past the last column, past the last row, and at or below zero. Row 0 is a
        // legal row, but it is empty until something is stored in it.
        int32_t col, row;
    } outside[] = {{3, 1}, {1, 9}, {0, 1}, {-1, 1}, {2, -1}, {2, 0}};
    for (const Case &c : outside) {
        EXPECT_TRUE(store.GetValue(c.col, c.row).IsEmpty()) << c.col << "," << c.row;
        EXPECT_EQ(store.GetValueType(c.col, c.row), vtpNone) << c.col << "," << c.row;
    }
}

TEST_F(Tts2DStorageTest, ColumnsBelowOneAndRowsBelowZeroAreRefused)
{
    Tts2DStorage store(0, 0);
    // Unlike a row that is too high, which throws, these positions are ignored without an error
    // and no table is made.
    store.SetValue(0, 1, Variant("x"), vtpString);
    store.SetValue(-5, 1, Variant("x"), vtpString);
    store.SetValue(1, -1, Variant("x"), vtpString);
    EXPECT_EQ(store.RowCount(), 0);
    store.SetValue(1, 0, Variant("backup"), vtpString); // row 0 is the backup row
    EXPECT_EQ(store.GetValue(1, 0).AsString(), "backup");
    // Both ranges lie wholly below the first column or row, so they must remove nothing; a range
    // wrongly stretched to 0 would take the backup row with it.
    store.DeleteCols(-3, 0);
    store.DeleteRows(-3, -1);
    EXPECT_EQ(store.GetValue(1, 0).AsString(), "backup");
}

// Every row the store takes is written and read back, up to the highest it
// keeps; a row above that is refused when set, before any table grows.
TEST_F(Tts2DStorageTest, RowsUpToTheHighestKeptRoundTrip)
{
    const int32_t rows[] = {1048577, 2000000, Tts2DStorage::MaxStoredRow};
    for (int32_t row : rows) {
        Tts2DStorage store(0, 0);
        store.SetValue(2, row, Variant("far"), vtpString);
        Tts2DStorage loaded(0, 0);
        Load(loaded, Saved(store));
        EXPECT_EQ(loaded.GetValue(2, row).AsString(), "far") << row;
        EXPECT_EQ(loaded.MaxRowSet(), row);
    }
    // The values next to INT32_MAX leave no room for arithmetic on the row number, so the limit
    // has to be checked before a new table size is worked out.
    for (int32_t row : {Tts2DStorage::MaxStoredRow + 1, INT32_MAX - 5, INT32_MAX}) {
        Tts2DStorage store(0, 0);
        EXPECT_THROW(store.SetValue(1, row, Variant(1), vtpInteger), EListError) << row;
        EXPECT_EQ(store.RowCount(), 0) << row;
    }
}

TEST_F(Tts2DStorageTest, DeletingColumnsAndRows)
{
    Tts2DStorage store(0, 0);
    // Each value names the place it came from: 54 was stored in row 5, column 4. That shows after
    // a deletion which cell has moved where.
    for (int32_t row = 0; row <= 7; ++row)
        for (int32_t col = 1; col <= 4; ++col)
            store.SetValue(col, row, Variant(row * 10 + col), vtpInteger);

    store.ClearCol(2);
    EXPECT_TRUE(store.GetValue(2, 3).IsEmpty());
    EXPECT_EQ(store.GetValue(2, 0).AsInteger(), 2); // the backup row is left alone

    // Column 4 moves down to column 2, in the backup row as well, so row 5 now has 54 in column 2
    // and no value beyond it.
    store.DeleteCols(2, 3);
    EXPECT_EQ(store.GetValue(2, 0).AsInteger(), 4); // and here included
    EXPECT_EQ(store.GetValue(2, 5).AsInteger(), 54);
    EXPECT_EQ(store.MaxColValueSet(5), 2);

    // The range may reach past the last row, 7. Rows 0 to 4 remain, and RowCount counts row 0,
    // hence 5.
    store.DeleteRows(5, 100);
    EXPECT_EQ(store.RowCount(), 5);
    EXPECT_EQ(store.GetValue(1, 4).AsInteger(), 41);
    EXPECT_TRUE(store.GetValue(1, 5).IsEmpty());
    // Two rows go, so the old row 4 becomes row 2 and brings its 41 along.
    store.DeleteRows(2, 3);
    EXPECT_EQ(store.GetValue(1, 2).AsInteger(), 41);
}

TEST_F(Tts2DStorageTest, BackupRowRestoresEdits)
{
    Tts2DStorage store(0, 0);
    store.SetValue(1, 2, Variant("old"), vtpString);
    store.SetValue(2, 2, Variant(int32_t{1}), vtpInteger);
    // Has to come before the edits, since restoring brings back the row as it is now. Column 3 is
    // empty at this point, so the value added there later is removed again.
    store.BackupRow(2);
    store.SetValue(1, 2, Variant("new"), vtpString);
    store.SetValue(3, 2, Variant("added"), vtpString);
    store.RestoreBackupRow(2);
    EXPECT_EQ(store.GetValue(1, 2).AsString(), "old");
    EXPECT_EQ(store.GetValue(2, 2).AsInteger(), 1);
    EXPECT_TRUE(store.GetValue(3, 2).IsEmpty());
    // Restoring uses up the backup: row 0 holds no cells afterwards, and another restore needs a
    // new BackupRow first.
    EXPECT_EQ(store.ColCapacity(0), 0);

    Tts2DStorage copy(0, 0);
    copy.SetValue(1, 9, Variant("gone"), vtpString);
    // Assign replaces the whole content instead of merging, so row 9 disappears.
    copy.Assign(&store);
    EXPECT_EQ(copy.GetValue(1, 2).AsString(), "old");
    EXPECT_TRUE(copy.GetValue(1, 9).IsEmpty());
}

TEST_F(Tts2DStorageTest, ColumnMapPlacesAndDropsStreamColumns)
{
    Tts2DStorage source(0, 0);
    for (int32_t col = 1; col <= 3; ++col)
        source.SetValue(col, 1, Variant(col), vtpInteger);
    Tts2DStorage store(0, 0);
    store.SetValue(5, 1, Variant("kept"), vtpString);
    store.SetValue(7, 1, Variant("cleared"), vtpString);
    // Item i of the map, counted from 0, gives the target of stream column i + 1. Columns of the
    // store that no stream column lands in, such as 5, keep their values.
    TtsIntegerList map;
    map.AddItem(7); // stream column 1 lands in column 7
    map.AddItem(0); // stream column 2 is dropped
    Load(store, Saved(source), &map);
    EXPECT_EQ(store.GetValue(7, 1).AsInteger(), 1);
    EXPECT_TRUE(store.GetValue(2, 1).IsEmpty());
    EXPECT_EQ(store.GetValue(3, 1).AsInteger(), 3); // beyond the map: its own number
    EXPECT_EQ(store.GetValue(5, 1).AsString(), "kept");
}

TEST_F(Tts2DStorageTest, DamagedFormsAreRefused)
{
    // Each form breaks one rule. Numbers and lengths have to be checked against the limits and the
    // bytes left before they are used: a column count of 1000000 followed by a few bytes must be
    // refused, not trusted.
    struct Case
    {
        const char *name;
        Bytes bytes;
    } cases[] = {
        {"truncated", Bytes().I32(1).I32(2).U8(vtpInteger).I32(1)},
        {"row number beyond any grid",
         Bytes().I32(2000000000).I32(1).U8(vtpInteger).I32(1).I32(0).I32(0)},
        {"row number above the highest kept",
         Bytes().I32(Tts2DStorage::MaxStoredRow + 1).I32(1).U8(vtpInteger).I32(1).I32(0).I32(0)},
        {"negative column count", Bytes().I32(1).I32(-1).I32(0).I32(0)},
        {"column count beyond the data", Bytes().I32(1).I32(1000000).U8(0).I32(0).I32(0)},
        {"text longer than the data",
         Bytes().I32(1).I32(1).U8(vtpString).I32(1000000).U8('a').I32(0).I32(0)},
        {"negative text length", Bytes().I32(1).I32(1).U8(vtpString).I32(-4).I32(0).I32(0)},
        {"negative picture count", Bytes().I32(0).I32(-1)},
        {"picture count beyond the data", Bytes().I32(0).I32(1000000)},
        {"missing picture", Bytes().I32(1).I32(1).U8(vtpPicture).I32(1).I32(0).I32(1)},
    };
    for (const Case &c : cases) {
        Tts2DStorage store(0, 0);
        EXPECT_THROW(Load(store, c.bytes.Data), EReadError) << c.name;
        // The table has stayed small, so a huge row number was refused before it could make the
        // table grow.
        EXPECT_LE(store.RowCount(), 11) << c.name;
    }
    Tts2DStorage store(0, 0);
    // Picture numbers start at 1. A 0 raises a different exception from the forms above.
    EXPECT_THROW(Load(store, Bytes().I32(1).I32(1).U8(vtpPicture).I32(0).I32(0).I32(0).Data),
                 EListError);
    Bytes notBitmap;
    // The rows are sound, and the single picture is 60 bytes that form no image. Pictures are read
    // after the rows, so the 8 is already stored when the load throws, and it stays.
    notBitmap.I32(1).I32(1).U8(vtpInteger).I32(8).I32(0).I32(1).Raw(std::vector<uint8_t>(60, 'x'));
    EXPECT_THROW(Load(store, notBitmap.Data), EInvalidGraphic);
    EXPECT_EQ(store.GetValue(1, 1).AsInteger(), 8); // the values are in place
}

TEST_F(Tts2DStorageTest, PictureWithoutPixelsIsWrittenAsNoValue)
{
    // A picture number the form holds no picture for leaves an empty bitmap;
    // an empty bitmap has no image form that reads back, so saving must not
    // write one.
    Tts2DStorage store(0, 0);
    // Row 1 has two columns: the integer 4 and a picture with number 9, while the picture count is
    // 0.
    Load(store,
         Bytes().I32(1).I32(2).U8(vtpInteger).I32(4).U8(vtpPicture).I32(9).I32(0).I32(0).Data);
    ASSERT_EQ(store.GetValueType(2, 1), vtpPicture);
    EXPECT_TRUE(VariantToBitmap(store.GetValue(2, 1))->Empty());
    TBitmap empty;
    store.SetValue(3, 1, BitmapToVariant(&empty), vtpPicture);
    // A picture cell with the value 0 refers to no bitmap at all and must be left out in the same
    // way.
    store.SetValue(4, 1, Variant(int64_t{0}), vtpPicture);
    Bytes expected;
    // Columns 2 to 4 have nothing to write, so the column count shrinks from 4 to 1.
    expected.I32(1).I32(1).U8(vtpInteger).I32(4).I32(0).I32(0);
    EXPECT_EQ(Saved(store), expected.Data);
    // The bitmap "empty" was declared after the store and is destroyed before it, so its cell is
    // cleared while the bitmap still exists.
    store.ClearRow(1, 0);

    // A row holding only such a picture is not written at all.
    Tts2DStorage only(0, 0);
    Load(only, Bytes().I32(2).I32(1).U8(vtpPicture).I32(1).I32(0).I32(0).Data);
    EXPECT_EQ(Saved(only), std::vector<uint8_t>(8, 0));
}

TEST_F(Tts2DStorageTest, PictureOverwrittenWhileLoadingIsStillRead)
{
    // The picture's cell is overwritten before the picture's pixels come:
    // the bitmap must outlive the cell until the load has read them.
    auto bitmap = SmallBitmap(clRed);
    Bytes bytes;
    // Row 1 comes twice, first with picture 1 and then with the integer 5 in the same column; the
    // image follows only after the rows.
    bytes.I32(1).I32(1).U8(vtpPicture).I32(1);
    bytes.I32(1).I32(1).U8(vtpInteger).I32(5);
    bytes.I32(0).I32(1).Raw(bitmap->SaveToBmp());
    Tts2DStorage store(0, 0);
    Load(store, bytes.Data);
    EXPECT_EQ(store.GetValue(1, 1).AsInteger(), 5);
    // Once the load is done nothing refers to the bitmap, so it must have left the shared set.
    EXPECT_EQ(SharedBitmaps()->Count(), 0);
}

namespace {

// A memory stream that counts the bytes it hands out.
class CountingStream : public TMemoryStream
{
public:
    int32_t Read(void *buffer, int32_t count) override
    {
        // Counts what was really moved, which can be less than asked for near the end of the
        // stream.
        int32_t moved = TMemoryStream::Read(buffer, count);
        BytesRead += moved;
        return moved;
    }
    int64_t BytesRead = 0;
};

} // namespace

TEST_F(Tts2DStorageTest, ManyPicturesAreReadByteByByteOnce)
{
    // Each picture must take only its own bytes from the stream: reading
    // the rest of the stream for each one makes a form with many pictures
    // cost pictures x stream size.
    constexpr int32_t pictures = 40;
    // Declared before the store, so the bitmaps outlive the cells that point to them.
    std::vector<std::unique_ptr<TBitmap>> bitmaps;
    Tts2DStorage store(0, 0);
    for (int32_t i = 0; i < pictures; ++i) {
        // Every picture gets a colour of its own, so a mix-up in their order shows. The largest
        // factor is 40, and 3 * 40 = 120 still fits in a byte, so no colour part spills into the
        // next.
        bitmaps.push_back(SmallBitmap(static_cast<TColor>(0x010203 * (i + 1))));
        // Seven pictures to a row: number 0 goes to column 1, row 1, and number 39 to column 5,
        // row 6.
        store.SetValue(i % 7 + 1, i / 7 + 1, BitmapToVariant(bitmaps.back().get()), vtpPicture);
    }
    std::vector<uint8_t> bytes = Saved(store);
    bytes.insert(bytes.end(), {'t', 'a', 'i', 'l'}); // what follows the form stays unread

    CountingStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    stream.SetPosition(0);
    Tts2DStorage loaded(0, 0);
    loaded.LoadFromStream(stream, nullptr);

    // The position alone would not reveal reading too far and then seeking back. The byte count
    // does, because bytes read twice are counted twice.
    EXPECT_EQ(stream.Position(), static_cast<int64_t>(bytes.size()) - 4);
    EXPECT_EQ(stream.BytesRead, static_cast<int64_t>(bytes.size()) - 4);
    for (int32_t i = 0; i < pictures; ++i) {
        TBitmap *copy = VariantToBitmap(loaded.GetValue(i % 7 + 1, i / 7 + 1));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->SaveToBmp(), bitmaps[static_cast<size_t>(i)]->SaveToBmp()) << i;
    }
}
