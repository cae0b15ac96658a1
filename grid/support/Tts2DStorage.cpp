/*
 * Keeps a table of typed cells that grows on demand, with copies between rows and stores and a
 * byte form for streams. Each row has two parallel arrays, slots and types. The type tells whether
 * a slot is a plain integer, a pointer to a text the cell owns, or a pointer to a bitmap counted
 * in the process's shared bitmap set. SetValue enlarges the tables before it stores, and
 * ClearValue is where texts and bitmap counts are given back, so slots must pass through it before
 * their arrays shrink. Columns count from 1, data rows run from 1, and row 0 holds the backup of
 * one row.
 */
#include "grid/support/Tts2DStorage.h"

#include "grid/support/TSCommon.h"
#include "grid/support/TtsBitmapSet.h"
#include "grid/support/TtsIntegerList.h"
#include "platform/os/LittleEndian.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TStream.h"

#include <algorithm>
#include <map>

// The byte form ("Data"), all integers 32-bit little-endian:
//   per data row with values, ascending:
//     int32 row number (>= 1)
//     int32 n = highest column holding a value
//     n cell records: uint8 type, then by type
//        vtpString, vtpPictureName: int32 length L, L bytes of text
//        vtpInteger:                int32 value
//        vtpPicture:                int32 picture number (1-based)
//        any other type:            nothing
//   int32 0                          end of the rows
//   int32 P                          picture count
//   P bitmaps in their BMP file form, in picture-number order
// An empty store is 8 zero bytes.

namespace {

// Going through a byte array keeps the form little-endian whatever the machine's own byte order
// is.
void WriteInt32(TStream &stream, int32_t value)
{
    uint8_t bytes[4];
    os::StoreLittleEndian(bytes, static_cast<uint32_t>(value), 4);
    stream.WriteBuffer(bytes, 4);
}

int32_t ReadInt32(TStream &stream)
{
    uint8_t bytes[4];
    stream.ReadBuffer(bytes, 4);
    return static_cast<int32_t>(os::LoadLittleEndian32(bytes));
}

int64_t Remaining(TStream &stream) { return stream.Size() - stream.Position(); }

// Raised where a row number, count or length read from the stream cannot be true. Cells stored
// before that point stay in the table.
[[noreturn]] void DamagedForm() { throw EReadError("Stream read error"); }

// Reads one BMP file image at the stream's position and leaves the stream
// just after the bytes the image's headers declare. Only those bytes are
// read: the headers first, then the rest of the image they announce.
void ReadBitmap(TStream &stream, TBitmap &bitmap)
{
    // A stream that ends before an image begins raises the read error; one that runs out inside an
    // image raises EInvalidGraphic below.
    if (Remaining(stream) <= 0)
        DamagedForm();
    std::vector<uint8_t> bytes;
    // BmpLength is asked again after each read, because the bytes gained so far may announce a
    // longer image. The loop ends when the length it answers is already in hand.
    for (size_t needed = TBitmap::BmpLength(nullptr, 0); bytes.size() < needed;
         needed = TBitmap::BmpLength(bytes.data(), bytes.size())) {
        // An image announced longer than what is left is no image: the same
        // refusal as one whose bytes run out.
        uint64_t more = needed - bytes.size();
        // ReadBuffer takes a 32-bit count, hence the second limit. Testing before the resize keeps
        // a false length from allocating memory for bytes that are not there.
        if (more > static_cast<uint64_t>(Remaining(stream)) || more > INT32_MAX)
            throw EInvalidGraphic("Bitmap image is not valid");
        size_t have = bytes.size();
        bytes.resize(needed);
        stream.ReadBuffer(bytes.data() + have, static_cast<int32_t>(more));
    }
    bitmap.LoadFromBmp(bytes.data(), bytes.size());
}

} // namespace

void Tts2DStorage::Changed()
{
    // The counter is shared by all stores, so two stores do not get the same mark. Methods call
    // this before their early returns, so a new mark means that a change was asked for, not that a
    // cell differs.
    static uint64_t LastMark = 0;
    FContentsMark = ++LastMark;
}

