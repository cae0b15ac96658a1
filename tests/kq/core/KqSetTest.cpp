/*
 * Tests KqSet, a set of record numbers from 1 to N kept as a bitmap, in its expanded form and in
 * its run-length coded form. The first group checks the stream form byte by byte, then reading it
 * back, measuring it in memory and refusing bad input. The second group covers counts, searches,
 * insertion, set algebra and shifts, and the change between the two forms. Make builds a set from
 * a list, Members lists it again through the search, and Header and Concat build expected or
 * damaged streams by hand.
 */
#include "tests/support/KqMessage.h"
#include "tests/support/MemoryStream.h"

#include "kq/core/KqSet.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Bytes = std::vector<unsigned char>;
using Records = std::vector<int32_t>;

// Records go through SelectRecord, so a number outside 1 to numRecords throws here instead of
// giving a wrong set.
KqSet Make(int32_t numRecords, const Records &selected)
{
    KqSet set(numRecords, false);
    for (int32_t r : selected)
        set.SelectRecord(r, true);
    return set;
}

// Record numbers start at 1, so 0 serves both as the place before the first record and as the
// answer for no further member. The list comes out in ascending order. The searches are not const,
// hence the plain reference.
Records Members(KqSet &set)
{
    Records members;
    for (int32_t r = set.GetNextInSet(0); r != 0; r = set.GetNextInSet(r))
        members.push_back(r);
    return members;
}

// Write leaves the set in its compressed form, so a caller that goes on using the set does not get
// it back as it was.
Bytes StreamForm(KqSet &set)
{
    MemoryStream stream;
    set.Write(stream);
    return stream.Bytes();
}

// Builds the 18 bytes before the codes: six fixed ones, then three 32-bit numbers with the low
// byte first, at offsets 6, 10 and 14. A count of 10 becomes 0A 00 00 00. The cast to unsigned
// lets tests store negative counts: -8 becomes F8 FF FF FF.
Bytes Header(int32_t records, int32_t bytes, int32_t count)
{
    Bytes out{0x0B, 0, 0, 0, 0x90, 0x01};
    for (int32_t v : {records, bytes, count})
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * i)));
    return out;
}

