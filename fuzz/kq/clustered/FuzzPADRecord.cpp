// Reads untrusted bytes as the image of a PAD record of every field type and
// reads every field through every getter. Any failure must be a library
// exception.
#include "kq/clustered/PADFileClustered.h"
#include "kq/clustered/PADRecord.h"
#include "kq/core/KqDate.h"
#include "kq/core/KqException.h"
#include "kq/core/KqTime.h"
#include "kq/core/KqTimestamp.h"
#include "kq/file/KqBlob.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {
// The field table is built once, on first use, and shared by the record of every later input. Each
// input then becomes one record image, and each getter is tried on each field number whatever the
// field's type, so mismatched reads are covered too.
KqPointerVector<KqField> &Fields()
{
    static KqPointerVector<KqField> fields = [] {
        KqPointerVector<KqField> made;
        const struct
        {
            char type;
            int16_t length;
        } defs[] = {{'A', 6}, {'Y', 3}, {'B', 8},  {'L', 1}, {'D', 4}, {'I', 4},
                    {'N', 8}, {'S', 2}, {'@', 17}, {'T', 9}, {'U', 2}, {'W', 4}};
        for (const auto &def : defs) {
            auto *field = new KqField;
            field->SetName("F", nullptr, nullptr, -1);
            // The size before push_back is the field's own number: 0 for the first, 11 for the
            // last. All fields share one name, so they are told apart by number.
            field->SetAttributes(static_cast<uint16_t>(made.size()), def.type, def.length, 0, -1);
            made.push_back(field);
        }
        PADFileClustered().PackFields(made);
        return made;
    }();
    return fields;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    PADRecord record(Fields(), nullptr);
    std::vector<uint8_t> image(record.GetRecordLength(), 0);
    // Short input leaves the tail of the image zero and surplus input is ignored, so the copy
    // never runs past the record length.
    std::memcpy(image.data(), data, size < image.size() ? size : image.size());
    record.SetRecordData(image.data());
    char text[32];
    uint8_t bytes[32];
    // The extra pass asks for a field number one past the last, which must be refused with a
    // library exception.
    for (uint16_t f = 0; f < record.GetFieldCount() + 1; ++f) {
        // Each call has its own handler, so a getter that refuses a field does not keep the
        // remaining ones from running. Other exception types pass through.
        const auto guarded = [](auto &&call) {
            try {
                call();
            } catch (const KqException &) {
            }
        };
        guarded([&] { record.GetAlpha(f, text, sizeof text, true); });
        guarded([&] { record.GetAlpha(f, text, 3, false); });
        // GetBinary is given no buffer size, so the buffer must be kept larger than the longest
        // field: 32 bytes against 17.
        guarded([&] { record.GetBinary(f, bytes); });
        guarded([&] { record.GetBoolean(f); });
        guarded([&] {
            KqDate date;
            record.GetDate(f, date);
        });
        guarded([&] { record.GetIsBlank(f); });
        guarded([&] { record.GetLong(f); });
        guarded([&] { record.GetNumber(f); });
        guarded([&] { record.GetShort(f); });
        guarded([&] {
            KqTime time;
            record.GetTime(f, time);
        });
        guarded([&] {
            KqTimestamp stamp;
            record.GetTimestamp(f, stamp);
        });
        guarded([&] { record.GetUnsignedLong(f); });
        guarded([&] { record.GetUnsignedShort(f); });
        guarded([&] {
            KqBlob blob;
            record.GetBLOB(f, blob);
        });
        guarded([&] { record.GetBLOBIndex(f); });
    }
    return 0;
}