Tts2DStorage::Tts2DStorage(int32_t colAllocSize, int32_t rowAllocSize)
    : ColAllocSize(colAllocSize), RowAllocSize(rowAllocSize)
{
    Changed();
}

// The slots are plain numbers to the vectors that hold them, so texts and bitmap counts must be
// released here, before the arrays go.
Tts2DStorage::~Tts2DStorage() { Clear(0, true); }

int32_t Tts2DStorage::ColCount(int32_t row) const
{
    return row >= 0 && row < RowCount() ? Rows[static_cast<size_t>(row)].ColCount : 0;
}

int32_t Tts2DStorage::ColCapacity(int32_t row) const
{
    return row >= 0 && row < RowCount() ? Rows[static_cast<size_t>(row)].ColCapacity : 0;
}

// The test every cell read goes through. Row 0 passes, so the backup row reads like any other,
// while column 0 fails, which keeps the col - 1 index from going below zero.
bool Tts2DStorage::InTable(int32_t col, int32_t row) const
{
    return row >= 0 && row < RowCount() && col >= 1 &&
           col <= Rows[static_cast<size_t>(row)].ColCount;
}

// ---- Reading --------------------------------------------------------------

Variant Tts2DStorage::GetValue(int32_t col, int32_t row) const
{
    if (!InTable(col, row))
        return Variant();
    const RowTables &r = Rows[static_cast<size_t>(row)];
    Slot slot = r.Values[static_cast<size_t>(col - 1)];
    // The type must be looked at first, since the same slot is a number for one type and a pointer
    // for another. A text cell with a zero slot reads as an empty text, and a null cell answers
    // Null, which differs from the empty Variant of a cell without a value.
    switch (r.ValueTypes[static_cast<size_t>(col - 1)]) {
    case vtpString:
    case vtpPictureName:
        return Variant(slot ? *reinterpret_cast<const AnsiString *>(slot) : AnsiString());
    case vtpInteger:
        return Variant(static_cast<int32_t>(slot));
    case vtpPicture:
        return BitmapToVariant(reinterpret_cast<TBitmap *>(slot));
    case vtpNull:
        return Null;
    default:
        return Variant();
    }
}

TtsValueType Tts2DStorage::GetValueType(int32_t col, int32_t row) const
{
    if (!InTable(col, row))
        return vtpNone;
    return Rows[static_cast<size_t>(row)].ValueTypes[static_cast<size_t>(col - 1)];
}

int32_t Tts2DStorage::MaxRowSet() const
{
    // Goes by allocated columns, not by values, so a row whose cells were all cleared can still be
    // the answer. Row 0 is left out, and 0 therefore means that no data row has cells.
    for (int32_t row = RowCount() - 1; row >= 1; --row)
        if (Rows[static_cast<size_t>(row)].ColCapacity > 0)
            return row;
    return 0;
}

int32_t Tts2DStorage::MaxColValueSet(int32_t row) const
{
    if (row < 0 || row > RowCount() - 1)
        return 0;
    const RowTables &r = Rows[static_cast<size_t>(row)];
    // A null cell counts as a value here; only vtpNone is passed over.
    for (int32_t col = r.ColCount; col >= 1; --col)
        if (r.ValueTypes[static_cast<size_t>(col - 1)] != vtpNone)
            return col;
    return 0;
}

// ---- Growth ---------------------------------------------------------------

void Tts2DStorage::ResizeRows(int32_t count)
{
    Changed();
    count = std::max(count, 0);
    for (int32_t row = count; row < RowCount(); ++row)
        FreeRow(row); // callers clear them first; nothing may leak
    Rows.resize(static_cast<size_t>(count));
}

// Row 0 takes a place too, hence the + 1. With a RowAllocSize of 100, row 100 gives 101 rows (0 to
// 100), and row 101 gives 111 rows (0 to 110).
void Tts2DStorage::CheckCreateRow(int32_t row)
{
    if (row <= RowCount() - 1)
        return;
    // Rows are bounded by MaxStoredRow, so the spare ten cannot overflow.
    ResizeRows(row < RowAllocSize + 1 ? RowAllocSize + 1 : row + 10);
}