Bytes Concat(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(KqSetStreamForm, HeaderCountsAndRunLengthCode)
{
    struct Case
    {
        const char *name;
        KqSet set;
        Bytes bytes;
    };
    Records firstEight{1, 2, 3, 4, 5, 6, 7, 8};
    // Record 1 is the highest bit of the first byte, so records 9 and 10 make the second byte C0.
    // A bitmap byte of 00 or FF is followed by the length of its run, other bytes stand for
    // themselves. A run counts at most 255 bytes: 600 empty bytes take 255, 255 and 90, which is
    // 0x5A.
    Case cases[] = {
        {"ten records, all", KqSet(10, true), Concat(Header(10, 2, 10), {0xFF, 0x01, 0xC0})},
        {"record 9 of ten", Make(10, {9}), Concat(Header(10, 2, 1), {0x00, 0x01, 0x80})},
        {"records 1 to 8 of 16", Make(16, firstEight),
         Concat(Header(16, 2, 8), {0xFF, 0x01, 0x00, 0x01})},
        {"600 empty bytes", KqSet(4800, false),
         Concat(Header(4800, 600, 0), {0x00, 0xFF, 0x00, 0xFF, 0x00, 0x5A})},
        {"bytes other than 0 and FF stand alone", Make(16, {5, 6, 7, 8, 13, 14, 15, 16}),
         Concat(Header(16, 2, 8), {0x0F, 0x0F})},
        {"empty set", KqSet(0, false), Header(0, 0, 0)},
    };
    for (Case &c : cases) {
        EXPECT_EQ(StreamForm(c.set), c.bytes) << c.name;
        EXPECT_TRUE(c.set.GetIsCompressed()) << c.name;
    }
}

TEST(KqSetStreamForm, ReadsBackEverySize)
{
    // The seed is fixed, so a failure comes back with the same sets on the next run.
    std::mt19937 random(7);
    // The largest sizes read their code in pieces of many bytes.
    for (int32_t n : {0, 1, 7, 8, 9, 63, 64, 65, 255 * 8, 255 * 8 + 1, 5000, 100000}) {
        for (int density : {0, 3, 50, 97, 100}) {
            KqSet set(n, false);
            for (int32_t r = 1; r <= n; ++r)
                if (static_cast<int>(random() % 100) < density)
                    set.SelectRecord(r, true);
            // Members and count are taken before Write, which changes the form of the set.
            Records expected = Members(set);
            int32_t count = set.GetCount();
            MemoryStream stream;
            set.Write(stream);
            stream.Rewind();
            // The target starts with three members of its own, so anything left over from before
            // the read would show.
            KqSet read(3, true);
            read.Read(stream);
            EXPECT_TRUE(read.GetIsCompressed());
            // Read must stop exactly at the end of its codes, or it would take bytes that belong
            // to whatever follows in the stream.
            EXPECT_EQ(stream.Position(), stream.Bytes().size()) << n << "/" << density;
            EXPECT_EQ(read.GetNumRecords(), n);
            EXPECT_EQ(read.GetCount(), count);
            EXPECT_EQ(Members(read), expected) << n << "/" << density;
        }
    }
}

TEST(KqSetStreamForm, RefusesCountsAndCodesThatDoNotAgree)
{
    struct Case
    {
        const char *name;
        Bytes bytes;
        const char *message;
    };
    // The byte count must be the records divided by 8 and rounded up: 8 records need 1 and 16 need
    // 2. A member count of -1 means uncounted, so -2 is the first bad one below. 0F holds four
    // members, not 3. Offsets in the read errors count the 18 header bytes, so the byte missing
    // after FF 01 is at 20, while a bad run names its place in the bitmap.
    const Case cases[] = {
        {"other version", {0x0B, 0, 0, 0, 0x91, 0x01}, "Invalid set header information"},
        {"negative record count", Concat(Header(-8, 0, 0), {}), "Invalid set header information"},
        {"byte count too large", Concat(Header(8, 2, 0), {0x00, 0x02}),
         "Invalid set header information"},
        {"byte count too small", Concat(Header(16, 1, 0), {0x00, 0x01}),
         "Invalid set header information"},
        {"huge byte count", Concat(Header(16, 0x7FFFFFFF, 0), {}),
         "Invalid set header information"},
        {"member count above the records", Concat(Header(8, 1, 9), {0xFF, 0x01}),
         "Invalid set header information"},
        {"member count below -1", Concat(Header(8, 1, -2), {0xFF, 0x01}),
         "Invalid set header information"},
        {"member count not the bits'", Concat(Header(8, 1, 3), {0x0F}),
         "Invalid set header information"},
        {"run of no bytes", Concat(Header(16, 2, 0), {0x00, 0x00, 0x00, 0x02}),
         "Invalid set data: a run of 0 bytes at byte 0 of 2"},
        {"run past the bitmap", Concat(Header(16, 2, 0), {0x00, 0xFF}),
         "Invalid set data: a run of 255 bytes at byte 0 of 2"},
        {"code cut short", Concat(Header(16, 2, 8), {0xFF, 0x01}),
         "Unable to perform a required read at offset 20 of \"memory\""},
        {"run count missing", Concat(Header(16, 2, 0), {0x00}),
         "Unable to perform a required read at offset 19 of \"memory\""},
    };
    for (const Case &c : cases) {
        MemoryStream stream(c.bytes);
        // The set holds two members beforehand, so that a read that fails halfway cannot pass for
        // one that changed nothing.
        KqSet set = Make(5, {2, 4});
        try {
            set.Read(stream);
            ADD_FAILURE() << c.name << ": no exception";
        } catch (KqException &e) {
            EXPECT_STREQ(e.GetMessage(), c.message) << c.name;
        }
        // A refused stream leaves the set as it was.
        EXPECT_EQ(set.GetNumRecords(), 5) << c.name;
        EXPECT_EQ(Members(set), (Records{2, 4})) << c.name;
    }
}

// A stream form lying in memory is measured where it lies, as long as Read
// would read, and taken from there: large sets of every kind of code (long
// runs, runs of 255 and more, one record in a few, mixed bytes) are walked
// block by block, and bytes after the set are never taken for its own.
TEST(KqSetStreamForm, MeasuredInMemoryAsReadReadsIt)
{
    std::mt19937 random(11);
    using Pattern = bool (*)(int32_t, uint32_t);
    // Periods such as 19, 21 and 28 do not fit whole bytes at each turn, so the same pattern meets
    // different bits of a byte. The stretches of 3000 and 2100 records fill more than 255 bytes
    // and need several run codes.
    const Pattern patterns[] = {
        [](int32_t r, uint32_t) { return r % 19 == 0; },
        [](int32_t r, uint32_t) { return (r / 7) % 4 == 0; },
        [](int32_t r, uint32_t) { return (r / 3) % 7 == 2; },
        [](int32_t r, uint32_t) { return (r / 3000) % 2 == 0; },
        [](int32_t r, uint32_t) { return r % 40000 < 2100; },
        [](int32_t, uint32_t noise) { return noise % 100 < 3; },
        [](int32_t, uint32_t noise) { return noise % 100 < 50; },
        [](int32_t, uint32_t noise) { return noise % 1000 < 995; },
        [](int32_t r, uint32_t noise) { return (r / 900) % 3 == 0 ? noise % 2 == 0 : false; },
    };
    for (int32_t n : {0, 1, 9, 5000, 40000, 300001}) {
        for (Pattern pattern : patterns) {
            KqSet set(n, false);
            set.PrivateExpand();
            for (int32_t r = 1; r <= n; ++r)
                set.Put(r, pattern(r, random()));
            Records expected = Members(set);
            const int32_t count = set.GetCount();
            Bytes form = StreamForm(set);
            for (bool counted : {true, false}) {
                Bytes bytes = form;
                // Bytes 14 to 17 are the member count. Filled with FF they read as -1, so
                // MeasureStored has to count the bits itself and still arrive at the same number.
                if (!counted)
                    std::fill(bytes.begin() + 14, bytes.begin() + 18, 0xFF);
                // What follows the set looks like codes.
                for (int i = 0; i < 40; ++i)
                    bytes.push_back(i % 3 == 0 ? 0x00 : 0x07);
                int32_t records = -1;
                int32_t members = -1;
                // The form is followed by 40 more bytes, so the returned length must come from the
                // codes and not from the size passed in.
                size_t length = KqSet::MeasureStored(bytes.data(), bytes.size(), records, members);
                ASSERT_EQ(length, form.size()) << n << (counted ? "" : " uncounted");
                EXPECT_EQ(records, n);
                EXPECT_EQ(members, count);
                KqSet taken(3, true);
                // The length and the member count are those that MeasureStored has just given; the
                // two calls belong together in this order.
                taken.TakeStored(bytes.data(), length, members);
                EXPECT_TRUE(taken.HoldsItsCount());
                EXPECT_EQ(Members(taken), expected) << n;
            }
        }
    }
}

// Measured in memory, a form is refused as Read refuses it, except that a
// stored member count is held against the bits only once they are decoded.
TEST(KqSetStreamForm, MeasuringRefusesWhatReadRefuses)
{
    struct Case
    {
        const char *name;
        Bytes bytes;
        const char *message;
    };
    // With no stream there is no offset to report, so codes that end early are described by the
    // bitmap bytes reached: FF 01 yields one of two. The case of another type changes byte 0
    // afterwards, because Header writes that byte as a constant.
    const Case cases[] = {
        {"other version",
         {0x0B, 0, 0, 0, 0x91, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         "Invalid set header information"},
        {"other type",
         [] {
             Bytes bytes = Concat(Header(8, 1, 0), {0x00, 1});
             bytes[0] = 0x0C;
             return bytes;
         }(),
         "Invalid header found"},
        {"negative record count", Concat(Header(-8, 0, 0), {}), "Invalid set header information"},
        {"byte count too large", Concat(Header(8, 2, 0), {0x00, 0x02}),
         "Invalid set header information"},
        {"member count above the records", Concat(Header(8, 1, 9), {0xFF, 0x01}),
         "Invalid set header information"},
        {"run of no bytes", Concat(Header(16, 2, 0), {0x00, 0x00, 0x00, 0x02}),
         "Invalid set data: a run of 0 bytes at byte 0 of 2"},
        {"run past the bitmap", Concat(Header(16, 2, 0), {0x00, 0xFF}),
         "Invalid set data: a run of 255 bytes at byte 0 of 2"},
        {"code cut short", Concat(Header(16, 2, 8), {0xFF, 0x01}),
         "Invalid set data: the set ends after 1 of 2 bytes"},
        {"run count missing", Concat(Header(16, 2, 0), {0x00}),
         "Invalid set data: the set ends after 0 of 2 bytes"},
        {"header cut short", Bytes{0x0B, 0, 0, 0, 0x90, 0x01, 8},
         "Invalid set data: the set ends in its header"},
    };
    for (const Case &c : cases) {
        int32_t records = 0;
        int32_t members = 0;
        std::string message = MessageOf(
            [&] { KqSet::MeasureStored(c.bytes.data(), c.bytes.size(), records, members); });
        EXPECT_EQ(message, c.message) << c.name;
    }
    // A run of no bytes among many blocks of mixed codes.
    KqSet big(200000, false);
    big.PrivateExpand();
    // One record in five puts one or two members into each bitmap byte, so none is 00 or FF and
    // each takes a single code byte. The code at 18 + 10000 therefore belongs to bitmap byte
    // 10000, and two zeros there read as a run of no bytes, far from the start.
    for (int32_t r = 1; r <= 200000; r += 5)
        big.Put(r, true);
    Bytes form = StreamForm(big);
    form[18 + 10000] = 0x00;
    form[18 + 10001] = 0x00;
    int32_t records = 0;
    int32_t members = 0;
    // rfind with position 0 gives 0 just when the message begins with this text; the place named
    // after it is left open.
    EXPECT_EQ(MessageOf([&] {
                  KqSet::MeasureStored(form.data(), form.size(), records, members);
              }).rfind("Invalid set data: a run of 0 bytes", 0),
              0u);

    Bytes wrongCount = Concat(Header(8, 1, 3), {0x0F});
    int32_t stored = 0;
    // 0F has four members but the header says 3. Measuring hands on the stored number without
    // complaint, and HoldsItsCount is what finds the difference later.
    size_t length = KqSet::MeasureStored(wrongCount.data(), wrongCount.size(), records, stored);
    EXPECT_EQ(stored, 3);
    KqSet set;
    set.TakeStored(wrongCount.data(), length, stored);
    EXPECT_FALSE(set.HoldsItsCount());
}

TEST(KqSetStreamForm, BitsAfterTheLastRecordInStoredDataAreDropped)
{
    // 4 records, stored byte 0xFF: the bits of records 5 to 8 do not count.
    MemoryStream stream(Concat(Header(4, 1, 4), {0xFF, 0x01}));
    KqSet set;
    // The stored count of 4 fits byte FF only after the four spare bits are dropped, so the count
    // has to be compared after that.
    set.Read(stream);
    EXPECT_EQ(Members(set), (Records{1, 2, 3, 4}));
    // After the reversal no member may remain, neither among records 1 to 4 nor in the spare bits.
    set.NotSet();
    EXPECT_EQ(set.GetCount(), 0);
    EXPECT_TRUE(set.GetAllRecordsClear());
}

TEST(KqSet, ConstructionAndCounts)
{
    EXPECT_THROW(KqSet(-1, false), KqException);
    KqSet all(10, true);
    // The byte count is rounded up, so ten records take two bytes; below, 8 records take one and 9
    // take two.
    EXPECT_EQ(all.GetNumBytes(), 2);
    EXPECT_EQ(all.GetCount(), 10);
    EXPECT_EQ(Members(all), (Records{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    KqSet none(10, false);
    EXPECT_TRUE(none.GetAllRecordsClear());
    EXPECT_EQ(KqSet(0, true).GetNumBytes(), 0);
    EXPECT_EQ(KqSet(8, true).GetNumBytes(), 1);
    EXPECT_EQ(KqSet(9, true).GetNumBytes(), 2);
}

TEST(KqSet, SelectRecordKeepsTheCountAndChecksTheRange)
{
    KqSet set(10, false);
    set.SelectRecord(3, true);
    // Selecting a member again must not raise the count, which is why 2 is expected after three
    // calls.
    set.SelectRecord(3, true);
    set.SelectRecord(10, true);
    EXPECT_EQ(set.GetCount(), 2);
    set.SelectRecord(3, false);
    EXPECT_EQ(set.GetCount(), 1);
    for (int32_t bad : {0, 11, -1}) {
        try {
            set.SelectRecord(bad, true);
            ADD_FAILURE() << bad;
        } catch (KqException &e) {
            EXPECT_EQ(std::string(e.GetMessage()), "Set record value of " + std::to_string(bad) +
                                                       " not valid for set with 10 records.");
        }
    }
}

TEST(KqSet, InsertAndDeletePositions)
{
    struct Case
    {
        const char *name;
        int32_t n;
        Records before;
        bool add;
        int32_t record;
        bool select;
        Records after;
    };
    // Inserting moves the records from that position on up by one, deleting moves the later ones
    // down. Record 8 is the last bit of its byte, so {8, 16} with an insertion at 8 becomes {9,
    // 17} and both bits change bytes. Deleting record 1 takes 9 back to 8 in the same way.
    const Case cases[] = {
        {"insert at 1", 3, {1, 3}, true, 1, false, {2, 4}},
        {"insert selected at the end", 3, {1}, true, 4, true, {1, 4}},
        {"insert inside a byte", 10, {1, 2, 3, 9}, true, 2, true, {1, 2, 3, 4, 10}},
        {"insert carries across bytes", 16, {8, 16}, true, 8, false, {9, 17}},
        {"delete inside", 4, {1, 3, 4}, false, 2, false, {1, 2, 3}},
        {"delete carries across bytes", 17, {8, 9, 17}, false, 1, false, {7, 8, 16}},
        {"delete the last", 9, {9}, false, 9, false, {}},
    };
    for (const Case &c : cases) {
        KqSet set = Make(c.n, c.before);
        if (c.add)
            set.AddToSet(c.record, c.select);
        else
            set.DeleteFromSet(c.record);
        EXPECT_EQ(set.GetNumRecords(), c.n + (c.add ? 1 : -1)) << c.name;
        EXPECT_EQ(Members(set), c.after) << c.name;
        EXPECT_EQ(set.GetCount(), static_cast<int32_t>(c.after.size())) << c.name;
    }
}

TEST(KqSet, InsertOutsideTheRangeLeavesTheSet)
{
    KqSet set = Make(3, {1});
    // The position just after the last record is allowed, as the table above shows with 4 in a set
    // of 3, but 5 would leave a gap.
    EXPECT_THROW(set.AddToSet(5, true), KqException);
    EXPECT_THROW(set.AddToSet(0, true), KqException);
    EXPECT_THROW(set.DeleteFromSet(4), KqException);
    EXPECT_EQ(set.GetNumRecords(), 3);
    EXPECT_EQ(Members(set), (Records{1}));
}

TEST(KqSet, Searches)
{
    KqSet set = Make(200, {2, 5, 70, 199});
    struct Case
    {
        const char *name;
        int32_t (KqSet::*search)(int32_t);
        int32_t from;
        int32_t answer;
    };
    // The starting record itself is left out: the next after 5 is 70. 0 means nothing was found. A
    // start beyond the last record is accepted, and going back from 205 gives 199.
    const Case cases[] = {
        {"next from 0", &KqSet::GetNextInSet, 0, 2},
        {"next skips words", &KqSet::GetNextInSet, 5, 70},
        {"next past the last", &KqSet::GetNextInSet, 199, 0},
        {"next from N", &KqSet::GetNextInSet, 200, 0},
        {"previous", &KqSet::GetPreviousInSet, 199, 70},
        {"previous from beyond N", &KqSet::GetPreviousInSet, 205, 199},
        {"previous from 1", &KqSet::GetPreviousInSet, 1, 0},
        {"previous skips words", &KqSet::GetPreviousInSet, 69, 5},
        {"next not in set", &KqSet::GetNextNotInSet, 1, 3},
        {"previous not in set", &KqSet::GetPreviousNotInSet, 3, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ((set.*c.search)(c.from), c.answer) << c.name;

    KqSet empty(10, false);
    EXPECT_EQ(empty.GetNextInSet(0), 0);
    // 130 records leave six spare bits in the last byte. They are clear, so a search for records
    // not in the set must stop at the last record and not report one of them.
    KqSet full(130, true);
    EXPECT_EQ(full.GetNextNotInSet(0), 0);
    EXPECT_EQ(full.GetPreviousNotInSet(131), 0);
    full.SelectRecord(129, false);
    EXPECT_EQ(full.GetNextNotInSet(0), 129);
    EXPECT_EQ(full.GetPreviousNotInSet(200), 129);
}

TEST(KqSet, OrdinalPosition)
{
    KqSet set = Make(10, {2, 5, 7});
    // The second and third arguments are a member already known and its position, from which the
    // count can go either way. In {2, 5, 7}, knowing that 7 is third gives 1 for record 2. A
    // record that is not in the set gives 0.
    EXPECT_EQ(set.GetOrdinalPosition(7, 0, 0), 3);
    EXPECT_EQ(set.GetOrdinalPosition(2, 7, 3), 1);
    EXPECT_EQ(set.GetOrdinalPosition(5, 5, 2), 2);
    EXPECT_EQ(set.GetOrdinalPosition(6, 0, 0), 0);
    EXPECT_EQ(set.GetOrdinalPosition(1, 5, 2), 0);
}

TEST(KqSet, WordWideAlgebra)
{
    // 64 and 65 lie on either side of a 64-bit boundary, and a set of 100 records does not fill
    // its second such word.
    const Records a{1, 3, 64, 65, 100};
    const Records b{3, 4, 65, 99};
    struct Case
    {
        const char *name;
        void (*apply)(KqSet &, KqSet &);
        Records result;
    };
    const Case cases[] = {
        {"and", [](KqSet &x, KqSet &y) { x.AndSet(y); }, {3, 65}},
        {"or", [](KqSet &x, KqSet &y) { x.OrSet(y); }, {1, 3, 4, 64, 65, 99, 100}},
        {"remove", [](KqSet &x, KqSet &y) { x.RemoveSet(y); }, {1, 64, 100}},
    };
    for (const Case &c : cases) {
        KqSet x = Make(100, a);
        KqSet y = Make(100, b);
        y.PrivateCompress(); // an argument in the compressed form is expanded first
        c.apply(x, y);
        EXPECT_EQ(Members(x), c.result) << c.name;
        EXPECT_EQ(x.GetCount(), static_cast<int32_t>(c.result.size())) << c.name;
    }
    KqSet x = Make(100, {1});
    KqSet first = Make(100, a);
    KqSet second = Make(100, b);
    // Adds the records that both arguments hold and keeps those of x: 3 and 65 are common to a and
    // b, and 1 was there before.
    x.MaskedOrSet(first, second);
    EXPECT_EQ(Members(x), (Records{1, 3, 65}));

    KqSet other(99, false);
    try {
        x.AndSet(other);
        FAIL() << "no exception";
    } catch (KqException &e) {
        EXPECT_STREQ(
            e.GetMessage(),
            "The sets are not the same size; this set has 100 records and the other set has 99");
    }
    EXPECT_THROW(x.MaskedOrSet(first, other), KqException);
}

TEST(KqSet, NotKeepsTheBitsAfterTheLastRecordClear)
{
    KqSet set = Make(10, {1});
    set.NotSet();
    EXPECT_EQ(set.GetCount(), 9);
    EXPECT_EQ(Members(set), (Records{2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // Ten records leave six spare bits in the second byte. It is C0 and not FF, which shows that
    // the reversal did not set them.
    EXPECT_EQ(StreamForm(set), Concat(Header(10, 2, 9), {0x7F, 0xC0}));
}

TEST(KqSet, ByteAppend)
{
    KqSet eight = Make(8, {8});
    KqSet five = Make(5, {1, 5});
    // The second set starts on a byte boundary, so its records move up by 8: 1 becomes 9 and 5
    // becomes 13.
    eight.ByteAppend(five);
    EXPECT_EQ(eight.GetNumRecords(), 13);
    EXPECT_EQ(Members(eight), (Records{8, 9, 13}));
    EXPECT_EQ(eight.GetCount(), 3);

    // A compressed argument is appended code to code.
    KqSet sixteen = Make(16, {1, 16});
    KqSet tail = Make(10, {2});
    tail.PrivateCompress();
    sixteen.ByteAppend(tail);
    EXPECT_EQ(Members(sixteen), (Records{1, 16, 18}));

    KqSet self = Make(8, {1});
    // The argument is the set that is growing, so its length and bytes must be taken as they were
    // before the call.
    self.ByteAppend(self);
    EXPECT_EQ(Members(self), (Records{1, 9}));

    KqSet nine(9, false);
    try {
        nine.ByteAppend(five);
        FAIL() << "no exception";
    } catch (KqException &e) {
        EXPECT_STREQ(e.GetMessage(), "9 is not a multiple of 8");
    }
}

TEST(KqSet, TruncateResetAndBlockShifts)
{
    KqSet set = Make(5, {1, 2, 5});
    // Cutting to the present length changes nothing; cutting to 3 drops record 5 from the members
    // as well.
    set.Truncate(5);
    EXPECT_EQ(set.GetNumRecords(), 5);
    set.Truncate(3);
    EXPECT_EQ(set.GetNumRecords(), 3);
    EXPECT_EQ(Members(set), (Records{1, 2}));
    set.Truncate(0);
    EXPECT_EQ(set.GetNumRecords(), 0);
    EXPECT_EQ(set.GetCount(), 0);

    set.Reset(12, true);
    EXPECT_EQ(set.GetCount(), 12);
    EXPECT_THROW(set.Reset(-1, true), KqException);

    KqSet left = Make(10, {3, 4, 6});
    // Records 3 to 6 are copied to 1 to 4, and 5 and 6 keep what they had. So 3, 4 and 6 arrive as
    // 1, 2 and 4, and the old 6 remains.
    left.LeftShiftBlock(3, 6, 2);
    EXPECT_EQ(Members(left), (Records{1, 2, 4, 6}));
    KqSet right = Make(10, {3, 4, 6});
    // The same block goes to 5 to 8. Source and target overlap in 5 and 6, so a copy in the wrong
    // direction would overwrite bits not yet read.
    right.RightShiftBlock(3, 6, 2);
    EXPECT_EQ(Members(right), (Records{3, 4, 5, 6, 8}));
    EXPECT_THROW(right.RightShiftBlock(3, 9, 2), KqException);
    EXPECT_THROW(left.LeftShiftBlock(2, 4, 2), KqException);

    // Either range outside the set is refused before anything moves; a
    // negative distance must not read below record 1 or write past N.
    struct Shift
    {
        const char *name;
        bool left;
        int32_t first, last, distance;
        const char *message;
    };
    // A negative distance turns the direction round, so a left shift of 1 to 4 by -7 aims at 8 to
    // 11, and the message names record 11. A right shift of 2 to 4 by -2 aims at 0 to 2.
    const Shift refused[] = {
        {"left, source below 1", true, -5, 2, -10,
         "Set record value of -5 not valid for set with 10 records."},
        {"left, target past N", true, 1, 4, -7,
         "Set record value of 11 not valid for set with 10 records."},
        {"right, source past N", false, 3, 20, -10,
         "Set record value of 20 not valid for set with 10 records."},
        {"right, target below 1", false, 2, 4, -2,
         "Set record value of 0 not valid for set with 10 records."},
    };
    for (const Shift &c : refused) {
        KqSet shifted = Make(10, {1, 3, 4, 6, 10});
        try {
            if (c.left)
                shifted.LeftShiftBlock(c.first, c.last, c.distance);
            else
                shifted.RightShiftBlock(c.first, c.last, c.distance);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (KqException &e) {
            EXPECT_STREQ(e.GetMessage(), c.message) << c.name;
        }
        EXPECT_EQ(Members(shifted), (Records{1, 3, 4, 6, 10})) << c.name;
    }
}

TEST(KqSet, CompressedSetExpandsOnFirstUse)
{
    KqSet set = Make(20, {4});
    set.OrSet(set); // leaves the member count uncounted
    MemoryStream stream;
    set.Write(stream);
    EXPECT_TRUE(set.GetIsCompressed());
    // The members are uncounted, so the count cannot answer this. The set goes back to its
    // expanded form for it, which the next line checks.
    EXPECT_FALSE(set.GetAllRecordsClear());
    EXPECT_FALSE(set.GetIsCompressed());

    set.PrivateCompress();
    set.SelectRecord(20, true);
    EXPECT_FALSE(set.GetIsCompressed());
    EXPECT_EQ(Members(set), (Records{4, 20}));

    KqSet copy(set);
    copy.PrivateCompress();
    KqSet assigned;
    assigned = copy;
    // Assignment takes over the compressed form as it stands and does not expand it on the way.
    EXPECT_TRUE(assigned.GetIsCompressed());
    EXPECT_EQ(Members(assigned), (Records{4, 20}));
}

// The members listed a word at a time, the count and the empty test agree
// with the record-by-record search on sets of every length around a byte
// and a word, sparse and dense, expanded and compressed; the list is
// appended to what the caller holds.
TEST(KqSet, MembersCountAndEmptinessReadWholeWords)
{
    std::mt19937 random(11);
    for (int32_t numRecords : {0, 1, 7, 8, 9, 63, 64, 65, 127, 129, 1000}) {
        for (unsigned density : {0u, 1u, 10u, 100u}) {
            for (bool compressed : {false, true}) {
                KqSet set(numRecords, density == 100);
                for (int32_t r = 1; r <= numRecords && density != 100; ++r)
                    if (random() % 100 < density)
                        set.SelectRecord(r, true);
                // Found through the search while the set is still as it was built, before it is
                // compressed, so this list is the measure for the word-wide methods.
                Records expected = Members(set);
                set.OrSet(set); // leaves the count to be counted again
                if (compressed)
                    set.PrivateCompress();
                // The -1 stands for what a caller already holds. It must still be in front
                // afterwards, which a method that cleared the list would not leave.
                Records listed{-1};
                set.AppendMembers(listed);
                expected.insert(expected.begin(), -1);
                EXPECT_EQ(listed, expected) << numRecords << " " << density << " " << compressed;
                // Listing the members may have expanded the set, so it is compressed again to put
                // the empty test to the compressed form too.
                if (compressed)
                    set.PrivateCompress();
                // One entry is the -1 put in front, so a size of 1 means that the set has no
                // members.
                EXPECT_EQ(set.GetAllRecordsClear(), expected.size() == 1);
                // The calls above may have counted the members. This drops the count again, so
                // that GetCount has to work it out from the bits.
                set.OrSet(set);
                EXPECT_EQ(set.GetCount(), static_cast<int32_t>(expected.size() - 1));
            }
        }
    }
}

} // namespace
