#pragma once
// The class library's byte stream: reading and writing at a position, with
// the Buffer forms that raise when fewer bytes move than asked; and the
// stream kept in memory, in which the grid's stored values and bitmaps
// travel.
#include <cstdint>
#include <vector>

#include "platform/vcl/Exception.h"
#include "platform/vcl/TObject.h"

PERLIX_VCL_EXCEPTION(EStreamError, Exception);
PERLIX_VCL_EXCEPTION(EReadError, EStreamError);
PERLIX_VCL_EXCEPTION(EWriteError, EStreamError);

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream : public TObject
{
public:
    // Bytes moved, fewer at the end of the stream.
    virtual int32_t Read(void *Buffer, int32_t Count) = 0;
    virtual int32_t Write(const void *Buffer, int32_t Count) = 0;
    // The new position.
    virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;
    virtual void SetSize(int64_t NewSize) = 0;

    // Raise EReadError "Stream read error" / EWriteError "Stream write
    // error" when not every byte moves.
    void ReadBuffer(void *Buffer, int32_t Count);
    void WriteBuffer(const void *Buffer, int32_t Count);

    int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(int64_t Value) { Seek(Value, soBeginning); }
    int64_t Size();
};

class TMemoryStream : public TStream
{
public:
    int32_t Read(void *Buffer, int32_t Count) override;
    int32_t Write(const void *Buffer, int32_t Count) override;
    // The position may lie past the end; a write there fills the gap with 0.
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    void SetSize(int64_t NewSize) override;

    const uint8_t *Memory() const { return m_Data.data(); }
    void Clear();

private:
    std::vector<uint8_t> m_Data;
    int64_t m_Position = 0;
};