// The row must exist already. With a ColAllocSize of 20, column 5 makes 20 columns and column 25
// makes 35; the sum is taken in 64 bits and capped, so a huge column cannot wrap round.
void Tts2DStorage::CheckCreateCol(int32_t col, int32_t row)
{
    RowTables &r = Rows[static_cast<size_t>(row)];
    if (col <= r.ColCount)
        return;
    // Slots between ColCount and ColCapacity are kept blank, so the row can take them in without
    // preparing them.
    if (col <= r.ColCapacity)
        r.ColCount = col;
    else
        ResizeRowCols(row,
                      col < ColAllocSize
                          ? ColAllocSize
                          : static_cast<int32_t>(std::min<int64_t>(int64_t{col} + 10, INT32_MAX)));
}

// Sets count and capacity both to n. Shrinking drops slots without releasing what they hold, so
// cells past n must be cleared first, as ClearRow does.
void Tts2DStorage::ResizeRowCols(int32_t row, int32_t n)
{
    RowTables &r = Rows[static_cast<size_t>(row)];
    n = std::max(n, 0);
    if (n > r.ColCapacity) {
        r.Values.resize(static_cast<size_t>(n), 0);
        r.ValueTypes.resize(static_cast<size_t>(n), vtpNone);
        std::fill(r.Values.begin() + r.ColCount, r.Values.end(), 0);
        std::fill(r.ValueTypes.begin() + r.ColCount, r.ValueTypes.end(), vtpNone);
    } else if (n < r.ColCapacity) {
        r.Values.resize(static_cast<size_t>(n));
        r.ValueTypes.resize(static_cast<size_t>(n));
        r.Values.shrink_to_fit();
        r.ValueTypes.shrink_to_fit();
    }
    r.ColCount = n;
    r.ColCapacity = n;
}

// ---- Writing values -------------------------------------------------------

void Tts2DStorage::ClearValue(int32_t col, int32_t row)
{
    Changed();
    // Checked against the capacity, not the count, because FreeRow walks the whole capacity.
    if (row < 0 || row >= RowCount() || col < 1 || col > Rows[static_cast<size_t>(row)].ColCapacity)
        return;
    RowTables &r = Rows[static_cast<size_t>(row)];
    Slot &slot = r.Values[static_cast<size_t>(col - 1)];
    TtsValueType &type = r.ValueTypes[static_cast<size_t>(col - 1)];
    if (type == vtpString || type == vtpPictureName) {
        delete reinterpret_cast<AnsiString *>(slot);
    } else if (type == vtpPicture && slot != 0) {
        // The cell does not delete the bitmap itself: other cells may show the same one, so it
        // only gives its count back to the shared set.
        if (TtsBitmapSet *shared = SharedBitmaps())
            shared->RemoveBitmap(reinterpret_cast<TBitmap *>(slot));
    }
    slot = 0;
    type = vtpNone;
}

void Tts2DStorage::SetBitmapValue(int32_t col, int32_t row, TBitmap *bitmap, TtsValueType old)
{
    Slot &slot = Rows[static_cast<size_t>(row)].Values[static_cast<size_t>(col - 1)];
    if (old == vtpPicture) {
        // Storing the bitmap the cell already shows must change nothing. Clearing first could give
        // back its last count and leave the pointer without a bitmap.
        if (slot == reinterpret_cast<Slot>(bitmap))
            return;
        ClearValue(col, row);
    }
    slot = reinterpret_cast<Slot>(bitmap);
    // The cell's own count, which ClearValue gives back later. A null bitmap, or one the shared
    // set has no element for, is stored without a count.
    if (TtsBitmapSet *shared = SharedBitmaps())
        if (TtsBitmapElement *element = bitmap ? shared->GetBitmap(bitmap) : nullptr)
            ++element->RefCount;
}

