// A record held in memory as one image of bytes that is read and written
// whole: the base of the binary formats' records (CBFRec, PADRecord). It
// copies the image in and out, clears it to zeros, and copies the bytes of
// text and binary fields; where a field's bytes lie, and whether the format
// marks a field as holding a value, are each format's own.
#pragma once

#include "kq/file/KqFileRecord.h"

#include <cstdint>
#include <vector>

class KqImageRecord : public KqFileRecord
{
public:
    KqImageRecord(const KqImageRecord &other) = default;
    KqImageRecord &operator=(const KqImageRecord &) = delete;
    ~KqImageRecord() override;

    // Every byte zero.
    void Clear() override;
    // The field's bytes as they are.
    void GetBinary(uint16_t fieldNumber, void *buffer) override;
    void PutBinary(uint16_t fieldNumber, const void *bytes) override;
    // The text's bytes up to the field's length, the rest of the field
    // zeros.
    void PutAlpha(uint16_t fieldNumber, const char *text) override;
    uint32_t GetRecordLength() override { return static_cast<uint32_t>(m_buffer.size()); }
    void SetRecordData(const void *data) override;
    void GetRecordData(void *data) override;
    // The image read and written as it is held, without a copy on the heap;
    // a read that fails part way leaves the image as it was.
    void ReadRecord(KqInputStreamInterface &stream) override;
    void WriteRecord(KqOutputStreamInterface &stream) override;

    const uint8_t *GetBytes() const { return m_buffer.data(); }

protected:
    // ClassName names the format's record in the call path of its errors.
    KqImageRecord(KqPointerVector<KqField> &fields, KqBlobFile *blobFile, const char *className,
                  size_t length);

    // The bytes of a field that holds its own length (text, binary), after
    // its number and its bytes are checked against the field list and the
    // image.
    virtual uint8_t *OwnBytes(uint16_t fieldNumber, int32_t &length) = 0;
    // Marks the field as holding a value; a format without such a mark
    // has nothing to do.
    virtual void MarkPresent(uint16_t) {}

    std::vector<uint8_t> m_buffer;

private:
    // The field's own bytes for a caller's buffer, which must not be null.
    uint8_t *CallerBytes(uint16_t fieldNumber, const void *callers, int32_t &length);

    const char *m_className;
};