void Tts2DStorage::SetValue(int32_t col, int32_t row, const Variant &value, TtsValueType type)
{
    Changed();
    if (col < 1 || row < 0)
        return;
    if (row > MaxStoredRow)
        throw EListError(Format("List index out of bounds (%d)", row));
    // Read before the tables grow; a cell outside them answers vtpNone. Writing an empty value
    // there returns at once, so it does not allocate a row or columns.
    TtsValueType old = GetValueType(col, row);
    if (value.IsEmpty() && old == vtpNone)
        return;
    CheckCreateRow(row);
    CheckCreateCol(col, row);
    // These references are taken only after both growth calls, since either call can move the
    // arrays they point into.
    RowTables &r = Rows[static_cast<size_t>(row)];
    Slot &slot = r.Values[static_cast<size_t>(col - 1)];
    TtsValueType &typeByte = r.ValueTypes[static_cast<size_t>(col - 1)];

    if (value.IsEmpty() || type == vtpNone) {
        ClearValue(col, row);
        return;
    }
    switch (type) {
    case vtpString:
    case vtpPictureName: {
        // Any other kind must be cleared first. An integer 5 left in the slot would pass the test
        // below and be used as the address of a text.
        if (old != vtpNone && old != vtpString && old != vtpPictureName)
            ClearValue(col, row);
        AnsiString text = value.AsString();
        if (slot)
            *reinterpret_cast<AnsiString *>(slot) = std::move(text);
        else
            slot = reinterpret_cast<Slot>(new AnsiString(std::move(text)));
        break;
    }
    case vtpInteger: {
        // An integer over an integer needs no release; a text or bitmap does, or it would be lost
        // when the slot is overwritten.
        if (old != vtpNone && old != vtpInteger)
            ClearValue(col, row);
        // GetValue cuts the slot back to 32 bits, so a negative number such as -1 reads back
        // unchanged.
        slot = value.AsInteger();
        break;
    }
    case vtpPicture:
        if (old != vtpNone && old != vtpPicture) {
            ClearValue(col, row);
            old = vtpNone;
        }
        SetBitmapValue(col, row, VariantToBitmap(value), old);
        break;
    default:
        // vtpNull, and kinds this store does not know: no payload. What the
        // cell held is released so that a text or a bitmap count is not lost.
        ClearValue(col, row);
        break;
    }
    // Set last, because ClearValue on the way here resets the type to vtpNone.
    typeByte = type;
}

void Tts2DStorage::FreeRow(int32_t row)
{
    Changed();
    RowTables &r = Rows[static_cast<size_t>(row)];
    // A store may hold millions of rows that never had a cell: they have
    // nothing to free, and clearing them one by one would take seconds.
    if (r.ColCapacity == 0 && r.Values.empty() && r.ValueTypes.empty())
        return;
    for (int32_t col = 1; col <= r.ColCapacity; ++col)
        ClearValue(col, row);
    // Replacing the tables gives the memory back and sets count and capacity to 0, after which
    // MaxRowSet no longer counts the row.
    r = RowTables();
}

// A negative newColCount empties the cells but keeps the columns, and 0 gives the tables back. A
// row that never had columns is left as it is, whatever newColCount says.
void Tts2DStorage::ClearRow(int32_t row, int32_t newColCount)
{
    Changed();
    if (row < 0 || row >= RowCount() || Rows[static_cast<size_t>(row)].ColCapacity == 0)
        return;
    for (int32_t col = 1; col <= Rows[static_cast<size_t>(row)].ColCount; ++col)
        ClearValue(col, row);
    if (newColCount >= 0)
        ResizeRowCols(row, newColCount);
}

// Empties the column in place: later columns do not move up, unlike in DeleteCols, and the backup
// row is not touched.
void Tts2DStorage::ClearCol(int32_t col)
{
    Changed();
    for (int32_t row = 1; row < RowCount(); ++row)
        if (col >= 1 && col <= Rows[static_cast<size_t>(row)].ColCount)
            ClearValue(col, row);
}

void Tts2DStorage::Clear(int32_t first, bool shrink)
{
    Changed();
    // Starting at row 1 means the whole store, so the backup row goes as well.
    if (first == 1 || first < 0)
        first = 0;
    for (int32_t row = first; row < RowCount(); ++row)
        FreeRow(row);
    // For first = 5 in a store of 101 rows, rows 5 to 100 are freed and 6 rows remain, 0 to 5, the
    // last of them empty.
    if (shrink)
        ResizeRows(first == 0 ? 0 : std::min(RowCount(), first + 1));
}

void Tts2DStorage::DeleteRows(int32_t first, int32_t last)
{
    Changed();
    first = std::max(first, 0);
    if (first > last || first > RowCount() - 1)
        return;
    last = std::min(last, RowCount() - 1);
    // Contents are released before the erase, which would drop the slots without freeing them.
    // Rows after last then move up and change their numbers.
    for (int32_t row = last; row >= first; --row)
        FreeRow(row);
    Rows.erase(Rows.begin() + first, Rows.begin() + last + 1);
}

void Tts2DStorage::DeleteCols(int32_t first, int32_t last)
{
    Changed();
    first = std::max(first, 1);
    if (last < first || Rows.empty())
        return;
    // Starts at row 0, so a backup keeps its columns in line with the data rows.
    for (int32_t row = 0; row < RowCount(); ++row) {
        RowTables &r = Rows[static_cast<size_t>(row)];
        if (r.ColCount < first)
            continue;
        int32_t end = std::min(r.ColCount, last);
        for (int32_t col = first; col <= end; ++col)
            ClearValue(col, row);
        int32_t k = end - first + 1;
        // With 10 columns and 3 to 5 deleted, end is 5 and k is 3: indexes 5 to 9 move down to 2
        // to 6, leaving 7 columns.
        std::move(r.Values.begin() + end, r.Values.begin() + r.ColCount,
                  r.Values.begin() + first - 1);
        std::move(r.ValueTypes.begin() + end, r.ValueTypes.begin() + r.ColCount,
                  r.ValueTypes.begin() + first - 1);
        r.ColCount -= k;
        // After the move the last k slots still repeat pointers that now belong to lower columns.
        // They are blanked here or cut off below; otherwise one text would have two owners and be
        // deleted twice.
        if (r.ColCapacity - r.ColCount < 8 && r.ColCount != 0) {
            // Keep the few spare slots rather than reallocating.
            std::fill(r.Values.begin() + r.ColCount, r.Values.begin() + r.ColCount + k, 0);
            std::fill(r.ValueTypes.begin() + r.ColCount, r.ValueTypes.begin() + r.ColCount + k,
                      vtpNone);
        } else {
            r.Values.resize(static_cast<size_t>(r.ColCount));
            r.ValueTypes.resize(static_cast<size_t>(r.ColCount));
            r.Values.shrink_to_fit();
            r.ValueTypes.shrink_to_fit();
            r.ColCapacity = r.ColCount;
        }
    }
}

// ---- Copies ---------------------------------------------------------------

void Tts2DStorage::Assign(const Tts2DStorage *source)
{
    Changed();
    if (!source || source == this)
        return;
    // Row 0 is not counted, so a source that holds nothing but a backup row empties this store.
    int32_t n = source->MaxRowSet();
    if (n == 0) {
        Clear(0, true);
        return;
    }
    for (int32_t row = n + 1; row < RowCount(); ++row)
        FreeRow(row);
    // Rows past n were freed above, so this may cut them off. One more than n is needed because
    // row 0 takes a place.
    ResizeRows(std::max(RowAllocSize + 1, n + 1));
    for (int32_t row = 1; row <= n; ++row) {
        int32_t c = source->MaxColValueSet(row);
        if (c == 0) {
            ClearRow(row, 0);
            continue;
        }
        ClearRow(row, std::max(c, ColAllocSize));
        // Texts are copied, while pictures share the source's bitmap and add a count to it. Going
        // from the last column down lets the first store size a row that has no columns yet,
        // instead of growing it in steps.
        for (int32_t col = c; col >= 1; --col)
            SetValue(col, row, source->GetValue(col, row), source->GetValueType(col, row));
    }
}

// The target row must exist already; a copy does not add rows. A source without columns, or
// outside the table, empties the target.
void Tts2DStorage::CopyRow(int32_t from, int32_t to)
{
    Changed();
    if (Rows.empty() || to < 0 || to > RowCount() - 1 || from == to)
        return;
    if (from < 0 || from > RowCount() - 1 || Rows[static_cast<size_t>(from)].ColCapacity == 0) {
        FreeRow(to);
        return;
    }
    int32_t count = Rows[static_cast<size_t>(from)].ColCount;
    for (int32_t col = 1; col <= count; ++col)
        SetValue(col, to, GetValue(col, from), GetValueType(col, from));
    // Cells of the target beyond the source's last column would otherwise survive the copy.
    for (int32_t col = count + 1; col <= Rows[static_cast<size_t>(to)].ColCount; ++col)
        ClearValue(col, to);
}

void Tts2DStorage::BackupRow(int32_t row) { CopyRow(row, 0); }

// The backup is used up by this. Restoring with no backup held empties the row, because CopyRow
// frees the target when its source has no columns.
void Tts2DStorage::RestoreBackupRow(int32_t row)
{
    CopyRow(0, row);
    ClearBackupRow();
}

void Tts2DStorage::ClearBackupRow() { ClearRow(0, 0); }

// ---- The byte form --------------------------------------------------------

// The type a cell is written with. A picture cell without a bitmap, or with
// one that has no pixels, has nothing to show and no image form that reads
// back: it is written as a cell without a value.
TtsValueType Tts2DStorage::WrittenType(int32_t col, int32_t row) const
{
    TtsValueType type = GetValueType(col, row);
    if (type != vtpPicture)
        return type;
    Slot slot = Rows[static_cast<size_t>(row)].Values[static_cast<size_t>(col - 1)];
    return slot == 0 || reinterpret_cast<TBitmap *>(slot)->Empty() ? vtpNone : vtpPicture;
}

void Tts2DStorage::SaveToStream(TStream &stream) const
{
    // Each bitmap is written once, numbered in the order of first use.
    TtsBitmapSet numbers;
    std::vector<TBitmap *> pictures;
    for (int32_t row = 1, rows = MaxRowSet(); row <= rows; ++row) {
        int32_t n = MaxColValueSet(row);
        // MaxColValueSet counts picture cells without pixels, which are written as no value. With
        // an integer in column 1 and such a picture in column 3, n goes from 3 to 1; a row left
        // with 0 is not written at all.
        while (n > 0 && WrittenType(n, row) == vtpNone)
            --n;
        if (n == 0)
            continue;
        WriteInt32(stream, row);
        WriteInt32(stream, n);
        const RowTables &r = Rows[static_cast<size_t>(row)];
        for (int32_t col = 1; col <= n; ++col) {
            Slot slot = r.Values[static_cast<size_t>(col - 1)];
            uint8_t type = WrittenType(col, row);
            stream.WriteBuffer(&type, 1);
            if (type == vtpString || type == vtpPictureName) {
                const AnsiString text =
                    slot ? *reinterpret_cast<const AnsiString *>(slot) : AnsiString();
                WriteInt32(stream, static_cast<int32_t>(text.size()));
                stream.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
            } else if (type == vtpInteger) {
                WriteInt32(stream, static_cast<int32_t>(slot));
            } else if (type == vtpPicture) {
                TtsBitmapElement *element = numbers.AddBitmap(reinterpret_cast<TBitmap *>(slot));
                // Zero means that the bitmap has not been met before. Cells showing A, B and A get
                // the numbers 1, 2 and 1, and the two images follow in that order.
                if (element->StreamIndex == 0) {
                    pictures.push_back(element->Bitmap);
                    element->StreamIndex = static_cast<int32_t>(pictures.size());
                }
                WriteInt32(stream, element->StreamIndex);
            }
        }
    }
    WriteInt32(stream, 0);
    WriteInt32(stream, static_cast<int32_t>(pictures.size()));
    for (TBitmap *bitmap : pictures) {
        std::vector<uint8_t> image = bitmap->SaveToBmp();
        stream.WriteBuffer(image.data(), static_cast<int32_t>(image.size()));
    }
}

namespace {

// The bitmaps a load made, by picture number. Each is held with one extra
// count while the load runs, so that a cell overwritten during the load
// cannot free a bitmap whose pixels are still to be read.
class LoadedPictures
{
public:
    // Runs when the load ends and also when it throws. It gives back the load's hold, leaving the
    // counts that cells added.
    ~LoadedPictures()
    {
        for (auto &[number, bitmap] : Bitmaps)
            if (TtsBitmapSet *shared = SharedBitmaps())
                shared->RemoveBitmap(bitmap);
    }

    TBitmap *Get(int32_t number)
    {
        if (number <= 0)
            throw EListError(Format("List index out of bounds (%d)", number));
        auto found = Bitmaps.find(number);
        if (found != Bitmaps.end())
            return found->second;
        // The rows come before the images, so the first mention of a number makes a blank bitmap
        // for cells to point to, and its pixels are read into it later. The unique_ptr owns it
        // until the shared set has taken it over.
        auto owned = std::make_unique<TBitmap>();
        TBitmap *bitmap = owned.get();
        TtsBitmapElement *element = EnsureSharedBitmaps().AddBitmap(bitmap);
        element->OwnsBitmap = true;
        owned.release();
        // Each cell that stores the bitmap adds its own count to this one: two cells make 3, and 2
        // remain after the load.
        element->RefCount = 1; // the load's hold
        Bitmaps.emplace(number, bitmap);
        return bitmap;
    }

    TBitmap *Find(int32_t number) const
    {
        auto found = Bitmaps.find(number);
        return found == Bitmaps.end() ? nullptr : found->second;
    }

private:
    std::map<int32_t, TBitmap *> Bitmaps;
};

} // namespace

void Tts2DStorage::LoadFromStream(TStream &stream, const TtsIntegerList *map)
{
    Changed();
    // Without a map the whole store is replaced, the backup row included. With one, only the
    // columns it names are emptied, and the others keep their values.
    if (!map) {
        Clear(0, true);
    } else {
        for (int32_t i = 0; i < map->Count(); ++i)
            if (map->GetItem(i) > 0)
                ClearCol(map->GetItem(i));
    }

    LoadedPictures pictures;
    for (int32_t row = ReadInt32(stream); row != 0; row = ReadInt32(stream)) {
        if (row > MaxStoredRow)
            DamagedForm();
        int32_t n = ReadInt32(stream);
        // Every record takes at least its type byte.
        if (n < 0 || n > Remaining(stream))
            DamagedForm();
        for (int32_t i = 1; i <= n; ++i) {
            // The map gives the target column of each record in turn, and records beyond its end
            // keep their own number. With a map of 3 and 0, record 1 goes to column 3, record 2 is
            // dropped and record 4 goes to column 4.
            int32_t col = map && map->Count() >= i ? map->GetItem(i - 1) : i;
            // A record that is not stored must still be read in full, or the next one would start
            // at the wrong byte. This covers unmapped columns and negative row numbers.
            bool store = col > 0 && row > 0;
            uint8_t type = 0;
            stream.ReadBuffer(&type, 1);
            if (type == vtpString || type == vtpPictureName) {
                int32_t length = ReadInt32(stream);
                // Checked before the text is allocated, so a damaged length cannot ask for more
                // memory than the stream has bytes.
                if (length < 0 || length > Remaining(stream))
                    DamagedForm();
                AnsiString text(static_cast<size_t>(length), '\0');
                stream.ReadBuffer(text.data(), length);
                if (store)
                    SetValue(col, row, Variant(std::move(text)), static_cast<TtsValueType>(type));
            } else if (type == vtpInteger) {
                int32_t value = ReadInt32(stream);
                if (store)
                    SetValue(col, row, Variant(value), vtpInteger);
            } else if (type == vtpPicture) {
                int32_t number = ReadInt32(stream);
                // Asked for even when the cell is dropped, so a bad picture number is refused
                // either way.
                TBitmap *bitmap = pictures.Get(number);
                if (store)
                    SetValue(col, row, BitmapToVariant(bitmap), vtpPicture);
            }
        }
    }

    int32_t count = ReadInt32(stream);
    if (count < 0 || count > Remaining(stream))
        DamagedForm();
    // Takes the images that no cell record named. They have to be read too, since each image
    // starts where the one before it ends.
    TBitmap scratch;
    for (int32_t k = 1; k <= count; ++k) {
        TBitmap *bitmap = pictures.Find(k);
        ReadBitmap(stream, bitmap ? *bitmap : scratch);
    }
}
